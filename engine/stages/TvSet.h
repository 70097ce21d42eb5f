/*
 * Blends each channel with a filtered, saturated copy of itself by the tvset control, then turns
 * the blend down as the saturated level rises. prepare has to run first for the coefficients, and
 * beginBlock before a block's samples, since its flag lets process return at once. Coefficients
 * and follower level are shared by both channels, while the sections' memory sits in each
 * channel's tvState. step sends a single sample through process, so both entry points follow the
 * same path.
 */
#pragma once

#include "engine/FastMath.h"
#include "engine/FilterDesign.h"
#include "engine/StageControls.h"
#include "engine/dsp/Follower.h"
#include "engine/dsp/RestGate.h"

#include <algorithm>
#include <cmath>

// The TV set: the loudspeaker's four sections per channel, driven into
// tanh, and a slow level follower that ducks loud material.
struct TvSetStage
{
    static constexpr float tvAttack = 0.006f;
    static constexpr float tvRelease = 0.00008f;
    static constexpr float tvDuckKnee = 0.12f;
    static constexpr float tvDuckDepth = 0.4f;

    BiquadCoefficients tvFilter[4]{};
    float tvLevel = 0.0f;
    bool restingThroughout = false; // the set is off for the whole block

    void prepare(const StagePreparation& p) noexcept
    {
        const double sampleRate = p.sampleRate;
        const BiquadCoefficients designs[4]{
            cookbook::highPass(110.0, 0.8, sampleRate), cookbook::peak(240.0, 1.1, 4.0, sampleRate),
            cookbook::peak(2800.0, 1.3, 3.5, sampleRate), cookbook::lowPass(7200.0, 0.75, sampleRate)};
        for (int k = 0; k < 4; ++k)
            tvFilter[k] = designs[k];
        // The sections' memory belongs to ChannelState and is not cleared here.
        tvLevel = 0.0f;
    }

    void beginBlock(const BlockControls& b) noexcept { restingThroughout = b.restsThroughout(param::tvset); }

    template<int numChannels> void step(const SampleControls& c, ChannelState* channels, float* y) noexcept
    {
        stepAsChunk<numChannels>(y, [&](float(*frame)[numChainChannels])
                                 { process<numChannels>(&c, channels, frame, 1); });
    }

    // A run of samples, both channels side by side in one vector through the
    // sections and the saturation, the sections' states held in registers.
    template<int numChannels>
    void process(const SampleControls* c, ChannelState* channels, float (*y)[numChainChannels],
                 int numSamples) noexcept
    {
        if (restingThroughout)
            return;
        BiquadLanes sections[4];
        Lanes z1[4], z2[4];
        // Each section keeps two floats, so section 3 uses tvState[6] and tvState[7]. In mono both
        // pointers name channel 0 and lane 1 merely duplicates lane 0.
        for (int k = 0; k < 4; ++k)
        {
            sections[k] = inEveryLane(tvFilter[k]);
            const float* left = channels[0].tvState + 2 * k;
            const float* right = channels[numChannels - 1].tvState + 2 * k;
            z1[k] = Lanes{left[0], right[0], 0.0f, 0.0f};
            z2[k] = Lanes{left[1], right[1], 0.0f, 0.0f};
        }

        // First the sections and the saturation of every sample, then the
        // ducking: two short loops whose samples overlap better than one long one.
        constexpr int most = 64;
        bool ran = false;
        for (int start = 0; start < numSamples; start += most)
        {
            const int n = std::min(most, numSamples - start);
            Lanes saturated[most];
            float normTv = -1.0f, norm = 1.0f;
            for (int i = 0; i < n; ++i)
            {
                const float tv = c[start + i][param::tvset];
                // An off sample leaves the sections' memory as it is and its slot in saturated
                // unwritten, so the second loop has to skip by the same test.
                if (!stageIsOn(tv))
                    continue;
                const float drive = 1.0f + 1.5f * tv;
                // The division is repeated only when the control moves. At tv = 1 the drive is 2.5
                // and norm is 1 / 1.55, about 0.645.
                if (tv != normTv)
                {
                    norm = 1.0f / (1.0f + 0.55f * tv);
                    normTv = tv;
                }
                Lanes u{y[start + i][0], y[start + i][numChannels - 1], 0.0f, 0.0f};
                for (int k = 0; k < 4; ++k)
                    u = processBiquad(sections[k], u, z1[k], z2[k]);
                saturated[i] = fastTanh(u * drive) * norm;
            }
            for (int i = 0; i < n; ++i)
            {
                const float tv = c[start + i][param::tvset];
                if (!stageIsOn(tv))
                    continue;
                ran = true;
                const Lanes sat = saturated[i];
                float* io = y[start + i];
                // One level taken from the mono mix drives both channels, so the ducking is equal
                // left and right and does not shift the image.
                const float m = std::abs(numChannels > 1 ? (sat[0] + sat[1]) * 0.5f : sat[0]);
                follow(tvLevel, m, tvAttack, tvRelease);
                // At tv = 1 a level of 0.12 gives 1 - 0.5 * 0.4 = 0.8, and however high the level
                // climbs the gain stays above 0.6.
                const float duck = 1.0f - tvLevel / (tvLevel + tvDuckKnee) * tv * tvDuckDepth;
                // The duck scales the whole blend, the dry share included.
                io[0] = (io[0] + (sat[0] - io[0]) * tv) * duck;
                if (numChannels > 1)
                    io[1] = (io[1] + (sat[1] - io[1]) * tv) * duck;
            }
        }

        if (!ran)
            return;
        for (int k = 0; k < 4; ++k)
            for (int ch = 0; ch < numChannels; ++ch)
            {
                channels[ch].tvState[2 * k] = z1[k][ch];
                channels[ch].tvState[2 * k + 1] = z2[k][ch];
            }
    }
};
