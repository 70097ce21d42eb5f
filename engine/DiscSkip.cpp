#include "engine/VekAudioProcessor.h"

void VekAudioProcessor::discSkipSampleStep() noexcept {}

float VekAudioProcessor::discSkipChannel(ChannelState&, float x) noexcept { return x; }
