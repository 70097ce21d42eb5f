#include "engine/VekAudioProcessor.h"

void VekAudioProcessor::lowpassNoiseBlockSetup() noexcept {}

void VekAudioProcessor::lowpassNoiseSampleStep(int) noexcept {}

float VekAudioProcessor::lowpassChannel(ChannelState&, int, float y) noexcept { return y; }

float VekAudioProcessor::noiseAddChannel(ChannelState&, int, float y) noexcept { return y; }
