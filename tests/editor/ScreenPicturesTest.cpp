/*
 * Checks the value noise at known points, then the screen's picture and overlay drawing one pixel
 * at a time. Apart from the play dot test, which renders a whole frame from parameters, the
 * picture tests set screen->frame and other screen members by hand, build a short ScreenRow with
 * rowAt, draw into it and compare the channels. Drawing changes the row in place, so a test that
 * compares two states builds a fresh row for the second. Colours are floats on a 0 to 255 scale
 * and can pass 255 at this stage. v grows downwards, so a smaller v is higher on the screen.
 */
#include "ScreenTestFixture.h"

#include <cmath>

namespace
{
// ---- valueNoise2D ---------------------------------------------------------------

struct NoiseCase
{
    // Becomes the suffix of the generated test's name, where GoogleTest accepts letters, digits
    // and underscores.
    const char* name;
    float p, q;
    uint32_t seed;
    float value; // worked out by hand in single precision from the lattice definition
};

class ScreenValueNoise : public ::testing::TestWithParam<NoiseCase>
{
};

TEST_P(ScreenValueNoise, KnownPointsAreExact)
{
    const auto& c = GetParam();
    // Exact equality, not a tolerance: a change in the float arithmetic that moves even the last
    // bit fails here.
    EXPECT_EQ(valueNoise2D(c.p, c.q, c.seed), c.value);
    EXPECT_EQ(valueNoise2D(c.p, c.q, c.seed), valueNoise2D(c.p, c.q, c.seed));
}

INSTANTIATE_TEST_SUITE_P(
    Points, ScreenValueNoise,
    ::testing::Values(NoiseCase{"OriginIsACorner", 0.0f, 0.0f, 0x5eedu, 0.140474558f},
                      NoiseCase{"IntegerPointIsACorner", 1.0f, 2.0f, 0x5eedu, 0.795056105f},
                      NoiseCase{"NegativeTakesTheFloorCell", -0.5f, 0.25f, 82u, 0.570128798f},
                      NoiseCase{"NegativeCorner", 3.0f, -7.0f, 40549u, 0.0194705129f},
                      NoiseCase{"QuarterPoints", 12.75f, -3.125f, 171u, 0.564080715f},
                      NoiseCase{"FarFromTheOrigin", -100.3f, 55.9f, 17u, 0.845657229f},
                      NoiseCase{"InsideTheFirstCell", 0.3f, 0.7f, 60u, 0.739683032f},
                      NoiseCase{"MixedSigns", 0.1f, -2.9f, 33u, 0.947700262f}),
    [](const auto& named) { return std::string(named.param.name); });

TEST(ScreenValueNoiseShape, SmoothAcrossCellEdgesAndWithinRange)
{
    // The step of 0.37 puts q between lattice lines after the first value, so the cell edges below
    // are crossed at many heights.
    for (float q = -3.0f; q < 3.0f; q += 0.37f)
    {
        EXPECT_NEAR(valueNoise2D(1.0f - 1.0e-4f, q, 9u), valueNoise2D(1.0f, q, 9u), 1.0e-3f);
        EXPECT_NEAR(valueNoise2D(-2.0f - 1.0e-4f, q, 9u), valueNoise2D(-2.0f, q, 9u), 1.0e-3f);
        // q * 3.1 runs from -9.3 to about 9, so the range check visits cells on both sides of
        // zero.
        const float v = valueNoise2D(q * 3.1f, q, 1234u);
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
    EXPECT_NE(valueNoise2D(0.5f, 0.5f, 1u), valueNoise2D(0.5f, 0.5f, 2u));
    // Neither value can be converted directly to an integer lattice index, yet the result must be
    // finite.
    EXPECT_TRUE(std::isfinite(valueNoise2D(std::nanf(""), 1.0e30f, 3u)));
}

// ---- Page pictures on rows of chosen points ---------------------------------------

class ScreenPictures : public ScreenTest
{
protected:
    void SetUp() override
    {
        // Has to come first, because the lines after it write through screen.
        ScreenTest::SetUp();
        screen->frame.screenOn = true;
        screen->frame.aspect = 522.0f / 358.0f;
    }

    // A row whose pixels lie at the given content coordinates, each starting from `base`.
    static ScreenRow rowAt(std::initializer_list<std::pair<float, float>> points,
                           std::array<float, 3> base = {})
    {
        ScreenRow row;
        row.first = 0;
        for (const auto& [u, v] : points)
        {
            // end doubles as the write index, so this relies on a new row starting with end at 0.
            // Three points leave the range 0 to 3.
            const auto c = (size_t)row.end++;
            row.nx[c] = u;
            row.kb[c] = 1.0f;
            row.U[c] = u;
            row.V[c] = v;
            // The same coordinates moved from -1..1 to 0..1: u = -0.5 gives 0.25.
            row.xf[c] = (u + 1.0f) / 2.0f;
            row.T[c] = (v + 1.0f) / 2.0f;
            row.red[c] = base[0];
            row.green[c] = base[1];
            row.blue[c] = base[2];
        }
        return row;
    }

    static std::array<float, 3> colour(const ScreenRow& row, size_t c)
    {
        return {row.red[c], row.green[c], row.blue[c]};
    }

    // The default tolerance absorbs float rounding in products such as 118 * 0.55 but stays far
    // below one colour step.
    static void expectColour(const ScreenRow& row, size_t c, std::array<float, 3> expected,
                             float tolerance = 0.01f)
    {
        EXPECT_NEAR(row.red[c], expected[0], tolerance) << "pixel " << c;
        EXPECT_NEAR(row.green[c], expected[1], tolerance) << "pixel " << c;
        EXPECT_NEAR(row.blue[c], expected[2], tolerance) << "pixel " << c;
    }

    // Inverse of the xf formula in rowAt: 0.75 gives 0.5.
    static float xfToU(float xf) { return 2.0f * xf - 1.0f; }
};

// The dot lies at 2 * amount - 1 across and 1 - 2 * rate down, so amount 0.25 and rate 0.75 give
// (-0.5, -0.5).
TEST_F(ScreenPictures, PlayDotIsWhereDepthAndRatePutIt)
{
    struct Case
    {
        float amount, rate, u, v;
    };
    for (const auto& c :
         {Case{0.5f, 0.5f, 0.0f, 0.0f}, Case{1.0f, 0.0f, 1.0f, 1.0f}, Case{0.25f, 0.75f, -0.5f, -0.5f}})
    {
        setNormalised("amount", c.amount);
        setNormalised("rate", c.rate);
        screen->powerState = VekScreen::onState;
        screen->setPage(VekScreen::playPage);
        // Takes the parameters over into frame, so they are set before it and the dot is read
        // after it.
        screen->renderFrame();
        EXPECT_NEAR(screen->frame.dotX, c.u, 1.0e-5f);
        EXPECT_NEAR(screen->frame.dotY, c.v, 1.0e-5f);
    }
}

TEST_F(ScreenPictures, PlayFieldIsWhiteAtTheDotAndDarkRingedWhileDragged)
{
    auto& f = screen->frame;
    f.dotX = 0.2f;
    f.dotY = -0.1f;
    f.amount = 0.6f;
    f.aA = 0.3f;
    f.aB = 0.1f;
    screen->scopeLevel = 0.4f;
    // The dot's centre, a point 0.052 to its right and one well over 1 away.
    const std::initializer_list<std::pair<float, float>> points{
        {0.2f, -0.1f}, {0.252f, -0.1f}, {-0.8f, 0.7f}};

    auto still = rowAt(points);
    screen->xyDragging = false;
    screen->drawPlayPicture(still);
    expectColour(still, 0, {252.0f, 252.0f, 252.0f}, 0.05f); // the dot's core

    auto dragged = rowAt(points);
    screen->xyDragging = true;
    screen->drawPlayPicture(dragged);
    expectColour(dragged, 0, {252.0f, 252.0f, 252.0f}, 0.05f);
    // On the ring, 0.052 from the dot, the colour is pulled most of the way to black.
    EXPECT_LT(dragged.red[1], 0.5f * still.red[1]);
    EXPECT_LT(dragged.green[1], 0.5f * still.green[1]);
    // Far from the dot the ring changes nothing.
    EXPECT_NEAR(dragged.red[2], still.red[2], 0.01f);

    // The limit of 300 leaves room for some overshoot above 255, but no channel may go negative.
    for (const size_t c : {size_t{0}, size_t{1}, size_t{2}})
        for (const float channel : colour(still, c))
        {
            EXPECT_GE(channel, 0.0f);
            EXPECT_LE(channel, 300.0f);
        }
}

TEST_F(ScreenPictures, PlayFieldDriftsWithTheAnimationPhase)
{
    auto& f = screen->frame;
    f.dotX = f.dotY = 5.0f; // far away: no glow
    auto a = rowAt({{-0.4f, 0.3f}, {0.5f, -0.6f}});
    screen->drawPlayPicture(a);
    // aA and aB are the only inputs that change between the two draws, here to 4.4 and 2.8, so
    // they alone account for the difference in pixel 0.
    f.aA = 0.11f * 40.0f;
    f.aB = 0.07f * 40.0f;
    auto b = rowAt({{-0.4f, 0.3f}, {0.5f, -0.6f}});
    screen->drawPlayPicture(b);
    EXPECT_NE(colour(a, 0), colour(b, 0));
}

TEST_F(ScreenPictures, WaveViewOfSilenceIsAThinRimWithAFilledCentre)
{
    std::fill(screen->scopeEnvelope.begin(), screen->scopeEnvelope.end(), 0.0f);
    screen->scopeMode = VekScreen::waveView;
    const std::array<float, 3> base{4.0f, 4.0f, 6.0f};
    // The middle, a point 0.011 below it and one 0.02 above it. Even with the envelope at zero the
    // shape keeps a little thickness: the middle takes the fill at 0.55 strength (red 64.9), the
    // second point the rim colour, and the third keeps the base.
    auto row = rowAt({{0.0f, 0.0f}, {0.0f, 0.011f}, {0.0f, -0.02f}}, base);
    screen->drawScopePicture(row);
    expectColour(row, 0, {118.0f * 0.55f, 208.0f * 0.55f, 152.0f * 0.55f});
    expectColour(row, 1, {165.0f, 238.0f, 185.0f});
    expectColour(row, 2, base);
}

TEST_F(ScreenPictures, WaveViewFillsTheEnvelopeBrightestAtItsEdge)
{
    std::fill(screen->scopeEnvelope.begin(), screen->scopeEnvelope.end(), 0.5f);
    screen->scopeMode = VekScreen::waveView;
    // The envelope value is the half-height in v, so 0.5 fills from -0.5 to 0.5 and the rim shows
    // at 0.505. The fill strength goes from 0.55 at the middle to 1 at the edge, which takes red
    // from 64.9 to 118. Points on both sides of the middle check that the shape is mirrored.
    auto row = rowAt({{0.0f, 0.0f}, {0.0f, -0.5f}, {0.0f, 0.505f}});
    screen->drawScopePicture(row);
    expectColour(row, 0, {118.0f * 0.55f, 208.0f * 0.55f, 152.0f * 0.55f});
    expectColour(row, 1, {118.0f, 208.0f, 152.0f});
    expectColour(row, 2, {165.0f, 238.0f, 185.0f});
}

// The ring's radius is 0.52 plus 0.26 times the trace sample: a sample of 1 gives 0.78 and -1
// gives 0.26.
TEST_F(ScreenPictures, RingViewReadsColumn175ToTheRightAnd351ToTheLeft)
{
    screen->scopeMode = VekScreen::ringView;
    std::fill(screen->scopeTrace.begin(), screen->scopeTrace.end(), 0.0f);
    screen->scopeTrace[175] = 1.0f;
    screen->scopeTrace[351] = -1.0f;
    // Radii are measured in v units, so a horizontal distance is divided by the aspect to get u:
    // 0.78 / 1.458 is about 0.535.
    const float aspect = 1.458f;
    // Pushed out to 0.78 on the right, pulled in to 0.26 on the left.
    auto row = rowAt({{0.78f / aspect, 0.0f}, {-0.26f / aspect, 0.0f}, {0.0f, -0.52f}, {0.0f, 0.9f}});
    screen->drawScopePicture(row);
    expectColour(row, 0, {122.0f, 229.0f, 171.0f}, 0.1f);
    expectColour(row, 1, {122.0f, 229.0f, 171.0f}, 0.1f);
    expectColour(row, 2, {122.0f, 229.0f, 171.0f}, 0.1f); // straight up: the untouched circle
    // The row started from black, so this colour is written by the ring view itself and not kept
    // from the base.
    expectColour(row, 3, {4.0f, 4.0f, 6.0f}, 0.1f);
}

TEST_F(ScreenPictures, OscilloscopeViewColoursTheBeamEnergy)
{
    screen->scopeMode = VekScreen::oscilloscopeView;
    auto empty = rowAt({{0.0f, 0.0f}}, {4.0f, 4.0f, 6.0f});
    screen->drawScopePicture(empty); // no buffer yet: the base stays
    expectColour(empty, 0, {4.0f, 4.0f, 6.0f});

    screen->persistence.assign(VekScreen::picturePixels, 0.0f);
    screen->persistence[(size_t)(123 * VekScreen::pictureWidth + 175)] = 0.5f;
    screen->persistence[(size_t)(200 * VekScreen::pictureWidth + 20)] = 2.0f;
    // Aiming half a pixel past the column and row keeps the lookup clear of rounding: 175.5 must
    // pick column 175.
    auto row = rowAt({{xfToU(175.5f / 351.0f), 2.0f * 123.5f / 247.0f - 1.0f},
                      {xfToU(20.5f / 351.0f), 2.0f * 200.5f / 247.0f - 1.0f}});
    screen->drawScopePicture(row);
    // Energy 0.5 adds half of (150, 244, 60). At 2.0 that part is added once in full, with (92,
    // 11, 170) on top, and green reaches 259 without being clamped.
    expectColour(row, 0, {4.0f + 75.0f, 4.0f + 122.0f, 6.0f + 30.0f});
    expectColour(row, 1, {4.0f + 150.0f + 92.0f, 4.0f + 244.0f + 11.0f, 6.0f + 60.0f + 170.0f});
}

TEST_F(ScreenPictures, TweakBarFillsToTheValue)
{
    const std::array<float, 3> base{5.0f, 9.0f, 7.0f};
    const std::array<float, 3> empty{10.0f, 22.0f, 15.0f};
    for (const auto& [tv, leftFilled, rightFilled] :
         {std::tuple{0.0f, false, false}, std::tuple{0.5f, true, false}, std::tuple{1.0f, true, true}})
    {
        screen->frame.tv = tv;
        // The first two pixels straddle the middle, where a value of 0.5 must end the fill. The
        // third shows that 1.0 fills well past it, and the last lies below the bar and keeps the
        // base.
        auto row = rowAt({{-0.01f, 0.02f}, {0.01f, 0.02f}, {0.7f, 0.02f}, {0.0f, 0.3f}}, base);
        screen->drawTweakPicture(row);
        const std::array<float, 3> filled{82.0f, 235.0f, 145.0f}; // brightest along the middle
        expectColour(row, 0, leftFilled ? filled : empty);
        expectColour(row, 1, rightFilled ? filled : empty);
        expectColour(row, 2, rightFilled ? filled : empty);
        expectColour(row, 3, base);
    }
}

TEST_F(ScreenPictures, EqNodesOverlapByIndexAndGrowWhileDragged)
{
    screen->eqNodeShown.fill(false);
    // Both nodes share one centre, so the colour there tells which is drawn on top. eqNodeU runs
    // over 0..1 and eqNodeV over -1..1, which puts the centre at u = 0, v = 0.3.
    for (const size_t n : {size_t{2}, size_t{5}})
    {
        screen->eqNodeShown[n] = true;
        screen->eqNodeU[n] = 0.5f;
        screen->eqNodeV[n] = 0.3f;
    }
    screen->curveLive.fill(2.0f); // out of sight
    screen->curveSet.fill(2.0f);
    // u moves by 2 * dx and is stretched by the aspect, so a dx of about 0.0108 is a distance of
    // 0.0316, whose square is 0.001.
    const float dx = std::sqrt(0.001f) / (2.0f * 1.458f); // d2 = 0.001: beyond a node, inside a dragged one
    auto row = rowAt({{0.0f, 0.3f}, {xfToU(0.5f + dx), 0.3f}}, {4.0f, 6.0f, 8.0f});
    // -1 stands for no dragged node.
    screen->eqDragNode = -1;
    screen->drawEqPicture(row);
    expectColour(row, 0, {255.0f, 122.0f, 110.0f}); // node 5 over node 2
    expectColour(row, 1, {7.0f, 9.0f, 11.0f});      // the dark rim

    auto dragged = rowAt({{0.0f, 0.3f}, {xfToU(0.5f + dx), 0.3f}}, {4.0f, 6.0f, 8.0f});
    screen->eqDragNode = 5;
    screen->drawEqPicture(dragged);
    expectColour(dragged, 1, {255.0f, 122.0f, 110.0f});

    // Node 5 is still the dragged one here. Being dynamic gives it a dark dot in place of the node
    // colour at its centre.
    screen->eqNodeDynamic[5] = true;
    auto dot = rowAt({{0.0f, 0.3f}}, {4.0f, 6.0f, 8.0f});
    screen->drawEqPicture(dot);
    expectColour(dot, 0, {8.0f, 10.0f, 9.0f});
}

TEST_F(ScreenPictures, EqSpectrumLinesStayHiddenUntilTheyRiseIntoView)
{
    screen->eqNodeShown.fill(false);
    screen->curveLive.fill(2.0f);
    screen->curveSet.fill(2.0f);
    // Set by hand because updateSpectrum does not run here. The base then has to survive because
    // both lines lie at 2.0, below the bottom of the picture, and not because there is no
    // spectrum.
    screen->spectrumValid = true;
    screen->spectrumShown.fill(2.0f);
    screen->spectrumPeak.fill(2.0f);
    auto hidden = rowAt({{0.0f, 0.95f}}, {4.0f, 6.0f, 8.0f});
    screen->drawEqPicture(hidden);
    expectColour(hidden, 0, {4.0f, 6.0f, 8.0f});

    // v = 0.7 now lies beneath the line and gains (9, 10, 11), while v = 0.5 gains the line
    // colour. The peak line stays at 2.0 and adds nothing.
    screen->spectrumShown.fill(0.5f);
    auto below = rowAt({{0.0f, 0.7f}, {0.0f, 0.5f}}, {4.0f, 6.0f, 8.0f});
    screen->drawEqPicture(below);
    expectColour(below, 0, {13.0f, 16.0f, 19.0f});                         // the area under the line
    expectColour(below, 1, {4.0f + 150.0f, 6.0f + 155.0f, 8.0f + 162.0f}); // on the line
}

TEST_F(ScreenPictures, DelayDivisionCellsAndTheirEdges)
{
    auto& f = screen->frame;
    f.echo = f.dlypp = 0.0f;
    f.echoDelayMs = 5000.0f;
    const std::array<float, 3> base{4.0f, 6.0f, 8.0f};
    const std::array<float, 3> border{42.0f, 88.0f, 58.0f};
    f.division = 5;
    // The right edge of cell 5 lies between 0.859 and 0.8601: the pixel just inside gets fill plus
    // border, (66, 146, 98), and the one just outside keeps the base.
    auto row = rowAt({{xfToU(0.84f), -0.52f}, {xfToU(0.859f), -0.52f}, {xfToU(0.8601f), -0.52f}}, base);
    screen->drawDelayPicture(row);
    expectColour(row, 0, {24.0f, 58.0f, 40.0f});
    expectColour(row, 1, {24.0f + border[0], 58.0f + border[1], 40.0f + border[2]}); // cell 5's right edge
    expectColour(row, 2, base);

    // The same pixel of cell 5 loses its fill as soon as another division is selected.
    f.division = 4;
    auto other = rowAt({{xfToU(0.84f), -0.52f}}, base);
    screen->drawDelayPicture(other);
    expectColour(other, 0, base);
}

TEST_F(ScreenPictures, DelayTapsSpreadWithTheEchoTime)
{
    auto& f = screen->frame;
    f.echo = 0.5f;
    f.dlypp = 0.0f;
    f.division = 0;
    const std::array<float, 3> base{4.0f, 6.0f, 8.0f};
    // Draws one pixel near the bottom and calls it lit when green passes 100, far above the base's
    // 6. It captures f by way of screen, so a new echoDelayMs takes effect on the next call.
    const auto tapLit = [&](float xf)
    {
        auto row = rowAt({{xfToU(xf), 0.8f}}, base);
        screen->drawDelayPicture(row);
        return row.green[0] > 100.0f;
    };

    // Taps stand at 0.16 plus a whole number of spacings: the first is at 0.61, and a second would
    // be at 1.06, past the right edge.
    f.echoDelayMs = 1200.0f; // 0.45 apart: only the first tap fits
    EXPECT_TRUE(tapLit(0.61f));
    // Comes to 0.6325, just right of the first tap, so a tap must be narrower than this offset.
    EXPECT_FALSE(tapLit(0.16f + 2.0f * 0.45f - 0.45f + 0.0225f));

    // The time is thirty times shorter than before but the taps only twenty times closer, so the
    // spacing is not simply proportional to the echo time.
    f.echoDelayMs = 40.0f; // 0.0225 apart: all six
    for (int k = 1; k <= 6; ++k)
        EXPECT_TRUE(tapLit(0.16f + 0.0225f * (float)k)) << "tap " << k;
    // A seventh position, at 0.3175, stays dark: the row ends after six taps.
    EXPECT_FALSE(tapLit(0.16f + 0.0225f * 7.0f));
}

TEST_F(ScreenPictures, CorrelationBarFillsFromTheCentre)
{
    const std::array<float, 3> base{4.0f, 6.0f, 8.0f};
    screen->frame.width = 0.5f;
    const auto at = [&](float corr, float xf)
    {
        screen->frame.corr = corr;
        auto row = rowAt({{xfToU(xf), -0.7f}}, base);
        screen->drawStereoPicture(row);
        return colour(row, 0);
    };
    // Exact comparison works because the expected sums are whole numbers, which a float holds
    // exactly.
    EXPECT_EQ(at(0.0f, 0.4f), base);
    EXPECT_EQ(at(0.0f, 0.6f), base);
    const std::array<float, 3> red{4.0f + 150.0f, 6.0f + 36.0f, 8.0f + 36.0f};
    // At -1 the red part lies left of the centre and does not pass it; at +1 the right side gains
    // (40, 120, 66).
    EXPECT_EQ(at(-1.0f, 0.23f), red);
    EXPECT_EQ(at(-1.0f, 0.49f), red);
    EXPECT_EQ(at(-1.0f, 0.6f), base);
    EXPECT_EQ(at(1.0f, 0.7f), (std::array<float, 3>{44.0f, 126.0f, 74.0f}));
}

TEST_F(ScreenPictures, ImagerFaderGrowsUpwardsWithItsValue)
{
    auto& f = screen->frame;
    f.imager = 0.5f; // top at V = 0
    f.crossoverX = 0.3f;
    screen->spectrumValid = false;
    const std::array<float, 3> base{4.0f, 6.0f, 8.0f};
    // Both pixels are on the fader and gain the track's (22, 40, 29). The one below the top also
    // gains the fill's (46, 96, 63), which makes (72, 142, 100).
    auto row = rowAt({{xfToU(0.925f), 0.3f}, {xfToU(0.925f), -0.2f}}, base);
    screen->drawImagerPicture(row);
    expectColour(row, 0, {4.0f + 22.0f + 46.0f, 6.0f + 40.0f + 96.0f, 8.0f + 29.0f + 63.0f});
    expectColour(row, 1, {4.0f + 22.0f, 6.0f + 40.0f, 8.0f + 29.0f});
}

TEST_F(ScreenPictures, ListenProgressBarFillsFromTheLeft)
{
    auto& f = screen->frame;
    f.matchState = (int)MatchState::listening;
    // At 0.5 the fill must end between u = -0.1 and u = 0.1. The next two points hit the bar's
    // frame at its lower edge and right end, and the last lies below the bar.
    f.matchProgress = 0.5f;
    auto row =
        rowAt({{-0.1f, 0.0f}, {0.1f, 0.0f}, {0.0f, 0.065f}, {0.69f, 0.0f}, {0.0f, 0.2f}}, {1.0f, 2.0f, 3.0f});
    screen->drawListenProgressOverlay(row);
    expectColour(row, 0, {228.0f, 232.0f, 240.0f});
    expectColour(row, 1, {13.0f, 15.0f, 19.0f});
    expectColour(row, 2, {238.0f, 241.0f, 247.0f});
    expectColour(row, 3, {238.0f, 241.0f, 247.0f});
    expectColour(row, 4, {1.0f, 2.0f, 3.0f});
}

TEST_F(ScreenPictures, PointerSpriteHasItsTipAtThePointer)
{
    auto& f = screen->frame;
    f.pointerValid = true;
    f.pu = 0.2f;
    f.pv = -0.3f;
    // Replaces the aspect from SetUp, so that one sprite step has the same length in u and v.
    f.aspect = 1.0f;
    const float step = 1.0f / 105.084755f; // one sprite pixel
    // The half steps aim at the centres of sprite pixels: column 0 of row 0, column 2 of row 5,
    // column 10 of row 0, and the place one column left of the tip.
    auto row = rowAt({{0.2f + 0.5f * step, -0.3f + 0.5f * step},
                      {0.2f + 2.5f * step, -0.3f + 5.5f * step},
                      {0.2f + 10.5f * step, -0.3f + 0.5f * step},
                      {0.2f - 0.5f * step, -0.3f + 0.5f * step}},
                     {50.0f, 50.0f, 50.0f});
    screen->drawPointerOverlay(row);
    expectColour(row, 0, {2.0f, 2.0f, 4.0f});       // "X" outline at the tip
    expectColour(row, 1, {252.0f, 252.0f, 255.0f}); // "#" fill
    expectColour(row, 2, {50.0f, 50.0f, 50.0f});    // "." leaves it
    expectColour(row, 3, {50.0f, 50.0f, 50.0f});    // left of the sprite
}
} // namespace
