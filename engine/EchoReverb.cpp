#include "engine/VekAudioProcessor.h"

void VekAudioProcessor::echoBlockSetup() noexcept {}

void VekAudioProcessor::echoSampleStep() noexcept {}

float VekAudioProcessor::echoChannel(ChannelState&, int, float y) noexcept { return y; }

float VekAudioProcessor::combReverbChannel(ChannelState&, float y) noexcept { return y; }
