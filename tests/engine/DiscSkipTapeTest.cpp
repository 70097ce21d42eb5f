#include "StageRig.h"
#include "support/CaseNames.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace
{
// A counter signal: each sample holds its index modulo 65536, scrambled by an
// odd multiplier so that neighbouring samples are far apart; values are exact
// in float. Everything a skip replays is younger than the 32768-sample line,
// so a replayed value tells which sample it was read from.
constexpr int counterPeriod = 65536;
constexpr int counterStep = 40503; // odd, near the period over the golden ratio
constexpr int counterOffset = 4096;
constexpr float counterUnit = 1.0f / 131072.0f;

int counterCode(int n)
{
    return (int)(((int64_t)n * counterStep) % counterPeriod);
}

juce::AudioBuffer<float> counter(int numSamples, int numChannels = 2)
{
    juce::AudioBuffer<float> b(numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int n = 0; n < numSamples; ++n)
            b.setSample(ch, n, (float)(counterCode(n) + counterOffset) * counterUnit);
    return b;
}

int modPeriod(int n)
{
    return ((n % counterPeriod) + counterPeriod) % counterPeriod;
}

// The index modulo the period of the sample a value was taken from.
int counterSource(float value)
{
    static const int inverse = []
    {
        for (int k = 1; k < counterPeriod; k += 2)
            if (counterCode(k) == 1)
                return k;
        return 0;
    }();
    const int code = (int)std::lround(value / counterUnit) - counterOffset;
    return modPeriod((int)(((int64_t)code * inverse) % counterPeriod));
}

bool changed(float out, float in)
{
    return out != in;
}

// Independent channels may pick up rounding from the stages after the skip
// (a mid/side round trip, for instance).
constexpr float rounding = 1e-6f;

struct Pass
{
    int start, length;
};

// A skip event as heard: its passes are runs of changed samples, separated by
// the two unchanged samples where one pass fades out and the next fades in.
struct Event
{
    std::vector<Pass> passes;
    int segmentLength() const { return passes.front().length + 2; }
    // The sample on which the event was decided.
    int decidedAt() const { return passes.front().start - 2; }
};

std::vector<Event> findEvents(const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out,
                              int channel)
{
    std::vector<Pass> runs;
    const int n = in.getNumSamples();
    for (int i = 0; i < n;)
    {
        if (!changed(out.getSample(channel, i), in.getSample(channel, i)))
        {
            ++i;
            continue;
        }
        const int start = i;
        while (i < n && changed(out.getSample(channel, i), in.getSample(channel, i)))
            ++i;
        if (i == n)
            break; // an event cut by the end of the signal says nothing
        // A single unchanged sample inside a pass is a late pass of a long
        // segment reading the sample just written (the line has wrapped).
        if (!runs.empty() && runs.back().start + runs.back().length + 1 == start)
            runs.back().length = i - runs.back().start;
        else
            runs.push_back({start, i - start});
    }

    std::vector<Event> events;
    for (const Pass& r : runs)
    {
        if (!events.empty())
        {
            const Pass& last = events.back().passes.back();
            if (r.start == last.start + last.length + 2)
            {
                events.back().passes.push_back(r);
                continue;
            }
        }
        events.push_back({{r}});
    }
    // The last event may have lost a pass to the end of the signal.
    if (!events.empty())
        events.pop_back();
    return events;
}

// The stage on channel lines of its own, its control ramping over 30 ms as
// the processor's does, without a host tempo.
struct SkipRig
{
    explicit SkipRig(float skip = 0.0f)
    {
        control.reset(rate, 0.03);
        control.setCurrentAndTargetValue(skip);
    }

    juce::AudioBuffer<float> run(const juce::AudioBuffer<float>& input)
    {
        juce::AudioBuffer<float> out(input);
        driver.run(out, [&](SampleControls& c) { c.set(param::skip, control.getNextValue()); });
        return out;
    }

    static constexpr double rate = 48000.0;
    StageDriver<DiscSkipStage> driver{rate};
    DiscSkipStage& stage = driver.stage;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> control;
};

class DiscSkipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        h.setAllStagesAtRest(); // mix 0: the output is the post-skip signal
    }

    ProcessorHarness h{48000.0, 512};
};

struct TempoCase
{
    double rate;
    double bpm; // 0: no play head
    int lengths[4];
};

class DiscSkipTempoTest : public ::testing::TestWithParam<TempoCase>
{
};

