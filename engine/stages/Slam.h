/*
 * Boosts the signal by an amount set by the slam control, then turns both channels down by one
 * shared gain, so the stereo balance holds until the final clip. Envelope and gain persist across
 * blocks until prepare resets them, and beginBlock must run before process, which skips resting
 * blocks.
 */
#pragma once

#include "engine/StageControls.h"
#include "engine/dsp/RestGate.h"

#include <algorithm>
#include <cmath>

// The output limiter: a peak envelope drives a gain that falls fast and
// recovers slowly, and the result is clipped at the ceiling.
struct SlamStage
{
    static constexpr float slamThreshold = 0.955f;
    static constexpr float slamCeiling = 0.985f;
    static constexpr float slamRelease = 0.0006f;
    static constexpr float slamGainDown = 0.45f;
    static constexpr float slamGainUp = 0.0009f;

    float slamEnvelope = 0.0f;
    float slamGain = 1.0f;
    bool restingThroughout = false; // the limiter is off for the whole block

    void prepare(const StagePreparation&) noexcept
    {
        slamEnvelope = 0.0f;
        slamGain = 1.0f;
    }

    void beginBlock(const BlockControls& b) noexcept { restingThroughout = b.restsThroughout(param::slam); }

    template<int numChannels>
    void process(const SampleControls* c, ChannelState* channels, float (*y)[numChainChannels],
                 int numSamples) noexcept
    {
        if (!restingThroughout)
            stepEach<numChannels>(*this, c, channels, y, numSamples);
    }

    template<int numChannels> void step(const SampleControls& c, ChannelState*, float* y) noexcept
    {
        const float slam = c[param::slam];
        // Returning here freezes envelope and gain, so limiting later resumes from the old values.
        if (!stageIsOn(slam))
            return;

        constexpr bool stereo = numChannels > 1;
        float& left = y[0];
        float& right = y[numChannels - 1];
        const float k = 1.0f + 3.0f * slam;
        const float p = (stereo ? std::max(std::abs(left), std::abs(right)) : std::abs(left)) * k;
        if (p > slamEnvelope)
            slamEnvelope = p;
        else
            slamEnvelope += (p - slamEnvelope) * slamRelease;

        // Dividing only above the threshold rules out a zero divisor. At slam 1, a 0.5 peak gives
        // p = 2 and target 0.4775; gain falls from 1 to about 0.765, so 1.53 is clipped to 0.985.
        const float target = slamEnvelope > slamThreshold ? slamThreshold / slamEnvelope : 1.0f;
        slamGain += (target - slamGain) * (slamGain > target ? slamGainDown : slamGainUp);

        left = std::clamp(k * left * slamGain, -slamCeiling, slamCeiling);
        // In mono, right aliases left, so this guard prevents applying the gain twice.
        if (stereo)
            right = std::clamp(k * right * slamGain, -slamCeiling, slamCeiling);
    }
};
