/*
 * Checks the effect pages at three depths: the readout strings on their own, the ink those pages
 * leave in the effect layer, and the short messages laid over page content. The string tests are
 * tables of cases run through one shared struct. The layer tests set a page, call the draw method
 * directly and look at pixels of a 210 by 148 buffer stored row by row. The last suite goes
 * through a whole tick and compares composed frames, so a message that reaches its layer but not
 * the screen is still noticed.
 */
#include "editor/ScreenEqFixture.h"

namespace
{
// One row for all three readout tables. What a and b mean depends on the suite: milliseconds and
// division index for the delay, two fractions from 0 to 1 for the imager. The correlation suite
// reads only a, so its rows leave b at 0.
struct ReadoutCase
{
    const char* name;
    float a, b;
    const char* expected;
};

// GoogleTest finds this overload by argument lookup and prints the case's name in a failure, where
// it would otherwise dump the struct's bytes.
void PrintTo(const ReadoutCase& c, std::ostream* os)
{
    *os << c.name;
}

// Empty on purpose: a suite needs its own fixture type to have its own table, even though the row
// type is shared.
class DelayReadout : public ::testing::TestWithParam<ReadoutCase>
{
};

TEST_P(DelayReadout, showsEchoTimeAndDivision)
{
    EXPECT_EQ(eqfx::delayReadout(GetParam().a, GetParam().b), GetParam().expected);
}

// The division is an index into a list that starts at FREE and ends at 1/2, so 7 reads as the last
// entry and -2 as the first. The time is rounded to whole milliseconds, 340.5 giving 341, and
// 1.0e30 is held at 1000000000 because it would not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Values, DelayReadout,
    ::testing::Values(ReadoutCase{"default_free", 340.0f, 0.0f, "340 MS  FREE"},
                      ReadoutCase{"dotted_eighth", 340.0f, 3.0f, "340 MS  1/8D"},
                      ReadoutCase{"half_ms_rounds_up", 340.5f, 1.0f, "341 MS  1/16"},
                      ReadoutCase{"division_above_list_clamps", 339.4f, 7.0f, "339 MS  1/2"},
                      ReadoutCase{"division_below_list_clamps", 12.0f, -2.0f, "12 MS  FREE"},
                      ReadoutCase{"not_a_number_reads_zero", std::nanf(""), std::nanf(""), "0 MS  FREE"},
                      ReadoutCase{"beyond_int_stays_readable", 1.0e30f, 2.0f, "1000000000 MS  1/8"}),
    caseName<ReadoutCase>);

class CorrelationReadout : public ::testing::TestWithParam<ReadoutCase>
{
};

TEST_P(CorrelationReadout, isClampedWithTwoDecimals)
{
    EXPECT_EQ(eqfx::correlationReadout(GetParam().a), GetParam().expected);
}

// The sign is part of the text even when the digits are zero: 0 gives +0.00, while -0.004 rounds
// to zero but keeps its minus. Values outside -1 to 1 are clamped before they are printed.
INSTANTIATE_TEST_SUITE_P(
    Values, CorrelationReadout,
    ::testing::Values(ReadoutCase{"mono_start", 1.0f, 0.0f, "CORR +1.00"},
                      ReadoutCase{"typical", 0.87f, 0.0f, "CORR +0.87"},
                      ReadoutCase{"exactly_zero", 0.0f, 0.0f, "CORR +0.00"},
                      ReadoutCase{"small_negative_keeps_sign", -0.004f, 0.0f, "CORR -0.00"},
                      ReadoutCase{"below_minus_one_clamps", -1.3f, 0.0f, "CORR -1.00"},
                      ReadoutCase{"above_one_clamps", 1.7f, 0.0f, "CORR +1.00"},
                      ReadoutCase{"not_a_number_reads_zero", std::nanf(""), 0.0f, "CORR +0.00"}),
    caseName<ReadoutCase>);

class ImagerReadout : public ::testing::TestWithParam<ReadoutCase>
{
};

TEST_P(ImagerReadout, showsCrossoverAndAmount)
{
    EXPECT_EQ(eqfx::imagerReadout(GetParam().a, GetParam().b), GetParam().expected);
}

