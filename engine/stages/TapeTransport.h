#pragma once

#include "engine/StageControls.h"
#include "engine/dsp/FractionalDelay.h"
#include "engine/dsp/Lines.h"
#include "engine/dsp/RandomSequence.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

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
        const float rate = c[param::rate];
        advance(c[param::amount], rate, c[param::wear]);
        // Each channel writes its line and finds its read position, then both
        // read side by side.
        double position[2];
        for (int ch = 0; ch < numChannels; ++ch)
        {
            // With the stereo switch off, the right channel follows the left's flutter.
            const ChannelState* flutterLeader = ch == 1 && flutterShared ? &channels[0] : nullptr;
            position[ch] = readPosition(channels[ch], flutterLeader, rate, y[ch]);
        }
        float tap[2];
        auto& first = channels[0];
        auto& last = channels[numChannels - 1];
        readFractionalPair(first.tapeLine.data(), (uint32_t)first.tapeLine.size() - 1u, position[0],
                           last.tapeLine.data(), (uint32_t)last.tapeLine.size() - 1u,
                           position[numChannels - 1], tap[0], tap[1]);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& cs = channels[ch];
            cs.tapeWriteIndex =
                (int)((unsigned)(cs.tapeWriteIndex + 1) & ((unsigned)cs.tapeLine.size() - 1u));
            y[ch] = y[ch] * (1.0f - tapeWet) + tap[ch] * dropoutGain * tapeWet;
        }
    }

private:
    double sampleRate = 48000.0;
    CharacterVoicing voicing;
    bool flutterShared = false;

    void advance(float amount, float rate, float wear) noexcept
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

        tapeDrift += ((2.0f * tapeRandom.nextFloat() - 1.0f) - tapeDrift) * 0.0006f;
        driftScale = (wear * 1.4f + 1.0f) * voicing.driftFactor * 0.45f * (rate * 1.1f + 0.6f);

        const auto sr = (float)sampleRate;
        if (--dropoutCountdown <= 0)
        {
            dropoutCountdown = (int)(sr * (tapeRandom.nextFloat() * 2.2f + 0.35f) / (wear * 1.6f + 0.15f));
            dropoutLength = (int)(sr * (tapeRandom.nextFloat() * 0.1f + 0.025f));
            dropoutDepth = tapeRandom.nextFloat() * 0.75f + 0.25f;
            const float sign = tapeRandom.nextBool() ? 1.0f : -1.0f;
            dropoutBend = (tapeRandom.nextFloat() * 0.5f + 0.5f) * sign;
        }

        float target = 1.0f;
        if (dropoutLength > 0)
        {
            --dropoutLength;
            target = 1.0f - wear * 0.75f * dropoutDepth;
        }
        dropoutGain += (target - dropoutGain) * 0.0022f;

        flutterDepth = (amount * amount * 0.009f + amount * 0.0008f) * voicing.depthFactor;
        tapeWet = std::min(2.0f * amount, 1.0f);
    }

    // Writes the channel's sample and gives the position its tap reads.
    double readPosition(ChannelState& cs, const ChannelState* flutterLeader, float rate, float xs) noexcept
    {
        const int length = (int)cs.tapeLine.size();
        cs.tapeLine[(size_t)cs.tapeWriteIndex] = xs;

        float v;
        if (flutterLeader != nullptr)
        {
            v = flutterLeader->flutterSmooth[1];
        }
        else
        {
            if (--cs.flutterCountdown <= 0)
            {
                const double targetRate = std::max((double)((rate * 6.0f + 2.0f) * modRate), 0.5);
                cs.flutterCountdown = std::max(32, (int)(sampleRate / targetRate));
                cs.flutterTarget = 2.0f * tapeRandom.nextFloat() - 1.0f;
            }
            const float c = flutterCoeff;
            cs.flutterSmooth[0] += (cs.flutterTarget - cs.flutterSmooth[0]) * c;
            cs.flutterSmooth[1] += (cs.flutterSmooth[0] - cs.flutterSmooth[1]) * c;
            v = cs.flutterSmooth[1];
        }

        const float modulation =
            driftScale * tapeDrift + v * 0.85f + (1.0f - dropoutGain) * dropoutBend * 2.4f;
        float d = (modulation * flutterDepth + 0.012f) * (float)sampleRate;
        // Written so that a non-finite delay also lands on one sample.
        d = d >= 1.0f ? std::min(d, (float)std::max(1, length - 3)) : 1.0f;

        return (double)cs.tapeWriteIndex - (double)d;
    }
};
