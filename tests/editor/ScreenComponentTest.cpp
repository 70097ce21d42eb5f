/*
 * Drives the screen tick by tick under a clock that the tests set, and checks power states, page
 * changes, messages, result lines and the redrawing of stored layers. Power phases and the roll
 * bar advance by ticks. Messages and result lines expire by the clock but are removed during a
 * tick, so the tests move the clock first and then tick. A marker pixel in the picture tells
 * whether a frame was rendered since it was set. Tables of cases feed the tests for power
 * switching, page clamping and page cycling.
 */
#include "ScreenTestFixture.h"

namespace
{
// Ticks until the power state leaves `state`, at most `limit`.
int ticksIn(VekScreen& screen, int state, int limit = 100)
{
    // The limit ends the loop if the state does not change. The result is then 100 by default,
    // well away from the expected counts of 5, 10 and 19.
    int n = 0;
    while (screen.powerState == state && n < limit)
    {
        screen.tickForTesting();
        ++n;
    }
    return n;
}

// Marks one picture pixel so that a test can tell whether a frame was rendered since.
constexpr uint32_t marker = 0x12345678u;

uint32_t& picturePixel(VekScreen& screen)
{
    juce::Image::BitmapData data(screen.picture, juce::Image::BitmapData::readWrite);
    // Row 124 and column 176 are the middle of the 352 x 248 picture, a place that a new frame
    // draws over.
    return reinterpret_cast<uint32_t*>(data.getLinePointer(124))[176];
}

void markPicture(VekScreen& screen)
{
    picturePixel(screen) = marker;
}

bool pictureStillMarked(VekScreen& screen)
{
    return picturePixel(screen) == marker;
}
} // namespace

TEST_F(ScreenTest, OpensOnTheSetupPageWithThePowerOnSplashAndTheSystemPointerHidden)
{
    EXPECT_EQ(screen->page, VekScreen::setupPage);
    EXPECT_TRUE(screen->powerOn);
    EXPECT_EQ(screen->powerState, VekScreen::flashState);
    EXPECT_FLOAT_EQ(screen->stateTime, 0.0f);
    EXPECT_EQ(screen->pointerX, -500.0f);
    EXPECT_EQ(screen->pointerY, -500.0f);
    EXPECT_TRUE(screen->getMouseCursor() == juce::MouseCursor::NoCursor);
    // 87296 is 352 x 248, the size of the picture, and 31080 is 210 x 148, the size of a layer.
    EXPECT_EQ(screen->framePixels.size(), 87296u);
    EXPECT_EQ(screen->setupLayer.size(), 31080u);
}

TEST_F(ScreenTest, OpensOffWhenThePowerParameterIsOff)
{
    // The fixture's own screen was opened with the power on, so the parameter is changed first and
    // a new screen is then made to pick it up.
    setNormalised("power", 0.0f);
    makeScreen();
    EXPECT_FALSE(screen->powerOn);
    EXPECT_EQ(screen->powerState, VekScreen::offState);
}

TEST_F(ScreenTest, OpeningWithPowerOnShowsTheSplashFor19TicksWithoutTheLine)
{
    EXPECT_EQ(ticksIn(*screen, VekScreen::flashState), 19);
    EXPECT_EQ(screen->powerState, VekScreen::onState);
}

TEST_F(ScreenTest, SwitchingOnRunsTheLineFor5TicksTheFlashFor19ThenStaysOn)
{
    setNormalised("power", 0.0f);
    makeScreen();
    screen->setPower(true);
    EXPECT_EQ(screen->powerState, VekScreen::lineState);
    // The on state is reached after 5 + 19 = 24 ticks. The further 200 ticks show that it has no
    // time limit of its own.
    EXPECT_EQ(ticksIn(*screen, VekScreen::lineState), 5);
    EXPECT_EQ(screen->powerState, VekScreen::flashState);
    EXPECT_EQ(ticksIn(*screen, VekScreen::flashState), 19);
    EXPECT_EQ(screen->powerState, VekScreen::onState);
    ticks(200);
    EXPECT_EQ(screen->powerState, VekScreen::onState);
}

TEST_F(ScreenTest, SwitchingOffCollapsesFor10TicksAndEndsOff)
{
    switchOn();
    screen->setPower(false);
    // powerOn follows the request at once, while powerState needs the ten ticks of the collapse to
    // reach the off state.
    EXPECT_FALSE(screen->powerOn);
    EXPECT_EQ(screen->powerState, VekScreen::collapseState);
    EXPECT_EQ(ticksIn(*screen, VekScreen::collapseState), 10);
    EXPECT_EQ(screen->powerState, VekScreen::offState);
}

struct PowerCase
{
    const char* name;
    int from;
    bool on;
    int to;
};