// The crossover runs geometrically from 80 to 600 Hz: at 0.5 it is 80 * sqrt(600 / 80), about 219,
// where a linear scale would give 340.
INSTANTIATE_TEST_SUITE_P(Values, ImagerReadout,
                         ::testing::Values(ReadoutCase{"middle", 0.5f, 0.4f, "219 HZ  40 %"},
                                           ReadoutCase{"lowest", 0.0f, 0.0f, "80 HZ  0 %"},
                                           ReadoutCase{"highest", 1.0f, 1.0f, "600 HZ  100 %"},
                                           ReadoutCase{"half_percent_rounds_away", 0.5f, 0.125f,
                                                       "219 HZ  13 %"}),
                         caseName<ReadoutCase>);

// The second argument is the percentage at a value of 1, so 0.5 of 200 reads 100 %. 0.125 is exact
// in binary, which makes 12.5 a true tie and the step up to 13 a real test of the rounding.
TEST(PercentText, roundsHalvesAwayFromZero)
{
    EXPECT_EQ(eqfx::percentText(0.5f, 200.0f), "100 %"); // STEREO width at its default
    EXPECT_EQ(eqfx::percentText(0.125f, 100.0f), "13 %");
    EXPECT_EQ(eqfx::percentText(0.0f, 100.0f), "0 %");
    EXPECT_EQ(eqfx::percentText(1.0f, 200.0f), "200 %");
    EXPECT_EQ(eqfx::percentText(std::nanf(""), 100.0f), "0 %");
    EXPECT_EQ(eqfx::percentText(-INFINITY, 100.0f), "0 %");
}

// ---- The layer on each page ------------------------------------------------------

TEST_F(EqScreenTest, effectLayerIsEmptyOnEveryOtherPage)
{
    for (int page : {0, 1, 2, 3, 4})
    {
        screen.page = page;
        // The layer starts full of ink and a message is pending, so the test passes only if the
        // draw call clears the whole buffer and keeps the message out of it.
        std::fill(screen.fxLayer.begin(), screen.fxLayer.end(), 0xffffffffu);
        screen.showMessage("DOUBLE-CLICK");
        screen.drawFxLayer();
        EXPECT_FALSE(anyInk(screen.fxLayer, {0, 0, 210, 148})) << "page " << page;
    }
}

TEST_F(EqScreenTest, effectLayerDrawsTitleAndReadoutOnItsPages)
{
    for (int page : {5, 6, 7})
    {
        screen.page = page;
        screen.drawFxLayer();
        EXPECT_TRUE(anyInk(screen.fxLayer, {8, 6, 60, 10})) << "title, page " << page;
        EXPECT_TRUE(anyInk(screen.fxLayer, {134, 6, 68, 10})) << "readout, page " << page;
    }
    // These boxes are tied to single pages, so each needs its page set and the shared layer drawn
    // again before it is examined.
    screen.page = VekScreen::delayPage;
    screen.drawFxLayer();
    EXPECT_TRUE(anyInk(screen.fxLayer, {144, 63, 40, 8})) << "echo amount";
    EXPECT_TRUE(anyInk(screen.fxLayer, {156, 31, 24, 9})) << "last division name";
    screen.page = VekScreen::stereoPage;
    screen.drawFxLayer();
    EXPECT_TRUE(anyInk(screen.fxLayer, {144, 115, 40, 8})) << "width";
    screen.page = VekScreen::imagerPage;
    screen.drawFxLayer();
    EXPECT_TRUE(anyInk(screen.fxLayer, {0, 137, 210, 8})) << "frequency labels";
}

TEST_F(EqScreenTest, picturesOfTheEffectPages)
{
    const char* const names[3]{"screen-fx-layer-delay", "screen-fx-layer-stereo", "screen-fx-layer-imager"};
    set("dlydiv", 3.0f / 5.0f);
    set("echo", 0.35f);
    set("imgxov", 0.5f);
    set("imager", 0.4f);
    // Nothing is asserted here; the pictures are for looking at. The names must stay in page
    // order, delay, stereo, imager, because i picks both the name and page 5 + i.
    for (int i = 0; i < 3; ++i)
    {
        screen.page = 5 + i;
        screen.showMessage(i == 0 ? "1/8D" : i == 1 ? "STEREO" : "AI LISTENING");
        screen.drawFxLayer();
        saveTestPicture(layerPicture(screen.fxLayer), names[i]);
    }
}

