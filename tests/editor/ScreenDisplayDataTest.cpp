/*
 * Checks the numbers a VekScreen prepares for drawing: the scope columns, the persistence buffer,
 * the equaliser curves with their nodes, and the grid lines. A test feeds the processor's scope
 * rings through fillMono or fillStereo, or sets parameters through setBand and setNormalised, then
 * calls an update method and reads the screen's members. The input has to be in place before that
 * call, which refreshes the members. Curve heights grow downwards, with 0 dB at -0.08 and 0.05
 * units to a decibel, so a boost gives a smaller number.
 */
#include "ScreenTestFixture.h"

#include <cmath>

namespace
{
// Starts with the power on and the eight band switches off, so the curves and band nodes in a test
// come from the bands that test sets.
class ScreenDisplayData : public ScreenTest
{
protected:
    void SetUp() override
    {
        // This override hides the base set-up, which would not run without the explicit call.
        ScreenTest::SetUp();
        screen->powerState = VekScreen::onState;
        screen->powerOn = true;
        for (int band = 1; band <= 8; ++band)
            setNormalised("eq" + juce::String(band) + "on", 0.0f);
    }

    // The mono ring holding value(k) at every write count k before `count`.
    void fillMono(uint32_t count, const std::function<float(uint32_t)>& value)
    {
        // For a count below 2048 the start wraps: 500 - 2048 becomes 4294965748. The loop
        // therefore ends on !=; a < would stop at once and write nothing.
        for (uint32_t k = count - 2048u; k != count; ++k)
            processor.scopeMonoRing.write(k, value(k));
        processor.scopeMonoWriteCount.store(count);
    }

    // Both rings share one write count, so sample k of the left channel belongs to sample k of the
    // right.
    void fillStereo(uint32_t count, const std::function<float(uint32_t)>& left,
                    const std::function<float(uint32_t)>& right)
    {
        for (uint32_t k = count - 2048u; k != count; ++k)
        {
            processor.scopeLeftRing.write(k, left(k));
            processor.scopeRightRing.write(k, right(k));
        }
        processor.scopeStereoWriteCount.store(count);
    }

    // The buffer is stored row by row. Neither index is checked here, so callers keep within
    // pictureWidth and pictureHeight.
    float cell(int column, int row) const
    {
        return screen->persistence[(size_t)(row * VekScreen::pictureWidth + column)];
    }

    // Takes f and q normalised, but the gain in decibels from -12 to +12 and the type as an index
    // from 0 (bell) to 3 (notch). A gain of 6 becomes 18 / 24 = 0.75. The band is switched on as
    // well.
    void setBand(int band, float f, float gainDb, float q, int type, bool dynamic = false)
    {
        const juce::String b = "eq" + juce::String(band);
        setNormalised(b + "f", f);
        setNormalised(b + "g", (gainDb + 12.0f) / 24.0f);
        setNormalised(b + "q", q);
        setNormalised(b + "t", (float)type / 3.0f);
        setNormalised(b + "dyn", dynamic ? 1.0f : 0.0f);
        setNormalised(b + "on", 1.0f);
    }

