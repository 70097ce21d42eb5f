/*
 * Drives the screen component with synthetic mouse events and checks the parameter values, gesture
 * events, page changes and toast texts that follow. Each test puts the screen on a page, sends
 * presses, drags and releases at pixel positions converted from screen or layer units, then reads
 * the screen's fields and the recorder. The recorder keeps adding events until it is cleared, so
 * tests that set a parameter as preparation clear it before the input they count. Tables of cases
 * cover the pad, the page buttons and the effect controls. The equaliser tests also need a
 * rendered frame first, because they aim at node positions read from the screen.
 */
#include "ScreenInputTestSupport.h"

namespace
{
using Kind = GestureRecorder::Kind;

// ---- PLAY: the XY pad ---------------------------------------------------

struct PadCase
{
    // Doubles as the suffix of the generated test name, so it must be unique in the suite and hold
    // only letters, digits and underscores.
    const char* name;
    // Component pixels on a screen 522 wide and 358 high.
    float x, y;
    // Expected normalised values, 0 to 1; rate grows upwards, against the direction of y.
    float amount, rate;
};

class ScreenInputPad : public ScreenInputTest, public ::testing::WithParamInterface<PadCase>
{
};

// A press alone must already set both values, without waiting for a drag. The checks before the
// release show both gestures open, those after it show each closed exactly once.
TEST_P(ScreenInputPad, PressSetsDepthAndRateInsideHeldGestures)
{
    const auto& c = GetParam();
    screen->setPage(VekScreen::playPage);
    press(c.x, c.y);

    EXPECT_NEAR(normalised("amount"), c.amount, 1.0e-4f);
    EXPECT_NEAR(normalised("rate"), c.rate, 1.0e-4f);
    EXPECT_TRUE(screen->xyDragging);
    // Both gestures are open while the button is down, and the values came inside them.
    EXPECT_EQ(recorder->count(Kind::begin, "amount"), 1);
    EXPECT_EQ(recorder->count(Kind::begin, "rate"), 1);
    EXPECT_EQ(recorder->count(Kind::end, "amount"), 0);
    // The first event must be a begin, since a set arriving ahead of it would reach the host
    // outside a gesture.
    EXPECT_EQ(recorder->events().front().kind, Kind::begin);

    release(c.x, c.y);
    EXPECT_FALSE(screen->xyDragging);
    EXPECT_EQ(recorder->count(Kind::end, "amount"), 1);
    EXPECT_EQ(recorder->count(Kind::end, "rate"), 1);
    EXPECT_TRUE(recorder->balanced());
}

// The pad maps x 26..496 to amount 0..1 and y 332..26 to rate 0..1. At the centre that is (261 -
// 26) / 470 = 0.5 and (332 - 179) / 306 = 0.5. Positions in the margin outside this area clamp to
// the nearest end, so x = 2 still gives 0 and y = 357 still gives 0.
INSTANTIATE_TEST_SUITE_P(Corners, ScreenInputPad,
                         ::testing::Values(PadCase{"TopLeftMargin", 26.0f, 26.0f, 0.0f, 1.0f},
                                           PadCase{"BottomRightMargin", 496.0f, 332.0f, 1.0f, 0.0f},
                                           PadCase{"TopRightMargin", 496.0f, 26.0f, 1.0f, 1.0f},
                                           PadCase{"BottomLeftMargin", 26.0f, 332.0f, 0.0f, 0.0f},
                                           PadCase{"Centre", 261.0f, 179.0f, 0.5f, 0.5f},
                                           PadCase{"BeyondTopLeftClamps", 2.0f, 3.0f, 0.0f, 1.0f},
                                           PadCase{"BeyondBottomRightClamps", 521.0f, 357.0f, 1.0f, 0.0f}),
                         [](const auto& named) { return std::string(named.param.name); });

// One press and two drags must stay within a single gesture, however many values are sent. Opening
// a gesture per drag would split one hand movement into several for the host.
TEST_F(ScreenInputTest, PadFollowsEveryDragWithinOneGesturePerAxis)
{
    screen->setPage(VekScreen::playPage);
    press(26.0f, 26.0f);
    drag(261.0f, 179.0f);
    EXPECT_NEAR(normalised("amount"), 0.5f, 1.0e-4f);
    drag(496.0f, 332.0f);
    EXPECT_NEAR(normalised("amount"), 1.0f, 1.0e-4f);
    EXPECT_NEAR(normalised("rate"), 0.0f, 1.0e-4f);
    release(496.0f, 332.0f);

    EXPECT_EQ(recorder->count(Kind::begin, "amount"), 1);
    // One set from the press and one from each of the two drags.
    EXPECT_EQ(recorder->count(Kind::set, "amount"), 3);
    EXPECT_TRUE(recorder->balanced());
}

// A drag keeps the pointer captured wherever it goes, and the dot follows it:
// one dragged a hundred thousand pixels away must draw just as one dragged
// only off the glass, where nothing of its glow is left to see.
TEST_F(ScreenInputTest, PadDotDraggedFarOffTheGlassDrawsAsOneJustOffIt)
{
    // Each picture from a fresh screen in the same state, as frames carry
    // some of the one before.
    const auto firstFrameDraggedTo = [this](float x, float y)
    {
        // Both values go back to the middle before the new screen is made, because the processor
        // outlives it and still holds the result of the previous run.
        setNormalised("amount", 0.5f);
        setNormalised("rate", 0.5f);
        makeScreen();
        switchOn();
        screen->setPage(VekScreen::playPage);
        press(261.0f, 179.0f);
        drag(x, y);
        // A fixed phase just before the render keeps the animation from differing between the two
        // pictures.
        screen->animPhase = 3.0f;
        screen->renderFrame();
        // Taken before the release, so the picture shows the pad while it is still held.
        auto pixels = screen->framePixels;
        release(x, y);
        return pixels;
    };
    // Both targets lie beyond the right and bottom edges, so amount clamps to 1 and rate to 0 in
    // each run. The values being equal, only the position of the dot could make the pictures
    // differ.
    const auto farOff = firstFrameDraggedTo(1.0e5f, 1.0e5f);
    const auto justOff = firstFrameDraggedTo(2000.0f, 2000.0f);

    EXPECT_NEAR(normalised("amount"), 1.0f, 1.0e-4f);
    EXPECT_TRUE(farOff == justOff);
}

// Covers the four power states other than on. The same click on a lit screen would set amount to 0
// and rate to 1.
TEST_F(ScreenInputTest, LeftPressesDoNothingWhileTheScreenIsNotOn)
{
    screen->setPage(VekScreen::playPage);
    for (const int state :
         {VekScreen::offState, VekScreen::lineState, VekScreen::flashState, VekScreen::collapseState})
    {
        screen->powerState = state;
        click(26.0f, 26.0f);
        EXPECT_FALSE(screen->xyDragging);
    }
    // The recorder is not cleared between the passes, so this one check covers all four states.
    EXPECT_TRUE(recorder->events().empty());
}

// ---- Right click page cycle ------------------------------------------------

TEST_F(ScreenInputTest, RightPressCyclesPagesInEveryPowerState)
{
    // Unlike left presses, right presses work with the screen off or collapsing. The ring is PLAY,
    // SETUP, SCOPE, TWEAK and back to PLAY; setting the page at the top of each pass gives every
    // state the same start.
    for (const int state : {VekScreen::offState, VekScreen::onState, VekScreen::collapseState})
    {
        screen->powerState = state;
        screen->setPage(VekScreen::playPage);
        rightPress(100.0f, 100.0f);
        EXPECT_EQ(screen->page, VekScreen::setupPage);
        rightPress(100.0f, 100.0f);
        EXPECT_EQ(screen->page, VekScreen::scopePage);
        EXPECT_EQ(screen->toastText, "SCOPE");
        rightPress(100.0f, 100.0f);
        EXPECT_EQ(screen->page, VekScreen::tweakPage);
        rightPress(100.0f, 100.0f);
        EXPECT_EQ(screen->page, VekScreen::playPage);
        EXPECT_EQ(screen->toastText, "PLAY");
    }
    // The effect pages are not part of the ring; from IMAGER a right press leads to SETUP, not to
    // a neighbour.
    screen->setPage(VekScreen::imagerPage);
    rightPress(100.0f, 100.0f);
    EXPECT_EQ(screen->page, VekScreen::setupPage);
}

// ---- SETUP rows ----------------------------------------------------------------

TEST_F(ScreenInputTest, SingleClickOnABarRowOnlyMovesTheHighlight)
{
    screen->setPage(VekScreen::setupPage);
    setNormalised("noise", 0.2f);
    recorder->clear();
    // With the table unscrolled, slot 2 shows row 2, the noise bar. Press and release at one spot
    // give no distance, so the value must stay where it is and no set may be sent.
    click(xOfLayer(60.0f), setupSlotY(2));
    EXPECT_EQ(screen->setupRow, 2);
    EXPECT_NEAR(normalised("noise"), 0.2f, 1.0e-6f);
    EXPECT_EQ(recorder->count(Kind::set), 0);
    EXPECT_TRUE(recorder->balanced());
}

// Bar drags are relative: the value at the press plus the distance divided by 260. Starting from
// 0.2, 130 pixels add 0.5 and give 0.7, wherever in the row the press lands.
TEST_F(ScreenInputTest, BarRowDragSpansTheRangeOver260PixelsAndStopsAtTheEnds)
{
    screen->setPage(VekScreen::setupPage);
    setNormalised("noise", 0.2f);
    recorder->clear();
    const float x0 = 200.0f, y = setupSlotY(2);
    press(x0, y);
    drag(x0 + 130.0f, y);
    EXPECT_NEAR(normalised("noise"), 0.7f, 1.0e-4f);
    // 1000 pixels either way would leave the range, so the value stops at 1 and then at 0. The
    // jump from one end to the other also shows that distance is measured from the press and not
    // from the last drag.
    drag(x0 + 1000.0f, y);
    EXPECT_NEAR(normalised("noise"), 1.0f, 1.0e-6f);
    drag(x0 - 1000.0f, y);
    EXPECT_NEAR(normalised("noise"), 0.0f, 1.0e-6f);
    release(x0, y);
    EXPECT_EQ(recorder->count(Kind::begin, "noise"), 1);
    EXPECT_EQ(recorder->count(Kind::end, "noise"), 1);
    EXPECT_TRUE(recorder->balanced());
    EXPECT_FALSE(screen->setupBarDrag);
}

TEST_F(ScreenInputTest, RowsFollowTheScroll)
{
    screen->setPage(VekScreen::setupPage);
    EXPECT_EQ(screen->setupRowAt({100.0f, setupSlotY(0)}), 0);
    EXPECT_EQ(screen->setupRowAt({100.0f, setupSlotY(7)}), 7);
    // The eight slots of 10 layer units fill 32 to 112, so 31 lies just above the table and 112.5
    // just below it. Both give -1, meaning no row.
    EXPECT_EQ(screen->setupRowAt({100.0f, yOfLayer(31.0f)}), -1);
    EXPECT_EQ(screen->setupRowAt({100.0f, yOfLayer(112.5f)}), -1);
    screen->setupScroll = 14;
    // The row is the slot plus the scroll: 7 + 14 = 21.
    EXPECT_EQ(screen->setupRowAt({100.0f, setupSlotY(7)}), 21);
    // A component without a size has no scale from pixels to layer units, so both hit tests must
    // report nothing.
    screen->setSize(0, 0);
    EXPECT_EQ(screen->setupRowAt({0.0f, 0.0f}), -1);
    EXPECT_EQ(screen->setupButtonAt({0.0f, 0.0f}), -1);
}

TEST_F(ScreenInputTest, SwitchRowTogglesAndHalfCountsAsOff)
{
    screen->setPage(VekScreen::setupPage);
    screen->setupScroll = 8; // STEREO, row 13, in slot 5
    // Exactly half sits on the boundary of the switch. Counted as off, the first click turns it on
    // and the second turns it off; counted as on, the order would be reversed.
    setNormalised("stereo", 0.5f);
    recorder->clear();
    click(100.0f, setupSlotY(5));
    EXPECT_EQ(screen->setupRow, 13);
    EXPECT_EQ(normalised("stereo"), 1.0f);
    click(100.0f, setupSlotY(5));
    EXPECT_EQ(normalised("stereo"), 0.0f);
    EXPECT_EQ(recorder->count(Kind::begin, "stereo"), 2);
    EXPECT_TRUE(recorder->balanced());
}

// Four choices sit at 0, 1/3, 2/3 and 1. Each click moves one step up and the click on the last
// one wraps to 0.
TEST_F(ScreenInputTest, AssetRateRowStepsThroughItsFourChoicesAndBack)
{
    screen->setPage(VekScreen::setupPage);
    screen->setupScroll = 8; // ASSET RATE, row 15, in slot 7
    setNormalised("srate", 0.0f);
    recorder->clear();
    for (const float expected : {1.0f / 3.0f, 2.0f / 3.0f, 1.0f, 0.0f})
    {
        click(100.0f, setupSlotY(7));
        EXPECT_NEAR(normalised("srate"), expected, 1.0e-5f);
    }
    // No preset record is applied: only the row's own parameter moved.
    EXPECT_EQ(recorder->touchedIds(), std::vector<juce::String>{"srate"});
    EXPECT_TRUE(recorder->balanced());
}

TEST_F(ScreenInputTest, ModeRowStepsTheCharacterAndAppliesItsRecord)
{
    const auto bank = processor.presetBank.getSnapshot();
    // The step below lands on index 2, so the bank must hold at least three presets for that
    // record to exist.
    ASSERT_GT(bank.presets.size(), 2);
    screen->setPage(VekScreen::setupPage);
    screen->setupScroll = 14; // MODE, row 21, in slot 7
    // Choice 1 of 60, as index i is stored as i / 59. The click moves to index 2, which also
    // selects record 2 of the bank.
    setNormalised("city", 1.0f / 59.0f);
    recorder->clear();
    click(100.0f, setupSlotY(7));

    EXPECT_NEAR(normalised("city"), 2.0f / 59.0f, 1.0e-5f);
    const auto& record = bank.presets.getReference(2);
    // The wider tolerance than for the choice itself allows for small differences between the
    // stored knob and the value read back from the parameter.
    EXPECT_NEAR(normalised("amount"), record.knobs[0], 1.0e-3f);
    EXPECT_NEAR(normalised("rate"), record.knobs[1], 1.0e-3f);
    // Stepping the mode must touch more than the mode parameter itself, in contrast to the asset
    // rate row.
    EXPECT_GT(recorder->touchedIds().size(), 1u);
    EXPECT_TRUE(recorder->balanced());
}

// From the last choice the step wraps to 0. With no presets there is no record to apply, so only
// the row's own parameter may be touched and nothing may be read from the bank.
TEST_F(ScreenInputTest, ModeRowWrapsToTheFirstCharacterAndAnEmptyBankOnlyStepsTheChoice)
{
    processor.presetBank.setContent({});
    screen->setPage(VekScreen::setupPage);
    screen->setupScroll = 14;
    setNormalised("city", 1.0f);
    recorder->clear();
    click(100.0f, setupSlotY(7));
    EXPECT_EQ(normalised("city"), 0.0f);
    EXPECT_EQ(recorder->touchedIds(), std::vector<juce::String>{"city"});
    EXPECT_TRUE(recorder->balanced());
}

TEST_F(ScreenInputTest, WheelScrollsTheTableBetweenItsEnds)
{
    screen->setPage(VekScreen::setupPage);
    wheel(0.2f);
    EXPECT_EQ(screen->setupScroll, 0);
    // Twenty steps are more than the table can take, so the scroll stops at 14, where slot 7 shows
    // row 21.
    for (int i = 0; i < 20; ++i)
        wheel(-0.2f);
    EXPECT_EQ(screen->setupScroll, 14);
    wheel(0.0f); // a sideways wheel counts as down
    // At the lower end a step down cannot show, so an unchanged 14 rules out a step up.
    EXPECT_EQ(screen->setupScroll, 14);
    wheel(0.2f);
    EXPECT_EQ(screen->setupScroll, 13);
    // An unlit screen ignores the wheel; a step up would otherwise have given 12.
    screen->powerState = VekScreen::offState;
    wheel(0.2f);
    EXPECT_EQ(screen->setupScroll, 13);
}

// ---- SETUP buttons -------------------------------------------------------------

TEST_F(ScreenInputTest, SingleClickOnAButtonAsksForADoubleClick)
{
    screen->setPage(VekScreen::setupPage);
    click(setupButtonX(1), setupButtonY());
    EXPECT_EQ(screen->toastText, "DOUBLE-CLICK");
    EXPECT_EQ(screen->page, VekScreen::setupPage);

    // Listening starts only on a prepared processor, so this call has to come before the start.
    processor.prepareToPlay(48000.0, 512);
    processor.startListening();
    ASSERT_EQ(processor.matchState.load(), (int)MatchState::listening);
    // While listening, the hint changes for button 4 only; button 0 keeps the plain one.
    click(setupButtonX(4), setupButtonY());
    EXPECT_EQ(screen->toastText, "DOUBLE-CLICK TO CANCEL");
    click(setupButtonX(0), setupButtonY());
    EXPECT_EQ(screen->toastText, "DOUBLE-CLICK");
}

struct ButtonCase
{
    // Used three ways: as the button's case name, as the toast the double click must show and as
    // the suffix of the test name.
    const char* name;
    int button;
    int page;
};

class ScreenInputButton : public ScreenInputTest, public ::testing::WithParamInterface<ButtonCase>
{
};

// The first click of the pair leaves its hint in the toast, so the final text shows that the
// double click replaced it. Opening a page is navigation and must send the host no events.
TEST_P(ScreenInputButton, DoubleClickOpensItsPageAndSaysItsName)
{
    const auto& c = GetParam();
    screen->setPage(VekScreen::setupPage);
    doubleClick(setupButtonX(c.button), setupButtonY());
    EXPECT_EQ(screen->page, c.page);
    EXPECT_EQ(screen->toastText, c.name);
    EXPECT_TRUE(recorder->events().empty());
}

INSTANTIATE_TEST_SUITE_P(PageButtons, ScreenInputButton,
                         ::testing::Values(ButtonCase{"EQ", 0, VekScreen::eqPage},
                                           ButtonCase{"DELAY", 1, VekScreen::delayPage},
                                           ButtonCase{"STEREO", 2, VekScreen::stereoPage},
                                           ButtonCase{"IMAGER", 3, VekScreen::imagerPage}),
                         [](const auto& named) { return std::string(named.param.name); });

// The same double click starts or cancels depending on the match state. Cancelling also returns
// the progress to 0 and, as in the start, the page stays on SETUP.
TEST_F(ScreenInputTest, AiDoubleClickStartsAndCancelsListening)
{
    processor.prepareToPlay(48000.0, 512);
    screen->setPage(VekScreen::setupPage);
    doubleClick(setupButtonX(4), setupButtonY());
    EXPECT_EQ(processor.matchState.load(), (int)MatchState::listening);
    EXPECT_EQ(screen->toastText, "AI LISTENING");

    doubleClick(setupButtonX(4), setupButtonY());
    EXPECT_EQ(processor.matchState.load(), (int)MatchState::idle);
    EXPECT_EQ(processor.matchProgress.load(), 0.0f);
    EXPECT_EQ(screen->toastText, "AI CANCELLED");
    EXPECT_EQ(screen->page, VekScreen::setupPage);
}

// Without preparation the start does not take effect and the state stays idle. The toast must
// follow the actual state and not merely the click.
TEST_F(ScreenInputTest, AiDoubleClickOnAnUnpreparedProcessorClaimsNoStart)
{
    screen->setPage(VekScreen::setupPage);
    doubleClick(setupButtonX(4), setupButtonY());
    EXPECT_EQ(processor.matchState.load(), (int)MatchState::idle);
    EXPECT_NE(screen->toastText, "AI LISTENING");
}

TEST_F(ScreenInputTest, AiDoubleClickWhileACaptureWaitsLeavesItWaiting)
{
    processor.prepareToPlay(48000.0, 512);
    // Stored directly to reach the captured state without running audio through the processor.
    // From here the double click may neither restart nor cancel, so both toasts are ruled out.
    processor.matchState.store((int)MatchState::captured);
    screen->setPage(VekScreen::setupPage);
    doubleClick(setupButtonX(4), setupButtonY());
    EXPECT_EQ(processor.matchState.load(), (int)MatchState::captured);
    EXPECT_NE(screen->toastText, "AI LISTENING");
    EXPECT_NE(screen->toastText, "AI CANCELLED");
}

TEST_F(ScreenInputTest, ButtonHoverFollowsThePointerAndLeavesWithIt)
{
    screen->setPage(VekScreen::setupPage);
    screen->mouseMove(event(setupButtonX(3), setupButtonY()));
    EXPECT_EQ(screen->setupHoverButton, 3);
    EXPECT_EQ(screen->pointerX, setupButtonX(3));
    // Layer x 47 lies in the gap between the buttons centred on 28 and 66.
    screen->mouseMove(event(xOfLayer(47.0f), setupButtonY())); // between EQ and DELAY
    EXPECT_EQ(screen->setupHoverButton, -1);
    screen->mouseMove(event(setupButtonX(4), setupButtonY()));
    screen->mouseExit(event(setupButtonX(4), setupButtonY()));
    EXPECT_EQ(screen->setupHoverButton, -1);
    // The pointer is parked well outside the component, so no place on the glass counts as being
    // under it.
    EXPECT_EQ(screen->pointerX, -500.0f);
    EXPECT_EQ(screen->pointerY, -500.0f);
}

// ---- SCOPE and TWEAK --------------------------------------------------------------

TEST_F(ScreenInputTest, ScopePressCyclesTheViewsAndNamesThem)
{
    screen->setPage(VekScreen::scopePage);
    // Starting from the wave view, three presses pass through all the views and come back to it.
    for (const char* name : {"OSCILLOSCOPE", "RING", "WAVE"})
    {
        click(200.0f, 200.0f);
        EXPECT_EQ(screen->toastText, name);
    }
    EXPECT_EQ(screen->scopeMode, VekScreen::waveView);
}

TEST_F(ScreenInputTest, TweakPageIsOneSliderFromTenToNinetyPercentOfTheWidth)
{
    screen->setPage(VekScreen::tweakPage);
    screen->tweakIndex = 2; // NOISE
    // The track runs from u 0.1 to 0.9, so the value is (u - 0.1) / 0.8, clamped at both ends. The
    // press sets it directly, unlike the relative bars of SETUP.
    const std::pair<float, float> cases[]{
        {0.1f, 0.0f}, {0.5f, 0.5f}, {0.9f, 1.0f}, {0.99f, 1.0f}, {0.02f, 0.0f}};
    for (const auto& [u, expected] : cases)
    {
        click(xOfU(u), 100.0f);
        EXPECT_NEAR(normalised("noise"), expected, 1.0e-4f) << "u " << u;
    }
    press(xOfU(0.1f), 100.0f);
    // (0.7 - 0.1) / 0.8 = 0.75. The change of height has no effect, as the whole page is one
    // horizontal slider.
    drag(xOfU(0.7f), 300.0f);
    EXPECT_NEAR(normalised("noise"), 0.75f, 1.0e-4f);
    release(xOfU(0.7f), 300.0f);
    EXPECT_EQ(recorder->touchedIds(), std::vector<juce::String>{"noise"});
    // Five clicks in the loop and one press with a drag make six gestures.
    EXPECT_EQ(recorder->count(Kind::begin), 6);
    EXPECT_TRUE(recorder->balanced());
}

// ---- DELAY, STEREO and IMAGER ------------------------------------------------------

struct FxCase
{
    const char* name;
    int page;
    // Screen units: u runs 0 to 1 from left to right, v runs -1 to 1 from top to bottom.
    float u, v;
    const char* id; // nullptr: the press grabs nothing
    float value;
};

class ScreenInputFx : public ScreenInputTest, public ::testing::WithParamInterface<FxCase>
{
};

TEST_P(ScreenInputFx, PressSetsTheControlAtItsPlace)
{
    const auto& c = GetParam();
    screen->setPage(c.page);
    press(xOfU(c.u), yOfV(c.v));
    if (c.id == nullptr)
        EXPECT_TRUE(recorder->events().empty());
    else
    {
        EXPECT_NEAR(normalised(c.id), c.value, 2.0e-4f);
        // Exactly one parameter may move, which shows that neighbouring controls do not share the
        // press.
        EXPECT_EQ(recorder->touchedIds(), std::vector<juce::String>{c.id});
    }
    release(xOfU(c.u), yOfV(c.v));
    // 0 means no control is held, and it must be so after a press that grabbed nothing as well.
    EXPECT_EQ(screen->fxDragControl, 0);
    EXPECT_TRUE(recorder->balanced());
}

// Horizontal tracks run from u 0.16 to 0.86, so 0.335 gives 0.175 / 0.7 = 0.25. The division row
// splits that span into six cells: 0.3 falls in cell 1, which is 1 / 5 = 0.2. The imager fader is
// vertical, (0.62 - v) / 1.24. The crossover fits a logarithmic axis of 30 * 600^u Hz held to
// 80..600: u 0.3 gives about 204 Hz, and ln(204 / 80) / ln(600 / 80) is about 0.466.
INSTANTIATE_TEST_SUITE_P(
    Controls, ScreenInputFx,
    ::testing::Values(
        FxCase{"DelayDivisionFree", VekScreen::delayPage, 0.165f, -0.52f, "dlydiv", 0.0f},
        FxCase{"DelayDivisionSixteenth", VekScreen::delayPage, 0.3f, -0.45f, "dlydiv", 0.2f},
        FxCase{"DelayDivisionHalfAtTheRowsEnd", VekScreen::delayPage, 0.859f, -0.52f, "dlydiv", 1.0f},
        FxCase{"DelayRightOfTheRowGrabsNothing", VekScreen::delayPage, 0.8602f, -0.52f, nullptr, 0.0f},
        FxCase{"DelayAmountMiddle", VekScreen::delayPage, 0.51f, 0.02f, "echo", 0.5f},
        FxCase{"DelayAmountLeftOfTrack", VekScreen::delayPage, 0.05f, 0.1f, "echo", 0.0f},
        FxCase{"DelayPingPongEnd", VekScreen::delayPage, 0.86f, 0.42f, "dlypp", 1.0f},
        FxCase{"DelayBetweenControlsGrabsNothing", VekScreen::delayPage, 0.5f, 0.22f, nullptr, 0.0f},
        FxCase{"StereoWidthStart", VekScreen::stereoPage, 0.16f, 0.72f, "width", 0.0f},
        FxCase{"StereoWidthQuarter", VekScreen::stereoPage, 0.335f, 0.8f, "width", 0.25f},
        FxCase{"StereoAboveTheSliderGrabsNothing", VekScreen::stereoPage, 0.5f, 0.0f, nullptr, 0.0f},
        FxCase{"ImagerFaderBottom", VekScreen::imagerPage, 0.9f, 0.62f, "imager", 0.0f},
        FxCase{"ImagerFaderTop", VekScreen::imagerPage, 0.9f, -0.62f, "imager", 1.0f},
        FxCase{"ImagerFaderMiddleAtAnyHeight", VekScreen::imagerPage, 0.95f, 0.0f, "imager", 0.5f},
        FxCase{"ImagerCrossoverAtTheLeftIs80Hz", VekScreen::imagerPage, 0.0f, -0.08f, "imgxov", 0.0f},
        FxCase{"ImagerCrossoverAtThreeTenths", VekScreen::imagerPage, 0.3f, 0.0f, "imgxov", 0.46566f},
        FxCase{"ImagerCrossoverStopsAt600Hz", VekScreen::imagerPage, 0.6f, -0.2f, "imgxov", 1.0f},
        FxCase{"ImagerBelowTheCrossoverGrabsNothing", VekScreen::imagerPage, 0.5f, 0.3f, nullptr, 0.0f}),
    [](const auto& named) { return std::string(named.param.name); });

TEST_F(ScreenInputTest, DivisionPressSaysTheDivision)
{
    screen->setPage(VekScreen::delayPage);
    const char* names[6]{"FREE", "1/16", "1/8", "1/8D", "1/4", "1/2"};
    for (int i = 0; i < 6; ++i)
    {
        // The middle of cell i: six cells of 0.11666667 start at u 0.16. The expected value is i /
        // 5, so the last cell reaches 1.
        click(xOfU(0.16f + 0.11666667f * ((float)i + 0.5f)), yOfV(-0.52f));
        EXPECT_EQ(screen->toastText, names[i]);
        EXPECT_NEAR(normalised("dlydiv"), (float)i / 5.0f, 1.0e-5f);
    }
}

TEST_F(ScreenInputTest, ImagerCrossoverReachesItsTopAtLn20OverLn600)
{
    screen->setPage(VekScreen::imagerPage);
    // Where 600^u equals 20, about u 0.468. A hundredth to the left of it the value is still about
    // 0.968, which the lower bound below tells apart from the top.
    const float top = std::log(20.0f) / std::log(600.0f);
    press(xOfU(0.0f), yOfV(-0.08f));
    drag(xOfU(top - 0.01f), yOfV(-0.08f));
    EXPECT_LT(normalised("imgxov"), 0.99f);
    drag(xOfU(top + 0.002f), yOfV(0.9f)); // once grabbed, height no longer matters
    EXPECT_NEAR(normalised("imgxov"), 1.0f, 1.0e-5f);
    release(0.0f, 0.0f);
    EXPECT_TRUE(recorder->balanced());
}

// A press at v 0 would miss the width slider, but a drag there still moves it, because the control
// is chosen at the press and kept until the release.
TEST_F(ScreenInputTest, EffectDragDrawsTheGrabbedKnobOnlyWhileHeld)
{
    screen->setPage(VekScreen::stereoPage);
    press(xOfU(0.5f), yOfV(0.72f));
    EXPECT_EQ(screen->fxDragControl, 3);
    drag(xOfU(0.86f), yOfV(0.0f));
    EXPECT_NEAR(normalised("width"), 1.0f, 1.0e-5f);
    release(xOfU(0.86f), yOfV(0.0f));
    EXPECT_EQ(screen->fxDragControl, 0);
    // The release must also let go of the parameter, not just clear the control number.
    EXPECT_EQ(screen->gestureParameter, nullptr);
}
} // namespace

