#include "engine/VekAudioProcessor.h"

void VekAudioProcessor::pitchSampleStep() noexcept {}

float VekAudioProcessor::pitchReverseChannel(ChannelState&, float y) noexcept { return y; }
