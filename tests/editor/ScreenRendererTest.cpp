/*
 * Renders whole frames and checks the finished pixels, the cached layers and the light spill. Two
 * parameterised suites run through the pages and the power states and save pictures of both the
 * raw frame and the painted glass. The other tests set the page, powerState or stateTime directly,
 * call renderFrame and read the result through workAt, the random generator, the layer keys or the
 * spill members. The helpers contentAt and pixelShowingLayer repeat the tube's bend, so a test can
 * work out the content behind a pixel or find the pixel that shows a layer position.
 */
#include "ScreenTestFixture.h"

namespace
{
struct PageCase
{
    int page;
    // Used in the names of the saved pictures and of the test, so it has to be valid in both.
    const char* name;
};

const PageCase pageCases[]{{VekScreen::playPage, "play"},     {VekScreen::setupPage, "setup"},
                           {VekScreen::scopePage, "scope"},   {VekScreen::tweakPage, "tweak"},
                           {VekScreen::eqPage, "eq"},         {VekScreen::delayPage, "delay"},
                           {VekScreen::stereoPage, "stereo"}, {VekScreen::imagerPage, "imager"}};
} // namespace

class ScreenPageGallery : public ScreenTest, public ::testing::WithParamInterface<PageCase>
{
};

TEST_P(ScreenPageGallery, RendersAndPaintsThePageOnALitScreen)
{
    switchOn();
    screen->setPage(GetParam().page);
    ticks(2);
    const auto image = paintScreen();
    saveTestPicture(screen->picture, juce::String("screen-frame-") + GetParam().name);
    saveTestPicture(image, juce::String("screen-glass-") + GetParam().name);
    // The corner lies outside the tube and must stay transparent, while (261, 179) is the middle
    // of a 522 by 358 image.
    EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0);
    EXPECT_GT(image.getPixelAt(261, 179).getAlpha(), 200);
}

INSTANTIATE_TEST_SUITE_P(Pages, ScreenPageGallery, ::testing::ValuesIn(pageCases),
                         [](const ::testing::TestParamInfo<PageCase>& c)
                         { return std::string(c.param.name); });

namespace
{
struct StateCase
{
    int state;
    float time;
    const char* name;
};

const StateCase stateCases[]{{VekScreen::offState, 0.0f, "off"},
                             {VekScreen::lineState, 0.0f, "line-start"},
                             {VekScreen::lineState, 0.12f, "line-late"},
                             {VekScreen::flashState, 0.03f, "flash-bright"},
                             {VekScreen::flashState, 0.4f, "flash"},
                             {VekScreen::collapseState, 0.15f, "collapse-early"},
                             {VekScreen::collapseState, 0.27f, "collapse-late"},
                             {VekScreen::collapseState, 0.34f, "collapse-end"}};

// The content coordinates of a picture pixel before the row jitter, as the tube bends them.
juce::Point<float> contentAt(int c, int r)
{
    // Pixel (176, 124) gives exactly (0, 0), which is why tests use it as the centre.
    const float nx = 2.0f * (float)c / 352.0f - 1.0f, ny = 2.0f * (float)r / 248.0f - 1.0f;
    // The factor grows with the distance from the centre: 0.9 in the middle, 1.0 halfway along a
    // side and 1.1 in a corner, so content positions in the corners lie beyond 1.
    const float kb = 0.9f + 0.1f * (nx * nx + ny * ny);
    return {nx * kb, ny * kb};
}

// The picture pixel whose content position is nearest a layer position.
juce::Point<int> pixelShowingLayer(float lx, float ly)
{
    juce::Point<int> best;
    float bestDistance = 1.0e9f;
    // Tries all 352 x 248 pixels instead of inverting the bend. On a tie the first one found
    // stays, going row by row from the top.
    for (int r = 0; r < 248; ++r)
        for (int c = 0; c < 352; ++c)
        {
            const auto p = contentAt(c, r);
            // Content from -1 to 1 covers a layer of 210 by 148, so the distance is in layer
            // pixels and the centre lies at (105, 74).
            const float dx = 105.0f * (p.x + 1.0f) - lx, dy = 74.0f * (p.y + 1.0f) - ly;
            if (dx * dx + dy * dy < bestDistance)
            {
                bestDistance = dx * dx + dy * dy;
                best = {c, r};
            }
        }
    return best;
}

uint32_t rgb(uint32_t p)
{
    return p & 0xffffffu;
}
} // namespace

