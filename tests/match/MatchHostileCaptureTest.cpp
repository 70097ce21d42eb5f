/*
 * Runs the whole match analysis on extreme captures and checks that it either succeeds with
 * finite, in-range results or fails without writing. Each table row describes a buffer, a rate and
 * the expected outcome; build turns it into samples, viewOf adds the claimed sample count, and one
 * parameterised test runs them all. A writer that records each write lets the test see exactly
 * what the analysis set. Rows that differ by a single sample mark the limits between matching and
 * failing.
 */
#include "MatchTestSupport.h"

#include <gtest/gtest.h>

using namespace matchtest;

namespace
{
// Captures no listen of real music would leave, at the edges of what the
// analysis accepts: each either matches with every value it writes finite
// and in range, or fails and writes nothing.
struct HostileCapture
{
    // Doubles as the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    double rate;
    int samples;    // buffer length per channel
    int captured;   // capturedSamples as stored; wholeBuffer: the buffer's length
    int rightShort; // the right buffer this much shorter
    // An empty right signal means a copy of the left, which is not the same as a silent right
    // channel.
    Signal left, right;
    bool matches;
};

// Makes GoogleTest print the case's name in its messages rather than the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const HostileCapture& c)
{
    return out << c.name;
}

Signal tone()
{
    // The second partial is the sixth harmonic, and the two together peak at no more than 0.6,
    // well under full scale.
    return [](int i, double r) { return 0.4f * sineAt(220.0, i, r) + 0.2f * sineAt(1320.0, i, r); };
}
Signal silence()
{
    return [](int, double) { return 0.0f; };
}
Signal constant(float value)
{
    return [value](int, double) { return value; };
}
// A square of the given period in samples.
Signal square(float amplitude, int period)
{
    // A period of 480 gives 100 Hz at 48 kHz. A period of 2 flips the sign on every sample, the
    // highest frequency a capture can hold.
    return [amplitude, period](int i, double) { return (i % period) < period / 2 ? amplitude : -amplitude; };
}
Signal spikeAt(int at, float value)
{
    // If the position lies outside the buffer, the signal is plain silence, so a row must keep it
    // below its sample count.
    return [at, value](int i, double) { return i == at ? value : 0.0f; };
}
Signal negated(Signal s)
{
    // The signal is captured by value, so the result can outlive the argument it was made from.
    return [s](int i, double r) { return -s(i, r); };
}

// Takes -1 out of use as a stored count, which is why the row with a negative count uses -5.
constexpr int wholeBuffer = -1;
// The first frame needs 4096 samples and each of the seven others 2048 more. It is the shortest
// capture that is expected to match.
constexpr int eightFrames = 4096 + 7 * 2048; // 18432
constexpr int sixteenSeconds48 = 16 * 48000;
// 3072000 samples per channel, four times the length at 48 kHz, so these rows take the most memory
// and time.
constexpr int sixteenSeconds192 = 16 * 192000;
// Input beyond this is held at it by the processor before it is captured.
constexpr float largestInput = 1.0e20f;

// Built on the first call and kept for the run, so the reference stays valid.
const std::vector<HostileCapture>& hostileCaptures()
{
    // A few rows to read with care: 8192 samples give only (8192 - 4096) / 2048 + 1 = 3 frames and
    // fail, though they reach the minimum in the row's name. A count of 184320 over a buffer of
    // 18432 must match, so the count has to be limited to the buffer. With the right channel one
    // sample short, 18432 samples remain, enough for eight frames, and the capture is still
    // refused because the channels differ in length.
    static const std::vector<HostileCapture> cases{
        {"Empty", 48000.0, 0, wholeBuffer, 0, tone(), {}, false},
        {"OneSample", 48000.0, 1, wholeBuffer, 0, tone(), {}, false},
        {"BelowMinimumSamples8191", 48000.0, 8191, wholeBuffer, 0, tone(), {}, false},
        {"MinimumSamples8192ButTooFewFrames", 48000.0, 8192, wholeBuffer, 0, tone(), {}, false},
        {"SevenFrames18430", 48000.0, 18430, wholeBuffer, 0, tone(), {}, false},
        {"SevenFrames18431", 48000.0, eightFrames - 1, wholeBuffer, 0, tone(), {}, false},
        {"EightFrames18432", 48000.0, eightFrames, wholeBuffer, 0, tone(), {}, true},
        {"EightFrames18433", 48000.0, eightFrames + 1, wholeBuffer, 0, tone(), {}, true},
        {"NineFrames20480", 48000.0, eightFrames + 2048, wholeBuffer, 0, tone(), {}, true},
        {"CountOneShortOfEightFrames", 48000.0, sixteenSeconds48, eightFrames - 1, 0, tone(), {}, false},
        {"CountAtEightFrames", 48000.0, sixteenSeconds48, eightFrames, 0, tone(), {}, true},
        {"CountNegative", 48000.0, sixteenSeconds48, -5, 0, tone(), {}, false},
        {"CountBeyondTheBuffer", 48000.0, eightFrames, 10 * eightFrames, 0, tone(), {}, true},
        {"CountAtIntMaximum", 48000.0, eightFrames, 2147483647, 0, tone(), {}, true},
        {"RightOneSampleShort", 48000.0, eightFrames + 1, wholeBuffer, 1, tone(), {}, false},
        {"RightEmpty", 48000.0, eightFrames, wholeBuffer, eightFrames, tone(), {}, false},
        {"FullScaleSquare100Hz", 48000.0, sixteenSeconds48, wholeBuffer, 0, square(1.0f, 480), {}, true},
        {"FullScaleSquareAtNyquist", 48000.0, sixteenSeconds48, wholeBuffer, 0, square(1.0f, 2), {}, true},
        {"SquareAtTheInputLimit",
         48000.0,
         sixteenSeconds48,
         wholeBuffer,
         0,
         square(largestInput, 480),
         {},
         true},
        {"DcHalf", 48000.0, sixteenSeconds48, wholeBuffer, 0, constant(0.5f), {}, true},
        {"DcFullScaleNegative", 48000.0, sixteenSeconds48, wholeBuffer, 0, constant(-1.0f), {}, true},
        {"DcAtTheInputLimit", 48000.0, eightFrames, wholeBuffer, 0, constant(largestInput), {}, true},
        {"SingleSpikeInTheMiddle",
         48000.0,
         sixteenSeconds48,
         wholeBuffer,
         0,
         spikeAt(sixteenSeconds48 / 2, 1.0f),
         {},
         true},
        {"SingleSpikeOnTheFirstSample", 48000.0, eightFrames, wholeBuffer, 0, spikeAt(0, 1.0f), {}, true},
        {"SingleSpikeOnTheLastSample",
         48000.0,
         eightFrames,
         wholeBuffer,
         0,
         spikeAt(eightFrames - 1, -1.0f),
         {},
         true},
        {"Silence", 48000.0, sixteenSeconds48, wholeBuffer, 0, silence(), {}, false},
        {"DenormalNoise", 48000.0, sixteenSeconds48, wholeBuffer, 0, whiteNoise(1.0e-40f), {}, false},
        {"SmallestNormalNoise", 48000.0, sixteenSeconds48, wholeBuffer, 0, whiteNoise(1.2e-38f), {}, false},
        {"NoiseBelowMinus120dB", 48000.0, sixteenSeconds48, wholeBuffer, 0, whiteNoise(1.0e-6f), {}, false},
        {"NoiseAboveMinus120dB", 48000.0, sixteenSeconds48, wholeBuffer, 0, whiteNoise(1.0e-4f), {}, true},
        {"LeftSilent", 48000.0, sixteenSeconds48, wholeBuffer, 0, silence(), tone(), true},
        {"RightSilent", 48000.0, sixteenSeconds48, wholeBuffer, 0, tone(), silence(), true},
        {"SideOnlyOppositeChannels", 48000.0, sixteenSeconds48, wholeBuffer, 0, tone(), negated(tone()),
         true},
        {"SpikeInOneChannelOnly", 48000.0, eightFrames, wholeBuffer, 0, spikeAt(9000, 1.0f), silence(), true},
        {"RateNeverPrepared", 0.0, eightFrames, wholeBuffer, 0, tone(), {}, true},
        {"RateNegative", -44100.0, eightFrames, wholeBuffer, 0, tone(), {}, true},
        {"Rate192kLongest", 192000.0, sixteenSeconds192, wholeBuffer, 0, tone(), {}, true},
        {"Rate192kLongestSquare", 192000.0, sixteenSeconds192, wholeBuffer, 0, square(1.0f, 2), {}, true},
        {"Rate192kLongestSilence", 192000.0, sixteenSeconds192, wholeBuffer, 0, silence(), {}, false},
        {"Rate192kEightFrames", 192000.0, eightFrames, wholeBuffer, 0, tone(), {}, true},
        {"Rate8kSevenFrames", 8000.0, eightFrames - 1, wholeBuffer, 0, tone(), {}, false},
        {"Rate8kEightFrames", 8000.0, eightFrames, wholeBuffer, 0, tone(), {}, true},
    };
    return cases;
}

Capture build(const HostileCapture& c)
{
    // A rate that was never set is stored as it is; the signal is made at the rate it is analysed at.
    const double signalRate = matchSampleRate(c.rate);
    Capture capture;
    // Stored unchanged, zero or negative included, so that replacing it is left to the analysis
    // being tested.
    capture.rate = c.rate;
    capture.left.resize((size_t)c.samples);
    // rightShort must not exceed samples, or the size would wrap round to a huge number.
    // RightEmpty uses the full 18432 and ends up with none.
    capture.right.resize((size_t)(c.samples - c.rightShort));
    for (int i = 0; i < c.samples; ++i)
        capture.left[(size_t)i] = c.left(i, signalRate);
    // Runs after the left channel is filled, because a row without a right signal copies its
    // samples from there.
    for (int i = 0; i < c.samples - c.rightShort; ++i)
        capture.right[(size_t)i] = c.right ? c.right(i, signalRate) : capture.left[(size_t)i];
    return capture;
}

MatchCapture viewOf(const Capture& capture, const HostileCapture& c)
{
    // Only the marker is turned into the buffer's length. Other counts go through as they stand,
    // so -5 and 2147483647 reach the analysis.
    return {capture.left, capture.right, c.captured == wholeBuffer ? c.samples : c.captured, capture.rate,
            0.0f};
}

::testing::AssertionResult everyParameterInRange(VekAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        // A parameter that is not ranged gives null here and is then judged by its normalised
        // value alone.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        const float normalised = parameter->getValue();
        const float plain = ranged != nullptr ? ranged->convertFrom0to1(normalised) : normalised;
        // The plain value is checked as well, since a conversion could yield something not finite
        // from a normal 0..1 input. NaN needs its own check, as it passes both comparisons.
        if (!std::isfinite(normalised) || normalised < 0.0f || normalised > 1.0f || !std::isfinite(plain))
            return ::testing::AssertionFailure()
                   << (ranged != nullptr ? ranged->paramID : juce::String()) << " = " << normalised;
    }
    return ::testing::AssertionSuccess();
}