// ---- Messages on the EQ and effect pages ---------------------------------------
//
// A message appears on every page, and where it hides none of the page's
// texts: the pixels it adds lie outside every text box the page draws.

struct MessagePageCase
{
    const char* name;
    int page;
    // In layer pixels as x, y, width, height. The right and bottom edges are exclusive, so a
    // message may touch a box without counting as covering it.
    std::vector<juce::Rectangle<int>> texts;
};

void PrintTo(const MessagePageCase& c, std::ostream* os)
{
    *os << c.name;
}

// The parameter comes through WithParamInterface because EqScreenTest is already a test fixture;
// TestWithParam would bring in a second Test base.
class MessageOnPage : public EqScreenTest, public ::testing::WithParamInterface<MessagePageCase>
{
protected:
    // Redraws on each call and returns a reference to the screen's own buffer, so the next call
    // for the same page overwrites what an earlier result refers to.
    const VekScreen::Layer& drawnLayer()
    {
        if (screen.page == VekScreen::eqPage)
        {
            screen.drawEqLayer();
            return screen.eqLayer;
        }
        screen.drawFxLayer();
        return screen.fxLayer;
    }
};

TEST_P(MessageOnPage, isDrawnClearOfThePageTexts)
{
    screen.page = GetParam().page;
    if (screen.page == VekScreen::eqPage)
    {
        // The longest box of result lines comes with "AI MATCHED", and a node readout may be up.
        for (int i = 0; i < 8; ++i)
            screen.matchLines.add("RESULT LINE " + juce::String(i));
        screen.eqDragNode = 4;
    }
    // This has to be a copy. As a reference it would follow the later redraws, and no pixel would
    // ever differ.
    const VekScreen::Layer without = drawnLayer();

    for (const char* message : {"AI LISTENING", "AI MATCHED", "AI FAILED", "DOUBLE-CLICK", "IMAGER"})
    {
        screen.showMessage(message);
        const VekScreen::Layer& with = drawnLayer();
        int changed = 0;
        for (int y = 0; y < 148; ++y)
            for (int x = 0; x < 210; ++x)
            {
                if (with[(size_t)(y * 210 + x)] == without[(size_t)(y * 210 + x)])
                    continue;
                ++changed;
                // The assertion ends the test at the first covered pixel, which avoids one failure
                // for each pixel of an overlap.
                for (const auto& box : GetParam().texts)
                    ASSERT_FALSE(box.contains(x, y)) << message << " covers (" << x << ", " << y << ")";
            }
        // Without this count a message that was never drawn would pass the overlap check with
        // nothing to compare.
        EXPECT_GT(changed, 100) << message << " is not drawn";
    }

    // Exact equality also shows that drawing five messages left no trace and that the page itself
    // draws the same each time.
    screen.toastVisible = false;
    EXPECT_EQ(drawnLayer(), without) << "the message goes with its flag";
}

// The text boxes each page draws, as laid out for the page.
const std::vector<juce::Rectangle<int>> frequencyLabelBoxes{
    {6, 137, 20, 8},   {29, 137, 20, 8},  {52, 137, 20, 8},  {82, 137, 20, 8},
    {105, 137, 20, 8}, {127, 137, 20, 8}, {157, 137, 20, 8}, {180, 137, 20, 8}};

std::vector<juce::Rectangle<int>> withLabels(std::vector<juce::Rectangle<int>> boxes)
{
    boxes.insert(boxes.end(), frequencyLabelBoxes.begin(), frequencyLabelBoxes.end());
    return boxes;
}