class ScreenPowerStateGallery : public ScreenTest, public ::testing::WithParamInterface<StateCase>
{
};

TEST_P(ScreenPowerStateGallery, RendersThePowerState)
{
    screen->setPage(VekScreen::setupPage);
    // State and time are set directly and no tick runs before renderFrame, so the frame shows this
    // moment of the sequence.
    screen->powerState = GetParam().state;
    screen->stateTime = GetParam().time;
    screen->renderFrame();
    saveTestPicture(screen->picture, juce::String("screen-frame-state-") + GetParam().name);
    saveTestPicture(paintScreen(), juce::String("screen-glass-state-") + GetParam().name);
    for (auto corner : {juce::Point<int>{0, 0}, {351, 0}, {0, 247}, {351, 247}})
    {
        EXPECT_EQ(workAt(corner.x, corner.y), 0u);
        EXPECT_EQ(screen->picture.getPixelAt(corner.x, corner.y).getAlpha(), 0);
    }
    // The spill cells must be opaque although the frame itself is transparent in its corners.
    for (auto cell : screen->spillGrid)
        EXPECT_EQ(cell >> 24, 0xffu);
}

// GoogleTest does not accept hyphens in parameter names, so the names used for the picture files
// get underscores here.
INSTANTIATE_TEST_SUITE_P(States, ScreenPowerStateGallery, ::testing::ValuesIn(stateCases),
                         [](const ::testing::TestParamInfo<StateCase>& c)
                         { return juce::String(c.param.name).replaceCharacter('-', '_').toStdString(); });

TEST_F(ScreenTest, TheOffTubeIsUniformlyDarkGlassInsideASoftEdgeAndTransparentOutside)
{
    screen->powerState = VekScreen::offState;
    screen->renderFrame();
    int inside = 0, soft = 0;
    for (int r = 0; r < 248; ++r)
        for (int c = 0; c < 352; ++c)
        {
            const uint32_t p = workAt(c, r);
            const float nx = 2.0f * (float)c / 352.0f - 1.0f, ny = 2.0f * (float)r / 248.0f - 1.0f;
            // Beyond 1 lies outside the tube, where colour and alpha must both be zero.
            if (tubeEdgeDistance(nx, ny) > 1.0f)
            {
                ASSERT_EQ(p, 0u) << c << ", " << r;
                continue;
            }
            ++inside;
            // The edge fades in alpha alone: a partly transparent pixel still carries the full
            // glass colour, not one multiplied by its alpha.
            ASSERT_EQ(rgb(p), 0x0a0b0eu) << c << ", " << r;
            soft += (p >> 24) < 255 ? 1 : 0;
        }
    // Out of 352 x 248 = 87296 pixels.
    EXPECT_GT(inside, 80000);
    EXPECT_GT(soft, 500) << "the edge fades out";
    EXPECT_EQ(workAt(176, 124) >> 24, 255u);
}

TEST_F(ScreenTest, AnOffFrameDrawsOncePerRowAndOncePerVisiblePixelAndNoGlitch)
{
    screen->powerState = VekScreen::offState;
    screen->seedRandomForTesting(777);
    screen->renderFrame();
    int visible = 0;
    for (auto p : screen->framePixels)
        visible += (p >> 24) != 0 ? 1 : 0;
    // A second generator with the same seed is moved on by the expected number of draws, 248 for
    // the rows plus one per pixel with any alpha. Its seed then matches only if the frame drew
    // equally often; an extra draw for a glitch would set the two apart.
    juce::Random expected(777);
    for (int i = 0; i < 248 + visible; ++i)
        expected.nextFloat();
    EXPECT_EQ(screen->random.getSeed(), expected.getSeed());
}

