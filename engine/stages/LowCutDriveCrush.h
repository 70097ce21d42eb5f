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
        advance(c[param::crush], c[param::locut], c[param::drive], c[param::filter]);
        for (int ch = 0; ch < numChannels; ++ch)
            y[ch] = crushStep(channels[ch], lowCutDrive(channels[ch], y[ch]));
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

    float lowCutDrive(ChannelState& cs, float t) noexcept
    {
        const float v = (t - cs.lowCutState) * lowCutCoeff;
        const float lp = v + cs.lowCutState;
        cs.lowCutState = lp + v;
        const float hp = t - lp;

        const float y = driveGain > linearDriveGain ? fastTanh(hp * driveGain) / driveNorm : hp;

        follow(cs.envelope, std::abs(y), envelopeFollower);
        return y;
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
