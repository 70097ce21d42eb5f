#pragma once

#include "engine/StageControls.h"
#include "engine/dsp/Lanes.h"
#include "engine/dsp/Lines.h"
#include "engine/dsp/RandomSequence.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// The tape transport: a short line read at a delay that wow, flutter,
// drift and dropouts move, mixed in by the depth.
struct TapeTransportStage
{
    RandomSequence tapeRandom;
    float tapeDrift = 0.0f;
    int dropoutCountdown = 0;
    int dropoutLength = 0;
    float dropoutDepth = 0.0f;
    float dropoutBend = 0.0f;
    float dropoutGain = 1.0f;
    float modRate = 0.0f;
    float driftScale = 0.0f;
    float flutterDepth = 0.0f;
    float tapeWet = 0.0f;
    float modRateRate = -1.0f, modRateFactor = -1.0f; // inputs of the cached modRate
    double modRateSampleRate = 0.0;
    float flutterCoeff = 0.0f; // the flutter smoothers' coefficient, follows modRate

    void prepare(const StagePreparation& p)
    {
        sampleRate = p.sampleRate;
        for (int ch = 0; ch < numChainChannels; ++ch)
            sizeLine(p.channels[ch].tapeLine, nextPowerOfTwo((size_t)(0.08 * sampleRate)));
        dropoutGain = 1.0f;
        dropoutCountdown = dropoutLength = 0;
    }

    void beginBlock(const BlockControls& b) noexcept
    {
        voicing = b.voicing;
        flutterShared = !b.stereoSwitch;
    }

    template<int numChannels> void step(const SampleControls& c, ChannelState* channels, float* y) noexcept
    {
        stepAsChunk<numChannels>(y, [&](float(*frame)[numChainChannels])
                                 { process<numChannels>(&c, channels, frame, 1); });
    }