TEST_F(ScreenTest, TheSwitchOnLineStartsAsAThinSaturatedStripeAcrossTheMiddle)
{
    screen->powerState = VekScreen::lineState;
    screen->stateTime = 0.0f;
    screen->renderFrame();
    EXPECT_EQ(rgb(workAt(176, 124)), 0xffffffu);
    EXPECT_EQ(rgb(workAt(30, 124)), 0xffffffu) << "across the whole width";
    // The frame must already be black 24 rows above and 26 rows below the middle, which limits how
    // thick the stripe may be.
    EXPECT_EQ(rgb(workAt(176, 100)), 0u);
    EXPECT_EQ(rgb(workAt(176, 150)), 0u);
}

TEST_F(ScreenTest, TheFirstFramesOfTheFlashAreNineteenTenthsAsBright)
{
    // A pixel of the flash gradient away from the splash texts.
    const int c = 176, r = 14;
    // About 0.066 for this row, so red should be near 41.6 in the normal frame and near 79 in the
    // bright one.
    const float T = (contentAt(c, r).y + 1.0f) / 2.0f;
    screen->powerState = VekScreen::flashState;
    screen->stateTime = 0.03f;
    screen->renderFrame();
    const uint32_t bright = workAt(c, r);
    screen->stateTime = 0.3f;
    screen->renderFrame();
    const uint32_t normal = workAt(c, r);
    EXPECT_NEAR((float)((normal >> 16) & 0xff), 43.0f - 21.0f * T, 1.0f);
    EXPECT_NEAR((float)((bright >> 16) & 0xff), 1.9f * (43.0f - 21.0f * T), 1.0f);
    // Blue would come to about 365 at this brightness and is held at 255, hence the min.
    EXPECT_NEAR((float)(bright & 0xff), std::min(255.0f, 1.9f * (196.0f - 58.0f * T)), 1.0f);
}

TEST_F(ScreenTest, AtTheEndOfTheCollapseOnlyTheCentreShowsContent)
{
    screen->powerState = VekScreen::collapseState;
    screen->stateTime = 0.34f; // p = 1: br 4
    screen->renderFrame();
    // Four times (3, 3, 5) is (12, 12, 20), or 0x0c0c14.
    EXPECT_EQ(rgb(workAt(50, 50)), 0x0c0c14u) << "(3, 3, 5) four times as bright";
    EXPECT_EQ(rgb(workAt(300, 200)), 0x0c0c14u);
    EXPECT_NE(rgb(workAt(176, 124)), 0x0c0c14u);
}

TEST_F(ScreenTest, TheSetupLayerIsKeyedOntoThePictureWhereItIsOpaque)
{
    screen->setPage(VekScreen::setupPage);
    screen->setupRow = 2;
    // setupRow was changed directly, so the layer is drawn again by hand before the frame uses it.
    screen->drawSetupLayer();
    // Collapsing at its start: a lit page at full size without glitches.
    screen->powerState = VekScreen::collapseState;
    screen->stateTime = 0.0f;
    screen->renderFrame();
    // The halves aim at the middle of layer pixel (80, 55).
    const auto band = pixelShowingLayer(80.5f, 55.5f); // inside the lit band, between label and bars
    // An exact match shows that an opaque layer pixel replaces the picture beneath it and does not
    // blend with it.
    EXPECT_EQ(workAt(band.x, band.y), 0xfff2f4f8u);
    const auto blue = pixelShowingLayer(80.5f, 65.5f); // the page's blue between the rows
    const float T = (contentAt(blue.x, blue.y).y + 1.0f) / 2.0f;
    // At layer height 65.5 of 148, T is about 0.443 and the expected blue about 163.
    EXPECT_NEAR((float)(workAt(blue.x, blue.y) & 0xff), 190.0f - 60.0f * T, 1.0f);
}

