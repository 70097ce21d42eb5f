#include "engine/VekAudioProcessor.h"

void VekAudioProcessor::tapeSampleStep() noexcept {}

float VekAudioProcessor::tapeChannel(ChannelState&, int, float xs) noexcept { return xs; }
