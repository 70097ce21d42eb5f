#include "engine/VekAudioProcessor.h"

void VekAudioProcessor::assetRateBlockSetup() noexcept {}

void VekAudioProcessor::memcardSampleStep() noexcept {}

float VekAudioProcessor::assetRateMemcardChannel(ChannelState&, float y) noexcept { return y; }

float ChannelState::adpcmProcess(float x) noexcept { return x; }
