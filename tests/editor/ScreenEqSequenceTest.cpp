#include "editor/ScreenEqFixture.h"

#include "engine/ParameterGesture.h"

// Whole sequences of mouse events as the framework delivers them, through
// the screen's own handlers.
namespace
{
using Kind = GestureRecorder::Kind;

class EqSequenceTest : public EqScreenTest
{
protected:
    // Band 1 is on; a double click on empty space creates band 2 there.
    EqSequenceTest()
    {
        set(band(1, "on"), 1.0f);
        showNode(0, 0.05f, -0.08f);
        showNode(9, 0.95f, -0.08f);
        showNode(1, 0.2f, -0.08f);
    }

    int createBandByDoubleClick(juce::Point<float> p)
    {
        doubleClick(p);
        EXPECT_GT(raw(band(2, "on")), 0.5f) << "the double click creates band 2";
        // The node where the next frame draws it.
        showNode(2, p.x / (float)width, 2.0f * p.y / (float)height - 1.0f);
        bandF = value(band(2, "f"));
        bandG = value(band(2, "g"));
        return 2;
    }

    void expectBandUnchanged()
    {
        EXPECT_EQ(value(band(2, "f")), bandF);
        EXPECT_EQ(value(band(2, "g")), bandG);
    }

    float bandF = 0.0f, bandG = 0.0f;
    const juce::Point<float> newBandPlace = atScreen(0.6f, -0.3f);
};

TEST_F(EqSequenceTest, bandCreatedByDoubleClickIsNotDraggedAfterThePowerKeySwitchesTheScreenOff)
{
    createBandByDoubleClick(newBandPlace);
    EXPECT_EQ(screen.eqDragNode, -1);

    GestureRecorder recorder(proc);
    // The power key: the "power" parameter in one gesture, and the screen told.
    setParameterWithGesture(&param("power"), 0.0f);
    screen.setPower(false);
    for (int i = 0; i < 12; ++i)
        screen.tickForTesting();
    ASSERT_EQ(screen.powerState, VekScreen::offState);

    // A press on the band's node and a drag across the dark screen.
    dragAcross(newBandPlace, atScreen(0.1f, 0.8f));
    expectBandUnchanged();
    EXPECT_EQ(screen.eqDragNode, -1);
    EXPECT_EQ(recorder.touchedIds(), std::vector<juce::String>{"power"});
    EXPECT_TRUE(recorder.balanced());
}

TEST_F(EqSequenceTest, bandCreatedByDoubleClickIsNotDraggedByAPressInTheResultBox)
{
    createBandByDoubleClick(newBandPlace);
    screen.matchLines = juce::StringArray{"AI MATCH DONE", "TARGET PS2 MIX 7.0K", "CLICK TO CLOSE"};
    screen.matchLinesExpiry = screen.now() + 8000;

    GestureRecorder recorder(proc);
    // The press closes the box; the drag runs right across the band.
    dragAcross(atLayer(40.5f, 25.5f), newBandPlace + juce::Point<float>(60.0f, 80.0f));
    EXPECT_TRUE(screen.matchLines.isEmpty());
    expectBandUnchanged();
    EXPECT_TRUE(recorder.events().empty());
}

TEST_F(EqSequenceTest, bandCreatedByDoubleClickIsNotDraggedOnTheNextPage)
{
    createBandByDoubleClick(newBandPlace);
    GestureRecorder recorder(proc);
    click(atScreen(0.5f, 0.9f), true); // right click: back to SETUP
    ASSERT_EQ(screen.page, VekScreen::setupPage);
    click(atScreen(0.5f, 0.9f), true);
    click(atScreen(0.5f, 0.9f), true);
    click(atScreen(0.5f, 0.9f), true); // SCOPE, TWEAK, PLAY
    ASSERT_EQ(screen.page, VekScreen::playPage);

    // On PLAY a drag moves the XY pad, in balanced gestures, and nothing else.
    dragAcross(atScreen(0.3f, 0.3f), atScreen(0.7f, -0.2f));
    expectBandUnchanged();
    EXPECT_FALSE(screen.xyDragging);
    EXPECT_EQ(recorder.count(Kind::begin, "amount"), 1);
    EXPECT_EQ(recorder.count(Kind::end, "amount"), 1);
    EXPECT_TRUE(recorder.balanced());
}

TEST_F(EqSequenceTest, wheelAfterABandIsCreatedTurnsOnlyTheBandUnderThePointer)
{
    createBandByDoubleClick(newBandPlace);
    const float q = value(band(2, "q"));
    GestureRecorder recorder(proc);
    const auto away = atScreen(0.35f, 0.6f);
    screen.mouseMove(moveEvent(away));
    screen.mouseWheelMove(moveEvent(away), wheel(0.5f));
    EXPECT_EQ(value(band(2, "q")), q);
    EXPECT_TRUE(recorder.events().empty());

    screen.mouseMove(moveEvent(newBandPlace));
    screen.mouseWheelMove(moveEvent(newBandPlace), wheel(0.2f));
    EXPECT_NEAR(value(band(2, "q")), q + 0.07f, 1.0e-4f);
    EXPECT_TRUE(recorder.balanced());
}

TEST_F(EqSequenceTest, draggingABandMovesItWithoutGestureUntilTheRelease)
{
    GestureRecorder recorder(proc);
    const auto from = atScreen(0.2f, -0.08f);
    screen.mouseDown(event(from));
    EXPECT_EQ(screen.eqDragNode, 1);
    screen.mouseDrag(event(atScreen(0.4f, -0.68f), false, 1, true));
    screen.mouseUp(event(atScreen(0.4f, -0.68f), false, 1, true));
    EXPECT_EQ(screen.eqDragNode, -1);
    EXPECT_NEAR(value(band(1, "f")), 0.4f, 1.0e-4f);
    EXPECT_NEAR(raw(band(1, "g")), 12.0f, 0.006f);
    EXPECT_EQ(recorder.count(Kind::begin), 0);
    EXPECT_TRUE(recorder.balanced(true));

    // After the release a drag without a press on a node moves nothing.
    recorder.clear();
    dragAcross(atScreen(0.7f, 0.7f), atScreen(0.4f, -0.68f));
    EXPECT_TRUE(recorder.events().empty());
}

TEST_F(EqSequenceTest, doubleClickOnABandOpensItsEditBoxAndItsKnobHoldsOneGesture)
{
    const auto node = atScreen(0.2f, -0.08f);
    doubleClick(node);
    ASSERT_EQ(screen.editBoxBand, 1);
    EXPECT_EQ(screen.eqDragNode, -1);

    GestureRecorder recorder(proc);
    const auto knob = atLayer((float)screen.editBoxX + 56.0f, (float)screen.editBoxY + 28.0f);
    screen.mouseMove(moveEvent(knob));
    EXPECT_EQ(screen.editBoxHover, eqfx::partGainKnob);
    dragAcross(knob, knob - juce::Point<float>(0.0f, 56.0f));
    EXPECT_NEAR(value(band(1, "g")), 0.75f, 0.001f);
    EXPECT_EQ(recorder.count(Kind::begin, band(1, "g")), 1);
    EXPECT_EQ(recorder.count(Kind::end, band(1, "g")), 1);
    EXPECT_TRUE(recorder.balanced());
    EXPECT_EQ(screen.editBoxDrag, -1);
    EXPECT_EQ(screen.gestureParameter, nullptr);
}

TEST_F(EqSequenceTest, rightClickOnABandOpensItsMenuAndAClickOnAnItemAppliesIt)
{
    const auto node = atScreen(0.2f, -0.08f);
    click(node, true);
    ASSERT_EQ(screen.nodeMenuBand, 1);
    EXPECT_EQ(screen.page, VekScreen::eqPage);

    const auto resetGain =
        atLayer((float)screen.nodeMenuX + 20.0f, (float)screen.nodeMenuY + 3.0f + 24.0f + 6.0f);
    screen.mouseMove(moveEvent(resetGain));
    EXPECT_EQ(screen.nodeMenuHover, 2);
    setRaw(band(1, "g"), 5.0f);
    GestureRecorder recorder(proc);
    click(resetGain);
    EXPECT_EQ(raw(band(1, "g")), 0.0f);
    EXPECT_EQ(screen.nodeMenuBand, -1);
    EXPECT_TRUE(recorder.balanced());

    // With the menu open a right click on empty space only closes it;
    // without a menu it cycles to SETUP.
    click(node, true);
    ASSERT_EQ(screen.nodeMenuBand, 1);
    click(atScreen(0.5f, 0.7f), true);
    EXPECT_EQ(screen.nodeMenuBand, -1);
    EXPECT_EQ(screen.page, VekScreen::eqPage);
    click(atScreen(0.5f, 0.7f), true);
    EXPECT_EQ(screen.page, VekScreen::setupPage);
}
} // namespace