class ScreenPowerSwitch : public ScreenTest, public ::testing::WithParamInterface<PowerCase>
{
};

TEST_P(ScreenPowerSwitch, EntersTheStateOfTheTable)
{
    // The state is set directly, so a row starts there without running the phases before it. The
    // time of 0.2 tells a restarted phase from an untouched one.
    screen->powerState = GetParam().from;
    screen->stateTime = 0.2f;
    screen->setPower(GetParam().on);
    EXPECT_EQ(screen->powerState, GetParam().to);
    EXPECT_EQ(screen->powerOn, GetParam().on);
    // Entering a new state restarts its time at 0. A request that changes nothing must leave the
    // time alone, or repeating it would prolong the running phase.
    if (GetParam().to != GetParam().from)
        EXPECT_FLOAT_EQ(screen->stateTime, 0.0f);
    else
        EXPECT_FLOAT_EQ(screen->stateTime, 0.2f);
}

// Five states with two requests each give ten rows, so every pair of these states and requests is
// covered.
const PowerCase powerCases[]{
    {"OnFromOffStartsTheLine", VekScreen::offState, true, VekScreen::lineState},
    {"OnDuringTheCollapseRestartsTheLine", VekScreen::collapseState, true, VekScreen::lineState},
    {"OnDuringTheLineChangesNothing", VekScreen::lineState, true, VekScreen::lineState},
    {"OnDuringTheFlashChangesNothing", VekScreen::flashState, true, VekScreen::flashState},
    {"OnWhileOnChangesNothing", VekScreen::onState, true, VekScreen::onState},
    {"OffDuringTheLineCollapses", VekScreen::lineState, false, VekScreen::collapseState},
    {"OffDuringTheFlashCollapses", VekScreen::flashState, false, VekScreen::collapseState},
    {"OffWhileOnCollapses", VekScreen::onState, false, VekScreen::collapseState},
    {"OffDuringTheCollapseChangesNothing", VekScreen::collapseState, false, VekScreen::collapseState},
    {"OffWhileOffChangesNothing", VekScreen::offState, false, VekScreen::offState},
};

INSTANTIATE_TEST_SUITE_P(Table, ScreenPowerSwitch, ::testing::ValuesIn(powerCases),
                         [](const ::testing::TestParamInfo<PowerCase>& c)
                         { return std::string(c.param.name); });

TEST_F(ScreenTest, AScreenOpenedOffRendersOneFrameThenNothingUntilSwitchedOn)
{
    setNormalised("power", 0.0f);
    makeScreen();
    // The first tick must overwrite the marker although the power is off, because the off picture
    // still has to be drawn once. The second marker must then survive 30 ticks.
    markPicture(*screen);
    ticks(1);
    EXPECT_FALSE(pictureStillMarked(*screen)) << "the one off frame";
    markPicture(*screen);
    const float roll = screen->rollY;
    ticks(30);
    EXPECT_TRUE(pictureStillMarked(*screen));
    EXPECT_EQ(screen->rollY, roll);

    screen->setPower(true);
    ticks(1);
    EXPECT_FALSE(pictureStillMarked(*screen));
}

TEST_F(ScreenTest, TheCollapseEndsWithExactlyOneOffFrame)
{
    switchOn();
    screen->setPower(false);
    ticks(10);
    ASSERT_EQ(screen->powerState, VekScreen::offState);
    // The tick that entered the off state drew the off picture.
    EXPECT_EQ(workAt(176, 124) & 0xffffffu, 0x0a0b0eu);
    // Marked once the off picture is in place, so that even one more frame would show.
    markPicture(*screen);
    ticks(20);
    EXPECT_TRUE(pictureStillMarked(*screen));
}

TEST_F(ScreenTest, MessagesAndResultLinesWaitWhileTheScreenIsOff)
{
    switchOn();
    screen->showMessage("HELLO");
    screen->matchLines.add("LINE");
    screen->matchLinesExpiry = clock + 8000;
    screen->setPower(false);
    ticks(11);
    ASSERT_EQ(screen->powerState, VekScreen::offState);
    // The jump passes both deadlines, 1400 for the message and 8000 for the lines. Ticks in the
    // off state do not act on them, so both stay until the first tick after switching on.
    clock += 20000;
    ticks(5);
    EXPECT_TRUE(screen->toastVisible);
    EXPECT_FALSE(screen->matchLines.isEmpty());
    screen->setPower(true);
    ticks(1);
    EXPECT_FALSE(screen->toastVisible);
    EXPECT_TRUE(screen->matchLines.isEmpty());
}

