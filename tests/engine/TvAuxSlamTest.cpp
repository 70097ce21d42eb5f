/*
 * Checks the TV set, aux and slam stages in two ways. Where only the sound matters, a
 * ProcessorHarness puts all stages at rest, sets one parameter, prepares and runs a buffer through
 * the whole processor. Where state inside a stage matters, the stage is prepared alone and stepped
 * through runPair and stepPair, so that the test can read its members afterwards. This second path
 * does not call beginBlock by itself, so a test that needs a block choice makes the call after
 * prepareAt and before the first sample.
 */
#include <gtest/gtest.h>

#include "StageRig.h"
#include "support/ProcessorHarness.h"

namespace
{
// The aux stage gets its choice once per block, not with each sample's controls, so the result
// goes to beginBlock.
BlockControls auxChoice(int choice)
{
    BlockControls block;
    block.auxChoice = choice;
    return block;
}

constexpr double rate = 48000.0;

// Returns the harness it was given, so that set can be chained; the tests do this before prepare.
ProcessorHarness& atRest(ProcessorHarness& h)
{
    h.setAllStagesAtRest();
    return h;
}

// Small-signal responses at -60 dBFS, 48 kHz: the TV set at full in stereo
// (the loudspeaker's high-pass 110 Hz, peaks at 240 and 2800 Hz, low-pass
// 7200 Hz, and the drive of 2.5 into tanh, divided by 1.55 after it), and
// PHONES in mono (two 1250 Hz high-passes, the 3900 - 2100 Hz band lifted
// over the rest, into the small speaker's tanh: thin and bright).
struct ToneResponse
{
    // Becomes part of the test's name, so it must be unique in the list and hold only letters,
    // digits and underscores.
    const char* name;
    const char* stage;
    float setting;
    int channels;
    // expectedDb is output over input at freq: 4.7 means about 1.72 times the input's amplitude.
    double freq, expectedDb, tolerance;
};
} // namespace

class QuietToneResponse : public ::testing::TestWithParam<ToneResponse>
{
};

