#include "engine/VekAudioProcessor.h"

void VekAudioProcessor::hallSample(float&, float&) noexcept {}
