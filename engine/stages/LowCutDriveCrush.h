#pragma once

#include "engine/FastMath.h"
#include "engine/StageControls.h"
#include "engine/ValueMappings.h"
#include "engine/dsp/Follower.h"
#include "engine/dsp/RestGate.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

// Low cut, drive and crush. The drive's envelope follower is the chain's
// envelope: the low-pass and the noise read it from the channel's state.
struct LowCutDriveCrushStage
{
    // Below this the normalised saturation is the identity to float precision,
    // and tanh(0) / tanh(0) would be 0 / 0.
    static constexpr float linearDriveGain = 1.0e-3f;

    FollowerCoefficients envelopeFollower;
    float lowCutCoeff = 0.0f;
    float driveGain = 1.0f;
    float driveNorm = 1.0f;
    float crushAmount = 0.0f;
    // What the cached transcendentals were computed from (-1: nothing yet).
    float lowCutCoeffLocut = -1.0f;
    float driveNormGain = -1.0f;
    float crushScaleAmount = -1.0f;
    float crushScale = 1.0f;

    void prepare(const StagePreparation& p) noexcept
    {
        sampleRate = p.sampleRate;
        envelopeFollower = chainEnvelopeCoefficients(sampleRate);
    }

    void beginBlock(const BlockControls& b) noexcept
    {
        crushFactor = b.voicing.crushFactor;
        driveFactor = b.voicing.driveFactor;
        // Forces the low-cut coefficient to be recomputed on the block's first sample.
        lowCutCoeffLocut = -1.0f;
        sampleInBlock = 0;
    }

    template<int numChannels> void step(const SampleControls& c, ChannelState* channels, float* y) noexcept
    {
        float envelope[1][numChainChannels];
        stepAsChunk<numChannels>(y, [&](float(*frame)[numChainChannels])
                                 { process<numChannels>(&c, channels, frame, envelope, 1); });
    }

    // A run of samples in three short loops, each sample through the same
    // arithmetic as one at a time: the low cut, the saturation (whose
    // exponential is a call, which would make the compiler store and reload
    // the other loops' state around it), then the envelope and the crush.
    // Leaves the envelope of each sample for the low-pass and the noise.
    template<int numChannels>
    void process(const SampleControls* c, ChannelState* channels, float (*y)[numChainChannels],
                 float (*envelopes)[numChainChannels], int numSamples) noexcept
    {
        constexpr int most = 64;
        for (int start = 0; start < numSamples; start += most)
        {
            const int n = std::min(most, numSamples - start);
            float gain[most], norm[most], crush[most];
            for (int i = 0; i < n; ++i)
            {
                const auto& ci = c[start + i];
                advance(ci[param::crush], ci[param::locut], ci[param::drive], ci[param::filter]);
                gain[i] = driveGain;
                norm[i] = driveNorm;
                crush[i] = crushAmount;
                for (int ch = 0; ch < numChannels; ++ch)
                    y[start + i][ch] = lowCut(channels[ch], y[start + i][ch]);
            }
            for (int i = 0; i < n; ++i)
                for (int ch = 0; ch < numChannels; ++ch)
                {
                    const float hp = y[start + i][ch];
                    y[start + i][ch] = gain[i] > linearDriveGain ? fastTanh(hp * gain[i]) / norm[i] : hp;
                }
            for (int i = 0; i < n; ++i)
            {
                crushAmount = crush[i];
                for (int ch = 0; ch < numChannels; ++ch)
                {
                    auto& cs = channels[ch];
                    const float driven = y[start + i][ch];
                    follow(cs.envelope, std::abs(driven), envelopeFollower);
                    envelopes[start + i][ch] = cs.envelope;
                    y[start + i][ch] = crushStep(cs, driven);
                }
            }
        }
    }

private:
    double sampleRate = 48000.0;
    float crushFactor = 1.0f, driveFactor = 1.15f;
    int sampleInBlock = 0;

    void advance(float crush, float locut, float drive, float filter) noexcept
    {
        crushAmount = std::min(crush * crushFactor, 1.0f);

        if ((sampleInBlock++ & 7) == 0 && locut != lowCutCoeffLocut)
        {
            const double fc = (double)mapping::lowCutHz(locut);
            const float g = (float)std::tan(juce::MathConstants<double>::pi * fc / sampleRate);
            lowCutCoeff = g / (1.0f + g);
            lowCutCoeffLocut = locut;
        }

        driveGain = (drive * 1.2f + 0.4f) * driveFactor * ((1.0f - filter) * 0.9f + 1.0f);
        if (driveGain != driveNormGain)
        {
            driveNorm = std::tanh(driveGain);
            driveNormGain = driveGain;
        }
    }

    float lowCut(ChannelState& cs, float t) const noexcept
    {
        const float v = (t - cs.lowCutState) * lowCutCoeff;
        const float lp = v + cs.lowCutState;
        cs.lowCutState = lp + v;
        return t - lp;
    }

    float crushStep(ChannelState& cs, float y) noexcept
    {
        const float c = crushAmount;
        if (!stageIsOn(c))
            return y;

        if (++cs.crushCounter >= 1 + (int)(28.0f * c * c))
        {
            cs.crushCounter = 0;
            if (c != crushScaleAmount)
            {
                crushScale = std::exp2(11.0f - 7.0f * c);
                crushScaleAmount = c;
            }
            cs.crushHeld = std::round(y * crushScale) / crushScale;
        }
        return y + (cs.crushHeld - y) * std::min(2.5f * c, 1.0f);
    }
};