TEST_F(ScreenTest, TheRollBarRunsDownInStepsOfTwoAndWrapsAbove308)
{
    switchOn();
    screen->rollY = 0.0f;
    // 154 steps of 2 reach 308, which is still allowed. The next step would give 310 and goes to
    // -60 instead, so a full round takes 185 ticks.
    for (int i = 1; i <= 154; ++i)
    {
        ticks(1);
        ASSERT_EQ(screen->rollY, 2.0f * (float)i);
    }
    ticks(1);
    EXPECT_EQ(screen->rollY, -60.0f);
    ticks(1);
    EXPECT_EQ(screen->rollY, -58.0f);
}

TEST_F(ScreenTest, TheAnimationAdvancesWithTheRate)
{
    switchOn();
    setNormalised("rate", 0.4f);
    const float before = screen->animPhase;
    ticks(1);
    // At a rate of 0.4 one tick adds 0.016 + 0.05 * 0.4 = 0.036. At a rate of zero the fixed part
    // of 0.016 would remain.
    EXPECT_NEAR(screen->animPhase - before, 0.016f + 0.05f * 0.4f, 1.0e-6f);
}

struct PageCase
{
    const char* name;
    int requested;
    int shown;
};

class ScreenSetPage : public ScreenTest, public ::testing::WithParamInterface<PageCase>
{
};

TEST_P(ScreenSetPage, ClampsToTheEightPages)
{
    screen->setPage(GetParam().requested);
    EXPECT_EQ(screen->page, GetParam().shown);
}

// Requests outside 0 to 7 end at the nearest page: -3 shows page 0 and 9 shows page 7.
const PageCase setPageCases[]{{"MinusThreeShowsPlay", -3, VekScreen::playPage},
                              {"ZeroShowsPlay", 0, VekScreen::playPage},
                              {"FourShowsEq", 4, VekScreen::eqPage},
                              {"SevenShowsImager", 7, VekScreen::imagerPage},
                              {"NineShowsImager", 9, VekScreen::imagerPage}};

INSTANTIATE_TEST_SUITE_P(Table, ScreenSetPage, ::testing::ValuesIn(setPageCases),
                         [](const ::testing::TestParamInfo<PageCase>& c)
                         { return std::string(c.param.name); });

TEST_F(ScreenTest, SetPageRedrawsTheTweakLayerForTheCurrentItem)
{
    setNormalised("noise", 0.25f);
    // Tweak item 2 is the "noise" parameter. Its value is expected right after setPage, without a
    // tick in between.
    screen->tweakIndex = 2;
    screen->setPage(VekScreen::tweakPage);
    EXPECT_FLOAT_EQ(screen->tweakValue, 0.25f);
}

struct CycleCase
{
    const char* name;
    int from;
    int to;
    const char* message; // empty: none
};

class ScreenCyclePage : public ScreenTest, public ::testing::WithParamInterface<CycleCase>
{
};

TEST_P(ScreenCyclePage, StepsToTheNextPageAndNamesIt)
{
    // Assigned directly instead of through setPage, so that the open menu and edit box below can
    // be closed only by cyclePage.
    screen->page = GetParam().from;
    screen->nodeMenuBand = 3;
    screen->nodeMenuHover = 1;
    screen->editBoxBand = 2;
    screen->editBoxHover = 4;
    screen->cyclePage();
    EXPECT_EQ(screen->page, GetParam().to);
    const juce::String message(GetParam().message);
    EXPECT_EQ(screen->toastVisible, message.isNotEmpty());
    if (message.isNotEmpty())
    {
        EXPECT_EQ(screen->toastText, message);
        EXPECT_EQ(screen->toastExpiry, clock + 1400u);
    }
    EXPECT_EQ(screen->nodeMenuBand, -1);
    EXPECT_EQ(screen->nodeMenuHover, -1);
    EXPECT_EQ(screen->editBoxBand, -1);
    EXPECT_EQ(screen->editBoxHover, -1);
}

// Play, setup, scope and tweak form a ring, and the other four pages return to setup. Steps that
// end on the setup page show no message.
const CycleCase cycleCases[]{
    {"PlayToSetupQuietly", VekScreen::playPage, VekScreen::setupPage, ""},
    {"SetupToScope", VekScreen::setupPage, VekScreen::scopePage, "SCOPE"},
    {"ScopeToTweak", VekScreen::scopePage, VekScreen::tweakPage, "TWEAK"},
    {"TweakToPlay", VekScreen::tweakPage, VekScreen::playPage, "PLAY"},
    {"EqBackToSetup", VekScreen::eqPage, VekScreen::setupPage, ""},
    {"DelayBackToSetup", VekScreen::delayPage, VekScreen::setupPage, ""},
    {"StereoBackToSetup", VekScreen::stereoPage, VekScreen::setupPage, ""},
    {"ImagerBackToSetup", VekScreen::imagerPage, VekScreen::setupPage, ""},
};

