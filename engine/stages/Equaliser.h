/*
 * Filters the mix through a chain of up to eight biquad sections, designed once per block.
 * beginBlock() turns the band settings into gains and coefficients, and process() runs the samples
 * through the active bands in order. For spectral bands the two depend on each other across
 * blocks: process() measures each band's level, and the next beginBlock() turns that level into a
 * gain. The measuring filters work on a mono mix with their state held here, while the audio
 * filters keep theirs in each channel.
 */
#pragma once

#include "engine/FilterDesign.h"
#include "engine/ParameterChoices.h"
#include "engine/StageControls.h"
#include "engine/ValueMappings.h"
#include "engine/dsp/Follower.h"
#include "engine/dsp/Lanes.h"

#include <cmath>

// The eight-band equaliser. A spectral band follows the level of its own
// band of the mix and applies its gain in proportion to it.
struct EqualiserStage
{
    // Applied per block while a band is off, so its old level and gain fade gradually and a band
    // soon switched back on starts from what is left.
    static constexpr float inactiveDecay = 0.8f;
    // Band level at which a spectral band applies half its gain (about -27 dBFS).
    static constexpr float spectralHalfLevel = 0.045f;
    // The share of the remaining distance that a spectral gain covers in each block.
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
            // A spectral band is always an active one as well, which process() relies on when it
            // runs the two sets separately.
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
                // The half level keeps the divisor above zero in silence. A level of 0.045 gives
                // 0.5 and one of 0.135 gives 0.75, so a 6 dB band at level 0.045 aims for 3 dB,
                // and from rest its first block reaches 1.35 dB.
                const float share = bandLevel[b] / (bandLevel[b] + spectralHalfLevel);
                bandGain[b] += (share * c.gainDb - bandGain[b]) * spectralWeight;
                // The side-chain shares the frequency and Q of the audible section, so the band
                // listens to the range it changes.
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
            // The notch takes no gain, and an unknown type is treated as a notch too.
            default:
                bandFilter[b] = cookbook::notch(hz, q, sampleRate);
                break;
            }
        }
    }

    // A single sample goes through process() as a run of one, so both routes share the same code
    // and state.
    template<int numChannels> void step(const SampleControls& c, ChannelState* channels, float* y) noexcept
    {
        stepAsChunk<numChannels>(y, [&](float(*frame)[numChainChannels])
                                 { process<numChannels>(&c, channels, frame, 1); });
    }

    // A run of samples: the side-chains of up to four spectral bands side by
    // side in one vector, each band on both channels in one vector (a band
    // routed to one side leaves the other and its state untouched), with the
    // same arithmetic as one at a time.
    template<int numChannels>
    void process(const SampleControls*, ChannelState* channels, float (*y)[numChainChannels],
                 int numSamples) noexcept
    {
        // With no band active the side-chains rest as well, since a spectral band has to be
        // active.
        if (!anyBandActive)
            return;

        constexpr int groups = (param::numBands + 3) / 4;
        BiquadLanes side[groups];
        Lanes sz1[groups]{}, sz2[groups]{}, level[groups]{};
        int spectral[param::numBands], numSpectral = 0;
        for (int b = 0; b < param::numBands; ++b)
        {
            if (!bandSpectral[b])
                continue;
            // Spectral bands are packed without gaps in band order, four to a group: the third
            // goes to group 0, lane 2, and the fifth to group 1, lane 0. The write-back at the end
            // has to use the same split.
            const int g = numSpectral / 4, l = numSpectral % 4;
            side[g].setLane(l, bandSideFilter[b]);
            sz1[g][l] = bandSideState[b][0];
            sz2[g][l] = bandSideState[b][1];
            level[g][l] = bandLevel[b];
            spectral[numSpectral++] = b;
        }
        const int numGroups = (numSpectral + 3) / 4;
        const Lanes attack = allLanes(sideChain.attack), release = allLanes(sideChain.release);

        BiquadLanes sections[param::numBands];
        Lanes z1[param::numBands], z2[param::numBands];
        LaneMask applies[param::numBands];
        int active[param::numBands], numActive = 0;
        for (int b = 0; b < param::numBands; ++b)
        {
            if (!bandActive[b])
                continue;
            const int k = numActive;
            sections[k] = inEveryLane(bandFilter[b]);
            // Each band owns two neighbouring state values per channel, so band 3 uses entries 6
            // and 7. In mono both pointers name the same channel, and the second lane is never
            // written back.
            const float* left = channels[0].eqState + 2 * b;
            const float* right = channels[numChannels - 1].eqState + 2 * b;
            z1[k] = Lanes{left[0], right[0], 0.0f, 0.0f};
            z2[k] = Lanes{left[1], right[1], 0.0f, 0.0f};
            // A single channel hears every band not routed to the right alone.
            applies[k] = LaneMask{bandChannel[b] != routeRight ? -1 : 0,
                                  numChannels > 1 && bandChannel[b] != routeLeft ? -1 : 0, 0, 0};
            active[numActive++] = b;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            // The side-chain listens to the mix before any band has touched it.
            const float mono = numChannels > 1 ? (y[i][0] + y[i][numChannels - 1]) * 0.5f : y[i][0];
            const Lanes m = allLanes(mono);
            for (int g = 0; g < numGroups; ++g)
            {
                const Lanes input = absLanes(processBiquad(side[g], m, sz1[g], sz2[g]));
                // Each lane picks its own coefficient, attack while its level rises and release
                // while it falls.
                level[g] += (input - level[g]) * (input > level[g] ? attack : release);
            }

            Lanes x{y[i][0], y[i][numChannels - 1], 0.0f, 0.0f};
            for (int k = 0; k < numActive; ++k)
            {
                // The filter works on copies of the state, because it runs both lanes even when a
                // band is routed to one side. The masks below then keep the other side's sample
                // and state as they were.
                Lanes n1 = z1[k], n2 = z2[k];
                const Lanes out = processBiquad(sections[k], x, n1, n2);
                // The result becomes the input of the next band, so the bands run in series in
                // index order.
                x = applies[k] ? out : x;
                z1[k] = applies[k] ? n1 : z1[k];
                z2[k] = applies[k] ? n2 : z2[k];
            }
            y[i][0] = x[0];
            if (numChannels > 1)
                y[i][1] = x[1];
        }

        // States and levels are held in locals during the run, so they must be stored here for the
        // next run to continue from them and for beginBlock() to see the new levels.
        for (int k = 0; k < numSpectral; ++k)
        {
            const int b = spectral[k], g = k / 4, l = k % 4;
            bandSideState[b][0] = sz1[g][l];
            bandSideState[b][1] = sz2[g][l];
            bandLevel[b] = level[g][l];
        }
        for (int k = 0; k < numActive; ++k)
        {
            const int b = active[k];
            for (int ch = 0; ch < numChannels; ++ch)
            {
                channels[ch].eqState[2 * b] = z1[k][ch];
                channels[ch].eqState[2 * b + 1] = z2[k][ch];
            }
        }
    }

private:
    double sampleRate = 48000.0;
    FollowerCoefficients sideChain;
};
