#pragma once

#include "engine/ChannelState.h"
#include "engine/FastMath.h"
#include "engine/ValueMappings.h"
#include "engine/dsp/Follower.h"
#include "engine/dsp/RestGate.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

// Low cut, drive and crush. The drive's envelope follower is the chain's
// envelope: the low-pass and the noise read it, and the equaliser's
// side-chain moves with the same coefficients.
struct LowCutDriveCrushStage
{
    // Below this the normalised saturation is the identity to float precision,
    // and tanh(0) / tanh(0) would be 0 / 0.
    static constexpr float linearDriveGain = 1.0e-3f;

    float envAttack = 0.0f;
    float envRelease = 0.0f;
    float lowCutCoeff = 0.0f;
    float driveGain = 1.0f;
    float driveNorm = 1.0f;
    float crushAmount = 0.0f;
    float envelopeNorm[2]{};
    // What the cached transcendentals were computed from (-1: nothing yet).
    float lowCutCoeffLocut = -1.0f;
    float driveNormGain = -1.0f;
    float crushScaleAmount = -1.0f;
    float crushScale = 1.0f;

    FollowerCoefficients follower() const noexcept { return {envAttack, envRelease}; }

    void beginBlock(double sampleRate) noexcept
    {
        const float sr = (float)sampleRate;
        envAttack = 1.0f - std::exp(-1.0f / (0.004f * sr));
        envRelease = 1.0f - std::exp(-1.0f / (0.15f * sr));
        // Forces the low-cut coefficient to be recomputed on the block's first sample.
        lowCutCoeffLocut = -1.0f;
    }

    void step(int sampleIndex, float crush, float locut, float drive, float filter, float crushFactor,
              float driveFactor, double sampleRate) noexcept
    {
        crushAmount = std::min(crush * crushFactor, 1.0f);

        if ((sampleIndex & 7) == 0 && locut != lowCutCoeffLocut)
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

    float lowCutDrive(ChannelState& cs, int ch, float t) noexcept
    {
        const float v = (t - cs.lowCutState) * lowCutCoeff;
        const float lp = v + cs.lowCutState;
        cs.lowCutState = lp + v;
        const float hp = t - lp;

        const float y = driveGain > linearDriveGain ? fastTanh(hp * driveGain) / driveNorm : hp;

        follow(cs.envelope, std::abs(y), envAttack, envRelease);
        envelopeNorm[ch] = cs.envelope / (cs.envelope + 0.02f);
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
