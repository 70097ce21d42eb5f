/*
 * Runs in the order prepare, beginBlock for each block, then process. The block step decides
 * whether the resampler is in and designs its low-pass; the sample step then codes either every
 * sample or, with the resampler in, only those taken at the lower rate. Filter memory, spline
 * history and phase live in each channel's ChannelState, so the channels share only settings.
 */
#pragma once

#include "engine/FilterDesign.h"
#include "engine/StageControls.h"
#include "engine/ValueMappings.h"
#include "engine/dsp/RestGate.h"

// Asset rate and Memcard: the signal resampled to a console's asset rate
// behind an anti-alias low-pass and read back through a B-spline, and coded
// through the console's ADPCM at that rate.
struct AssetRateMemcardStage
{
    int assetRateIndex = -1;
    float aaB0 = 1.0f, aaB1 = 0.0f, aaB2 = 0.0f, aaA1 = 0.0f, aaA2 = 0.0f;
    bool resampleOn = false;
    float resampleRatio = 1.0f;
    float memcardGain = 1.0f;

    void prepare(const StagePreparation& p) noexcept
    {
        sampleRate = p.sampleRate;
        // No resampling index equals -1, so the next block that resamples designs the low-pass
        // again for the new sample rate.
        assetRateIndex = -1;
    }

    void beginBlock(const BlockControls& b) noexcept
    {
        const int index = b.assetRateIndex;
        const double rate = (double)mapping::assetRateHz(index);
        // The limit keeps the ratio below 0.98, so the phase passes 1 at most once per sample and
        // one subtraction is enough. A rate of 24000 at 48000 gives 0.5, a new point every second
        // sample.
        resampleOn = index > 0 && rate < 0.98 * sampleRate;
        resampleRatio = resampleOn ? (float)(rate / sampleRate) : 1.0f;

        if (resampleOn && index != assetRateIndex)
        {
            const auto aa = cookbook::lowPass(0.42 * rate, 0.707, sampleRate);
            aaB0 = aa.b0;
            aaB1 = aa.b1;
            aaB2 = aa.b2;
            aaA1 = aa.a1;
            aaA2 = aa.a2;
        }
        assetRateIndex = index;
        restingThroughout = !resampleOn && b.restsThroughout(param::adpcm);
    }

    // With the resampler out and the coder resting the stage passes its input.
    template<int numChannels>
    void process(const SampleControls* c, ChannelState* channels, float (*y)[numChainChannels],
                 int numSamples) noexcept
    {
        if (!restingThroughout)
            stepEach<numChannels>(*this, c, channels, y, numSamples);
    }

    template<int numChannels> void step(const SampleControls& c, ChannelState* channels, float* y) noexcept
    {
        const float amount = c[param::adpcm];
        memcardGain = 1.0f + 1.2f * amount;
        for (int ch = 0; ch < numChannels; ++ch)
            y[ch] = channelStep(channels[ch], y[ch], amount);
    }

private:
    double sampleRate = 48000.0;
    bool restingThroughout = false;

    float channelStep(ChannelState& cs, float y, float amount) const noexcept
    {
        const auto code = [&](float v) noexcept
        {
            if (!stageIsOn(amount))
                return v;
            // The gain drives the coder and is divided out again, so amount only blends: at 0.5
            // the coder sees 1.6 times the input and the result lies halfway between plain and
            // coded.
            return v + (cs.adpcmProcess(v * memcardGain) / memcardGain - v) * amount;
        };

        if (!resampleOn)
            return code(y);

        float* z = cs.antiAliasState;
        const BiquadCoefficients aa{aaB0, aaB1, aaB2, aaA1, aaA2};
        // The same section runs twice in series, each pass with its own two state values.
        const float filtered = processBiquad(aa, processBiquad(aa, y, z[0], z[1]), z[2], z[3]);

        float* h = cs.splineHistory;
        cs.resamplePhase += (double)resampleRatio;
        if (cs.resamplePhase >= 1.0)
        {
            cs.resamplePhase -= 1.0;
            h[3] = h[2];
            h[2] = h[1];
            h[1] = h[0];
            // The coder advances only when a point is taken, so it works at the asset rate.
            h[0] = code(filtered);
        }

        // t is the position between points, and the four weights add up to 1: at t = 0 they are
        // 1/6, 4/6, 1/6 and 0 from oldest to newest. The curve smooths the points and does not
        // pass through them.
        const float t = (float)cs.resamplePhase;
        const float t2 = t * t;
        const float t3 = t2 * t;
        return (1.0f - 3.0f * t + 3.0f * t2 - t3) / 6.0f * h[3] +
               (4.0f - 6.0f * t2 + 3.0f * t3) / 6.0f * h[2] +
               (1.0f + 3.0f * t + 3.0f * t2 - 3.0f * t3) / 6.0f * h[1] + t3 / 6.0f * h[0];
    }
};
