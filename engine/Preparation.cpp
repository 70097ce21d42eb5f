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

    captureHop = std::max(16, (int)(0.01 * sr));
    captureEnvelope.assign(capacity / (size_t)captureHop + 8, 0.0f);
    captureHopCount = 0;
    captureHopSum = 0.0f;

    const size_t tapeLength = nextPowerOfTwo((size_t)(0.08 * sr));
    const size_t pitchLength = nextPowerOfTwo((size_t)(0.75 * sr));
    const size_t echoLength = nextPowerOfTwo((size_t)(2.3 * sr));
    const size_t skipLength_ = nextPowerOfTwo((size_t)(0.6 * sr));

    echoReverb.prepare(sr);

    for (auto& cs : channels)
    {
        cs = ChannelState();
        sizeLine(cs.tapeLine, tapeLength);
        sizeLine(cs.pitchLine, pitchLength);
        sizeLine(cs.echoLine, echoLength);
        for (int k = 0; k < 3; ++k)
            sizeLine(cs.combLines[k], (size_t)echoReverb.combLength[k] + 64);
        sizeLine(cs.allpassLine, (size_t)echoReverb.allpassLength + 32);
        sizeLine(cs.skipLine, skipLength_);
    }

    discSkip.prepare();
    hall.prepare(sr);
    widthImager.prepare();
    tvSet.prepare(sr);
    auxOutputs.prepare(sr);
    slam.prepare();

    lowpassNoise.prepare();
    assetRateMemcard.prepare();
    hostBpm = 0.0;

    // Ramps of 30 ms; preparation lands every control on its current value.
    for (const auto& row : smootherTable)
    {
        auto& smoother = smoothers[row.smoother];
        smoother.reset(sr, 0.03);
        const float v = raw(row.parameter);
        smoother.setCurrentAndTargetValue(row.smoother == sPower ? mapping::powerTarget(v) : v);
    }

    tape.prepare();
}
