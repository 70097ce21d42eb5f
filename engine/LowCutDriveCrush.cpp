#include "engine/VekAudioProcessor.h"

void VekAudioProcessor::lowCutDriveCrushBlockSetup() noexcept {}

void VekAudioProcessor::lowCutDriveCrushSampleStep(int) noexcept {}

float VekAudioProcessor::lowCutDriveChannel(ChannelState&, int, float t) noexcept { return t; }

float VekAudioProcessor::crushChannel(ChannelState&, float y) noexcept { return y; }
