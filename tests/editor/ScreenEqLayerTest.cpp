/*
 * Checks the EQ page's texts, then the pixels of its layer, then whole pages. The text tests call
 * eqfx with plain numbers or the processor's parameters. The layer tests set the screen's fields
 * by hand, call drawEqLayer() and probe single pixels or boxes, so the probes depend on the
 * drawing's geometry and must move with it. The page tests go through a tick and paint() instead,
 * with a fixed seed and clock, and save pictures. The last test takes a screen from a captured
 * tone to the box of result lines.
 */
#include "editor/ScreenEqFixture.h"
#include "match/MatchEffects.h"
#include "match/MatchTestSupport.h"
#include "support/ProcessorHarness.h"

#include <cmath>

namespace
{
struct TextCase
{
    const char* name;
    float value;
    const char* expected;
};

// Google Test finds this through the argument's namespace, so it has to stay beside TextCase. A
// failing case is then printed by its name instead of as raw bytes.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class HzText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(HzText, reads)
{
    EXPECT_EQ(eqfx::hzText(GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Boundaries, HzText,
                         ::testing::Values(TextCase{"lowest_band_30Hz", 30.0f, "30 HZ"},
                                           TextCase{"just_below_1k_truncates", 999.9f, "999 HZ"},
                                           TextCase{"exactly_1k_switches_to_kHz", 1000.0f, "1.0 KHZ"},
                                           TextCase{"low_cut_top_530Hz", 530.0f, "530 HZ"},
                                           TextCase{"high_cut_top_10540Hz", 10540.0f, "10.5 KHZ"},
                                           TextCase{"band_top_18kHz", 18000.0f, "18.0 KHZ"},
                                           TextCase{"not_a_number_reads_zero", std::nanf(""), "0 HZ"},
                                           TextCase{"infinity_reads_zero", INFINITY, "0 HZ"},
                                           TextCase{"below_int_stays_readable", -3.0e12f, "-1000000000 HZ"}),
                         caseName<TextCase>);

class SignedGainText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(SignedGainText, reads)
{
    EXPECT_EQ(eqfx::signedGainText(GetParam().value), GetParam().expected);
}

// The sign comes from the value before rounding: -0.04 rounds to 0.0 but keeps its minus. Negative
// zero is not below zero, so it takes the plus, as do values that are not finite.
INSTANTIATE_TEST_SUITE_P(Boundaries, SignedGainText,
                         ::testing::Values(TextCase{"zero_has_plus", 0.0f, "+0.0"},
                                           TextCase{"negative_zero_reads_as_zero", -0.0f, "+0.0"},
                                           TextCase{"minus_0_04_keeps_its_sign", -0.04f, "-0.0"},
                                           TextCase{"plus_0_04", 0.04f, "+0.0"},
                                           TextCase{"minus_4_5", -4.5f, "-4.5"},
                                           TextCase{"top_plus_12", 12.0f, "+12.0"},
                                           TextCase{"not_a_number_reads_zero", std::nanf(""), "+0.0"},
                                           TextCase{"minus_infinity_reads_zero", -INFINITY, "+0.0"}),
                         caseName<TextCase>);

TEST(EqGridLabels, sitAtThePlacesOfTheFrequencyAxis)
{
    // These columns match 210 * ln(f / 30) / ln 600, less 10, cut to a whole number. For 1 kHz the
    // axis place is 115.1, so the label starts at 105; for 50 Hz it is 16.8, which gives 6.
    const int expectedX[8]{6, 29, 52, 82, 105, 127, 157, 180};
    const char* const expectedText[8]{"50", "100", "200", "500", "1K", "2K", "5K", "10K"};
    const auto& labels = eqfx::frequencyLabels();
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(labels[i].x, expectedX[i]) << labels[i].text;
        EXPECT_STREQ(labels[i].text, expectedText[i]);
    }
}

TEST(EditBoxNames, outOfRangeValuesTakeTheNearestName)
{
    // The value is a choice index held as a float: it is rounded and kept within the list, so 1.4
    // gives entry 1 and -1 gives entry 0. Not-a-number also gives the first entry.
    EXPECT_STREQ(eqfx::bandTypeName(-1.0f), "BELL");
    EXPECT_STREQ(eqfx::bandTypeName(1.4f), "LO SHELF");
    EXPECT_STREQ(eqfx::bandTypeName(2.0f), "HI SHELF");
    EXPECT_STREQ(eqfx::bandTypeName(9.0f), "NOTCH");
    EXPECT_STREQ(eqfx::channelName(0.0f), "STEREO");
    EXPECT_STREQ(eqfx::channelName(0.6f), "LEFT");
    EXPECT_STREQ(eqfx::channelName(2.5f), "RIGHT");
    EXPECT_STREQ(eqfx::channelName(std::nanf("")), "STEREO");
}

// ---- Readouts of the dragged node -------------------------------------------

TEST_F(EqScreenTest, lowCutReadoutAtItsTopReads530Hz)
{
    set("locut", 1.0f);
    // Node 0 is the low cut, 1 to 8 are the bands and 9 is the high cut; the parameter's 0 and 1
    // give the ends of the cut's range.
    EXPECT_EQ(eqfx::eqNodeReadout(proc.parameters, 0), "LOW CUT  530 HZ");
    set("locut", 0.0f);
    EXPECT_EQ(eqfx::eqNodeReadout(proc.parameters, 0), "LOW CUT  30 HZ");
}

TEST_F(EqScreenTest, highCutReadoutAtItsTopReads10_5kHz)
{
    set("filter", 1.0f);
    EXPECT_EQ(eqfx::eqNodeReadout(proc.parameters, 9), "HIGH CUT  10.5 KHZ");
    set("filter", 0.0f);
    EXPECT_EQ(eqfx::eqNodeReadout(proc.parameters, 9), "HIGH CUT  170 HZ");
}

TEST_F(EqScreenTest, bandReadoutShowsFrequencyGainAndQ)
{
    // 1.5 kHz, -4.5 dB, Q 1.2
    set(band(3, "f"), std::log(1500.0f / 30.0f) / std::log(600.0f));
    // Frequency and Q are set through the inverse of their curves, f = 30 * 600^x and Q = 0.4 *
    // 15^x, which puts 1.5 kHz at about 0.61 and Q 1.2 at about 0.41. Gain is given in dB and
    // converted by its own range.
    setRaw(band(3, "g"), -4.5f);
    set(band(3, "q"), std::log(1.2f / 0.4f) / std::log(15.0f));
    EXPECT_EQ(eqfx::eqNodeReadout(proc.parameters, 3), "BAND 3  1.5 KHZ  -4.5 DB  Q 1.2");

    set(band(5, "f"), 0.0f);
    // The ends of the same curves: position 0 is 30 Hz, and position 1 of Q is 0.4 * 15 = 6.0.
    setRaw(band(5, "g"), 0.0f);
    set(band(5, "q"), 1.0f);
    EXPECT_EQ(eqfx::eqNodeReadout(proc.parameters, 5), "BAND 5  30 HZ  +0.0 DB  Q 6.0");
}

// Whatever a parameter's raw value holds, the readouts stay numbers: one that
// is not finite reads as the default, as the audio thread takes it.
TEST_F(EqScreenTest, readoutsOfValuesThatAreNotNumbersReadTheDefaults)
{
    // Stored straight into the raw values, since set() would pass the number through the parameter
    // first.
    for (const char* id : {"locut", "filter", "eq3f", "eq3g", "eq3q"})
        proc.parameters.getRawParameterValue(id)->store(std::nanf(""));
    EXPECT_EQ(eqfx::eqNodeReadout(proc.parameters, 0), "LOW CUT  114 HZ");
    EXPECT_EQ(eqfx::eqNodeReadout(proc.parameters, 9), "HIGH CUT  2.0 KHZ");
    EXPECT_EQ(eqfx::eqNodeReadout(proc.parameters, 3), "BAND 3  232 HZ  +0.0 DB  Q 1.4");
    EXPECT_EQ(eqfx::editKnobValueText(proc.parameters, 3, 0), "232");
    EXPECT_EQ(eqfx::editKnobValueText(proc.parameters, 3, 2), "1.4");
    // This readout takes its two numbers directly and has no parameter default to fall back on, so
    // both read 0.
    EXPECT_EQ(eqfx::imagerReadout(std::nanf(""), INFINITY), "0 HZ  0 %");
}

TEST_F(EqScreenTest, noReadoutForNodesOutsideTheTable)
{
    // Valid nodes are 0 to 9. The value -1 also marks "no node dragged" in the layer tests, so an
    // empty text here is an ordinary result.
    EXPECT_EQ(eqfx::eqNodeReadout(proc.parameters, -1), "");
    EXPECT_EQ(eqfx::eqNodeReadout(proc.parameters, 10), "");
}

TEST_F(EqScreenTest, editKnobValuesDropTheUnits)
{
    // On the parameter's 0.0001 grid, 0.5481 is 999.5 Hz and 0.5482 is 1000.02 Hz.
    set(band(2, "f"), 0.5481f);
    // The last argument of editKnobValueText picks the knob: 0 is frequency, 1 gain and 2 Q.
    setRaw(band(2, "g"), -0.04f);
    set(band(2, "q"), std::log(1.2f / 0.4f) / std::log(15.0f));
    EXPECT_EQ(eqfx::editKnobValueText(proc.parameters, 2, 0), "999");
    EXPECT_EQ(eqfx::editKnobValueText(proc.parameters, 2, 1), "-0.0");
    EXPECT_EQ(eqfx::editKnobValueText(proc.parameters, 2, 2), "1.2");
    set(band(2, "f"), 0.5482f);
    EXPECT_EQ(eqfx::editKnobValueText(proc.parameters, 2, 0), "1.0K");
    set(band(2, "f"), std::log(1500.0f / 30.0f) / std::log(600.0f));
    EXPECT_EQ(eqfx::editKnobValueText(proc.parameters, 2, 0), "1.5K");
}

// ---- The layer ------------------------------------------------------------------

const juce::Rectangle<int> readoutBox{60, 6, 144, 10};

// The readout's box starts at column 60, clear of the title's box, which ends at column 47. Ink
// found in one therefore says nothing about the other.
TEST_F(EqScreenTest, nodeReadoutIsDrawnOnlyWhileANodeIsDragged)
{
    screen.eqDragNode = -1;
    screen.drawEqLayer();
    EXPECT_FALSE(anyInk(screen.eqLayer, readoutBox));
    EXPECT_TRUE(anyInk(screen.eqLayer, {8, 6, 40, 10})) << "the page title";
    EXPECT_TRUE(anyInk(screen.eqLayer, {0, 137, 210, 8})) << "the frequency labels";

    // One node of each kind: the low cut, a band and the high cut.
    for (int node : {0, 4, 9})
    {
        screen.eqDragNode = node;
        screen.drawEqLayer();
        EXPECT_TRUE(anyInk(screen.eqLayer, readoutBox)) << node;
    }
    // The first index past the table, for which eqNodeReadout gives an empty text.
    screen.eqDragNode = 10;
    screen.drawEqLayer();
    EXPECT_FALSE(anyInk(screen.eqLayer, readoutBox));
}

class MatchBoxSize : public EqScreenTest, public ::testing::WithParamInterface<int>
{
};

// The box starts at row 16, so one line fills rows 16 to 37, two lines reach row 49 and eight
// reach row 121.
TEST_P(MatchBoxSize, coversTwelveUnitsPerLinePlusTen)
{
    const int lines = GetParam();
    for (int i = 0; i < lines; ++i)
        screen.matchLines.add("LINE " + juce::String(i));
    screen.drawEqLayer();

    const int bottom = 16 + 12 * lines + 10; // first row below the box
    // The layer holds premultiplied words, so the translucent fill is converted the same way
    // before comparing. An exact match also needs nothing drawn beneath the box in this column.
    const auto boxFill = juce::Colour(0xea061007).getPixelARGB().getInARGBMaskOrder();
    // Column 137 lies inside the box but right of every line of text.
    EXPECT_EQ(alpha(screen.eqLayer, 137, 15), 0);
    // Runs between the two outline rows, which have another colour. ASSERT stops at the first
    // wrong row instead of reporting each one.
    for (int y = 17; y < bottom - 1; ++y)
        ASSERT_EQ(pixel(screen.eqLayer, 137, y), boxFill) << "row " << y;
    EXPECT_GT(alpha(screen.eqLayer, 137, 16), 0) << "top outline";
    EXPECT_GT(alpha(screen.eqLayer, 137, bottom - 1), 0) << "bottom outline";
    EXPECT_EQ(alpha(screen.eqLayer, 137, bottom), 0);
    // 132 wide from x 8: the outline at 8 and 139, nothing at 140.
    EXPECT_GT(alpha(screen.eqLayer, 8, 18), 0);
    EXPECT_GT(alpha(screen.eqLayer, 139, 18), 0);
    EXPECT_EQ(alpha(screen.eqLayer, 140, 18), 0);
    EXPECT_EQ(alpha(screen.eqLayer, 7, 18), 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, MatchBoxSize, ::testing::Values(1, 2, 8),
                         [](const auto& lineCount) { return std::to_string(lineCount.param) + "Lines"; });

TEST_F(EqScreenTest, noMatchBoxWithoutLines)
{
    screen.drawEqLayer();
    // This point would lie inside the box of even a single line, which covers rows 16 to 37.
    EXPECT_EQ(alpha(screen.eqLayer, 137, 20), 0);
}

// The brightest green of a text box: the first line is bright, the last dim.
int brightestGreen(const VekScreen::Layer& layer, int y0, int y1)
{
    // Columns 14 to 133 keep clear of the outlines at 8 and 139, which could otherwise outshine
    // the text. The box's own fill has a green of at most 0x10, so a higher result comes from
    // text.
    int best = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 14; x < 134; ++x)
            best = std::max(best, (int)((layer[(size_t)(y * 210 + x)] >> 8) & 0xffu));
    return best;
}

TEST_F(EqScreenTest, firstResultLineIsBrightAndTheLastDim)
{
    screen.matchLines = juce::StringArray{"AI MATCH DONE", "TARGET PS2 MIX 7.0K", "CLICK TO CLOSE"};
    screen.drawEqLayer();
    const int first = brightestGreen(screen.eqLayer, 21, 32);
    const int middle = brightestGreen(screen.eqLayer, 33, 44);
    const int last = brightestGreen(screen.eqLayer, 45, 56);
    EXPECT_GT(first, 230);
    EXPECT_GT(middle, 200);
    EXPECT_LT(last, 150);
    // The lower bound shows that the dim line is drawn at all, as the fill alone stays below it.
    EXPECT_GT(last, 40);

    // A single line is the first line, bright; of two, the second is the dim last one.
    screen.matchLines = juce::StringArray{"AI FAILED"};
    screen.drawEqLayer();
    EXPECT_GT(brightestGreen(screen.eqLayer, 21, 32), 230);
    screen.matchLines.add("CLICK TO CLOSE");
    screen.drawEqLayer();
    // The same rows held a bright middle line above; with two lines they hold the last one, so
    // brightness depends on the line's place from the end too.
    EXPECT_LT(brightestGreen(screen.eqLayer, 33, 44), 150);
}

// With its corner at (50, 40) the panel covers columns 50 to 125 and rows 40 to 81. Its inside is
// opaque, so a pixel there can be compared exactly, whatever lies beneath.
TEST_F(EqScreenTest, nodeMenuIsA76By42PanelWithTheHoveredItemMarked)
{
    screen.nodeMenuBand = 2;
    screen.nodeMenuX = 50;
    screen.nodeMenuY = 40;
    screen.nodeMenuHover = 1;
    set(band(2, "dyn"), 1.0f);
    screen.drawEqLayer();
    const auto& layer = screen.eqLayer;
    EXPECT_EQ(pixel(layer, 50 + 74, 40 + 40), 0xff081209u) << "panel inside";
    EXPECT_GT(alpha(layer, 50, 40), 0);
    EXPECT_GT(alpha(layer, 50 + 75, 40 + 41), 0) << "outline corner";
    EXPECT_EQ(alpha(layer, 50 + 76, 40 + 20), 0);
    EXPECT_EQ(alpha(layer, 50 + 20, 40 + 42), 0);
    // Hovered item 1 starts at y = 40 + 15: the accent bar at x 52..53.
    EXPECT_EQ(pixel(layer, 52, 40 + 15 + 6), 0xff6dff7au);
    // Item 0 starts at row 43, 12 rows above item 1, so both probes fall on the seventh row of
    // their item.
    EXPECT_EQ(pixel(layer, 52, 40 + 3 + 6), 0xff081209u) << "item 0 is not hovered";
    // The spectral dot of item 1 at (mx + 66, y + 4), 4 x 4.
    EXPECT_GT(green(layer, 50 + 68, 40 + 15 + 6), 0xc0);

    set(band(2, "dyn"), 0.0f);
    // Hover and "dyn" are both cleared before one redraw; the dot and the accent bar have separate
    // probes, so a failure tells which of them stayed.
    screen.nodeMenuHover = -1;
    screen.drawEqLayer();
    EXPECT_LT(green(layer, 50 + 68, 40 + 15 + 6), 0x40);
    EXPECT_EQ(pixel(layer, 52, 40 + 15 + 6), 0xff081209u);
}

TEST_F(EqScreenTest, menuOrBoxOfABandOutsideOneToEightIsNotDrawn)
{
    screen.nodeMenuBand = 9;
    screen.nodeMenuX = 50;
    screen.nodeMenuY = 40;
    screen.editBoxBand = 0;
    screen.editBoxX = 30;
    screen.editBoxY = 30;
    screen.drawEqLayer();
    // Covers columns 20 to 199 and rows 20 to 119, which contain the whole 76 x 42 menu at (50,
    // 40) and the whole 150 x 64 edit box at (30, 30).
    EXPECT_FALSE(anyInk(screen.eqLayer, {20, 20, 180, 100}));
}

// The GAIN knob's pointer: straight up at 0 dB, 140 degrees either side at the ends.
struct KnobCase
{
    const char* name;
    float gainDb;
    // Measured clockwise from straight up, so negative gains lean to the left.
    float angleDegrees;
};

void PrintTo(const KnobCase& c, std::ostream* os)
{
    *os << c.name;
}

class EditBoxGainKnob : public EqScreenTest, public ::testing::WithParamInterface<KnobCase>
{
};

TEST_P(EditBoxGainKnob, pointsAtTheGain)
{
    screen.editBoxBand = 1;
    screen.editBoxX = 30;
    screen.editBoxY = 40;
    setRaw(band(1, "g"), GetParam().gainDb);
    screen.drawEqLayer();
    // The knob's centre lies 56 right of and 28 below the edit box's corner, here at (86, 68).
    const float cx = 30.0f + 56.0f, cy = 40.0f + 28.0f;
    const float a = juce::degreesToRadians(GetParam().angleDegrees);
    // Along the pointer, 4.5 units out, something bright; opposite it, the panel.
    const auto inkAt = [&](float distance)
    {
        // Sine goes across and minus cosine down because angle 0 points up and y grows downwards.
        // At +12 dB, 140 degrees, a distance of 4.5 gives about (88.9, 71.4), which is pixel (88,
        // 71); -4.5 gives the opposite pixel (83, 64).
        const float x = cx + distance * std::sin(a), y = cy - distance * std::cos(a);
        return green(screen.eqLayer, (int)std::floor(x), (int)std::floor(y));
    };
    EXPECT_GT(inkAt(4.5f), 0x60);
    // Checking the far side shows that the ink is a pointer and not a ring or a filled disc, which
    // would be bright on both sides.
    EXPECT_LT(inkAt(-4.5f), 0x30);
}

INSTANTIATE_TEST_SUITE_P(Ends, EditBoxGainKnob,
                         ::testing::Values(KnobCase{"zero_dB_straight_up", 0.0f, 0.0f},
                                           KnobCase{"minus_12_dB", -12.0f, -140.0f},
                                           KnobCase{"plus_12_dB", 12.0f, 140.0f}),
                         caseName<KnobCase>);

// With its corner at (40, 50) the box covers columns 40 to 189 and rows 50 to 113; the probes at
// offsets 150 and 64 are the first ones outside.
TEST_F(EqScreenTest, editBoxIsA150By64PanelWithItsButtons)
{
    screen.editBoxBand = 4;
    screen.editBoxX = 40;
    screen.editBoxY = 50;
    screen.editBoxHover = eqfx::partChannelButton;
    screen.drawEqLayer();
    const auto& layer = screen.eqLayer;
    EXPECT_EQ(pixel(layer, 40 + 2, 50 + 60), 0xff081209u);
    EXPECT_GT(alpha(layer, 40 + 149, 50 + 63), 0);
    EXPECT_EQ(alpha(layer, 40 + 150, 50 + 30), 0);
    EXPECT_EQ(alpha(layer, 40 + 30, 50 + 64), 0);
    // Hovered channel button (104, 29, 42, 12) is filled; the type button is not.
    EXPECT_NE(pixel(layer, 40 + 105, 50 + 30), 0xff081209u);
    // Both button probes use the same column, 15 rows apart, so only the hover accounts for the
    // difference in fill.
    EXPECT_EQ(pixel(layer, 40 + 105, 50 + 15), 0xff081209u);
    // The title rule under the first line.
    EXPECT_NE(pixel(layer, 40 + 70, 50 + 12), 0xff081209u);
}

// Has no pixel checks of its own; it draws the two popups in turn, each with a hovered part, for
// looking at.
TEST_F(EqScreenTest, pictureOfBandsWithTheNodeMenuAndTheEditBoxOpen)
{
    set(band(2, "f"), 0.3f);
    setRaw(band(2, "g"), 4.5f);
    set(band(2, "dyn"), 1.0f);
    screen.eqDragNode = 2;
    screen.nodeMenuBand = 2;
    screen.nodeMenuX = 120;
    screen.nodeMenuY = 20;
    screen.nodeMenuHover = 1;
    screen.drawEqLayer();
    saveTestPicture(layerPicture(screen.eqLayer), "screen-eq-layer-node-menu");

    // The menu and the dragged node are cleared by hand, because setting the edit box's fields
    // directly closes nothing. The page test below uses placeEditBox() instead.
    screen.nodeMenuBand = -1;
    screen.eqDragNode = -1;
    screen.editBoxBand = 2;
    screen.editBoxX = 30;
    screen.editBoxY = 50;
    screen.editBoxHover = eqfx::partGainKnob;
    screen.drawEqLayer();
    saveTestPicture(layerPicture(screen.eqLayer), "screen-eq-layer-edit-box");
}

TEST_F(EqScreenTest, pictureOfTheResultLinesAfterAMatch)
{
    screen.matchLines = juce::StringArray{
        "AI MATCH DONE",       "STYLE SPU NIGHTS",      "TARGET PS2 MIX 7.0K",    "ROOT C   BPM 92",
        "6 EQ MOVES + FX SET", "DLY 1/8D   WIDTH 120%", "ERA PS2  MC 12  HALL 8", "CLICK TO CLOSE"};
    screen.showMessage("AI MATCHED");
    screen.drawEqLayer();
    saveTestPicture(layerPicture(screen.eqLayer), "screen-eq-layer-match-result");
}
// The whole screen as the glass shows it: the page with its layer composed.
class EqPagePicture : public EqScreenTest
{
protected:
    EqPagePicture()
    {
        // With the seed and the clock fixed, the pictures do not depend on when the test runs.
        // Other tests add to this clock value of 100000 to place an expiry.
        screen.seedRandomForTesting(7);
        screen.setClockForTesting([] { return (juce::uint32)100000; });
        const float gains[3]{6.0f, -4.5f, 3.0f};
        const float places[3]{0.22f, 0.5f, 0.78f};
        for (int n = 1; n <= 3; ++n)
        {
            set(band(n, "on"), 1.0f);
            set(band(n, "f"), places[n - 1]);
            // The bands count from 1 and the arrays from 0. The three places are positions on the
            // frequency curve, about 122 Hz, 735 Hz and 4.4 kHz, while the gains are in dB.
            setRaw(band(n, "g"), gains[n - 1]);
        }
        set(band(2, "dyn"), 1.0f);
    }

    void save(const juce::String& name)
    {
        // Tests change the screen's fields directly, so the key of an earlier frame is overwritten
        // before the tick. Callers can then read the layer after save() as well as the picture.
        screen.eqLayerKey = -1.0e9;
        screen.tickForTesting();
        juce::Image image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        {
            // The inner scope ends the graphics context before the image is saved, so its drawing
            // is finished by then.
            juce::Graphics g(image);
            screen.paint(g);
        }
        saveTestPicture(image, name);
    }
};

TEST_F(EqPagePicture, withBandsTheNodeMenuAndTheEditBox)
{
    screen.eqDragNode = 2;
    save("screen-eq-page-bands");
    screen.eqDragNode = -1;
    // Opened through the screen's own functions, which take component pixels, so the popups get
    // the places the screen itself chooses.
    screen.openNodeMenu(2, atScreen(0.5f, 0.0f));
    screen.nodeMenuHover = 0;
    save("screen-eq-page-node-menu");
    screen.placeEditBox(2, atScreen(0.3f, 0.1f));
    screen.editBoxHover = eqfx::partTypeButton;
    save("screen-eq-page-edit-box");
    // Placing the edit box leaves no node menu open; the test did not clear it by hand.
    EXPECT_EQ(screen.nodeMenuBand, -1);
}

TEST_F(EqPagePicture, withTheResultLinesAfterAMatch)
{
    screen.matchLines = juce::StringArray{"AI MATCH DONE",   "STYLE SPU NIGHTS",    "TARGET PS2 MIX 7.0K",
                                          "ROOT C   BPM 92", "6 EQ MOVES + FX SET", "DLY 1/8D   WIDTH 120%",
                                          "ERA PS2  MC 12",  "CLICK TO CLOSE"};
    // Writing the lines directly brings neither an expiry nor a new version, so both are set here.
    // The expiry is 8000 past the fixed clock, still ahead when save() ticks.
    screen.matchLinesExpiry = 100000 + 8000;
    ++screen.matchLinesVersion;
    screen.showMessage("AI MATCHED");
    save("screen-eq-page-match-result");
}

// The longest result lines each style can report: the longest factory
// character's name, the top of every number and the longest choice names.
juce::StringArray longestResultLines(const StyleProfile& style, const juce::String& presetName = "WAREHOUSE")
{
    MatchFeatures features;
    features.rootName = "C#5";
    features.tempo = 180.0f;
    features.tempoConfidence = 1.0f;
    MatchStartingValues start = MatchStartingValues::defaults();
    start.presetName = presetName;
    MatchEqResult eq;
    eq.lowPassHz = 12500.0f;
    eq.moves.resize(8);
    MatchEffectResult effects;
    effects.delayDivision = 3; // 1/8D
    effects.era = 3;           // 22K
    matchtest::MapWriter writer;
    // The amounts are 0..1 and are reported as percentages: adpcm 1.0 becomes "MC 100", hall 0.6
    // "HALL 60" and slam 0.7 "SLAM 70".
    writer.values = {{"width", 1.0f}, {"adpcm", 1.0f}, {"hall", 0.6f}, {"slam", 0.7f}};
    return matchResultLines(features, style, start, eq, effects, writer);
}

class LongestResultLines : public EqPagePicture, public ::testing::WithParamInterface<int>
{
protected:
    const StyleProfile& style() const { return styleProfiles()[(size_t)GetParam()]; }
};

TEST_P(LongestResultLines, AreShownWholeInABoxClearOfTheLabelsThatAClickAnywhereClears)
{
    screen.matchLines = longestResultLines(style());
    // Eight lines are the tall case, and the checks below count on it: the box then ends at 16 +
    // 12 * 8 + 10 = 122, exactly the limit allowed.
    ASSERT_EQ(screen.matchLines.size(), 8);
    EXPECT_EQ(screen.matchLines[6], "ERA 22K  MC 100  HALL 60  SLAM 70");
    screen.matchLinesExpiry = 100000 + 8000;
    ++screen.matchLinesVersion;
    screen.showMessage("AI MATCHED");
    save(juce::String("screen-eq-page-longest-result-lines-") + juce::String(style().name).replace(" ", "-"));

    // Taken before the click, which empties the lines that the box is computed from.
    const auto box = eqfx::matchBoxArea(screen.matchLines);
    // The room for text is the box less the inset on both sides. Each line is measured in its own
    // font, as matchLineFont depends on the line's index.
    const float lineWidth = (float)(box.getWidth() - 2 * eqfx::matchLineInset);
    for (int i = 0; i < screen.matchLines.size(); ++i)
        EXPECT_LE(eqfx::matchLineFont(i).getStringWidthFloat(screen.matchLines[i]), lineWidth)
            << screen.matchLines[i];
    // Inside the layer's margin, above the message's place and the frequency labels.
    EXPECT_LE(box.getRight(), 204);
    EXPECT_LE(box.getBottom(), 122);
    EXPECT_GT(alpha(screen.eqLayer, box.getRight() - 1, 40), 0) << "right outline";
    EXPECT_EQ(alpha(screen.eqLayer, box.getRight() + 1, 40), 0);

    // The click area is the box drawn, right edge included.
    click(atLayer((float)box.getRight() - 2.0f, 90.0f));
    EXPECT_TRUE(screen.matchLines.isEmpty());
}

// Range leaves out its end, so this runs styles 0 to 4. Spaces are removed from their names, as
// test names cannot hold them.
INSTANTIATE_TEST_SUITE_P(
    EveryStyle, LongestResultLines, ::testing::Range(0, 5),
    [](const auto& named)
    { return juce::String(styleProfiles()[(size_t)named.param].name).removeCharacters(" ").toStdString(); });

TEST_F(EqScreenTest, onlyACharactersNameTooLongForTheWidestBoxIsCut)
{
    const auto& style = styleProfiles()[0];
    const auto lines = longestResultLines(style, "A CHARACTER WITH A NAME FAR TOO LONG TO SHOW");
    const auto box = eqfx::matchBoxArea(lines);
    // The box widens with its text only up to column 204, so a longer name no longer makes it
    // grow.
    EXPECT_EQ(box.getRight(), 204);
    const float lineWidth = (float)(box.getWidth() - 2 * eqfx::matchLineInset);
    EXPECT_GT(eqfx::matchLineFont(1).getStringWidthFloat(lines[1]), lineWidth);
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(i == 1 || eqfx::matchLineFont(i).getStringWidthFloat(lines[i]) <= lineWidth) << lines[i];
}

// A real listen-and-match run on a prepared processor: the EQ page opens
// with the box of result lines and the message.
TEST(EqPageAfterAMatch, showsTheResultLinesAndTheMessage)
{
    ProcessorHarness harness{48000.0, 512};
    harness.prepare();
    matchtest::emptyTheBank(harness.proc);
    juce::uint32 clock = 500000;
    VekScreen screen(harness.proc);
    screen.setSize(522, 358);
    screen.seedRandomForTesting(1);
    // The clock is captured by reference and so is declared before the screen that reads it. It is
    // never advanced, so all ticks here see the same time.
    screen.setClockForTesting([&clock] { return clock; });
    screen.setPower(true);
    for (int i = 0; i < 40; ++i)
        screen.tickForTesting();

    auto& p = harness.proc;
    const auto tone = matchtest::keysTone();
    const int samples = 4 * 48000;
    // Makes sure the capture buffer can hold the four seconds, 192000 samples, that are declared
    // as captured below.
    ASSERT_GE(p.captureLeft.size(), (size_t)samples);
    // Fills both channels alike and silences the rest of the buffer, so no earlier content remains
    // behind the tone.
    for (size_t i = 0; i < p.captureLeft.size(); ++i)
        p.captureLeft[i] = p.captureRight[i] = (int)i < samples ? tone((int)i, 48000.0) : 0.0f;
    p.capturedSamples = samples;
    p.captureBpm = 120.0f;
    // Set last, so that the audio, its length and its tempo are in place when the next tick finds
    // the captured state.
    p.matchState.store((int)MatchState::captured);

    screen.tickForTesting(); // the match
    screen.tickForTesting(); // the first EQ frame
    ASSERT_EQ(screen.page, VekScreen::eqPage);
    const int lines = screen.matchLines.size();
    // The number of lines depends on the match itself, so the rows below are computed from it
    // instead of being fixed.
    ASSERT_GT(lines, 2);
    const auto boxFill = juce::Colour(0xea061007).getPixelARGB().getInARGBMaskOrder();
    const auto layerAt = [&screen](int x, int y) { return screen.eqLayer[(size_t)(y * 210 + x)]; };
    // The last row of fill above the bottom outline and, two rows further down, the first row
    // below the box: with eight lines, rows 120 and 122.
    EXPECT_EQ(layerAt(137, 16 + 12 * lines + 8), boxFill);
    EXPECT_EQ(layerAt(137, 16 + 12 * lines + 10) >> 24, 0u);

    juce::Image image(juce::Image::ARGB, 522, 358, true, juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        screen.paint(g);
    }
    saveTestPicture(image, "screen-eq-page-after-match");
}
} // namespace
