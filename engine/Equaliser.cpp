#include "engine/VekAudioProcessor.h"

void VekAudioProcessor::equaliserBlockSetup() noexcept {}

void VekAudioProcessor::equaliserSample(float&, float&) noexcept {}