    // A run of samples in three short loops, each sample through the same
    // arithmetic as one at a time: the random draws and the states they move,
    // then each channel's delay and read position, then the lines. The state
    // stays in locals (a line written through a pointer would make the
    // compiler store and reload every member around each write).
    template<int numChannels>
    void process(const SampleControls* c, ChannelState* channels, float (*y)[numChainChannels],
                 int numSamples) noexcept
    {
        static_assert(numChannels <= numChainChannels);
        ChannelState* cs[2]{&channels[0], &channels[numChannels - 1]};
        float* line[2];
        uint32_t mask[2];
        float longest[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            line[ch] = cs[ch]->tapeLine.data();
            mask[ch] = (uint32_t)cs[ch]->tapeLine.size() - 1u;
            longest[ch] = (float)std::max(1, (int)cs[ch]->tapeLine.size() - 3);
        }
        const auto sr = (float)sampleRate;
        // With the stereo switch off the right channel follows the left's
        // flutter and its own rests.
        const bool shared = numChannels > 1 && flutterShared;
        const bool ownFlutter1 = numChannels > 1 && !flutterShared;

        TapeState s = load(*cs[0], *cs[1]);
        constexpr int most = 64;
        for (int start = 0; start < numSamples; start += most)
        {
            const int n = std::min(most, numSamples - start);
            float drift[most], bend[most], gain[most], depth[most], wet[most], flutter[2][most];
            for (int i = 0; i < n; ++i)
            {
                const auto& ci = c[start + i];
                const float rate = ci[param::rate];
                advance(s, ci[param::amount], rate, ci[param::wear], sr);
                if (--s.flutterCountdown[0] <= 0)
                    newFlutterTarget(s, 0, rate);
                if (ownFlutter1 && --s.flutterCountdown[1] <= 0)
                    newFlutterTarget(s, 1, rate);
                const Lanes coeff = allLanes(flutterCoeff);
                const Lanes smooth0 = s.flutterSmooth0 + (s.flutterTarget - s.flutterSmooth0) * coeff;
                const Lanes smooth1 = s.flutterSmooth1 + (smooth0 - s.flutterSmooth1) * coeff;
                const LaneMask moves = shared ? LaneMask{-1, 0, 0, 0} : LaneMask{-1, -1, 0, 0};
                s.flutterSmooth0 = moves ? smooth0 : s.flutterSmooth0;
                s.flutterSmooth1 = moves ? smooth1 : s.flutterSmooth1;
                flutter[0][i] = s.flutterSmooth1[0];
                flutter[1][i] = s.flutterSmooth1[shared ? 0 : 1];
                drift[i] = driftScale * s.tapeDrift;
                bend[i] = (1.0f - s.dropoutGain) * s.dropoutBend * 2.4f;
                gain[i] = s.dropoutGain;
                depth[i] = flutterDepth;
                wet[i] = tapeWet;
            }

            // The read position W - d lies on whole samples below W - ceil(d)
            // and the fraction is ceil(d) - d, both exact in single precision
            // and integers, as the double-precision floor of W - d gives them.
            int back[2][most];
            float fraction[2][most];
            for (int ch = 0; ch < numChannels; ++ch)
            {
                int i = 0;
                for (; i + 4 <= n; i += 4)
                    readPositions(loadLanes(drift + i), loadLanes(flutter[ch] + i), loadLanes(bend + i),
                                  loadLanes(depth + i), allLanes(longest[ch]), sr, back[ch] + i,
                                  fraction[ch] + i);
                for (; i < n; ++i)
                {
                    Lanes f;
                    LaneMask k;
                    readPositions(allLanes(drift[i]), allLanes(flutter[ch][i]), allLanes(bend[i]),
                                  allLanes(depth[i]), allLanes(longest[ch]), sr, k, f);
                    back[ch][i] = k[0];
                    fraction[ch][i] = f[0];
                }
            }

            for (int i = 0; i < n; ++i)
            {
                float* const x = y[start + i];
                for (int ch = 0; ch < numChannels; ++ch)
                {
                    const uint32_t w = s.writeIndex[ch];
                    line[ch][w] = x[ch];
                    const uint32_t r = w - (uint32_t)back[ch][i];
                    const float f = fraction[ch][i];
                    const float tap = (1.0f - f) * line[ch][r & mask[ch]] + f * line[ch][(r + 1u) & mask[ch]];
                    s.writeIndex[ch] = (w + 1u) & mask[ch];
                    x[ch] = x[ch] * (1.0f - wet[i]) + tap * gain[i] * wet[i];
                }
            }
        }
        store(s, *cs[0], *cs[1], numChannels);
    }

private:
    double sampleRate = 48000.0;
    CharacterVoicing voicing;
    bool flutterShared = false;

    // What a run keeps in registers.
    struct TapeState
    {
        RandomSequence random;
        float tapeDrift, dropoutGain, dropoutDepth, dropoutBend;
        int dropoutCountdown, dropoutLength;
        int flutterCountdown[2];
        Lanes flutterTarget, flutterSmooth0, flutterSmooth1; // left, right
        uint32_t writeIndex[2];
    };

    TapeState load(const ChannelState& first, const ChannelState& last) const noexcept
    {
        TapeState s{tapeRandom,
                    tapeDrift,
                    dropoutGain,
                    dropoutDepth,
                    dropoutBend,
                    dropoutCountdown,
                    dropoutLength,
                    {first.flutterCountdown, last.flutterCountdown},
                    Lanes{first.flutterTarget, last.flutterTarget, 0.0f, 0.0f},
                    Lanes{first.flutterSmooth[0], last.flutterSmooth[0], 0.0f, 0.0f},
                    Lanes{first.flutterSmooth[1], last.flutterSmooth[1], 0.0f, 0.0f},
                    {(uint32_t)first.tapeWriteIndex, (uint32_t)last.tapeWriteIndex}};
        return s;
    }

    void store(const TapeState& s, ChannelState& first, ChannelState& last, int numChannels) noexcept
    {
        tapeRandom = s.random;
        tapeDrift = s.tapeDrift;
        dropoutGain = s.dropoutGain;
        dropoutDepth = s.dropoutDepth;
        dropoutBend = s.dropoutBend;
        dropoutCountdown = s.dropoutCountdown;
        dropoutLength = s.dropoutLength;
        ChannelState* cs[2]{&first, &last};
        for (int ch = 0; ch < numChannels; ++ch)
        {
            cs[ch]->flutterCountdown = s.flutterCountdown[ch];
            cs[ch]->flutterTarget = s.flutterTarget[ch];
            cs[ch]->flutterSmooth[0] = s.flutterSmooth0[ch];
            cs[ch]->flutterSmooth[1] = s.flutterSmooth1[ch];
            cs[ch]->tapeWriteIndex = (int)s.writeIndex[ch];
        }
    }