namespace
{
// ---- Dispatch to the equaliser editing ---------------------------------------------

class ScreenInputEq : public ScreenInputTest
{
protected:
    // Leaves band 2 as the only one switched on, at the middle of its frequency and gain ranges,
    // so a press at its node cannot hit another. The order matters: the values and the page must
    // be set before the frame is rendered, since the node positions come from that frame. Clearing
    // the recorder last keeps this preparation out of the tests' counts.
    void SetUp() override
    {
        ScreenInputTest::SetUp();
        for (int band = 1; band <= 8; ++band)
            setNormalised("eq" + juce::String(band) + "on", band == 2 ? 1.0f : 0.0f);
        setNormalised("eq2f", 0.5f);
        setNormalised("eq2g", 0.5f);
        screen->setPage(VekScreen::eqPage);
        screen->renderFrame(); // the node table the hit tests use
        recorder->clear();
    }

    // Indexed by band number, so entry 2 belongs to band 2. Read these before input that moves the
    // node if its starting place is meant.
    float bandX() const { return xOfU(screen->eqNodeU[2]); }
    float bandY() const { return yOfV(screen->eqNodeV[2]); }
};

TEST_F(ScreenInputEq, RightPressOnABandOpensItsMenuInsteadOfCyclingPages)
{
    rightPress(bandX(), bandY());
    EXPECT_EQ(screen->page, VekScreen::eqPage);
    EXPECT_EQ(screen->nodeMenuBand, 2);

    // With the menu open a right press elsewhere only closes it.
    rightPress(xOfU(0.1f), yOfV(0.8f));
    EXPECT_EQ(screen->page, VekScreen::eqPage);
    EXPECT_EQ(screen->nodeMenuBand, -1);

    // With the menu closed, the same press at the same spot cycles the page again, and EQ leads to
    // SETUP like IMAGER does.
    rightPress(xOfU(0.1f), yOfV(0.8f));
    EXPECT_EQ(screen->page, VekScreen::setupPage);
}

TEST_F(ScreenInputEq, HoverFollowsTheOpenMenuAndBox)
{
    rightPress(bandX(), bandY());
    ASSERT_EQ(screen->nodeMenuBand, 2);
    const float menuX = xOfLayer((float)screen->nodeMenuX + 20.0f);
    // Past the 3 unit margin and one whole entry of 12 units, then 6 more to reach the middle of
    // entry 1, counted from 0.
    screen->mouseMove(event(menuX, yOfLayer((float)screen->nodeMenuY + 3.0f + 12.0f + 6.0f)));
    EXPECT_EQ(screen->nodeMenuHover, 1);

    // The menu is closed by hand so that the next move is matched against the box.
    screen->nodeMenuBand = -1;
    screen->placeEditBox(2, {bandX(), bandY()});
    screen->mouseMove(
        event(xOfLayer((float)screen->editBoxX + 140.0f), yOfLayer((float)screen->editBoxY + 5.0f)));
    EXPECT_EQ(screen->editBoxHover, 7);
}

// Dragging a node moves two parameters at once and opens no gesture for either, unlike the knobs
// of the edit box. With the node at mid range, u 0.25 gives frequency 0.25 and the upper end of
// the gain axis gives 1.
TEST_F(ScreenInputEq, NodeDragSetsValuesWithoutGesturesAndEndsOnRelease)
{
    press(bandX(), bandY());
    EXPECT_EQ(screen->eqDragNode, 2);
    drag(xOfU(0.25f), yOfV(-0.68f)); // +12 dB
    EXPECT_NEAR(normalised("eq2f"), 0.25f, 1.0e-4f);
    EXPECT_NEAR(normalised("eq2g"), 1.0f, 1.0e-4f);
    release(xOfU(0.25f), yOfV(-0.68f));
    EXPECT_EQ(screen->eqDragNode, -1);
    EXPECT_EQ(recorder->count(GestureRecorder::Kind::begin), 0);
    EXPECT_TRUE(recorder->balanced(true));
}

TEST_F(ScreenInputEq, EditBoxKnobHoldsOneGestureUntilTheRelease)
{
    screen->placeEditBox(2, {bandX(), bandY()});
    const float knobX = xOfLayer((float)screen->editBoxX + 56.0f),
                knobY = yOfLayer((float)screen->editBoxY + 28.0f);
    press(knobX, knobY); // the GAIN knob
    EXPECT_EQ(screen->editBoxDrag, 1);
    // Upwards raises the value; this distance takes the gain from 0.5 to its top.
    drag(knobX, knobY - 112.0f);
    EXPECT_NEAR(normalised("eq2g"), 1.0f, 1.0e-3f);
    // A page change ends the knob's gesture too.
    screen->setPage(VekScreen::playPage);
    // Back at the height of the press, a knob still held would return to 0.5. The value staying at
    // 1 shows that the page change let go of it.
    drag(knobX, knobY);
    EXPECT_NEAR(normalised("eq2g"), 1.0f, 1.0e-3f);
    // Counted before the release, so this end comes from the page change; the release that follows
    // must not add a second one.
    EXPECT_EQ(recorder->count(GestureRecorder::Kind::end, "eq2g"), 1);
    release(knobX, knobY);
    EXPECT_TRUE(recorder->balanced());
}

// The node is pressed where it would be grabbed on a lit screen, and the double click is sent on
// its own, so neither path may reach the equaliser's parameters.
TEST_F(ScreenInputEq, PressesWhileTheScreenIsOffLeaveTheEqualiserAlone)
{
    screen->powerState = VekScreen::offState;
    press(bandX(), bandY());
    drag(xOfU(0.1f), yOfV(0.1f));
    release(xOfU(0.1f), yOfV(0.1f));
    screen->mouseDoubleClick(event(xOfU(0.3f), yOfV(0.0f), false, 2));
    EXPECT_TRUE(recorder->events().empty());
}
} // namespace
