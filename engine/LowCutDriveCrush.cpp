/*
 * Runs a low cut, a tanh drive and a bit and rate crusher per channel. The block setup comes
 * first, then the sample step derives shared gains and coefficients, and the channel functions
 * read them. The drive also leaves a per-channel envelope that the low-pass and noise stages use.
 */
#include "engine/VekAudioProcessor.h"

#include "engine/FastMath.h"

namespace
{
// Below this the normalised saturation is the identity to float precision,
// and tanh(0) / tanh(0) would be 0 / 0.
constexpr float linearDriveGain = 1.0e-3f;
} // namespace

void VekAudioProcessor::lowCutDriveCrushBlockSetup() noexcept
{
    const float sr = (float)sampleRate;
    envAttack = 1.0f - std::exp(-1.0f / (0.004f * sr));
    envRelease = 1.0f - std::exp(-1.0f / (0.15f * sr));
    // Forces the low-cut coefficient to be recomputed on the block's first sample.
    lowCutCoeffLocut = -1.0f;
}

void VekAudioProcessor::lowCutDriveCrushSampleStep(int sampleIndex) noexcept
{
    crushAmount = std::min(ctl[sCrush] * crushFactor, 1.0f);

    const float locut = ctl[sLocut];
    // The tangent is costly, so it is refreshed at most every eighth sample, and then only for a
    // changed control.
    if ((sampleIndex & 7) == 0 && locut != lowCutCoeffLocut)
    {
        const double fc = (double)mapping::lowCutHz(locut);
        const float g = (float)std::tan(juce::MathConstants<double>::pi * fc / sampleRate);
        lowCutCoeff = g / (1.0f + g);
        lowCutCoeffLocut = locut;
    }

    driveGain = (ctl[sDrive] * 1.2f + 0.4f) * driveFactor * ((1.0f - ctl[sFilter]) * 0.9f + 1.0f);
    if (driveGain != driveNormGain)
    {
        driveNorm = std::tanh(driveGain);
        driveNormGain = driveGain;
    }
}

float VekAudioProcessor::lowCutDriveChannel(ChannelState& cs, int ch, float t) noexcept
{
    const float v = (t - cs.lowCutState) * lowCutCoeff;
    const float lp = v + cs.lowCutState;
    // The state moves by twice v, the trapezoidal rule; the high-pass is the input minus this
    // low-pass.
    cs.lowCutState = lp + v;
    const float hp = t - lp;

    // Dividing by tanh(driveGain) keeps a full-scale input near full scale at any drive.
    const float y = driveGain > linearDriveGain ? fastTanh(hp * driveGain) / driveNorm : hp;

    const float e = std::abs(y);
    cs.envelope += (e - cs.envelope) * (e > cs.envelope ? envAttack : envRelease);
    envelopeNorm[ch] = cs.envelope / (cs.envelope + 0.02f);
    return y;
}

float VekAudioProcessor::crushChannel(ChannelState& cs, float y) noexcept
{
    const float c = crushAmount;
    if (!stageIsOn(c))
        return y;

    // Amount 0.5 holds each value for 8 samples, amount 1 for 29.
    if (++cs.crushCounter >= 1 + (int)(28.0f * c * c))
    {
        cs.crushCounter = 0;
        if (c != crushScaleAmount)
        {
            // Steps per unit fall from 2048 near amount 0 to 16 at amount 1.
            crushScale = std::exp2(11.0f - 7.0f * c);
            crushScaleAmount = c;
        }
        cs.crushHeld = std::round(y * crushScale) / crushScale;
    }
    // The crushed signal takes over fully from amount 0.4.
    return y + (cs.crushHeld - y) * std::min(2.5f * c, 1.0f);
}