    // A logarithmic axis from 30 Hz at 0 to 30 x 600 = 18000 Hz at 1; 100 Hz lands near 0.188.
    static float axis(float hz) { return std::log(hz / 30.0f) / std::log(600.0f); }
};

// ---- Scope columns -------------------------------------------------------------

TEST_F(ScreenDisplayData, ConstantRingGivesEnvelopeTraceAndLevel)
{
    fillMono(5000u, [](uint32_t) { return 0.4f; });
    screen->updateScopeColumns();
    for (const size_t c : {size_t{0}, size_t{175}, size_t{351}})
    {
        EXPECT_NEAR(screen->scopeEnvelope[c], 0.43f, 1.0e-6f);
        EXPECT_NEAR(screen->scopeTrace[c], 0.6f, 1.0e-6f);
    }
    // One update moves the level 40 percent of the way to its target. The target here is 0.52, so
    // it goes from 0 to 0.208 and then to 0.208 + 0.312 x 0.4 = 0.3328.
    EXPECT_NEAR(screen->scopeLevel, 0.208f, 1.0e-6f);
    screen->updateScopeColumns();
    EXPECT_NEAR(screen->scopeLevel, 0.208f + (0.52f - 0.208f) * 0.4f, 1.0e-6f);
}

TEST_F(ScreenDisplayData, LoudRingClampsTheColumns)
{
    fillMono(5000u, [](uint32_t k) { return (k & 1u) != 0 ? -1.2f : 0.9f; });
    screen->updateScopeColumns();
    EXPECT_NEAR(screen->scopeEnvelope[10], 0.86f, 1.0e-6f);
    // Unclamped, the trace factor of 1.5 would take a sample of -1.2 to -1.8. The level of 0.4 is
    // one 40 percent step towards a target held at 1.
    EXPECT_GE(screen->scopeTrace[10], -1.0f);
    EXPECT_LE(screen->scopeTrace[10], 1.0f);
    EXPECT_NEAR(screen->scopeLevel, 0.4f, 1.0e-6f);
}

TEST_F(ScreenDisplayData, SilenceLetsTheLevelDecayByFortyPercentPerFrame)
{
    fillMono(5000u, [](uint32_t) { return 0.0f; });
    screen->scopeLevel = 0.5f;
    screen->updateScopeColumns();
    EXPECT_NEAR(screen->scopeLevel, 0.3f, 1.0e-6f);
    EXPECT_EQ(screen->scopeEnvelope[100], 0.0f);
}

TEST_F(ScreenDisplayData, ColumnsHoldTheNewest1056SamplesOldestLeftAcrossACountWrap)
{
    // A count just past zero: the window starts below zero in unsigned arithmetic.
    const uint32_t count = 500u;
    // The ramp rises by 1/4096 per sample, so a column's value tells which sample it came from.
    // 2048 divides 2^32, so the pattern keeps its period across the count wrap.
    fillMono(count, [](uint32_t k) { return (float)(k & 2047u) / 4096.0f; });
    screen->updateScopeColumns();
    const auto expected = [count](uint32_t column)
    {
        // 352 columns of three samples make up the 1056. Column 0 ends on 500 - 1054, which wraps
        // and masks to 1494, giving 1.5 x 1494 / 4096 = 0.547; column 351 ends on 499, the newest
        // sample.
        const uint32_t k = count - 1056u + 3u * column + 2u; // the third sample of the column
        return 1.5f * (float)(k & 2047u) / 4096.0f;
    };
    EXPECT_NEAR(screen->scopeTrace[0], expected(0), 1.0e-6f);
    EXPECT_NEAR(screen->scopeTrace[300], expected(300), 1.0e-6f);
    EXPECT_NEAR(screen->scopeTrace[351], std::min(expected(351), 1.0f), 1.0e-6f);
}

// ---- Persistence buffer -----------------------------------------------------------

struct RateCase
{
    const char* name;
    double rate;
    uint32_t samples;
};

class ScreenOscilloscopeRate : public ScreenDisplayData, public ::testing::WithParamInterface<RateCase>
{
};

// One sample off the centre draws a line out of it; whether that sample is
// drawn tells how far back the frame reaches.
TEST_P(ScreenOscilloscopeRate, FrameReachesBackItsSampleCount)
{
    const auto& c = GetParam();
    processor.setRateAndBufferSizeDetails(c.rate, 512);
    screen->setPage(VekScreen::scopePage);
    screen->scopeMode = VekScreen::oscilloscopeView;
    const uint32_t count = 100000u;

    // The sample at the limit has to show and the one before it must not, which pins the reach to
    // a single sample.
    for (const uint32_t back : {c.samples, c.samples + 1u})
    {
        screen->persistence.clear();
        // Otherwise the second pass could join its first point to the last point of the pass
        // before.
        screen->beamPrevValid = false;
        fillStereo(
            count, [count, back](uint32_t k) { return k == count - back ? 0.5f : 0.0f; },
            [](uint32_t) { return 0.0f; });
        screen->updatePersistence();
        // The line from x = 0.5 back to the centre runs along row 123.
        const bool drawn = cell(220, 123) > 0.0f;
        EXPECT_EQ(drawn, back == c.samples) << back << " samples back";
    }
}

// A rate of 0 or 1000 Hz expects the same 987 samples as 48 kHz. At 192 kHz the reach is 1920,
// barely more than at 96 kHz, and so stays within the 2048 samples fillStereo writes.
INSTANTIATE_TEST_SUITE_P(
    Rates, ScreenOscilloscopeRate,
    ::testing::Values(RateCase{"Unprepared", 0.0, 987u}, RateCase{"At1000Hz", 1000.0, 987u},
                      RateCase{"At44100", 44100.0, 912u}, RateCase{"At48000", 48000.0, 987u},
                      RateCase{"At96000", 96000.0, 1910u}, RateCase{"At192000", 192000.0, 1920u}),
    [](const auto& named) { return std::string(named.param.name); });

TEST_F(ScreenDisplayData, CellsSaturateDecayAndKeepTheirBorder)
{
    screen->setPage(VekScreen::scopePage);
    screen->scopeMode = VekScreen::oscilloscopeView;
    // A full-scale square wave: the beam jumps between the corners of its range.
    fillStereo(
        7000u, [](uint32_t k) { return (k & 8u) != 0 ? 1.0f : -1.0f; },
        [](uint32_t k) { return (k & 16u) != 0 ? 1.0f : -1.0f; });
    for (int frame = 0; frame < 4; ++frame)
        screen->updatePersistence();
    const auto [lowest, highest] =
        std::minmax_element(screen->persistence.begin(), screen->persistence.end());
    EXPECT_GE(*lowest, 0.0f);
    EXPECT_LE(*highest, 2.6f);
    EXPECT_GT(*highest, 1.0f);
    for (int c = 0; c < VekScreen::pictureWidth; ++c)
    {
        EXPECT_EQ(cell(c, 0), 0.0f);
        EXPECT_EQ(cell(c, VekScreen::pictureHeight - 1), 0.0f);
    }
    for (int r = 0; r < VekScreen::pictureHeight; ++r)
    {
        EXPECT_EQ(cell(0, r), 0.0f);
        EXPECT_EQ(cell(VekScreen::pictureWidth - 1, r), 0.0f);
    }

    // Leaving the page forgets the beam's last point and freezes the buffer.
    const auto frozen = screen->persistence;
    screen->setPage(VekScreen::playPage);
    screen->renderFrame();
    EXPECT_FALSE(screen->beamPrevValid);
    EXPECT_EQ(screen->persistence, frozen);

    // On return the buffer first decays, and the trace starts afresh.
    screen->setPage(VekScreen::scopePage);
    fillStereo(
        9000u, [](uint32_t) { return 0.0f; }, [](uint32_t) { return 0.0f; });
    screen->updatePersistence();
    // With both channels silent the beam stays near the centre, so this far cell gets no new light
    // and shows the bare decay factor of 0.8.
    EXPECT_NEAR(cell(10, 10), frozen[(size_t)(10 * VekScreen::pictureWidth + 10)] * 0.8f, 1.0e-6f);
}

TEST_F(ScreenDisplayData, AntiPhaseChannelsLieOnTheStereoTracesHorizontalAxis)
{
    screen->setPage(VekScreen::stereoPage);
    const auto wave = [](uint32_t k) { return 0.5f * std::sin(0.05f * (float)k); };
    // The right sample is the exact negative of the left, so their sum is exactly zero and the
    // test can demand exactly 0 off the axis.
    fillStereo(4000u, wave, [&wave](uint32_t k) { return -wave(k); });
    screen->updatePersistence();
    // The zero line lies slightly off the middle: 1.02 x 123.5 = 125.97, cut to row 125.
    const int axisRow = (int)((0.02f + 1.0f) * 123.5f);
    float elsewhere = 0.0f, onAxis = 0.0f;
    for (int r = 1; r < VekScreen::pictureHeight - 1; ++r)
        for (int c = 1; c < VekScreen::pictureWidth - 1; ++c)
            (r == axisRow ? onAxis : elsewhere) += cell(c, r);
    EXPECT_GT(onAxis, 1.0f);
    EXPECT_EQ(elsewhere, 0.0f);
}

TEST_F(ScreenDisplayData, IdenticalChannelsCountAsMonoAndDrawAFigure)
{
    // Not mono, L = R would collapse onto the vertical axis of the STEREO trace;
    // as mono the left channel is drawn against itself 90 ring samples earlier.
    screen->setPage(VekScreen::stereoPage);
    // 90 samples at 0.05 radians make 4.5 radians, far from a multiple of pi, so the delayed copy
    // opens the figure instead of folding it into a line.
    const auto wave = [](uint32_t k) { return 0.5f * std::sin(0.05f * (float)k); };
    fillStereo(4000u, wave, wave);
    screen->updatePersistence();
    float offAxis = 0.0f;
    for (int r = 1; r < VekScreen::pictureHeight - 1; ++r)
        for (int c = 1; c < VekScreen::pictureWidth - 1; ++c)
            if (std::abs(c - 175) > 8)
                offAxis += cell(c, r);
    EXPECT_GT(offAxis, 1.0f);
}

// ---- Equaliser curves and nodes ------------------------------------------------------

TEST_F(ScreenDisplayData, NoBandOnGivesFlatCurvesAndOnlyTheCuts)
{
    screen->updateEqCurves();
    for (size_t c = 0; c < 352; ++c)
    {
        EXPECT_FLOAT_EQ(screen->curveLive[c], -0.08f);
        EXPECT_FLOAT_EQ(screen->curveSet[c], -0.08f);
    }
    // Node 0 is the low cut and node 9 the high cut; nodes 1 to 8 belong to the bands of the same
    // number.
    EXPECT_TRUE(screen->eqNodeShown[0]);
    EXPECT_TRUE(screen->eqNodeShown[9]);
    for (size_t n = 1; n <= 8; ++n)
        EXPECT_FALSE(screen->eqNodeShown[n]);
}

TEST_F(ScreenDisplayData, NotchPullsBothCurvesDownWhateverItsGainAndItsNodeSitsAtZeroDb)
{
    for (const float gain : {12.0f, -7.0f})
    {
        // Frequency 0.5 falls on column 175.5, so columns 175 and 176 lie equally near the centre.
        // 26 dB down would be 0.05 x 26 - 0.08 = 1.22, which is held at 1.05.
        setBand(1, 0.5f, gain, 0.45f, 3);
        screen->updateEqCurves();
        // 26 dB down at the centre lies below the curves' floor.
        EXPECT_FLOAT_EQ(screen->curveSet[175], 1.05f);
        EXPECT_FLOAT_EQ(screen->curveLive[176], 1.05f);
        EXPECT_FLOAT_EQ(screen->eqNodeU[1], 0.5f);
        EXPECT_FLOAT_EQ(screen->eqNodeV[1], -0.08f);
        EXPECT_TRUE(screen->eqNodeShown[1]);
        // Far from the centre the notch fades to nearly nothing.
        EXPECT_NEAR(screen->curveSet[0], -0.08f, 0.005f);
        EXPECT_NEAR(screen->curveSet[351], -0.08f, 0.005f);
    }
}

TEST_F(ScreenDisplayData, BellRaisesItsCentreByItsGainAndCarriesItsNode)
{
    // 175 / 351 puts the centre exactly on column 175, where 6 dB gives -0.3 - 0.08 = -0.38.
    setBand(2, 175.0f / 351.0f, 6.0f, 0.45f, 0);
    screen->updateEqCurves();
    EXPECT_NEAR(screen->curveSet[175], -0.05f * 6.0f - 0.08f, 1.0e-3f);
    EXPECT_NEAR(screen->curveLive[175], -0.05f * 6.0f - 0.08f, 1.0e-3f);
    EXPECT_FLOAT_EQ(screen->eqNodeV[2], screen->curveSet[175]);
    EXPECT_GT(screen->curveSet[100], screen->curveSet[175]); // lower on the screen away from the peak
}

TEST_F(ScreenDisplayData, SpectralBandShowsItsLiveGainOnTheLiveCurveOnly)
{
    setBand(3, 175.0f / 351.0f, 6.0f, 0.45f, 0, true);
    // This array counts from 0, so index 2 is band 3, while eqNodeDynamic goes by the node number.
    // -6 dB gives 0.3 - 0.08 = 0.22.
    processor.liveBandGainDb[2].store(-6.0f);
    screen->updateEqCurves();
    EXPECT_NEAR(screen->curveSet[175], -0.38f, 1.0e-3f);
    EXPECT_NEAR(screen->curveLive[175], 0.22f, 1.0e-3f);
    EXPECT_TRUE(screen->eqNodeDynamic[3]);

    // The live gain stays stored at -6 dB, but with the switch off it must no longer count.
    setNormalised("eq3dyn", 0.0f);
    screen->updateEqCurves();
    EXPECT_FLOAT_EQ(screen->curveLive[175], screen->curveSet[175]);
    EXPECT_FALSE(screen->eqNodeDynamic[3]);
}

TEST_F(ScreenDisplayData, CurvesClampBeyondTheirRange)
{
    // Three bells of 12 dB add up to about 36 dB, or -1.88, well past the limit of -1.05.
    for (int band = 1; band <= 3; ++band)
        setBand(band, 0.5f, 12.0f, 0.2f, 0);
    screen->updateEqCurves();
    EXPECT_FLOAT_EQ(screen->curveSet[175], -1.05f);
}

TEST_F(ScreenDisplayData, NodesAtTheEdgesTakeTheirHeightFromTheEdgeColumns)
{
    setBand(1, 0.0f, 9.0f, 0.8f, 1);
    setBand(2, 1.0f, -4.0f, 0.3f, 2);
    screen->updateEqCurves();
    EXPECT_EQ(screen->eqNodeU[1], 0.0f);
    EXPECT_EQ(screen->eqNodeV[1], screen->curveSet[0]);
    // Position 1 belongs to column 351, the last of the 352; an index of 352 would read past the
    // curve.
    EXPECT_EQ(screen->eqNodeU[2], 1.0f);
    EXPECT_EQ(screen->eqNodeV[2], screen->curveSet[351]);
}

struct CutCase
{
    const char* name;
    float locut, filter;
    float lowHz, highHz;
};

class ScreenEqCuts : public ScreenDisplayData, public ::testing::WithParamInterface<CutCase>
{
};

TEST_P(ScreenEqCuts, CutNodesSitAtTheirFrequenciesOnTheZeroDbLine)
{
    const auto& c = GetParam();
    setNormalised("locut", c.locut);
    setNormalised("filter", c.filter);
    screen->updateEqCurves();
    // The low cut follows 30 + 500 x locut squared, so 0.5 gives 155 Hz. The high cut follows 170
    // x 62 to the power of filter, so 0.5 gives 170 x 7.874 = 1338.57 Hz.
    EXPECT_NEAR(screen->lowCutHz, c.lowHz, c.lowHz * 1.0e-4f);
    EXPECT_NEAR(screen->highCutHz, c.highHz, c.highHz * 1.0e-4f);
    EXPECT_NEAR(screen->eqNodeU[0], axis(c.lowHz), 1.0e-5f);
    EXPECT_NEAR(screen->eqNodeU[9], axis(c.highHz), 1.0e-5f);
    EXPECT_EQ(screen->eqNodeV[0], -0.08f);
    EXPECT_EQ(screen->eqNodeV[9], -0.08f);
    EXPECT_FALSE(screen->eqNodeDynamic[0] || screen->eqNodeDynamic[9]);
}

INSTANTIATE_TEST_SUITE_P(Cuts, ScreenEqCuts,
                         ::testing::Values(CutCase{"Lowest", 0.0f, 0.0f, 30.0f, 170.0f},
                                           CutCase{"Highest", 1.0f, 1.0f, 530.0f, 10540.0f},
                                           CutCase{"Halfway", 0.5f, 0.5f, 155.0f, 1338.5664f}),
                         [](const auto& named) { return std::string(named.param.name); });

TEST_F(ScreenDisplayData, GridLinesLieOnTheFrequencyAxis)
{
    // The grid has to share the nodes' axis, or a node at 1 kHz would sit beside its grid line.
    screen->updateGridLines();
    EXPECT_NEAR(screen->gridMajor[0], axis(100.0f), 1.0e-6f);
    EXPECT_NEAR(screen->gridMajor[1], axis(1000.0f), 1.0e-6f);
    EXPECT_NEAR(screen->gridMajor[2], axis(10000.0f), 1.0e-6f);
    EXPECT_NEAR(screen->gridMinor[0], axis(50.0f), 1.0e-6f);
    EXPECT_NEAR(screen->gridMinor[4], axis(5000.0f), 1.0e-6f);
}
} // namespace