// GoogleTest builds a new fixture for each row, so a match made by one capture cannot leave values
// in the processor of another.
class MatchHostileCapture : public ::testing::TestWithParam<HostileCapture>
{
protected:
    VekAudioProcessor processor;
    Scratch scratch;
};

TEST_P(MatchHostileCapture, MatchesWithFiniteValuesOrFailsWritingNothing)
{
    const auto& c = GetParam();
    const Capture capture = build(c);
    // Wraps the processor's real parameters, and its list of writes is what the checks below go
    // by.
    RecordingWriter writer(processor.parameters);

    const auto report =
        runMatchAnalysis(viewOf(capture, c), scratch.view(), processor.presetBank.getSnapshot(), writer);

    EXPECT_EQ(report.matched, c.matches);
    // Branches on the actual outcome, not the expected one, so a row with the wrong result is
    // still checked for consistency.
    if (!report.matched)
    {
        // The message is evaluated only when the check fails, that is when the list is not empty,
        // so reading the first write is valid.
        EXPECT_TRUE(writer.writes.empty())
            << writer.writes.size() << " writes, the first to " << writer.writes[0].id;
        EXPECT_TRUE(report.lines.isEmpty());
    }
    else
    {
        EXPECT_FALSE(writer.writes.empty());
        EXPECT_FALSE(report.lines.isEmpty());
        // The report is text for the user, where a bad number would appear as a word. The search
        // ignores case and word limits, so a line with a word such as "info" would fail too.
        for (const auto& line : report.lines)
        {
            EXPECT_FALSE(line.containsIgnoreCase("nan")) << line;
            EXPECT_FALSE(line.containsIgnoreCase("inf")) << line;
        }
    }
    // After a failed match the list should be empty and this loop does nothing.
    for (const auto& w : writer.writes)
        EXPECT_TRUE(std::isfinite(w.value)) << w.id << " written as " << w.value;
    // Checked for failed matches as well: the parameters must then still hold usable values.
    EXPECT_TRUE(everyParameterInRange(processor));
}

// Registers one test per row under the row's name, so a single capture can be run with a filter.
INSTANTIATE_TEST_SUITE_P(Captures, MatchHostileCapture, ::testing::ValuesIn(hostileCaptures()),
                         [](const ::testing::TestParamInfo<HostileCapture>& p)
                         { return std::string(p.param.name); });

} // namespace
