/*
 * Records the input of each channel into a ring and now and then puts a disturbance in its place.
 * For each frame, step() first lets advance() move the shared event state, then channelStep()
 * records and renders each channel from it, and only then does the write position move.
 * startEvent() draws the kind, length, repeats and following gap of an event. All channels share
 * one position and one event, so they skip together.
 */
#pragma once

#include "engine/StageControls.h"
#include "engine/ValueMappings.h"
#include "engine/dsp/Lines.h"
#include "engine/dsp/RestGate.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>

// The disc skip: now and then a short stretch of the recent past repeats,
// plays backwards or drops out, with a fade at each end.
struct DiscSkipStage
{
    // The fixed seed, set again by prepare(), gives the same draws after each prepare. Adding or
    // reordering a draw in startEvent() changes every later event.
    juce::Random skipRandom{53596};
    uint32_t skipWritePos = 0;
    // Starting at 1, the count runs out on the first sample with the skip on, so an event is set
    // up at once.
    int skipCountdown = 1;
    int skipLength = 0;
    int skipRepeats = 0;
    int skipPosition = 0;
    uint32_t skipStart = 0;
    bool skipDrop = false;
    bool skipReverse = false;
    float skipGain = 1.0f;
    float skipDecay = 1.0f;
    bool skipActive = false;
    float skipFade = 0.0f;

    void prepare(const StagePreparation& p)
    {
        sampleRate = p.sampleRate;
        for (int ch = 0; ch < numChainChannels; ++ch)
            sizeLine(p.channels[ch].skipLine, nextPowerOfTwo((size_t)(0.6 * sampleRate)));
        // The longest event is the line less a margin.
        longest = (int)p.channels[0].skipLine.size() - 8;
        skipWritePos = 0;
        skipCountdown = 1;
        skipLength = skipRepeats = skipPosition = 0;
        skipStart = 0;
        skipDrop = skipReverse = false;
        skipGain = skipDecay = 1.0f;
        skipRandom.setSeed(53596);
    }

    void beginBlock(const BlockControls& b) noexcept
    {
        hostBpm = b.hostBpm;
        restingThroughout = b.restsThroughout(param::skip);
    }

    // Resting, the skip only records: its lines take the samples, which pass unchanged.
    template<int numChannels>
    void process(const SampleControls* c, ChannelState* channels, float (*y)[numChainChannels],
                 int numSamples) noexcept
    {
        if (!restingThroughout)
        {
            stepEach<numChannels>(*this, c, channels, y, numSamples);
            return;
        }
        // The same reset as the off branch of advance(), so an event cut short does not resume.
        // Recording goes on so that an event has a past to replay when the skip returns.
        skipRepeats = 0;
        skipActive = false;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            float* const line = channels[ch].skipLine.data();
            const auto mask = (uint32_t)channels[ch].skipLine.size() - 1u;
            for (int i = 0; i < numSamples; ++i)
                line[(skipWritePos + (uint32_t)i) & mask] = y[i][ch];
        }
        skipWritePos += (uint32_t)numSamples;
    }

    template<int numChannels> void step(const SampleControls& c, ChannelState* channels, float* y) noexcept
    {
        advance(c[param::skip]);
        for (int ch = 0; ch < numChannels; ++ch)
            y[ch] = channelStep(channels[ch], y[ch]);
        ++skipWritePos;
    }

private:
    double sampleRate = 48000.0;
    double hostBpm = 0.0;
    bool restingThroughout = false; // the skip is off for the whole block
    int longest = 0;

    void advance(float skip) noexcept
    {
        if (!stageIsOn(skip))
        {
            skipRepeats = 0;
            skipActive = false;
            return;
        }

        if (skipRepeats > 0)
        {
            skipActive = true;
            const int fadeLength = juce::jlimit(16, 64, skipLength / 8);
            // The distance to the nearer end of the pass, so every repeat fades in and out. A
            // length of 800 gives a 64-sample fade, and position 32 is half way in. On the last
            // sample the edge is 0, which hides both the jump back to position 0 and the change of
            // gain.
            const int edge = std::min(skipPosition, skipLength - 1 - skipPosition);
            skipFade = juce::jlimit(0.0f, 1.0f, (float)edge / (float)fadeLength);
            if (++skipPosition >= skipLength)
            {
                skipPosition = 0;
                if (--skipRepeats > 0)
                    skipGain *= skipDecay;
            }
            if (skipRepeats > 0)
                return;
        }
        else
        {
            skipActive = false;
        }

        // The gap is counted only between events, so it runs from the end of the last one.
        if (--skipCountdown > 0)
            return;
        startEvent(skip);
    }

    float channelStep(ChannelState& cs, float x) const noexcept
    {
        const auto mask = (uint32_t)cs.skipLine.size() - 1u;
        // The untouched input is recorded, even during an event, so replays are not recorded
        // again.
        cs.skipLine[skipWritePos & mask] = x;

        if (!skipActive)
            return x;
        if (skipDrop)
            return x * (1.0f - skipFade);

        const int p = skipReverse ? skipLength - 1 - skipPosition : skipPosition;
        // Reads within the skipLength positions that end just before skipStart, and the mask wraps
        // them into the ring.
        const float replayed = cs.skipLine[(skipStart - (uint32_t)skipLength + (uint32_t)p) & mask];
        return x + (replayed * skipGain - x) * skipFade;
    }

    void startEvent(float skip) noexcept
    {
        const double sr = sampleRate;
        // Without a host tempo a beat lasts half a second, as at 120 bpm.
        const double beat = mapping::hasHostTempo(hostBpm) ? sr * 60.0 / hostBpm : sr * 0.5;

        // One draw settles the kind: 20% drop out, 14% play backwards and the rest repeat
        // forwards.
        const float r = skipRandom.nextFloat();
        skipDrop = r < 0.2f;
        skipReverse = r >= 0.2f && r < 0.34f;

        if (skipDrop)
        {
            skipLength = std::max(96, (int)((skipRandom.nextDouble() * 0.068 + 0.012) * sr));
            skipRepeats = 1;
            skipDecay = 1.0f;
        }
        else
        {
            static constexpr double fractions[4]{0.5, 0.25, 0.125, 0.0625};
            const int length = (int)(beat * fractions[skipRandom.nextInt(4)]);
            skipLength = length < 96 ? 96 : std::min(length, longest);
            // From 2 passes up to a limit that grows with the amount: 2 to 6 at 0.5, 2 to 8 at 1.
            skipRepeats = skipRandom.nextInt(3 + (int)(4.0f * skip)) + 2;
            skipDecay = skipRandom.nextBool() ? 0.82f : 1.0f;
        }

        skipGain = 1.0f;
        skipPosition = 0;
        skipStart = skipWritePos;

        if (skipRandom.nextFloat() < 0.3f)
            skipCountdown = (int)((skipRandom.nextDouble() * 0.5 + 0.15) * sr);
        else
            skipCountdown = (int)((skipRandom.nextDouble() * 2.6 + 0.8) * sr / (skip * 2.4 + 0.3));
    }
};