TEST_F(ScreenTest, TheTweakLayerIsRedrawnWhenItsValueMovesMoreThanFourThousandths)
{
    setNormalised("amount", 0.5f);
    screen->setPage(VekScreen::tweakPage);
    screen->powerState = VekScreen::onState;
    // tweakValue keeps the value the layer was last drawn with, so changing it makes the layer
    // look out of date. 0.497 is 0.003 from the parameter's 0.5 and stays; 0.495 is 0.005 away, so
    // the redraw brings it back to 0.5.
    screen->tweakValue = 0.497f;
    screen->renderFrame();
    EXPECT_FLOAT_EQ(screen->tweakValue, 0.497f);
    screen->tweakValue = 0.495f;
    screen->renderFrame();
    EXPECT_FLOAT_EQ(screen->tweakValue, 0.5f);
}

TEST_F(ScreenTest, TheEqLayerFollowsSmallBandChangesAndIsDrawnOnTheFirstEqFrame)
{
    screen->setPage(VekScreen::eqPage);
    screen->powerState = VekScreen::onState;
    screen->renderFrame();
    const double first = screen->eqLayerKey;
    EXPECT_GT(first, -1.0e8) << "the first frame on the page draws the layer";
    // Nothing has changed since the last frame, so the key must stay the same.
    screen->renderFrame();
    EXPECT_EQ(screen->eqLayerKey, first);
    // Band 1's frequency moved by 0.00005 moves the key by 0.00055: above the
    // threshold, but far below the resolution of a float near the key's size.
    auto* f1 = processor.parameters.getParameter("eq1f");
    ASSERT_NE(f1, nullptr);
    f1->setValueNotifyingHost(f1->getValue() + 0.00005f);
    screen->renderFrame();
    EXPECT_NE(screen->eqLayerKey, first);
}

TEST_F(ScreenTest, TheEffectLayerFollowsTheEchoTimeInTwentyMillisecondSteps)
{
    screen->setPage(VekScreen::delayPage);
    screen->powerState = VekScreen::onState;
    // The steps are cut off, not rounded: 341 / 20 = 17.05 and 359 / 20 = 17.95 both fall in step
    // 17, and 361 / 20 = 18.05 falls in step 18. Rounding would already put 359 in step 18.
    processor.echoDelayMs.store(341.0f);
    screen->renderFrame();
    const double key = screen->fxLayerKey;
    processor.echoDelayMs.store(359.0f);
    screen->renderFrame();
    EXPECT_EQ(screen->fxLayerKey, key);
    processor.echoDelayMs.store(361.0f);
    screen->renderFrame();
    EXPECT_NE(screen->fxLayerKey, key);
}

TEST_F(ScreenTest, TheStereoLayerFollowsTheCorrelationAtItsReadoutStep)
{
    screen->setPage(VekScreen::stereoPage);
    screen->powerState = VekScreen::onState;
    // 0.871 and 0.872 share the readout 0.87, so a redraw between them would change nothing
    // visible.
    processor.stereoCorrelation.store(0.871f);
    screen->renderFrame();
    const double key = screen->fxLayerKey;
    processor.stereoCorrelation.store(0.872f); // still reads +0.87
    screen->renderFrame();
    EXPECT_EQ(screen->fxLayerKey, key);
    processor.stereoCorrelation.store(0.5f);
    screen->renderFrame();
    EXPECT_NE(screen->fxLayerKey, key);
}

TEST_F(ScreenTest, TheSpillTintIsTheMeanOfTheSampledColours)
{
    // The off glass has the single colour (10, 11, 14), so the mean is known in advance: red and
    // blue must both stay below 20.
    screen->powerState = VekScreen::offState;
    screen->renderFrame();
    const auto tint = screen->spillTint;
    EXPECT_EQ(tint.getAlpha(), 255);
    EXPECT_LT(tint.getRed(), 20);
    EXPECT_LT(tint.getBlue(), 20);
    // A cell of the middle is the dark glass, as the whole frame is.
    const juce::Colour middle(screen->spillGrid[6 * 16 + 8]);
    EXPECT_NEAR(middle.getRed(), tint.getRed(), 3);
    EXPECT_NEAR(middle.getBlue(), tint.getBlue(), 3);
}
