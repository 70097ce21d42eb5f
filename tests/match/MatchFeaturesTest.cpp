/*
 * Feeds synthetic captures with known properties through the feature measurement and compares the
 * results with figures that can be worked out by hand. Most tests go through measure, which
 * supplies a scratch buffer and turns a refused capture into a test failure; the stereo tests call
 * measureStereo directly. The frame counts follow from a transform of 4096 samples that moves on
 * by 2048. The last test counts allocations to keep the work per frame free of them.
 */
#include "MatchTestSupport.h"
#include "support/RealtimeProbe.h"

#include <gtest/gtest.h>

using namespace matchtest;

namespace
{
MatchFeatures measure(const Capture& capture)
{
    Scratch scratch;
    auto features = measureMatchFeatures(capture.view(), scratch.view());
    // Not fatal, since the function returns a value: the test goes on with default features and
    // its own checks then fail as well.
    EXPECT_TRUE(features.has_value());
    return features.value_or(MatchFeatures{});
}

Capture silence(double rate, int samples)
{
    Capture c;
    c.rate = rate;
    c.left.assign((size_t)samples, 0.0f);
    c.right.assign((size_t)samples, 0.0f);
    return c;
}

TEST(MatchFeatures, SilenceMeasuresAsTheFloorOfEveryMeasure)
{
    const auto f = measure(silence(48000.0, 96000));
    // 96000 samples hold (96000 - 4096) / 2048 = 44 whole steps after the first frame, so 45
    // frames.
    EXPECT_EQ(f.frameCount, 45);
    for (float level : f.bandLevels)
        ASSERT_NEAR(level, -160.0f, 1e-3f);
    // Two floors are in play: single band levels stop at -160, while this maximum stops at -120.
    EXPECT_EQ(f.maxMeanLevel, -120.0f);
    EXPECT_EQ(f.centroid, 1000.0f);
    EXPECT_EQ(f.fundamental, 40.0f);
    EXPECT_EQ(f.rootName, "D#1");
    EXPECT_EQ(f.onsetRate, 0.0f);
    EXPECT_EQ(f.tempo, 0.0f);
    EXPECT_NEAR(f.crest, 0.0f, 1e-4f);
    EXPECT_NEAR(f.flatness, 0.5f, 1e-4f);
    EXPECT_TRUE(f.noisy);
}

TEST(MatchFeatures, AnUnpreparedRateIsAnalysedAs48k)
{
    const auto f = measure(silence(0.0, 18432));
    // 48000 / 4096 = 11.71875, which shows that the rate of 0 was replaced before the bins were
    // laid out.
    EXPECT_EQ(f.binHz, 11.71875);
    EXPECT_EQ(f.frameCount, 8);
    // The limit itself is still replaced; only rates above 1000 are taken as they are.
    EXPECT_EQ(matchSampleRate(1000.0), 48000.0);
    EXPECT_EQ(matchSampleRate(1000.5), 1000.5);
}

TEST(MatchFeatures, FramesStepByHalfATransform)
{
    // One sample under 20480 still gives eight frames, as a frame that is not full does not count.
    // The longest, 768000 samples, is 16 seconds at 48 kHz.
    for (const auto& [samples, frames] :
         {std::pair<int, int>{18432, 8}, {20479, 8}, {20480, 9}, {768000, 374}})
        EXPECT_EQ(measure(silence(48000.0, samples)).frameCount, frames) << samples;
}

TEST(MatchFeatures, BandsRunFrom40HzTo16kHzAndLowBandsEmptyAtHighRates)
{
    auto capture = makeCapture(192000.0, 0.5, whiteNoise(0.3f));
    const auto f = measure(capture);
    EXPECT_NEAR(f.bandCentreHz.front(), 40.0f, 1e-4f);
    EXPECT_NEAR(f.bandCentreHz.back(), 16000.0f, 0.01f);
    // 46.875 Hz bins: the 40 Hz band holds no bin and reads as nothing.
    EXPECT_GT(f.bandLowBin[0], f.bandHighBin[0]);
    // Levels are stored frame after frame, bandCount to a frame, so this index picks band 0 of
    // each.
    for (int frame = 0; frame < f.frameCount; ++frame)
        EXPECT_NEAR(f.bandLevels[(size_t)frame * MatchFeatures::bandCount], -160.0f, 1e-3f);
    // A higher band does hear the noise, so the floor in band 0 comes from its missing bins and
    // not from a silent capture.
    EXPECT_GT(f.meanLevel[20], -100.0f);
}

struct TempoCase
{
    const char* name;
    float captureBpm;
    float tempo, confidence;
};

// GoogleTest finds this overload by the argument's type and prints the name instead of raw bytes.
void PrintTo(const TempoCase& c, std::ostream* os)
{
    *os << c.name;
}

class MatchHostTempo : public ::testing::TestWithParam<TempoCase>
{
};

// Under 1.41 s the envelope is too short for the tempo search.
TEST_P(MatchHostTempo, OnlyAHostTempoAbove20ReplacesTheDetectedOne)
{
    const auto& c = GetParam();
    // One second is too short to detect a tempo, so any tempo in the result must have come from
    // the host.
    auto capture = makeCapture(48000.0, 1.0, keysTone());
    capture.bpm = c.captureBpm;
    const auto f = measure(capture);
    EXPECT_EQ(f.tempo, c.tempo);
    EXPECT_EQ(f.tempoConfidence, c.confidence);
}

// Exactly 20 is still refused and 20.5 accepted, which fixes the comparison as strictly greater.
// Test names may not contain spaces, so "Just above 20" is registered as Justabove20.
INSTANTIATE_TEST_SUITE_P(ShortCapture, MatchHostTempo,
                         ::testing::Values(TempoCase{"None", 0.0f, 0.0f, 0.0f},
                                           TempoCase{"Exactly20", 20.0f, 0.0f, 0.0f},
                                           TempoCase{"Just above 20", 20.5f, 20.5f, 1.0f},
                                           TempoCase{"Tempo120", 120.0f, 120.0f, 1.0f}),
                         [](const auto& param)
                         { return juce::String(param.param.name).removeCharacters(" ").toStdString(); });

// Clicks every 150 ms over a noise floor: a 15-block lag, 400 BPM, folded
// into 70..180 as 100. The first click is never counted as an onset.
TEST(MatchFeatures, AShortLagFoldsIntoTheTempoRange)
{
    auto floor = whiteNoise(0.001f);
    auto capture = makeCapture(48000.0, 6.0,
                               [floor](int i, double r)
                               {
                                   // 0.15 * 48000 = 7200 samples between clicks, and 48 samples
                                   // make each click 1 ms long.
                                   const int period = (int)(0.15 * r);
                                   return floor(i, r) + (i % period < 48 ? 0.8f : 0.0f);
                               });
    const auto f = measure(capture);
    EXPECT_FLOAT_EQ(f.tempo, 100.0f);
    EXPECT_GT(f.tempoConfidence, 0.1f);
    // Six seconds hold 6 / 0.15 = 40 clicks, and without the first 39 are left.
    EXPECT_NEAR(f.onsetRate, 39.0f / 6.0f, 0.2f);
}

TEST(MatchFeatures, ToneFeaturesOfTheKeysTone)
{
    const auto f = measure(makeCapture(48000.0, 4.0, keysTone()));
    EXPECT_NEAR(f.fundamental, 218.05f, 0.05f); // the grid point nearest 220 Hz below it
    // The name follows the nearest note, so a fundamental of 218.05 Hz is still A3.
    EXPECT_EQ(f.rootName, "A3");
    EXPECT_GT(f.harmonicShare, 0.99f);
    EXPECT_NEAR(f.centroid, 361.0f, 3.0f);
    EXPECT_LT(f.lowShare, 0.01f);
    EXPECT_FALSE(f.noisy);
    // A full-scale steady tone: every band's loud level is its level.
    EXPECT_GT(f.presence[25], 0.99f);
}

TEST(MatchFeatures, BalanceIsPositiveWhereTheLeftChannelIsLouder)
{
    auto capture = makeCapture(
        48000.0, 2.0, [](int i, double r) { return 0.5f * sineAt(1000.0, i, r); },
        [](int i, double r) { return 0.05f * sineAt(1000.0, i, r); });
    const auto f = measure(capture);
    int band = 0;
    // Stops at the last band centred below 1000 Hz, so the tone lies between this band and the
    // next, and both are checked. The top centre of 16 kHz ends the loop.
    while (f.bandCentreHz[(size_t)band + 1] < 1000.0f)
        ++band;
    // 0.5 against 0.05 is a ratio of ten, which is 20 dB.
    EXPECT_NEAR(f.balance[(size_t)band], 20.0f, 0.01f);
    EXPECT_NEAR(f.balance[(size_t)band + 1], 20.0f, 0.01f);
}

TEST(MatchFeatures, SortIndicesByKeyIsAscending)
{
    std::vector<int> order{0, 1, 2, 3, 4};
    // Indices 2 and 4 share the key 0.25 and are expected in their starting order.
    sortIndicesByKey(order, {0.5f, -1.0f, 0.25f, 3.0f, 0.25f});
    EXPECT_EQ(order, (std::vector<int>{1, 2, 4, 0, 3}));
}

TEST(MatchFeatures, NoteNames)
{
    EXPECT_EQ(noteNameOf(440.0f), "A4");
    // 40 Hz lies at 27.49 on the MIDI scale, just under halfway between D#1 at 27 and E1 at 28, so
    // it rounds down.
    EXPECT_EQ(noteNameOf(40.0f), "D#1");
    EXPECT_EQ(noteNameOf(261.63f), "C4");
    EXPECT_EQ(noteNameOf(211.8f), "G#3");
}

TEST(MatchStereo, MonoCaptureHasNoSideAndAPlainCrest)
{
    auto capture = makeCapture(48000.0, 1.0, [](int i, double r) { return 0.5f * sineAt(100.0, i, r); });
    const auto s = measureStereo(capture.view(), (int)capture.left.size());
    EXPECT_EQ(s.sideToMid, 0.0f);
    EXPECT_EQ(s.lowSide, 0.0f);
    // A sine's peak is the square root of two times its RMS level, whatever its amplitude.
    EXPECT_NEAR(s.monoCrest, std::sqrt(2.0f), 1e-3f);
}

TEST(MatchStereo, LowSideIsTheShareOfTheSideBelowAbout150Hz)
{
    const auto sideOnly = [](double hz)
    {
        // Opposite channels cancel in the mid, so all the energy is in the side and the ratio to
        // the mid becomes very large.
        return makeCapture(
            48000.0, 1.0, [hz](int i, double r) { return 0.2f * sineAt(hz, i, r); },
            [hz](int i, double r) { return -0.2f * sineAt(hz, i, r); });
    };
    const auto low = sideOnly(40.0), high = sideOnly(4000.0);
    const auto lowMeasures = measureStereo(low.view(), 48000);
    EXPECT_GT(measureStereo(low.view(), 48000).sideToMid, 1.0e5f);
    EXPECT_GT(lowMeasures.lowSide, 0.9f);
    EXPECT_LT(measureStereo(high.view(), 48000).lowSide, 0.01f);
}
} // namespace

