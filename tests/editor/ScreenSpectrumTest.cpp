/*
 * Tests the analyser line from raw samples to the height in each of 352 columns. A test writes a
 * tone or silence into processor.analyserRing and calls updateSpectrum once per simulated frame.
 * It then reads spectrumTarget, the level just measured, spectrumShown, which jumps up and sinks
 * slowly, and spectrumPeak, which holds before it falls. Heights grow downwards: -0.95 is the top
 * of the scale, 0.95 the bottom and 2.0 out of sight. The lines carry over from frame to frame, so
 * the order of fills and updates matters.
 */
#include "ScreenTestFixture.h"

#include <cmath>

namespace
{
class ScreenSpectrum : public ScreenTest
{
protected:
    // The analyser ring holding a sine of `hz` at `amplitude`, as written at `rate`.
    void fillTone(float hz, float amplitude, double rate = 48000.0)
    {
        const uint32_t count = 123456u;
        // Covers the 4096 samples just before count. The phase follows the running index k, so
        // filling again with the same arguments writes the same samples.
        for (uint32_t k = count - 4096u; k != count; ++k)
            processor.analyserRing.write(
                k,
                amplitude * (float)std::sin(2.0 * juce::MathConstants<double>::pi * hz * (double)k / rate));
        processor.analyserWriteCount.store(count);
    }

    void fillSilence()
    {
        // The write count stays as it is; this relies on indices 0 to 4095 reaching all the
        // samples the next update reads.
        for (uint32_t k = 0; k < 4096u; ++k)
            processor.analyserRing.write(k, 0.0f);
    }

    size_t loudestColumn() const
    {
        const auto& t = screen->spectrumTarget;
        // Smaller means louder, hence the minimum. Among equal columns the leftmost wins.
        return (size_t)std::distance(t.begin(), std::min_element(t.begin(), t.end()));
    }

