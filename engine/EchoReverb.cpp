/*
 * Provides a tempo-synced feedback echo and a reverb made of three damped combs in parallel
 * followed by an all-pass. Block setup finds the target delay, the sample step glides towards it
 * and sets the feedback, and the channel functions then use both. Each channel has its own lines,
 * but the echo can also take its feedback from the other channel.
 */
#include "engine/VekAudioProcessor.h"

namespace
{
constexpr float echoGlide = 0.0007f;
constexpr float echoDamping = 0.18f;
constexpr float echoOutputGain = 0.85f;
constexpr float combDamping = 0.34f;
constexpr float allpassGain = 0.5f;
constexpr float reverbOutputGain = 0.38f;
constexpr float minimumEchoDelay = 32.0f;
// Keeps the interpolated read clear of the write position.
constexpr size_t echoReadMargin = 8;

} // namespace

void VekAudioProcessor::echoBlockSetup() noexcept
{
    const int division = mapping::delaySyncIndex(raw(param::dlydiv));
    const float seconds = mapping::delaySyncSeconds(division, hostBpm);

    const size_t lineLength = channels[0].echoLine.size();
    // The comparison prevents the unsigned subtraction from wrapping when the line is shorter than
    // the margin.
    const float longest = (float)(lineLength > echoReadMargin ? lineLength - echoReadMargin : 0);
    const float target = (float)(sampleRate * (double)seconds);
    // The inner maximum keeps the ceiling from falling below the 32-sample minimum on a very short
    // line.
    echoTarget =
        target < minimumEchoDelay ? minimumEchoDelay : std::min(target, std::max(longest, minimumEchoDelay));

    // An unset delay jumps straight to the target; otherwise the echo would sweep up from zero.
    if (echoDelay <= 0.0f)
        echoDelay = echoTarget;
    echoDelayMs.store((float)((double)echoDelay * 1000.0 / sampleRate), std::memory_order_relaxed);
}

void VekAudioProcessor::echoSampleStep() noexcept
{
    // Covers 0.07% of the remaining distance per sample, a time constant of about 1430 samples, so
    // a tempo change bends the pitch instead of jumping.
    echoDelay += (echoTarget - echoDelay) * echoGlide;
    echoFeedback = 0.3f + 0.42f * ctl[sEcho];
}

float VekAudioProcessor::echoChannel(ChannelState& cs, int ch, float y) noexcept
{
    auto& line = cs.echoLine;
    // Needs a power-of-two line size; the mask then also wraps negative positions. With size 8,
    // write index 2 and delay 3.5, readPos is -1.5, so slots 6 and 7 are read with a fraction of
    // 0.5.
    const int mask = (int)line.size() - 1;

    // Double precision: near the end of a long line a float position keeps
    // only a few bits of the fraction.
    const double readPos = (double)cs.echoWriteIndex - (double)echoDelay;
    const double whole = std::floor(readPos);
    const int i = (int)whole;
    const float frac = (float)(readPos - whole);
    const float a = line[(size_t)(i & mask)];
    const float b = line[(size_t)((i + 1) & mask)];
    const float tap = a + (b - a) * frac;

    cs.echoTapState += (tap - cs.echoTapState) * echoDamping;

    float fed = cs.echoTapState;
    if (numActiveChannels > 1)
    {
        // Channel 0 sees channel 1's state of the previous sample, channel 1
        // sees channel 0's of this one.
        const float other = channels[ch == 0 ? 1 : 0].echoTapState;
        // At 0 each channel feeds itself; at 1 it is fed entirely by the other, so repeats
        // alternate sides.
        fed += (other - cs.echoTapState) * ctl[sDlypp];
    }

    // Written even when the echo is off, so the line already holds recent sound when it is turned
    // up.
    line[(size_t)cs.echoWriteIndex] = fed * echoFeedback + y;
    cs.echoWriteIndex = (cs.echoWriteIndex + 1) & mask;

    const float echo = ctl[sEcho];
    if (stageIsOn(echo))
        y += echo * cs.echoTapState * echoOutputGain;
    return y;
}

float VekAudioProcessor::combReverbChannel(ChannelState& cs, float y) noexcept
{
    const float verb = ctl[sVerb];
    if (!stageIsOn(verb))
        return y;

    // Gives 0.66 to 0.79 for a control from 0 to 1, below 1 so that the combs decay.
    const float combFeedback = 0.66f + 0.13f * verb;
    float sum = 0.0f;
    for (int j = 0; j < 3; ++j)
    {
        auto& line = cs.combLines[j];
        int& index = cs.combIndex[j];
        const float c = line[(size_t)index];
        cs.combDamp[j] += (c - cs.combDamp[j]) * combDamping;
        line[(size_t)index] = cs.combDamp[j] * combFeedback + y;
        if (++index >= combLength[j])
            index = 0;
        sum += c;
    }
    const float s = sum / 3.0f;

    float& stored = cs.allpassLine[(size_t)cs.allpassIndex];
    // stored is a reference into the line, so the output must be taken from the old value before
    // the next statement replaces it.
    const float a = stored - allpassGain * s;
    stored = allpassGain * a + s;
    if (++cs.allpassIndex >= allpassLength)
        cs.allpassIndex = 0;

    return y + a * verb * reverbOutputGain;
}
