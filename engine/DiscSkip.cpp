/*
 * Imitates a skipping disc by dropping out or replaying short stretches at random intervals. The
 * step function decides events and sets one position, fade and gain for all channels; the channel
 * function records the input and applies that shared state to its own history line.
 */
#include "engine/VekAudioProcessor.h"

void VekAudioProcessor::discSkipSampleStep() noexcept
{
    const float skip = ctl[sSkip];
    if (!stageIsOn(skip))
    {
        skipRepeats = 0;
        skipActive = false;
        return;
    }

    if (skipRepeats > 0)
    {
        skipActive = true;
        // The fade is an eighth of the stretch within 16 to 64 samples, so a stretch of 96 gets
        // 16. It reaches 0 at both ends, which hides the seams between repeats.
        const int fadeLength = juce::jlimit(16, 64, skipLength / 8);
        const int edge = std::min(skipPosition, skipLength - 1 - skipPosition);
        skipFade = juce::jlimit(0.0f, 1.0f, (float)edge / (float)fadeLength);
        if (++skipPosition >= skipLength)
        {
            skipPosition = 0;
            if (--skipRepeats > 0)
                skipGain *= skipDecay;
        }
        // The sample that ends the last repeat goes on to the countdown. It is still marked
        // active, but its fade is 0, so it passes dry.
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

    const double sr = sampleRate;
    // Without a host tempo a beat is half a second, as at 120 BPM.
    const double beat = mapping::hasHostTempo(hostBpm) ? sr * 60.0 / hostBpm : sr * 0.5;

    const float r = skipRandom.nextFloat();
    // One draw picks the kind of event: 20% dropouts, 14% reversed replays and the rest forward.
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
        const int longest = (int)channels[0].skipLine.size() - 8;
        const int length = (int)(beat * fractions[skipRandom.nextInt(4)]);
        skipLength = length < 96 ? 96 : std::min(length, longest);
        // With skip at 0.5 the draw is 0 to 4, giving 2 to 6 repeats.
        skipRepeats = skipRandom.nextInt(3 + (int)(4.0f * skip)) + 2;
        skipDecay = skipRandom.nextBool() ? 0.82f : 1.0f;
    }

    skipGain = 1.0f;
    skipPosition = 0;
    skipStart = skipWritePos;

    // Three gaps in ten are short, 0.15 to 0.65 s whatever the control. The others shrink as it
    // rises: at 1 the divisor is 2.7, giving about 0.3 to 1.26 s.
    if (skipRandom.nextFloat() < 0.3f)
        skipCountdown = (int)((skipRandom.nextDouble() * 0.5 + 0.15) * sr);
    else
        skipCountdown = (int)((skipRandom.nextDouble() * 2.6 + 0.8) * sr / (skip * 2.4 + 0.3));
}

float VekAudioProcessor::discSkipChannel(ChannelState& cs, float x) noexcept
{
    // The mask wraps correctly only for a power-of-two line size. Unsigned arithmetic lets the
    // replay position below run under zero and still land in the line.
    const auto mask = (uint32_t)cs.skipLine.size() - 1u;
    cs.skipLine[skipWritePos & mask] = x;

    if (!skipActive)
        return x;
    if (skipDrop)
        return x * (1.0f - skipFade);

    const int p = skipReverse ? skipLength - 1 - skipPosition : skipPosition;
    const float replayed = cs.skipLine[(skipStart - (uint32_t)skipLength + (uint32_t)p) & mask];
    return x + (replayed * skipGain - x) * skipFade;
}