TEST_P(DiscSkipTempoTest, EventsReplayBeatFractionsOrDropTheSignal)
{
    const TempoCase tc = GetParam();
    ProcessorHarness h(tc.rate, 512);
    h.setAllStagesAtRest();
    h.set("skip", 1.0f);
    if (tc.bpm > 0.0)
    {
        h.playHead.setTempo(tc.bpm);
        h.attachPlayHead();
    }
    h.prepare();

    const auto in = counter((int)(tc.rate * 50.0));
    const auto out = h.processCopy(in);
    const auto events = findEvents(in, out, 0);
    ASSERT_GT(events.size(), 20u);
    for (int n = 0; n < in.getNumSamples(); ++n)
        ASSERT_EQ(out.getSample(1, n), out.getSample(0, n)) << "both channels skip together";

    const std::set<int> allowed(std::begin(tc.lengths), std::end(tc.lengths));
    std::set<int> lengthsSeen;
    int drops = 0, forward = 0, reversed = 0;
    for (const Event& e : events)
    {
        const int L = e.segmentLength();
        for (const Pass& r : e.passes)
            ASSERT_EQ(r.length + 2, L)
                << "event decided at " << e.decidedAt() << ": every pass of an event has the same length";

        const int mid = e.passes.front().start + L / 2;
        if (e.passes.size() == 1)
        {
            // One pass of silence between fades of clamp(L / 8, 16, 64) samples.
            ++drops;
            EXPECT_GE(L, (int)(0.012 * tc.rate));
            EXPECT_LE(L, (int)(0.08 * tc.rate));
            EXPECT_NEAR(out.getSample(0, mid), 0.0f, rounding);
            const int fade = std::clamp(L / 8, 16, 64);
            const int s = e.passes.front().start;
            EXPECT_LT(out.getSample(0, s + fade - 2), in.getSample(0, s + fade - 2));
            EXPECT_NEAR(out.getSample(0, s + fade - 1), 0.0f, rounding);
            continue;
        }

        EXPECT_TRUE(allowed.count(L)) << "segment of " << L << " samples";
        EXPECT_GE(e.passes.size(), 2u);
        EXPECT_LE(e.passes.size(), 8u);
        lengthsSeen.insert(L);

        // The first pass at full level replays the L samples before the decision.
        if (e.decidedAt() - L < 0)
            continue; // the first event after preparation replays the cleared line
        const int decided = e.decidedAt();
        const int source = counterSource(out.getSample(0, mid));
        const int next = counterSource(out.getSample(0, mid + 1));
        if (next == modPeriod(source + 1))
        {
            ++forward;
            EXPECT_EQ(source, modPeriod(mid - L));
        }
        else
        {
            ++reversed;
            EXPECT_EQ(next, modPeriod(source - 1));
            // Backwards from the end of the segment.
            EXPECT_EQ(source, modPeriod(decided - 2 - (mid - decided - 1)));
        }
    }
    EXPECT_GT(drops, 0);
    EXPECT_GT(forward, 0);
    EXPECT_GT(reversed, 0);
    EXPECT_EQ(lengthsSeen, allowed) << "all four fractions of the beat occur";
}

static std::string tempoName(const ::testing::TestParamInfo<TempoCase>& testCase)
{
    const auto& c = testCase.param;
    return "At" + casenames::number(c.rate) + "Hz" +
           (c.bpm > 0.0 ? "Tempo" + casenames::number(c.bpm) : "WithoutTempo");
}

INSTANTIATE_TEST_SUITE_P(Tempi, DiscSkipTempoTest,
                         ::testing::Values(TempoCase{48000.0, 120.0, {12000, 6000, 3000, 1500}},
                                           TempoCase{48000.0, 100.0, {14400, 7200, 3600, 1800}},
                                           TempoCase{48000.0, 0.0, {12000, 6000, 3000, 1500}},
                                           TempoCase{48000.0, 15.0, {12000, 6000, 3000, 1500}},
                                           TempoCase{44100.0, 0.0, {11025, 5512, 2756, 1378}}),
                         tempoName);

TEST_F(DiscSkipTest, ZeroSkipReturnsTheInputAndDrawsNothing)
{
    h.prepare();
    const auto in = signals::noise(48000, 0.5f);
    const auto out = h.processCopy(in);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < in.getNumSamples(); ++n)
            ASSERT_NEAR(out.getSample(ch, n), in.getSample(ch, n), rounding)
                << "channel " << ch << " sample " << n;

    SkipRig rig;
    const auto seed = rig.stage.skipRandom.getSeed();
    const auto alone = rig.run(in);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < in.getNumSamples(); ++n)
            ASSERT_EQ(alone.getSample(ch, n), in.getSample(ch, n)) << "channel " << ch << " sample " << n;
    EXPECT_EQ(rig.stage.skipRandom.getSeed(), seed);
    EXPECT_EQ(rig.stage.skipCountdown, 1);
}

