#pragma once

#include "engine/FastMath.h"
#include "engine/FilterDesign.h"
#include "engine/StageControls.h"
#include "engine/dsp/Follower.h"
#include "engine/dsp/RestGate.h"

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

    void prepare(const StagePreparation& p) noexcept
    {
        const double sampleRate = p.sampleRate;
        const BiquadCoefficients designs[4]{
            cookbook::highPass(110.0, 0.8, sampleRate), cookbook::peak(240.0, 1.1, 4.0, sampleRate),
            cookbook::peak(2800.0, 1.3, 3.5, sampleRate), cookbook::lowPass(7200.0, 0.75, sampleRate)};
        for (int k = 0; k < 4; ++k)
            tvFilter[k] = designs[k];
        tvLevel = 0.0f;
    }

    void beginBlock(const BlockControls&) noexcept {}

    template<int numChannels> void step(const SampleControls& c, ChannelState* channels, float* y) noexcept
    {
        const float tv = c[param::tvset];
        if (!stageIsOn(tv))
            return;

        constexpr int numCh = numChannels;
        const float in[2]{y[0], y[numChannels - 1]};
        float sat[2]{};
        const float drive = 1.0f + 1.5f * tv;
        const float norm = 1.0f / (1.0f + 0.55f * tv);

        float u[2]{in[0], in[1]};
        for (int k = 0; k < 4; ++k)
            for (int ch = 0; ch < numCh; ++ch)
            {
                float* z = channels[ch].tvState;
                u[ch] = processBiquad(tvFilter[k], u[ch], z[2 * k], z[2 * k + 1]);
            }
        for (int ch = 0; ch < numCh; ++ch)
            sat[ch] = fastTanh(u[ch] * drive) * norm;

        const float m = std::abs(numCh > 1 ? (sat[0] + sat[1]) * 0.5f : sat[0]);
        follow(tvLevel, m, tvAttack, tvRelease);
        const float duck = 1.0f - tvLevel / (tvLevel + tvDuckKnee) * tv * tvDuckDepth;

        y[0] = (in[0] + (sat[0] - in[0]) * tv) * duck;
        if (numCh > 1)
            y[numChannels - 1] = (in[1] + (sat[1] - in[1]) * tv) * duck;
    }
};