    static size_t columnOf(float hz)
    {
        // Columns run logarithmically from 30 Hz at 0 to 18000 Hz at 351. 600 Hz gives 351 * ln 20
        // / ln 600, about 164.4, so column 164; 1200 Hz gives 202.
        return (size_t)std::lround(351.0 * std::log(hz / 30.0) / std::log(600.0));
    }
};

TEST_F(ScreenSpectrum, WindowAndLinesArePreparedOnceOnFirstUse)
{
    EXPECT_TRUE(screen->hannWindow.empty());
    EXPECT_FALSE(screen->spectrumValid);
    screen->prepareSpectrumBuffers();
    ASSERT_EQ(screen->hannWindow.size(), 4096u);
    EXPECT_EQ(screen->hannWindow[0], 0.0f);
    EXPECT_NEAR(screen->hannWindow[4095], 0.0f, 1.0e-6f);
    EXPECT_NEAR(screen->hannWindow[2047], 1.0f, 1.0e-5f);
    // The window is symmetric, so samples whose indices add up to 4095 match.
    EXPECT_NEAR(screen->hannWindow[1000], screen->hannWindow[3095], 1.0e-5f);
    EXPECT_EQ(screen->spectrumShown[10], 2.0f);
    EXPECT_EQ(screen->spectrumPeak[300], 2.0f);
    EXPECT_FALSE(screen->spectrumValid);

    // This changed value and the window's address reveal whether a second call resets or
    // reallocates anything.
    screen->spectrumShown[10] = 0.3f;
    const float* storage = screen->hannWindow.data();
    screen->prepareSpectrumBuffers();
    EXPECT_EQ(screen->spectrumShown[10], 0.3f);
    EXPECT_EQ(screen->hannWindow.data(), storage);
}

TEST_F(ScreenSpectrum, SilenceReadsMinusSixtyEverywhereAndTheLineSinksToIt)
{
    fillSilence();
    screen->updateSpectrum();
    EXPECT_TRUE(screen->spectrumValid);
    for (size_t c = 0; c < 352; ++c)
    {
        EXPECT_NEAR(screen->spectrumTarget[c], 0.95f, 1.0e-5f);
        EXPECT_NEAR(screen->spectrumShown[c], 0.95f, 1.0e-5f); // from the off-screen 2.0 straight up
    }

    // From a raised line, silence lets it sink by 14 % of the remaining distance per frame.
    screen->spectrumShown[40] = -0.5f;
    screen->updateSpectrum();
    // Comes to about -0.297.
    EXPECT_NEAR(screen->spectrumShown[40], -0.5f + (0.95f + 0.5f) * 0.14f, 1.0e-5f);
}

TEST_F(ScreenSpectrum, FullScaleToneReachesTheTopOfTheScaleInItsColumn)
{
    fillTone(600.0f, 1.0f);
    screen->updateSpectrum();
    const size_t column = loudestColumn();
    // One column of slack, because the transform's bins are 48000 / 4096 = 11.7 Hz apart, about
    // the width of a column near 600 Hz.
    EXPECT_NEAR((double)column, (double)columnOf(600.0f), 1.0);
    // The top is -0.95 before the columns are smoothed with their neighbours;
    // the smoothing spreads the peak but leaves it far above the rest.
    EXPECT_LT(screen->spectrumTarget[column], -0.6f);
    EXPECT_NEAR(screen->spectrumShown[column], screen->spectrumTarget[column], 1.0e-6f); // up at once
    EXPECT_NEAR(screen->spectrumTarget[0], 0.95f, 0.01f);
    EXPECT_NEAR(screen->spectrumTarget[351], 0.95f, 0.01f);
}

TEST_F(ScreenSpectrum, QuieterToneReadsLower)
{
    fillTone(600.0f, 1.0f);
    screen->updateSpectrum();
    const float loud = screen->spectrumTarget[loudestColumn()];
    // 0.01 is 40 dB below full scale, still clear of the -60 dB floor. The target is compared
    // because the shown line sinks only 14 % of the way in one frame.
    fillTone(600.0f, 0.01f);
    screen->updateSpectrum();
    const float quiet = screen->spectrumTarget[loudestColumn()];
    EXPECT_GT(quiet, loud + 0.3f);
    EXPECT_LT(quiet, 0.9f);
}

// One sample that is not a number spreads over the whole transform; the
// line must still read, and must come back with the next finite frame.
TEST_F(ScreenSpectrum, AFrameWithASampleThatIsNotANumberPassesAndTheNextFiniteOneShows)
{
    for (float broken : {std::nanf(""), INFINITY, -INFINITY})
    {
        // A fresh screen for each value, so that no line from the previous round carries over.
        makeScreen();
        fillTone(600.0f, 1.0f);
        screen->updateSpectrum();
        const size_t column = loudestColumn();
        const auto shownBefore = screen->spectrumShown;

        // Lies inside the 4096 samples the next update reads. The shown line builds on its own
        // previous value, so a NaN stored there would stay in later frames.
        processor.analyserRing.write(123456u - 100u, broken);
        screen->updateSpectrum();
        for (size_t c = 0; c < 352; ++c)
        {
            ASSERT_TRUE(std::isfinite(screen->spectrumShown[c])) << c;
            ASSERT_TRUE(std::isfinite(screen->spectrumPeak[c])) << c;
        }

        // Also overwrites the broken sample, which lies in the range fillTone writes.
        fillTone(600.0f, 1.0f);
        screen->updateSpectrum();
        EXPECT_EQ(loudestColumn(), column);
        EXPECT_NEAR(screen->spectrumShown[column], shownBefore[column], 1.0e-5f); // jumps up at once
        EXPECT_LT(screen->spectrumShown[column], -0.6f);
    }
}

struct RateCase
{
    const char* name;
    double rate;
    float heardHz; // where a 600 Hz tone written at 48 kHz shows
};

class ScreenSpectrumRate : public ScreenSpectrum, public ::testing::WithParamInterface<RateCase>
{
};

TEST_P(ScreenSpectrumRate, UnpreparedRatesReadAs48k)
{
    const auto& c = GetParam();
    // The tone is still written at 48 kHz. Read at 96 kHz it appears an octave higher, at 1200 Hz,
    // while rates of 0 and 1000 are treated as 48 kHz.
    processor.setRateAndBufferSizeDetails(c.rate, 512);
    fillTone(600.0f, 1.0f);
    screen->updateSpectrum();
    EXPECT_NEAR((double)loudestColumn(), (double)columnOf(c.heardHz), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Rates, ScreenSpectrumRate,
                         ::testing::Values(RateCase{"Zero", 0.0, 600.0f},
                                           RateCase{"At1000Hz", 1000.0, 600.0f},
                                           RateCase{"At48000", 48000.0, 600.0f},
                                           RateCase{"At96000", 96000.0, 1200.0f}),
                         [](const auto& named) { return std::string(named.param.name); });

TEST_F(ScreenSpectrum, PeakHoldsThirtyFourFramesThenFallsSteadily)
{
    fillTone(600.0f, 1.0f);
    screen->updateSpectrum();
    const size_t column = loudestColumn();
    const float top = screen->spectrumPeak[column];
    EXPECT_EQ(top, screen->spectrumShown[column]);
    EXPECT_EQ(screen->spectrumHold[column], 34);

    fillSilence();
    // The frame that set the peak counts as the first of the 34, so 33 silent ones pass before it
    // moves.
    for (int frame = 1; frame <= 33; ++frame)
    {
        screen->updateSpectrum();
        ASSERT_EQ(screen->spectrumPeak[column], top) << "frame " << frame;
    }
    for (int frame = 34; frame <= 40; ++frame)
    {
        screen->updateSpectrum();
        // Frame 34 is 0.012 below the top and frame 40 is 0.084 below it.
        EXPECT_NEAR(screen->spectrumPeak[column], top + 0.012f * (float)(frame - 33), 1.0e-4f)
            << "frame " << frame;
    }
    // The shown line sank below the peak long ago; it meets it again only at the bottom.
    EXPECT_GT(screen->spectrumShown[column], screen->spectrumPeak[column]);
    // Falling the whole scale of 1.9 at 0.012 per frame takes about 159 frames, so 300 are enough
    // to reach the line.
    for (int frame = 0; frame < 300; ++frame)
        screen->updateSpectrum();
    EXPECT_LE(screen->spectrumPeak[column], 2.0f);
    // Just over one step of the fall, since the peak can stop up to a step away from the line.
    EXPECT_NEAR(screen->spectrumPeak[column], screen->spectrumShown[column], 0.013f);
}

TEST_F(ScreenSpectrum, TimerUpdatesTheSpectrumOnlyOnItsPagesWhileOn)
{
    fillTone(600.0f, 1.0f);
    // Both members are set directly, without the switch-on sequence. The ring already holds a
    // tone, so the page alone decides whether spectrumValid turns true.
    screen->powerState = VekScreen::onState;
    screen->powerOn = true;
    screen->setPage(VekScreen::delayPage);
    ticks(1);
    EXPECT_FALSE(screen->spectrumValid);
    screen->setPage(VekScreen::imagerPage);
    ticks(1);
    EXPECT_TRUE(screen->spectrumValid);
}
} // namespace
