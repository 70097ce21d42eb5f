#include "engine/VekAudioProcessor.h"

void VekAudioProcessor::slamSample(float&, float&) noexcept {}