INSTANTIATE_TEST_SUITE_P(Table, ScreenCyclePage, ::testing::ValuesIn(cycleCases),
                         [](const ::testing::TestParamInfo<CycleCase>& c)
                         { return std::string(c.param.name); });

TEST_F(ScreenTest, AMessageLastsUntilTheClockReaches1400MsAfterIt)
{
    switchOn();
    // Kept as a copy to compare without a tick: showMessage must redraw the layer at once, and
    // expiry must bring back exactly this content.
    const auto before = screen->playLayer;
    screen->showMessage("HELLO");
    EXPECT_TRUE(screen->toastVisible);
    EXPECT_EQ(screen->toastText, "HELLO");
    EXPECT_NE(screen->playLayer, before) << "the PLAY layer carries the message";

    // After 1399 the message still stands, and at exactly 1400 it goes, so the deadline itself
    // counts as expired.
    clock += 1399;
    ticks(1);
    EXPECT_TRUE(screen->toastVisible);
    clock += 1;
    ticks(1);
    EXPECT_FALSE(screen->toastVisible);
    EXPECT_EQ(screen->playLayer, before) << "the PLAY layer is redrawn without it";
}

TEST_F(ScreenTest, ASecondMessageReplacesTheFirstAndRestartsTheTime)
{
    switchOn();
    screen->showMessage("FIRST");
    // The first message would end at 1400, and the second, shown at 1000, ends at 2400. At 2000 it
    // is past the first deadline and must still stand.
    clock += 1000;
    screen->showMessage("SECOND");
    clock += 1000;
    ticks(1);
    EXPECT_TRUE(screen->toastVisible);
    EXPECT_EQ(screen->toastText, "SECOND");
    clock += 400;
    ticks(1);
    EXPECT_FALSE(screen->toastVisible);
}

TEST_F(ScreenTest, ResultLinesAreRemovedAtTheirExpiryAndTheVersionMoves)
{
    switchOn();
    screen->matchLines.add("AI MATCHED");
    screen->matchLinesExpiry = clock + 8000;
    // Removing the lines must raise the version by exactly one, even though the list only becomes
    // empty.
    const int version = screen->matchLinesVersion;
    clock += 7999;
    ticks(1);
    EXPECT_FALSE(screen->matchLines.isEmpty());
    clock += 1;
    ticks(1);
    EXPECT_TRUE(screen->matchLines.isEmpty());
    EXPECT_EQ(screen->matchLinesVersion, version + 1);
}

TEST_F(ScreenTest, TheBankChangeRedrawsTheSplashAndSetupLayers)
{
    // No tick follows the change of the bank, so the splash layer has to be redrawn within
    // setContent.
    const auto splash = screen->splashLayer;
    auto content = processor.presetBank.getSnapshot();
    content.title = "OTHER";
    processor.presetBank.setContent(content);
    EXPECT_NE(screen->splashLayer, splash);
}

TEST_F(ScreenTest, TheBankNoLongerReachesADestroyedScreen)
{
    // The bank belongs to the processor and outlives the screen, so the screen must have stopped
    // listening by the time reset returns.
    screen.reset();
    auto content = processor.presetBank.getSnapshot();
    content.title = "AFTER";
    processor.presetBank.setContent(content); // must not touch the freed screen
    SUCCEED();
}

TEST_F(ScreenTest, AMessageComingOrGoingRedrawsTheEqAndEffectLayersOnTheNextFrame)
{
    switchOn();
    // 5 and 7 stand for keys of layers already drawn. A message pushes both below -1.0e8, far from
    // such values, which forces a redraw.
    screen->eqLayerKey = 5.0;
    screen->fxLayerKey = 7.0;
    screen->showMessage("AI MATCHED");
    EXPECT_LT(screen->eqLayerKey, -1.0e8);
    EXPECT_LT(screen->fxLayerKey, -1.0e8);
    // The key is put back so that its second drop can come only from the message expiring in the
    // tick.
    screen->eqLayerKey = 5.0;
    clock += 1400;
    ticks(1);
    EXPECT_FALSE(screen->toastVisible);
    EXPECT_LT(screen->eqLayerKey, -1.0e8);
}

TEST_F(ScreenTest, APaintBeforeTheFirstFrameShowsAClearPicture)
{
    // The fixture's screen has not ticked yet, so the picture must still be fully transparent.
    // Sampling one row in 7 and one column in 5 keeps the number of checks low.
    for (int y = 0; y < 248; y += 7)
        for (int x = 0; x < 352; x += 5)
            ASSERT_EQ(screen->picture.getPixelAt(x, y).getAlpha(), 0) << x << ", " << y;
    const auto image = paintScreen();
    EXPECT_LT(image.getPixelAt(261, 180).getAlpha(), 40) << "only the faint glass is drawn";
}
