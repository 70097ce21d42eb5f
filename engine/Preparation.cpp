/*
 * Readies the processor for a sample rate and block size, from the capture and dry buffers through
 * the channel records and stages to the smoothers. The rate is settled first because the sizes and
 * ramps derive from it.
 */
#include "engine/VekAudioProcessor.h"

void VekAudioProcessor::prepareToPlay(double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // Hosts have been seen to pass nonsense before a device is chosen.
    const double sr = (std::isfinite(newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 48000.0;
    const int maxBlock = maximumExpectedSamplesPerBlock > 0 ? maximumExpectedSamplesPerBlock : 64;

    sampleRate = sr;

    const size_t capacity = std::max<size_t>((size_t)(16.0 * sr), 1);
    captureLeft.assign(capacity, 0.0f);
    captureRight.assign(capacity, 0.0f);

    matchState.exchange((int)MatchState::idle);
    matchProgress.exchange(0.0f);
    captureTarget = 0;
    barSamples = 0;
    listenFade = 0.0f;

    dryBuffer.setSize(2, std::max(64, maxBlock), false, false, false);

    // A hop is 10 ms, or 480 samples at 48 kHz. The floor of 16 also keeps the division below away
    // from zero at very low rates.
    captureHop = std::max(16, (int)(0.01 * sr));
    captureEnvelope.assign(capacity / (size_t)captureHop + 8, 0.0f);
    captureHopCount = 0;
    captureHopSum = 0.0f;

    // Records are reset before the stages are prepared; resetting them later would discard what a
    // stage had set up in them.
    for (auto& cs : channels)
        cs = ChannelState();
    const StagePreparation preparation{sr, channels};
    forEachStage([&](auto& stage) { stage.prepare(preparation); });
    block.hostBpm = 0.0;

    // Ramps of 30 ms; preparation lands every control on its current value.
    for (int s = 0; s < numSmoothers; ++s)
    {
        const auto p = smoothedParameters[s];
        smoothers[s].reset(sr, 0.03);
        const float v = raw(p);
        smoothers[s].setCurrentAndTargetValue(p == param::power ? mapping::powerTarget(v) : v);
    }
}
