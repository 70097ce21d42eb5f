/*
 * Plays short, fixed event sequences into the screen and checks that drags and their host gestures
 * end together. One parameterised test runs a table of sequences step by step and then looks at
 * the recorder and the screen's drag state. The single tests after it follow one drag each across
 * a page change or past a stale node mark, and check parameter values too. Both kinds rely on
 * ScreenInputTest for the screen, the recorder and the pointer helpers.
 */
#include "ScreenInputTestSupport.h"

namespace
{
using Kind = GestureRecorder::Kind;

// Event sequences in the orders a host and a window system may deliver,
// awkward ones included; after each, every gesture the host saw begin has
// ended and no value arrived outside a gesture.
enum class Op
{
    press,
    rightPress,
    drag,
    release,
    doubleClick, // the framework's callback alone, as it follows a release
    wheel,
    toPage, // a page change that is not a click: the analysis, the editor
    powerOff
};

// One event of a sequence. u and v use the screen's units and default to the centre; a wheel or
// power step ignores them.
struct Step
{
    Op op;
    float u = 0.5f, v = 0.0f;
    // The click count for a press and the target page for toPage; the other operations do not read
    // it. As the last member, it makes toPage steps fill u and v with zeros.
    int clicksOrPage = 1;
};

struct Sequence
{
    // Also serves as the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    int page;
    std::vector<Step> steps;
};

std::ostream& operator<<(std::ostream& out, const Sequence& s)
{
    return out << s.name;
}

// Adds the parameter through WithParamInterface because ScreenInputTest already brings in
// testing::Test; TestWithParam would add a second copy of that base.
class ScreenInputGestures : public ScreenInputTest, public ::testing::WithParamInterface<Sequence>
{
protected:
    // Turns a step into one call on the fixture or the screen. Nothing is inserted between steps,
    // so a missing release or a doubled press reaches the screen just as listed.
    void run(const Step& s)
    {
        const float x = xOfU(s.u), y = yOfV(s.v);
        switch (s.op)
        {
        case Op::press:
            press(x, y, s.clicksOrPage);
            break;
        case Op::rightPress:
            rightPress(x, y);
            break;
        case Op::drag:
            drag(x, y);
            break;
        case Op::release:
            release(x, y);
            break;
        case Op::doubleClick:
            screen->mouseDoubleClick(event(x, y, false, 2));
            break;
        case Op::wheel:
            wheel(-0.2f);
            break;
        case Op::toPage:
            screen->setPage(s.clicksOrPage);
            break;
        case Op::powerOff:
            screen->setPower(false);
            break;
        }
    }
};

TEST_P(ScreenInputGestures, EveryBeginHasItsEnd)
{
    const auto& sequence = GetParam();
    screen->setPage(sequence.page);
    for (const auto& step : sequence.steps)
        run(step);

    EXPECT_TRUE(recorder->balanced());
    // The host's record alone is not enough: a drag flag left set would let the next move change a
    // value with no press before it.
    EXPECT_FALSE(screen->xyDragging || screen->setupBarDrag || screen->tweakDrag);
    EXPECT_EQ(screen->fxDragControl, 0);
    EXPECT_EQ(screen->gestureParameter, nullptr);
    // Compares totals over all parameters. Zero of each also passes, which suits a sequence that
    // begins no gesture.
    EXPECT_EQ(recorder->count(Kind::begin), recorder->count(Kind::end));
}

// v -0.5 is a quarter of the way down: (-0.5 + 1) / 2 * 148 = 37.
constexpr float barV = -0.5f; // a visible SETUP row: layer y 37, slot 0
const Step pressPad{Op::press, 0.3f, -0.3f};
const Step dragPad{Op::drag, 0.7f, 0.4f};
// Ends sequences on every page, so its point often lies away from the control being dragged; a
// release has to end the drag wherever it arrives.
const Step releaseHere{Op::release, 0.7f, 0.4f};

// Each entry breaks the plain press, drag, release order in one way, apart from the first, which
// is the ordinary case. The steps rely on where controls sit on the named page: in
// BarPressThenPageButtonDoubleClick, v 0.8 is layer y 133.2, the row of page buttons, while the
// bar was pressed at y 37. Moving a control on the screen therefore means moving its points here,
// or the sequence may pass without touching it.
INSTANTIATE_TEST_SUITE_P(
    Orders, ScreenInputGestures,
    ::testing::Values(
        Sequence{"PadPressDragRelease", VekScreen::playPage, {pressPad, dragPad, releaseHere}},
        Sequence{"PadPressWithoutReleaseThenAnotherPress",
                 VekScreen::playPage,
                 {pressPad, dragPad, {Op::press, 0.5f, 0.5f}, {Op::drag, 0.2f, 0.2f}, releaseHere}},
        Sequence{"PadReleaseArrivesOnAnotherPage",
                 VekScreen::playPage,
                 {pressPad, dragPad, {Op::toPage, 0, 0, VekScreen::setupPage}, releaseHere}},
        Sequence{"PadDragAfterAPageChange",
                 VekScreen::playPage,
                 {pressPad, {Op::toPage, 0, 0, VekScreen::delayPage}, {Op::drag, 0.5f, 0.02f}, releaseHere}},
        Sequence{"PadRightPressDuringTheDrag",
                 VekScreen::playPage,
                 {pressPad, {Op::rightPress, 0.5f, 0.5f}, dragPad, releaseHere}},
        Sequence{"PadDoubleClickAfterItsRelease",
                 VekScreen::playPage,
                 {pressPad,
                  releaseHere,
                  {Op::press, 0.3f, -0.3f, 2},
                  releaseHere,
                  {Op::doubleClick, 0.3f, -0.3f}}},
        Sequence{"PadDoubleClickBeforeTheRelease",
                 VekScreen::playPage,
                 {pressPad, {Op::doubleClick, 0.3f, -0.3f}, dragPad, releaseHere}},
        Sequence{"BarDragWithAWheelAndAnExtraRelease",
                 VekScreen::setupPage,
                 {{Op::press, 0.4f, barV},
                  {Op::drag, 0.6f, barV},
                  {Op::wheel},
                  {Op::drag, 0.7f, barV},
                  releaseHere,
                  releaseHere}},
        Sequence{
            "BarPressThenPageButtonDoubleClick",
            VekScreen::setupPage,
            {{Op::press, 0.4f, barV}, {Op::doubleClick, 0.13f, 0.8f}, {Op::drag, 0.8f, barV}, releaseHere}},
        Sequence{"TweakDragAcrossAPageChange",
                 VekScreen::tweakPage,
                 {{Op::press, 0.2f, 0.0f},
                  {Op::drag, 0.4f, 0.0f},
                  {Op::toPage, 0, 0, VekScreen::playPage},
                  {Op::drag, 0.9f, 0.0f},
                  releaseHere}},
        Sequence{"EchoPressedTwiceWithoutARelease",
                 VekScreen::delayPage,
                 {{Op::press, 0.3f, 0.02f}, {Op::press, 0.5f, 0.42f}, {Op::drag, 0.7f, 0.42f}, releaseHere}},
        Sequence{"WidthDragWhileThePowerGoesOff",
                 VekScreen::stereoPage,
                 {{Op::press, 0.3f, 0.72f}, {Op::powerOff}, {Op::drag, 0.6f, 0.72f}, releaseHere}},
        Sequence{"FaderThenCrossoverOnTheSamePage",
                 VekScreen::imagerPage,
                 {{Op::press, 0.9f, 0.0f},
                  {Op::drag, 0.9f, -0.3f},
                  {Op::press, 0.2f, -0.08f},
                  {Op::drag, 0.3f, -0.08f},
                  releaseHere}},
        Sequence{"ReleaseAndDragWithoutAPress", VekScreen::playPage, {releaseHere, dragPad, releaseHere}},
        Sequence{
            "RightPressOnAPageWithADrag",
            VekScreen::delayPage,
            {{Op::press, 0.5f, 0.02f}, {Op::rightPress, 0.5f, 0.02f}, {Op::drag, 0.8f, 0.02f}, releaseHere}}),
    [](const auto& named) { return std::string(named.param.name); });

// ---- A page change ends the drag under way -----------------------------------

TEST_F(ScreenInputTest, DragBegunOnOnePageNeverMovesAControlOfAnother)
{
    screen->setPage(VekScreen::playPage);
    // x 26 is the pad's left edge, where AMOUNT is 0, so any later move to the right that still
    // reached the pad would show.
    press(26.0f, 26.0f);
    ASSERT_EQ(normalised("amount"), 0.0f);
    // Read after the press, which has already begun a gesture on rate and may have changed it.
    const float echoBefore = normalised("echo"), rateBefore = normalised("rate");

    // The analysis switches pages while the button is still held: the
    // drag and its gestures end there and then, before any other event.
    screen->setPage(VekScreen::delayPage);
    EXPECT_FALSE(screen->xyDragging);
    EXPECT_EQ(recorder->count(Kind::end, "amount"), 1);
    EXPECT_EQ(recorder->count(Kind::end, "rate"), 1);
    drag(xOfU(0.8f), yOfV(0.02f)); // the AMOUNT slider of the DELAY page, and a PLAY move too
    EXPECT_EQ(normalised("amount"), 0.0f);
    EXPECT_EQ(normalised("rate"), rateBefore);
    EXPECT_EQ(normalised("echo"), echoBefore);
    EXPECT_FALSE(screen->xyDragging);
    // The pointer still follows for the sprite.
    EXPECT_EQ(screen->pointerX, xOfU(0.8f));
    EXPECT_EQ(screen->pointerY, yOfV(0.02f));
    // The gestures ended with the drag, before any release.
    EXPECT_EQ(recorder->count(Kind::end, "amount"), 1);
    EXPECT_EQ(recorder->count(Kind::end, "rate"), 1);

    // Clears the gestures checked above, so the empty record below speaks for the release alone.
    recorder->clear();
    release(xOfU(0.8f), yOfV(0.02f));
    EXPECT_TRUE(recorder->events().empty());
}

TEST_F(ScreenInputTest, RightPressPageChangeEndsABarDrag)
{
    screen->setPage(VekScreen::setupPage);
    // Set before the press and then cleared from the record, so that just the drag's own events
    // are judged.
    setNormalised("noise", 0.3f);
    recorder->clear();
    press(200.0f, setupSlotY(2));
    // A right press moves SETUP on to SCOPE while the left drag is still open, which has to close
    // the gesture on noise.
    rightPress(200.0f, setupSlotY(2));
    EXPECT_EQ(screen->page, VekScreen::scopePage);
    EXPECT_EQ(recorder->count(Kind::end, "noise"), 1);
    drag(400.0f, setupSlotY(2));
    // Still the value set at the start, so neither the press nor the later drag moved the bar. The
    // tolerance allows for float rounding.
    EXPECT_NEAR(normalised("noise"), 0.3f, 1.0e-6f);
    release(400.0f, setupSlotY(2));
    EXPECT_TRUE(recorder->balanced());
}

TEST_F(ScreenInputTest, OnlyANodePickedByThisPressIsDragged)
{
    // A node left marked by earlier EQ editing must not ride along with a
    // drag begun elsewhere.
    screen->eqDragNode = 3;
    const float frequency = normalised("eq3f"), gain = normalised("eq3g");
    screen->setPage(VekScreen::playPage);
    press(100.0f, 100.0f);
    EXPECT_EQ(screen->eqDragNode, -1);
    drag(400.0f, 300.0f);
    release(400.0f, 300.0f);
    EXPECT_EQ(normalised("eq3f"), frequency);
    EXPECT_EQ(normalised("eq3g"), gain);
    // Shows that the pad drag itself worked. The pad spans x 26 to 496, so 400 gives 374 / 470,
    // about 0.796.
    EXPECT_NEAR(normalised("amount"), (400.0f - 26.0f) / 470.0f, 1.0e-4f);
    EXPECT_TRUE(recorder->balanced());
}

TEST_F(ScreenInputTest, EqNodeDragEndsWhenThePageChanges)
{
    screen->setPage(VekScreen::eqPage);
    // Node positions are read from this table, so a frame has to be rendered before the press can
    // aim at one.
    screen->renderFrame(); // the node table of the shown frame
    const float u = screen->eqNodeU[0], v = screen->eqNodeV[0];
    press(xOfU(u), yOfV(v));
    // Fatal because the check for -1 below would prove nothing if no node had been picked up.
    ASSERT_EQ(screen->eqDragNode, 0);
    rightPress(xOfU(0.5f), yOfV(0.9f)); // empty space: the pages cycle
    EXPECT_EQ(screen->page, VekScreen::setupPage);
    EXPECT_EQ(screen->eqDragNode, -1);
    // Read after the page change, so the comparison covers the later drag and not the press on the
    // node.
    const float locut = normalised("locut");
    drag(xOfU(0.3f), yOfV(0.0f));
    EXPECT_EQ(normalised("locut"), locut);
    release(0.0f, 0.0f);
}

} // namespace
