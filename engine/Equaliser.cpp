/*
 * Runs a series of biquad bands, each on both channels or on one, with a gain that can follow the
 * signal level. Block setup reads the parameters and designs the filters; the sample function
 * measures levels and then filters with those designs. The levels feed the next setup, so a
 * dynamic band's gain moves once per block although its level is tracked every sample.
 */
#include "engine/VekAudioProcessor.h"

namespace
{
constexpr float inactiveDecay = 0.8f;
// Band level at which a spectral band applies half its gain (about -27 dBFS).
constexpr float spectralHalfLevel = 0.045f;
constexpr float spectralWeight = 0.45f;

// These values are compared directly with the rounded channel choice, so they must keep the order
// of that parameter's options.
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
        const int type =
            mapping::roundChoice(raw(param::bandIndex(b, param::bandType)), mapping::bandTypeCount);
        bandChannel[b] =
            mapping::roundChoice(raw(param::bandIndex(b, param::bandChannel)), mapping::bandChannelCount);

        bandActive[b] = mapping::isBandActive(on, type, gainDb);
        bandSpectral[b] = bandActive[b] && dynamic;
        anyBandActive = anyBandActive || bandActive[b];
        if (!bandActive[b])
        {
            // Level and gain fade over blocks instead of being cleared: after ten blocks about 11%
            // is left for a band that is switched on again. The published gain goes to 0 at once.
            bandLevel[b] *= inactiveDecay;
            bandGain[b] *= inactiveDecay;
            liveBandGainDb[b].store(0.0f, std::memory_order_relaxed);
            continue;
        }

        const float x = raw(param::bandIndex(b, param::bandFreq));
        const double hz = (double)mapping::limitBandFrequency(mapping::bandFrequencyHz(x), sampleRate);
        const double q = (double)mapping::bandQ(raw(param::bandIndex(b, param::bandQ)));

        if (bandSpectral[b])
        {
            // Silence gives a share of 0 and leaves the band flat; a level of 0.135 gives 0.135 /
            // 0.18 = 0.75, so a band set to 8 dB aims for 6 dB. A negative gain is scaled the same
            // way.
            const float share = bandLevel[b] / (bandLevel[b] + spectralHalfLevel);
            // Moves 45% of the way per block: towards 6 dB from 0 it reaches 2.7, then about 4.19.
            bandGain[b] += (share * gainDb - bandGain[b]) * spectralWeight;
            // Uses the band's own frequency and Q, so the detector hears the region that the band
            // changes.
            bandSideFilter[b] = cookbook::bandPass(hz, q, sampleRate);
        }
        else
        {
            bandGain[b] = gainDb;
        }
        liveBandGainDb[b].store(bandGain[b], std::memory_order_relaxed);

        const double g = (double)bandGain[b];
        switch (type)
        {
        case mapping::bell:
            bandFilter[b] = cookbook::peak(hz, q, g, sampleRate);
            break;
        case mapping::lowShelf:
        case mapping::highShelf:
            bandFilter[b] = cookbook::shelf(type == mapping::lowShelf, hz, q, g, sampleRate);
            break;
        case mapping::notch:
        // Any type not named above becomes a notch, which takes no gain.
        default:
            bandFilter[b] = cookbook::notch(hz, q, sampleRate);
            break;
        }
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
        const float level = std::abs(processBiquad(bandSideFilter[b], mono, z[0], z[1]));
        // Rising levels use the attack coefficient and falling ones the release.
        bandLevel[b] += (level - bandLevel[b]) * (level > bandLevel[b] ? envAttack : envRelease);
    }

    const auto runBands = [this](ChannelState& cs, float x, int skipRoute) noexcept
    {
        for (int b = 0; b < param::numBands; ++b)
        {
            // skipRoute names the route that excludes this channel. Mono input runs as the left
            // channel, so bands routed right do nothing there.
            if (!bandActive[b] || bandChannel[b] == skipRoute)
                continue;
            // Each band owns two consecutive floats, so the 16 in eqState serve at most 8 bands.
            float* z = cs.eqState + 2 * b;
            x = processBiquad(bandFilter[b], x, z[0], z[1]);
        }
        return x;
    };

    left = runBands(channels[0], left, routeRight);
    right = stereo ? runBands(channels[1], right, routeLeft) : left;
}