TEST_F(DiscSkipTest, TurningSkipUpDecidesOnTheFirstSampleAboveThreshold)
{
    SkipRig rig;
    rig.run(signals::noise(4800, 0.5f));
    rig.control.setTargetValue(1.0f);

    // The 30 ms ramp passes 0.001 on its second sample (1/1440, then 2/1440).
    const auto one = signals::constant(0.25f, 1);
    EXPECT_EQ(rig.run(one).getSample(0, 0), 0.25f);
    EXPECT_EQ(rig.stage.skipRepeats, 0);
    EXPECT_EQ(rig.stage.skipCountdown, 1);

    EXPECT_EQ(rig.run(one).getSample(0, 0), 0.25f) << "a decided event plays from the next sample";
    EXPECT_GT(rig.stage.skipRepeats, 0);
    EXPECT_EQ(rig.stage.skipStart, rig.stage.skipWritePos - 1u);
    EXPECT_EQ(rig.stage.skipPosition, 0);

    rig.run(one);
    EXPECT_EQ(rig.stage.skipPosition, 1);
}

TEST_F(DiscSkipTest, EventEndsAtOnceWhenSkipReturnsToZero)
{
    SkipRig rig(1.0f);
    // Run until an event is playing that would outlast the 30 ms ramp down.
    int blocks = 0;
    while (!(rig.stage.skipRepeats >= 2 && rig.stage.skipLength >= 3000) && blocks++ < 2000)
        rig.run(counter(512));
    ASSERT_GE(rig.stage.skipRepeats, 2);

    rig.control.setTargetValue(0.0f);
    const auto in = counter(4800);
    const auto out = rig.run(in);
    EXPECT_EQ(rig.stage.skipRepeats, 0);
    EXPECT_FALSE(rig.stage.skipActive);
    for (int n = 1440; n < in.getNumSamples(); ++n)
        ASSERT_EQ(out.getSample(0, n), in.getSample(0, n)) << n;
}

TEST_F(DiscSkipTest, PreparationReplaysTheSameSkips)
{
    h.set("skip", 0.8f);
    h.set("amount", 0.0f);
    h.prepare();
    const auto in = signals::noise(48000 * 12, 0.5f, 7);
    const auto first = h.processCopy(in);
    h.prepare();
    const auto second = h.processCopy(in);

    EXPECT_FALSE(findEvents(in, first, 0).empty());
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < in.getNumSamples(); ++n)
            ASSERT_EQ(first.getSample(ch, n), second.getSample(ch, n)) << "channel " << ch << " sample " << n;
}

TEST_F(DiscSkipTest, WritePositionWrapsWithoutChangingTheSkips)
{
    const auto in = counter(48000 * 8);
    const auto fromZero = SkipRig(1.0f).run(in);

    SkipRig rig(1.0f);
    rig.stage.skipWritePos = 0xFFFFFF00u; // the first event plays across the wrap
    const auto acrossWrap = rig.run(in);

    ASSERT_TRUE(signals::allFinite(acrossWrap));
    EXPECT_FALSE(findEvents(in, acrossWrap, 0).empty());
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < in.getNumSamples(); ++n)
            ASSERT_EQ(acrossWrap.getSample(ch, n), fromZero.getSample(ch, n))
                << "channel " << ch << " sample " << n;
}

TEST(DiscSkipMonoTest, OnlyChannelZeroRuns)
{
    ProcessorHarness h(48000.0, 512, 1);
    h.setAllStagesAtRest();
    h.set("skip", 1.0f);
    h.set("amount", 0.7f);
    h.set("mix", 1.0f);
    h.prepare();
    const auto in = counter(48000 * 4, 1);
    const auto out = h.processCopy(in);
    EXPECT_TRUE(signals::allFinite(out));
    const auto& right = h.proc.channelState(1);
    EXPECT_EQ(right.tapeWriteIndex, 0);
    EXPECT_EQ(right.flutterCountdown, 0);
    EXPECT_TRUE(std::all_of(right.skipLine.begin(), right.skipLine.end(), [](float v) { return v == 0.0f; }));
}

// The tape path followed by the rest of the chain at rest with an open filter,
// so that differences between settings come from the tape alone.
class TapeTest : public ::testing::Test
{
protected:
    void SetUp() override { configure(h); }

