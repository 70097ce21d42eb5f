/*
 * Both aux hooks have empty bodies and leave the samples unchanged.
 */
#include "engine/VekAudioProcessor.h"

void VekAudioProcessor::auxBlockSetup() noexcept {}

void VekAudioProcessor::auxSample(float&, float&) noexcept {}