namespace
{
// The work buffers are sized once per run: a capture four times as long
// costs no more allocations, only larger ones.
TEST(MatchFeatures, AllocationsDoNotGrowWithTheNumberOfFrames)
{
    if (!korvalen::realtime::probeIsActive())
        GTEST_SKIP() << "the allocator is not ours to count under a sanitizer";
    Scratch scratch;
    const auto shortCapture = makeCapture(48000.0, 4.0, whiteNoise(0.3f));
    const auto longCapture = makeCapture(48000.0, 16.0, whiteNoise(0.3f));
    // Runs once outside the probe, so that memory set up on first use is not counted against the
    // short capture.
    measureMatchFeatures(shortCapture.view(), scratch.view()); // the transform's tables

    const auto allocationsFor = [&scratch](const Capture& capture)
    {
        korvalen::realtime::ScopedProbe probe;
        const auto features = measureMatchFeatures(capture.view(), scratch.view());
        EXPECT_TRUE(features.has_value());
        // The count is read while the probe is still alive; it covers the measurement, not the
        // making of the captures.
        return probe.counts().allocations;
    };
    const auto few = allocationsFor(shortCapture), many = allocationsFor(longCapture);
    EXPECT_EQ(few, many) << few;
    EXPECT_LT(many, 40u);
    // A probe that counted nothing would make both numbers zero and pass the comparison above.
    EXPECT_GT(many, 0u) << "probe";
}
} // namespace