std::vector<juce::Rectangle<int>> eqTexts()
{
    std::vector<juce::Rectangle<int>> boxes{
        {8, 6, 40, 10}, {60, 6, 144, 10}, {2, 27, 18, 8}, {2, 64, 18, 8}, {2, 101, 18, 8}};
    // Eight rows to match the eight result lines the test adds, 12 pixels apart and 11 high: the
    // first covers y 21 to 31, the last 105 to 115.
    for (int i = 0; i < 8; ++i)
        boxes.push_back({14, 21 + 12 * i, 120, 11});
    return withLabels(boxes);
}

std::vector<juce::Rectangle<int>> delayTexts()
{
    std::vector<juce::Rectangle<int>> boxes{{8, 6, 60, 10},   {114, 6, 88, 10}, {33, 19, 40, 8},
                                            {33, 63, 60, 8},  {33, 93, 60, 8},  {144, 63, 40, 8},
                                            {144, 93, 40, 8}, {33, 110, 60, 8}};
    // One cell for each of the six divisions. The last, at x 156, is the box the ink test checks
    // for the final division name.
    for (int x : {33, 58, 82, 107, 131, 156})
        boxes.push_back({x, 31, 24, 9});
    return boxes;
}

INSTANTIATE_TEST_SUITE_P(
    Pages, MessageOnPage,
    ::testing::Values(MessagePageCase{"eq_with_result_lines_and_readout", VekScreen::eqPage, eqTexts()},
                      MessagePageCase{"delay", VekScreen::delayPage, delayTexts()},
                      MessagePageCase{"stereo",
                                      VekScreen::stereoPage,
                                      {{8, 6, 60, 10},
                                       {134, 6, 68, 10},
                                       {30, 18, 12, 8},
                                       {170, 18, 12, 8},
                                       {70, 43, 10, 8},
                                       {129, 43, 10, 8},
                                       {33, 115, 60, 8},
                                       {144, 115, 40, 8}}},
                      MessagePageCase{"imager", VekScreen::imagerPage,
                                      withLabels({{8, 6, 60, 10},
                                                  {114, 6, 88, 10},
                                                  {12, 114, 60, 8},
                                                  {114, 37, 60, 8},
                                                  {184, 124, 22, 8},
                                                  // the amount fader runs down the right edge
                                                  {183, 28, 27, 92}})}),
    caseName<MessagePageCase>);
} // namespace

namespace
{
// The composed picture: the message is seen on the page itself, not only in its layer.
class MessageOnScreen : public EqScreenTest, public ::testing::WithParamInterface<int>
{
protected:
    // A clock that stands still gives successive frames the same time, so elapsed time cannot
    // account for a difference between them.
    MessageOnScreen()
    {
        screen.setClockForTesting([] { return (juce::uint32)100000; });
    }

    // Puts the random seed, animation phase, roll and power state back before the tick, so two
    // frames differ only by what the test changed in between. The pixels are returned by value,
    // which lets the caller keep one frame while rendering the next.
    std::vector<uint32_t> frame()
    {
        screen.seedRandomForTesting(3);
        screen.animPhase = 0.0f;
        screen.rollY = 0.0f;
        screen.stateTime = 0.0f;
        screen.powerState = VekScreen::onState;
        screen.tickForTesting();
        return screen.framePixels;
    }
};

TEST_P(MessageOnScreen, isSeenOnThePage)
{
    screen.page = GetParam();
    // This frame is thrown away, so that both compared frames follow an earlier one and
    // first-frame effects stay out of the count.
    frame();
    const auto without = frame();
    screen.showMessage("AI FAILED");
    const auto with = frame();
    int changed = 0;
    for (size_t i = 0; i < with.size(); ++i)
        changed += with[i] != without[i] ? 1 : 0;
    EXPECT_GT(changed, 200);
}

// Indexed by page number without a bounds check, so the names must follow the page order, and a
// page added before numPages needs an entry here.
std::string pageName(const ::testing::TestParamInfo<int>& page)
{
    static const char* const pages[] = {"play", "setup", "scope", "tweak", "eq", "delay", "stereo", "imager"};
    return pages[page.param];
}

// Range leaves out its end value, so the pages run from 0 to numPages - 1.
INSTANTIATE_TEST_SUITE_P(EveryPage, MessageOnScreen, ::testing::Range(0, (int)VekScreen::numPages), pageName);
} // namespace
