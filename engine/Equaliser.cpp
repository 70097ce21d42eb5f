#include "engine/VekAudioProcessor.h"

namespace
{
constexpr float inactiveDecay = 0.8f;
// Band level at which a spectral band applies half its gain (about -27 dBFS).
constexpr float spectralHalfLevel = 0.045f;
constexpr float spectralWeight = 0.45f;

enum BandRouting : int
{
    routeStereo = 0,
    routeLeft = 1,
    routeRight = 2
};
} // namespace

void VekAudioProcessor::equaliserBlockSetup() noexcept
{
    anyBandActive = false;
    for (int b = 0; b < param::numBands; ++b)
    {
        const bool on = mapping::isOn(raw(param::bandIndex(b, param::bandOn)));
        const float gainDb = raw(param::bandIndex(b, param::bandGain));
        const bool dynamic = mapping::isOn(raw(param::bandIndex(b, param::bandDyn)));
        const int type = mapping::roundChoice(raw(param::bandIndex(b, param::bandType)), 4);
        bandChannel[b] = mapping::roundChoice(raw(param::bandIndex(b, param::bandChannel)), 3);

        bandActive[b] = mapping::isBandActive(on, type, gainDb);
        bandSpectral[b] = bandActive[b] && dynamic;
        anyBandActive = anyBandActive || bandActive[b];
        if (!bandActive[b])
        {
            bandLevel[b] *= inactiveDecay;
            bandGain[b] *= inactiveDecay;
            liveBandGainDb[b].store(0.0f, std::memory_order_relaxed);
            continue;
        }

        const float x = raw(param::bandIndex(b, param::bandFreq));
        const float hz = mapping::limitBandFrequency(mapping::bandFrequencyHz(x), sampleRate);
        const float q = mapping::bandQ(raw(param::bandIndex(b, param::bandQ)));
        const double w = juce::MathConstants<double>::twoPi * (double)hz / sampleRate;
        const double alpha = std::sin(w) / (2.0 * (double)q);
        const double c = std::cos(w);

        if (bandSpectral[b])
        {
            const float share = bandLevel[b] / (bandLevel[b] + spectralHalfLevel);
            bandGain[b] += (share * gainDb - bandGain[b]) * spectralWeight;
            bandSideB0[b] = (float)(alpha / (1.0 + alpha));
            bandSideA1[b] = (float)(-2.0 * c / (1.0 + alpha));
            bandSideA2[b] = (float)((1.0 - alpha) / (1.0 + alpha));
        }
        else
        {
            bandGain[b] = gainDb;
        }
        liveBandGainDb[b].store(bandGain[b], std::memory_order_relaxed);

        const double A = std::pow(10.0, (double)bandGain[b] / 40.0);
        double a0 = 1.0, b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        switch (type)
        {
        case mapping::bell:
            a0 = 1.0 + alpha / A;
            b0 = 1.0 + alpha * A;
            b1 = a1 = -2.0 * c;
            b2 = 1.0 - alpha * A;
            a2 = 1.0 - alpha / A;
            break;
        case mapping::lowShelf:
        case mapping::highShelf:
        {
            const double s = type == mapping::lowShelf ? 1.0 : -1.0;
            const double r = 2.0 * std::sqrt(A) * alpha;
            a0 = (A + 1.0) + s * (A - 1.0) * c + r;
            b0 = A * ((A + 1.0) - s * (A - 1.0) * c + r);
            b1 = 2.0 * A * (s * (A - 1.0) - (A + 1.0) * c);
            b2 = A * ((A + 1.0) - s * (A - 1.0) * c - r);
            a1 = -2.0 * (s * (A - 1.0) + (A + 1.0) * c);
            a2 = (A + 1.0) + s * (A - 1.0) * c - r;
            break;
        }
        case mapping::notch:
        default:
            a0 = 1.0 + alpha;
            b0 = b2 = 1.0;
            b1 = a1 = -2.0 * c;
            a2 = 1.0 - alpha;
            break;
        }
        bandB0[b] = (float)(b0 / a0);
        bandB1[b] = (float)(b1 / a0);
        bandB2[b] = (float)(b2 / a0);
        bandA1[b] = (float)(a1 / a0);
        bandA2[b] = (float)(a2 / a0);
    }
}

void VekAudioProcessor::equaliserSample(float& left, float& right) noexcept
{
    if (!anyBandActive)
        return;
    const bool stereo = numActiveChannels > 1;

    // The side-chain listens to the mix before any band has touched it.
    const float mono = stereo ? (left + right) * 0.5f : left;
    for (int b = 0; b < param::numBands; ++b)
    {
        if (!bandSpectral[b])
            continue;
        float* z = bandSideState[b];
        const float u = bandSideB0[b] * mono + z[0];
        z[0] = z[1] - bandSideA1[b] * u;
        z[1] = -bandSideB0[b] * mono - bandSideA2[b] * u;
        const float level = std::abs(u);
        bandLevel[b] += (level - bandLevel[b]) * (level > bandLevel[b] ? envAttack : envRelease);
    }

    const auto runBands = [this](ChannelState& cs, float x, int skipRoute) noexcept
    {
        for (int b = 0; b < param::numBands; ++b)
        {
            if (!bandActive[b] || bandChannel[b] == skipRoute)
                continue;
            float* z = cs.eqState + 2 * b;
            const float u = bandB0[b] * x + z[0];
            z[0] = bandB1[b] * x - bandA1[b] * u + z[1];
            z[1] = bandB2[b] * x - bandA2[b] * u;
            x = u;
        }
        return x;
    };

    left = runBands(channels[0], left, routeRight);
    right = stereo ? runBands(channels[1], right, routeLeft) : left;
}