    void advance(TapeState& s, float amount, float rate, float wear, float sr) noexcept
    {
        // The rate only changes while its smoother ramps or the character changes.
        if (rate != modRateRate || voicing.rateFactor != modRateFactor || sampleRate != modRateSampleRate)
        {
            modRateRate = rate;
            modRateFactor = voicing.rateFactor;
            modRateSampleRate = sampleRate;
            modRate = 0.05f * std::pow(240.0f, rate) * voicing.rateFactor;
            flutterCoeff = std::min((float)(modRate * 14.0 / sampleRate), 0.35f);
        }

        s.tapeDrift += ((2.0f * s.random.nextFloat() - 1.0f) - s.tapeDrift) * 0.0006f;
        driftScale = (wear * 1.4f + 1.0f) * voicing.driftFactor * 0.45f * (rate * 1.1f + 0.6f);

        if (--s.dropoutCountdown <= 0)
        {
            s.dropoutCountdown = (int)(sr * (s.random.nextFloat() * 2.2f + 0.35f) / (wear * 1.6f + 0.15f));
            s.dropoutLength = (int)(sr * (s.random.nextFloat() * 0.1f + 0.025f));
            s.dropoutDepth = s.random.nextFloat() * 0.75f + 0.25f;
            const float sign = s.random.nextBool() ? 1.0f : -1.0f;
            s.dropoutBend = (s.random.nextFloat() * 0.5f + 0.5f) * sign;
        }

        float target = 1.0f;
        if (s.dropoutLength > 0)
        {
            --s.dropoutLength;
            target = 1.0f - wear * 0.75f * s.dropoutDepth;
        }
        s.dropoutGain += (target - s.dropoutGain) * 0.0022f;

        flutterDepth = (amount * amount * 0.009f + amount * 0.0008f) * voicing.depthFactor;
        tapeWet = std::min(2.0f * amount, 1.0f);
    }

    // Four samples' delays from their modulation terms, as whole samples back
    // from the write position and the fraction of the sample beyond.
    static void readPositions(Lanes drift, Lanes flutter, Lanes bend, Lanes depth, Lanes longest, float sr,
                              LaneMask& back, Lanes& fraction) noexcept
    {
        const Lanes modulation = drift + flutter * 0.85f + bend;
        const Lanes d = (modulation * depth + 0.012f) * sr;
        // Written so that a non-finite delay also lands on one sample.
        const Lanes delay = d >= 1.0f ? (longest < d ? longest : d) : allLanes(1.0f);
        // The position W - d lies ceil(d) whole samples back plus the fraction
        // ceil(d) - d, both exact in single precision and integers, as the
        // double-precision floor of W - d gives them.
        const LaneMask truncated = __builtin_convertvector(delay, LaneMask);
        back = truncated - (LaneMask)(__builtin_convertvector(truncated, Lanes) < delay);
        fraction = __builtin_convertvector(back, Lanes) - delay;
    }

    static void readPositions(Lanes drift, Lanes flutter, Lanes bend, Lanes depth, Lanes longest, float sr,
                              int* back, float* fraction) noexcept
    {
        LaneMask k;
        Lanes f;
        readPositions(drift, flutter, bend, depth, longest, sr, k, f);
        std::memcpy(back, &k, sizeof k);
        storeLanes(fraction, f);
    }

    void newFlutterTarget(TapeState& s, int ch, float rate) noexcept
    {
        const double targetRate = std::max((double)((rate * 6.0f + 2.0f) * modRate), 0.5);
        s.flutterCountdown[ch] = std::max(32, (int)(sampleRate / targetRate));
        s.flutterTarget[ch] = 2.0f * s.random.nextFloat() - 1.0f;
    }
};
