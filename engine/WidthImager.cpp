#include "engine/VekAudioProcessor.h"

void VekAudioProcessor::imagerBlockSetup() noexcept {}

void VekAudioProcessor::widthImagerSample(float&, float&) noexcept {}