TEST_P(QuietToneResponse, MatchesTheStatedGain)
{
    const auto c = GetParam();
    ProcessorHarness h(rate, 512, c.channels);
    atRest(h).set(c.stage, c.setting);
    h.prepare();
    // After a drive of 2.5, tanh sees about 0.0025, where it strays from a straight line by some
    // two parts in a million. The measured gain is therefore that of the filters and fixed
    // factors, not of saturation.
    const auto out = h.processCopy(signals::sine(c.freq, 0.001f, rate, 48000, c.channels));
    const double measuredDb = signals::toDb(signals::toneAmplitude(out, 0, c.freq, rate, 24000) / 0.001);
    EXPECT_NEAR(measuredDb, c.expectedDb, c.tolerance);
    // Starts at 1, so the mono rows have nothing to compare.
    for (int ch = 1; ch < c.channels; ++ch)
        EXPECT_NEAR(signals::toneAmplitude(out, ch, c.freq, rate, 24000),
                    signals::toneAmplitude(out, 0, c.freq, rate, 24000), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(TvSetAndPhones, QuietToneResponse,
                         ::testing::Values(ToneResponse{"TvSetAt1kHz", "tvset", 1.0f, 2, 1000.0, 4.7, 0.3},
                                           ToneResponse{"TvSetAt50Hz", "tvset", 1.0f, 2, 50.0, -9.2, 0.3},
                                           ToneResponse{"TvSetAt12kHz", "tvset", 1.0f, 2, 12000.0, -7.5, 0.3},
                                           ToneResponse{"PhonesAt1kHz", "aux", 1.0f, 1, 1000.0, -6.5, 0.1},
                                           ToneResponse{"PhonesAt100Hz", "aux", 1.0f, 1, 100.0, -48.8, 0.1},
                                           ToneResponse{"PhonesAt3kHz", "aux", 1.0f, 1, 3000.0, 3.7, 0.1}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

class TvSetAtLowRate : public ::testing::TestWithParam<double>
{
};

// The loudspeaker's 7200 Hz low-pass is above Nyquist at these rates; the
// set must still play a tone, finite and at about its level.
TEST_P(TvSetAtLowRate, StaysFiniteAndKeepsTheTone)
{
    const double sr = GetParam();
    ProcessorHarness h(sr, 512);
    atRest(h).set("tvset", 0.3f);
    h.prepare();
    const auto out = h.processCopy(signals::sine(440.0, 0.3f, sr, (int)sr));
    ASSERT_TRUE(signals::allFinite(out));
    const double db = signals::toDb(signals::toneAmplitude(out, 0, 440.0, sr, (int)sr / 2) / 0.3);
    EXPECT_GT(db, -6.0);
    EXPECT_LT(db, 6.0);
}

INSTANTIATE_TEST_SUITE_P(Rates, TvSetAtLowRate, ::testing::Values(8000.0, 11025.0, 16000.0),
                         [](const auto& testInfo) { return std::to_string((int)testInfo.param) + "Hz"; });

TEST(TvSet, LoudMaterialSaturatesAndDucks)
{
    TvSetStage tv;
    // No records are passed, so prepare works on scratch ones that are gone afterwards; the stage
    // then runs on the default-constructed channels below.
    prepareAt(tv, rate);
    ChannelState channels[2];
    const auto out = runPair(signals::sine(1000.0, 2.0f, rate, 48000),
                             [&](int, float& l, float& r, bool stereo) {
                                 stepPair(tv, controlsWith({{param::tvset, 1.0f}}), channels, l, r, stereo);
                             });
    // tanh is at most 1, divided by 1.55, and the follower has caught the level.
    EXPECT_LE(signals::peak(out, 0), 1.0 / 1.55);
    // Read after the last sample, because the expected peak is derived from it. A level of 0.5
    // would give a duck of 1 - 0.5 / 0.62 * 0.4 = 0.677 and a peak of 0.677 / 1.55 = 0.437.
    const float level = tv.tvLevel;
    EXPECT_GT(level, 0.3f);
    const double duck = 1.0 - level / (level + 0.12) * 0.4;
    // Only the end of the run is measured: while the follower is still rising, the duck is weaker
    // and the peaks are higher.
    EXPECT_NEAR(signals::peak(out, 0, 40000), duck / 1.55, 0.02);
}

TEST(AuxOut, PhonesIsBoundedAndNarrowsTheSide)
{
    for (int channels : {1, 2})
    {
        ProcessorHarness h(rate, 512, channels);
        atRest(h).set("aux", 1.0f);
        h.prepare();
        const auto out = h.processCopy(signals::noise(48000, 4.0f, 2, channels));
        for (int ch = 0; ch < channels; ++ch)
        {
            EXPECT_LE(signals::peak(out, ch), 0.42 + 1e-6) << channels;
            // The lower limit shows that the noise really drives the output to its ceiling;
            // silence would pass the upper limit alone.
            EXPECT_GT(signals::peak(out, ch), 0.4) << channels;
        }
    }

    // A quiet tone on the left only: each ear keeps a quarter of its side.
    ProcessorHarness h(rate, 512);
    atRest(h).set("aux", 1.0f);
    h.prepare();
    auto input = signals::sine(3000.0, 0.001f, rate, 48000);
    input.clear(1, 0, input.getNumSamples());
    const auto out = h.processCopy(input);
    const double l = signals::toneAmplitude(out, 0, 3000.0, rate, 24000);
    const double r = signals::toneAmplitude(out, 1, 3000.0, rate, 24000);
    // With left 1 and right 0, mid and side are both 0.5. A quarter of the side is 0.125, which
    // gives 0.625 on the left and 0.375 on the right. The tone is quiet enough for tanh to keep
    // that ratio.
    EXPECT_NEAR(r / l, 0.375 / 0.625, 1e-3);
}

TEST(AuxOut, RoomIsMonoBoundedAndItsGainStaysInRange)
{
    AuxOutputsStage aux;
    prepareAt(aux, rate);
    aux.beginBlock(auxChoice(AuxOutputsStage::auxRoom));
    ChannelState channels[2];
    // Holds the stage by reference, so the run on silence further down starts from the gain that
    // the loud noise left behind.
    const auto room = [&](int, float& l, float& r, bool stereo)
    { stepPair(aux, SampleControls{}, channels, l, r, stereo); };
    const auto input = signals::noise(48000 * 2, 3.0f, 4);
    const auto out = runPair(input, room);
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        const float inL = input.getSample(0, i), inR = input.getSample(1, i);
        // The dry share plus the most the wet signal may reach: an input of 3.0 allows 0.05 * 3.0
        // + 0.57 = 0.72.
        ASSERT_LE(std::abs(out.getSample(0, i)), 0.05f * std::abs(inL) + 0.57f + 1e-6f) << i;
        ASSERT_LE(std::abs(out.getSample(1, i)), 0.05f * std::abs(inR) + 0.57f + 1e-6f) << i;
        // One wet signal for both sides: only the 5 % dry share differs.
        ASSERT_NEAR(out.getSample(0, i) - out.getSample(1, i), 0.05f * (inL - inR), 1e-5f) << i;
    }
    EXPECT_GE(aux.roomGain, 0.7f);
    EXPECT_LE(aux.roomGain, 3.2f);
    EXPECT_LT(aux.roomGain, 1.0f); // loud material pulls the gain down

    // Silence raises the gain towards its ceiling and never beyond.
    runPair(signals::constant(0.0f, 48000 * 2), room);
    EXPECT_GT(aux.roomGain, 3.15f);
    EXPECT_LE(aux.roomGain, 3.2f);
}

TEST(AuxOut, RoomFirstReflectionArrivesAfter11Ms)
{
    AuxOutputsStage aux;
    prepareAt(aux, rate);
    aux.beginBlock(auxChoice(AuxOutputsStage::auxRoom));
    ChannelState channels[1];
    const auto out = runPair(signals::impulse(6000, 0, 1.0f, 1), [&](int, float& l, float& r, bool stereo)
                             { stepPair(aux, SampleControls{}, channels, l, r, stereo); });
    // Taps are sample counts and so depend on the rate: at 48 kHz, 542 samples are 11.3 ms and
    // 3811 are 79.4 ms.
    EXPECT_EQ(aux.roomTaps[0], 542);
    EXPECT_EQ(aux.roomTaps[4], 3811);
    // The search starts at 300 to get past the dry share of the impulse at sample 0. The limit of
    // 560 leaves the peak 18 samples to build up after the tap.
    const int reflection = signals::peakIndex(out, 0, 300, 1000);
    EXPECT_GE(reflection, 542);
    EXPECT_LE(reflection, 560);
    EXPECT_GT(signals::peak(out, 0, 542, 600), 20.0 * signals::peak(out, 0, 300, 500));
    // The position moves on by one per sample and has not wrapped after 6000.
    EXPECT_EQ(aux.roomWritePos, 6000u);
}

TEST(AuxOut, StagesAtRestLeaveTheirStateUntouched)
{
    TvSetStage tv;
    AuxOutputsStage aux;
    SlamStage slam;
    prepareAt(tv, rate);
    prepareAt(aux, rate);
    aux.beginBlock(auxChoice(AuxOutputsStage::auxOff));
    prepareAt(slam, rate);
    ChannelState channels[2];
    const auto input = signals::noise(9600, 0.9f, 6);
    const auto out = runPair(input,
                             [&](int, float& l, float& r, bool stereo)
                             {
                                 stepPair(tv, controlsWith({{param::tvset, 0.0f}}), channels, l, r, stereo);
                                 stepPair(aux, SampleControls{}, channels, l, r, stereo);
                                 // No channel records are passed, so the slam step at zero must
                                 // not reach for them.
                                 stepPair(slam, controlsWith({{param::slam, 0.0f}}), nullptr, l, r, stereo);
                             });
    // Equality is exact, so even a rounding error from arithmetic on the samples would fail.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ(out.getSample(ch, i), input.getSample(ch, i)) << ch << " " << i;
    for (const auto& cs : channels)
    {
        for (float v : cs.phonesState)
            EXPECT_EQ(v, 0.0f);
        for (float v : cs.tvState)
            EXPECT_EQ(v, 0.0f);
    }
    EXPECT_EQ(aux.roomWritePos, 0u);
    EXPECT_EQ(aux.roomHighpass, 0.0f);
    // This gain and the slam gain below start at 1, not 0, so 1 is what an untouched stage shows.
    EXPECT_EQ(aux.roomGain, 1.0f);
    EXPECT_EQ(tv.tvLevel, 0.0f);
    EXPECT_EQ(slam.slamEnvelope, 0.0f);
    EXPECT_EQ(slam.slamGain, 1.0f);
}

TEST(Slam, QuietMaterialIsRaisedByOnePlusThreeSlam)
{
    for (float slam : {0.25f, 0.5f, 1.0f})
    {
        ProcessorHarness h(rate, 512);
        atRest(h).set("slam", slam);
        h.prepare();
        const auto input = signals::noise(9600, 0.2f, 8);
        const auto out = h.processCopy(input);
        // Slam at 0.25, 0.5 and 1 gives 1.75, 2.5 and 4. With noise of 0.2 the output stays within
        // 0.8, below the level where limiting sets in. Comparing equal indices also shows that no
        // delay is added.
        const float k = 1.0f + 3.0f * slam;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR(out.getSample(ch, i), k * input.getSample(ch, i), 1e-6f) << slam << " " << i;
    }
}

TEST(Slam, NothingPassesTheCeiling)
{
    // About 3.98, which slam at full would raise to nearly 16 if nothing held it.
    const float hot = (float)juce::Decibels::decibelsToGain(12.0);
    for (int channels : {1, 2})
        for (float slam : {0.01f, 0.5f, 1.0f})
        {
            ProcessorHarness h(rate, 512, channels);
            atRest(h).set("slam", slam);
            h.prepare();
            for (const auto& input :
                 {signals::sine(100.0, hot, rate, 24000, channels), signals::noise(24000, hot, 3, channels)})
            {
                const auto out = h.processCopy(input);
                // The limit is 0.985 as a float, widened to double, so a sample lying exactly on
                // that float value still passes.
                for (int ch = 0; ch < channels; ++ch)
                    EXPECT_LE(signals::peak(out, ch), (double)0.985f) << channels << " " << slam;
            }
        }
}

TEST(Slam, FullScaleSineSettlesAtTheThreshold)
{
    ProcessorHarness h(rate, 512);
    atRest(h).set("slam", 1.0f);
    h.prepare();
    const auto out = h.processCopy(signals::sine(500.0, 1.0f, rate, 48000 * 2));
    // Measures the last half second of two, once the gain has settled. Without limiting, a gain of
    // 4 would take this sine to 4.0.
    EXPECT_NEAR(signals::peak(out, 0, 48000 + 24000), 0.955, 0.01);
    EXPECT_NEAR(signals::peak(out, 1, 48000 + 24000), 0.955, 0.01);
}
