#include "engine/VekAudioProcessor.h"

void VekAudioProcessor::tvSetSample(float&, float&) noexcept {}