    static void configure(ProcessorHarness& p)
    {
        p.setOpenChain();
        p.set("rate", 0.0f);
    }

    juce::AudioBuffer<float> impulseResponse(float amount)
    {
        h.set("amount", amount);
        h.prepare();
        return h.processCopy(signals::impulse(4800, impulseAt, 0.1f));
    }

    // Sum over a short window: the fractional tap splits an impulse over two
    // samples but keeps its sum.
    static double windowSum(const juce::AudioBuffer<float>& b, int centre)
    {
        double s = 0.0;
        for (int n = centre - 12; n <= centre + 12; ++n)
            s += b.getSample(0, n);
        return s;
    }

    static constexpr int impulseAt = 1000;
    ProcessorHarness h{48000.0, 512};
};

TEST_F(TapeTest, BaseDelayIsTwelveMilliseconds)
{
    const auto dry = impulseResponse(0.0f);
    const auto wet = impulseResponse(0.5f);
    const int dryPeak = signals::peakIndex(dry, 0);
    const int wetPeak = signals::peakIndex(wet, 0);
    EXPECT_NEAR(wetPeak - dryPeak, 576, 2);
    // Fully wet: nothing left at the dry position.
    EXPECT_NEAR(windowSum(wet, dryPeak), 0.0, 0.02 * std::abs(windowSum(dry, dryPeak)));
    EXPECT_NEAR(windowSum(wet, wetPeak) / windowSum(dry, dryPeak), 1.0, 0.1);
}

TEST_F(TapeTest, QuarterDepthGivesTwoEqualPeaks)
{
    const auto dry = impulseResponse(0.0f);
    const auto half = impulseResponse(0.25f);
    const int dryPeak = signals::peakIndex(dry, 0);
    const double reference = windowSum(dry, dryPeak);

    EXPECT_EQ(signals::peakIndex(half, 0, 0, dryPeak + 100), dryPeak);
    const int tapePeak = signals::peakIndex(half, 0, dryPeak + 100);
    EXPECT_NEAR(tapePeak - dryPeak, 576, 2);
    EXPECT_NEAR(windowSum(half, dryPeak) / reference, 0.5, 0.05);
    EXPECT_NEAR(windowSum(half, tapePeak) / reference, 0.5, 0.05);
}

TEST_F(TapeTest, StereoSwitchSharesOrSeparatesTheFlutter)
{
    for (const bool separate : {false, true})
    {
        SCOPED_TRACE(separate ? "stereo on" : "stereo off");
        ProcessorHarness p(48000.0, 512);
        configure(p);
        p.set("amount", 1.0f);
        p.set("rate", 0.62f);
        p.set("stereo", separate ? 1.0f : 0.0f);
        p.prepare();
        const auto out = p.processCopy(signals::sine(1000.0, 0.3f, 48000.0, 48000 * 3));

        double diff = 0.0, level = 0.0;
        for (int n = 48000; n < out.getNumSamples(); ++n)
        {
            const double d = out.getSample(0, n) - out.getSample(1, n);
            diff += d * d;
            level += (double)out.getSample(0, n) * out.getSample(0, n);
        }
        if (separate)
            EXPECT_GT(diff / level, 0.01);
        else
            EXPECT_EQ(diff, 0.0);
    }
}

TEST_F(TapeTest, DropoutsDipTheLevelWithFullWear)
{
    auto dipsDb = [](float wear)
    {
        ProcessorHarness p(48000.0, 512);
        configure(p);
        p.set("amount", 0.5f);
        p.set("wear", wear);
        p.prepare();
        const auto out = p.processCopy(signals::sine(1000.0, 0.3f, 48000.0, 48000 * 12));

        std::vector<double> windows;
        for (int start = 4800; start + 480 <= out.getNumSamples(); start += 480)
            windows.push_back(signals::rms(out, 0, start, start + 480));
        std::vector<double> sorted = windows;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted[sorted.size() / 2];
        int dips = 0;
        bool inDip = false;
        for (double w : windows)
        {
            const bool low = signals::toDb(w / median) <= -3.0;
            dips += low && !inDip ? 1 : 0;
            inDip = low;
        }
        return std::make_pair(signals::toDb(sorted.front() / median), dips);
    };

    const auto worn = dipsDb(1.0f);
    EXPECT_LE(worn.first, -3.0);
    EXPECT_GE(worn.second, 3) << "dropouts come every 0.2 to 1.5 s";

    const auto fresh = dipsDb(0.0f);
    EXPECT_GT(fresh.first, -1.0);
    EXPECT_EQ(fresh.second, 0);
}
} // namespace
