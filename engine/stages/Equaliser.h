#pragma once

#include "engine/FilterDesign.h"
#include "engine/ParameterChoices.h"
#include "engine/StageControls.h"
#include "engine/ValueMappings.h"
#include "engine/dsp/Follower.h"

#include <cmath>

// The eight-band equaliser. A spectral band follows the level of its own
// band of the mix and applies its gain in proportion to it.
struct EqualiserStage
{
    static constexpr float inactiveDecay = 0.8f;
    // Band level at which a spectral band applies half its gain (about -27 dBFS).
    static constexpr float spectralHalfLevel = 0.045f;
    static constexpr float spectralWeight = 0.45f;

    static constexpr int routeLeft = BandControls::routeLeft, routeRight = BandControls::routeRight;

    float bandLevel[param::numBands]{};
    float bandGain[param::numBands]{};
    float bandSideState[param::numBands][2]{};
    BiquadCoefficients bandSideFilter[param::numBands]{};
    bool bandActive[param::numBands]{};
    bool anyBandActive = false;
    bool bandSpectral[param::numBands]{};
    int bandChannel[param::numBands]{};
    BiquadCoefficients bandFilter[param::numBands]{};
    // The gain each band applies in this block (0 for one that is off), for the screen.
    float appliedGainDb[param::numBands]{};

    void prepare(const StagePreparation& p) noexcept
    {
        sampleRate = p.sampleRate;
        sideChain = chainEnvelopeCoefficients(sampleRate);
    }

    // Designs this block's sections.
    void beginBlock(const BlockControls& block) noexcept
    {
        anyBandActive = false;
        for (int b = 0; b < param::numBands; ++b)
        {
            const auto& c = block.bands[b];
            bandChannel[b] = c.channel;
            bandActive[b] = mapping::isBandActive(c.on, c.type, c.gainDb);
            bandSpectral[b] = bandActive[b] && c.dynamic;
            anyBandActive = anyBandActive || bandActive[b];
            if (!bandActive[b])
            {
                bandLevel[b] *= inactiveDecay;
                bandGain[b] *= inactiveDecay;
                appliedGainDb[b] = 0.0f;
                continue;
            }

            const double hz =
                (double)mapping::limitBandFrequency(mapping::bandFrequencyHz(c.frequency), sampleRate);
            const double q = (double)mapping::bandQ(c.q);

            if (bandSpectral[b])
            {
                const float share = bandLevel[b] / (bandLevel[b] + spectralHalfLevel);
                bandGain[b] += (share * c.gainDb - bandGain[b]) * spectralWeight;
                bandSideFilter[b] = cookbook::bandPass(hz, q, sampleRate);
            }
            else
            {
                bandGain[b] = c.gainDb;
            }
            appliedGainDb[b] = bandGain[b];

            const double g = (double)bandGain[b];
            switch (c.type)
            {
            case mapping::bell:
                bandFilter[b] = cookbook::peak(hz, q, g, sampleRate);
                break;
            case mapping::lowShelf:
            case mapping::highShelf:
                bandFilter[b] = cookbook::shelf(c.type == mapping::lowShelf, hz, q, g, sampleRate);
                break;
            case mapping::notch:
            default:
                bandFilter[b] = cookbook::notch(hz, q, sampleRate);
                break;
            }
        }
    }

    template<int numChannels> void step(const SampleControls&, ChannelState* channels, float* y) noexcept
    {
        if (!anyBandActive)
            return;

        // The side-chain listens to the mix before any band has touched it.
        float& left = y[0];
        const float mono = numChannels > 1 ? (left + y[numChannels - 1]) * 0.5f : left;
        for (int b = 0; b < param::numBands; ++b)
        {
            if (!bandSpectral[b])
                continue;
            float* z = bandSideState[b];
            const float level = std::abs(processBiquad(bandSideFilter[b], mono, z[0], z[1]));
            follow(bandLevel[b], level, sideChain);
        }

        if constexpr (numChannels == 1)
        {
            left = runBands(channels[0], left, routeRight);
            return;
        }
        float& right = y[numChannels - 1];
        // Each band on both channels side by side; a band routed to one side
        // leaves the other untouched.
        for (int b = 0; b < param::numBands; ++b)
        {
            if (!bandActive[b])
                continue;
            if (bandChannel[b] != routeRight)
            {
                float* z = channels[0].eqState + 2 * b;
                left = processBiquad(bandFilter[b], left, z[0], z[1]);
            }
            if (bandChannel[b] != routeLeft)
            {
                float* z = channels[1].eqState + 2 * b;
                right = processBiquad(bandFilter[b], right, z[0], z[1]);
            }
        }
    }

private:
    double sampleRate = 48000.0;
    FollowerCoefficients sideChain;

    float runBands(ChannelState& cs, float x, int skipRoute) noexcept
    {
        for (int b = 0; b < param::numBands; ++b)
        {
            if (!bandActive[b] || bandChannel[b] == skipRoute)
                continue;
            float* z = cs.eqState + 2 * b;
            x = processBiquad(bandFilter[b], x, z[0], z[1]);
        }
        return x;
    }
};
