/*
 * Drives the screen's equaliser page with made-up mouse events and checks node drags, double
 * clicks, the node menu, the edit box and the wheel. A test puts nodes or a popup in place, sends
 * an event to a handler, then compares the screen's state, the parameter values and the calls
 * logged by a GestureRecorder. In eqDragNode, nodeMenuBand and editBoxBand, -1 stands for none.
 * Positions are component pixels, made by atScreen from screen units (u from 0 to 1, v from -1 at
 * the top to 1 at the bottom) or by atLayer from the layer units in which the popups are placed.
 */
#include "editor/ScreenEqFixture.h"

#include <cmath>

namespace
{
using Kind = GestureRecorder::Kind;

// Screen units of a frequency on the 30 Hz .. 18 kHz axis.
float uOf(float hz)
{
    // 600 is 18000 / 30, so the two ends of the axis give 0 and 1.
    return std::log(hz / 30.0f) / std::log(600.0f);
}

// ---- Node hit test ------------------------------------------------------------------

struct GrabCase
{
    const char* name;
    float dxPixels, dyPixels;
    bool grabs;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name when a case
// fails; without it the struct would appear as raw bytes. The other case types below do the same.
void PrintTo(const GrabCase& c, std::ostream* os)
{
    *os << c.name;
}

class NodeGrab : public EqScreenTest, public ::testing::WithParamInterface<GrabCase>
{
};

// The grab radius is sqrt(0.012) screen units, about 19.6 pixels in either
// direction on a 522 x 358 screen.
TEST_P(NodeGrab, reachesAboutTwentyPixels)
{
    showNode(4, 0.5f, 0.0f);
    const auto centre = atScreen(0.5f, 0.0f);
    const auto p = centre + juce::Point<float>(GetParam().dxPixels, GetParam().dyPixels);
    EXPECT_EQ(screen.findEqNodeAt(p), GetParam().grabs ? 4 : -1);
}

// The diagonal cases tell a circle from a square: 13 pixels both ways are 18.4 from the node and
// still grab it, while 15 both ways are 21.2 away and miss, although 15 pixels straight up are
// near enough.
INSTANTIATE_TEST_SUITE_P(Distances, NodeGrab,
                         ::testing::Values(GrabCase{"on_the_node", 0.0f, 0.0f, true},
                                           GrabCase{"15_pixels_above", 0.0f, -15.0f, true},
                                           GrabCase{"19_pixels_below", 0.0f, 19.0f, true},
                                           GrabCase{"20_pixels_above", 0.0f, -20.0f, false},
                                           GrabCase{"25_pixels_above", 0.0f, -25.0f, false},
                                           GrabCase{"19_pixels_right", 19.0f, 0.0f, true},
                                           GrabCase{"20_pixels_left", -20.0f, 0.0f, false},
                                           GrabCase{"13_pixels_diagonally", 13.0f, 13.0f, true},
                                           GrabCase{"15_pixels_diagonally", 15.0f, 15.0f, false}),
                         caseName<GrabCase>);

TEST_F(EqScreenTest, nearerNodeWinsAndTheLowerIndexOnATie)
{
    // The nodes are 0.04 x 522 = 20.9 pixels apart, so a pointer between them is in reach of both.
    // At 0.415 it is 7.8 pixels from node 2 and 13.1 from node 3, so the distance has to decide.
    showNode(2, 0.40f, 0.0f);
    showNode(3, 0.44f, 0.0f);
    EXPECT_EQ(screen.findEqNodeAt(atScreen(0.415f, 0.0f)), 2);
    EXPECT_EQ(screen.findEqNodeAt(atScreen(0.43f, 0.0f)), 3);
    // Node 5 lies exactly on node 3. With equal distances the later node must not replace the one
    // already found.
    showNode(5, 0.44f, 0.0f);
    EXPECT_EQ(screen.findEqNodeAt(atScreen(0.44f, 0.0f)), 3);
}

TEST_F(EqScreenTest, hiddenNodesAreNotGrabbed)
{
    showNode(6, 0.5f, 0.0f);
    // The node keeps its position and loses just its flag, so the hit test has to look at
    // eqNodeShown and not at the position alone.
    screen.eqNodeShown[6] = false;
    EXPECT_EQ(screen.findEqNodeAt(atScreen(0.5f, 0.0f)), -1);
}

// ---- Node drags ----------------------------------------------------------------------

TEST_F(EqScreenTest, pressOnABandGrabsItAndTheNodeJumpsToThePointerWithoutGesture)
{
    showNode(2, 0.30f, -0.08f);
    // Created after the node is placed, so the log holds nothing but what the press causes.
    GestureRecorder recorder(proc);
    // 10 pixels right of and 10 above the node: still grabbed.
    const auto p = atScreen(0.30f, -0.08f) + juce::Point<float>(10.0f, -10.0f);
    // The pointer is 14.1 pixels from the node. The press alone already moves the band: u becomes
    // 0.30 + 10 / 522 = 0.319 and v becomes -0.08 - 20 / 358 = -0.136, which is a gain of about
    // +1.1 dB.
    screen.eqLeftMouseDown(event(p));
    EXPECT_EQ(screen.eqDragNode, 2);
    EXPECT_NEAR(value(band(2, "f")), p.x / (float)width, 1.0e-4f);
    const float v = 2.0f * p.y / (float)height - 1.0f;
    EXPECT_NEAR(raw(band(2, "g")), -(v + 0.08f) * 20.0f, 0.006f);
    // A node press sets values without a begin or an end. A new band, the node menu and the edit
    // box do wrap their changes in gestures.
    EXPECT_EQ(recorder.count(Kind::begin), 0);
    EXPECT_EQ(recorder.count(Kind::end), 0);
    EXPECT_EQ(recorder.count(Kind::set, band(2, "f")), 1);
    EXPECT_EQ(recorder.count(Kind::set, band(2, "g")), 1);
}

struct BandDragCase
{
    const char* name;
    // Where the pointer is dragged to, in screen units; it may lie outside the screen.
    float u, v;
    float expectedF, expectedGainDb;
};

void PrintTo(const BandDragCase& c, std::ostream* os)
{
    *os << c.name;
}

class BandDrag : public EqScreenTest, public ::testing::WithParamInterface<BandDragCase>
{
};

TEST_P(BandDrag, followsThePointer)
{
    showNode(5, 0.5f, -0.08f);
    screen.eqLeftMouseDown(event(atScreen(0.5f, -0.08f)));
    ASSERT_EQ(screen.eqDragNode, 5);
    screen.dragEqNode(event(atScreen(GetParam().u, GetParam().v), false, 1, true));
    EXPECT_NEAR(value(band(5, "f")), GetParam().expectedF, 1.0e-4f);
    EXPECT_NEAR(raw(band(5, "g")), GetParam().expectedGainDb, 0.006f);
}

// The gain is -(v + 0.08) x 20, held within 12 dB either way: v = -0.38 gives +6, v = 0 gives
// -1.6, and v = -1 would give 18.4 but stops at 12. Beyond the left or right edge the frequency
// stays at 0 or 1.
INSTANTIATE_TEST_SUITE_P(
    Places, BandDrag,
    ::testing::Values(BandDragCase{"zero_dB_line", 0.25f, -0.08f, 0.25f, 0.0f},
                      BandDragCase{"top_is_plus_12", 0.75f, -1.0f, 0.75f, 12.0f},
                      BandDragCase{"plus_12_reached_at_minus_0_68", 0.5f, -0.68f, 0.5f, 12.0f},
                      BandDragCase{"bottom_is_minus_12", 0.1f, 1.0f, 0.1f, -12.0f},
                      BandDragCase{"minus_12_reached_at_0_52", 0.5f, 0.52f, 0.5f, -12.0f},
                      BandDragCase{"halfway_up_plus_6", 0.5f, -0.38f, 0.5f, 6.0f},
                      BandDragCase{"beyond_the_left_edge", -0.3f, 0.0f, 0.0f, -1.6f},
                      BandDragCase{"beyond_the_right_edge", 1.4f, 0.0f, 1.0f, -1.6f}),
    caseName<BandDragCase>);

struct CutDragCase
{
    const char* name;
    // 0 for the low cut, which drives locut, or 9 for the high cut, which drives filter.
    int node;
    float u;
    float expected;
};

void PrintTo(const CutDragCase& c, std::ostream* os)
{
    *os << c.name;
}

class CutDrag : public EqScreenTest, public ::testing::WithParamInterface<CutDragCase>
{
};

TEST_P(CutDrag, setsItsFrequency)
{
    const int node = GetParam().node;
    showNode(node, 0.5f, -0.08f);
    screen.eqLeftMouseDown(event(atScreen(0.5f, -0.08f)));
    ASSERT_EQ(screen.eqDragNode, node);
    // The pointer also leaves the 0 dB line here. A cut has no gain, so the height must make no
    // difference.
    screen.dragEqNode(event(atScreen(GetParam().u, 0.3f), false, 1, true));
    EXPECT_NEAR(value(node == 0 ? "locut" : "filter"), GetParam().expected, 1.0e-4f);
}

// The expected values invert the cuts' frequency laws. The low cut is the root of (hz - 30) / 500,
// so 280 Hz gives the root of 0.5; the high cut is log(hz / 170) / log(62), so 170 x the root of
// 62 gives 0.5. Frequencies outside a cut's range end at 0 or 1.
INSTANTIATE_TEST_SUITE_P(Places, CutDrag,
                         ::testing::Values(CutDragCase{"low_cut_left_edge_is_0", 0, 0.0f, 0.0f},
                                           CutDragCase{"low_cut_280Hz", 0, uOf(280.0f), std::sqrt(0.5f)},
                                           CutDragCase{"low_cut_530Hz_is_1", 0, uOf(530.0f), 1.0f},
                                           CutDragCase{"low_cut_beyond_530Hz_is_1", 0, uOf(2000.0f), 1.0f},
                                           CutDragCase{"high_cut_below_170Hz_is_0", 9, uOf(100.0f), 0.0f},
                                           CutDragCase{"high_cut_1338Hz_is_half", 9,
                                                       uOf(170.0f * std::sqrt(62.0f)), 0.5f},
                                           CutDragCase{"high_cut_10540Hz_is_1", 9, uOf(10540.0f), 1.0f},
                                           CutDragCase{"high_cut_right_edge_is_1", 9, 1.0f, 1.0f}),
                         caseName<CutDragCase>);

TEST_F(EqScreenTest, dragWithoutAGrabbedNodeChangesNothing)
{
    GestureRecorder recorder(proc);
    screen.eqDragNode = -1;
    screen.dragEqNode(event(atScreen(0.5f, 0.5f), false, 1, true));
    EXPECT_TRUE(recorder.events().empty());
}

TEST_F(EqScreenTest, nodeDragEndsWhenThePageChangesUnderIt)
{
    showNode(2, 0.3f, -0.08f);
    screen.eqLeftMouseDown(event(atScreen(0.3f, -0.08f)));
    ASSERT_EQ(screen.eqDragNode, 2);
    // The page is assigned directly and not through setPage, so nothing else has ended the drag
    // and dragEqNode has to notice the change itself. The recorder starts after the press, which
    // sets values of its own.
    screen.page = VekScreen::playPage;
    GestureRecorder recorder(proc);
    screen.dragEqNode(event(atScreen(0.8f, 0.5f), false, 1, true));
    EXPECT_TRUE(recorder.events().empty());
    EXPECT_EQ(screen.eqDragNode, -1);
}

// ---- The result box ----------------------------------------------------------------

TEST_F(EqScreenTest, pressInTheResultBoxClearsItAndGrabsNothing)
{
    screen.matchLines = juce::StringArray{"AI MATCH DONE", "CLICK TO CLOSE"};
    const int version = screen.matchLinesVersion;
    // A band node under the box: the press closes the box instead.
    const auto p = atLayer(60.5f, 30.5f);
    // Turns the pixel position back into screen units, so that the node lies exactly under the
    // pointer and would be grabbed if the box did not take the press first.
    showNode(3, p.x / (float)width, 2.0f * p.y / (float)height - 1.0f);
    screen.eqDragNode = 3; // left over from anything before
    GestureRecorder recorder(proc);
    screen.eqLeftMouseDown(event(p));
    EXPECT_TRUE(screen.matchLines.isEmpty());
    // Clearing the lines has to count as one change of their content, so the version goes up by
    // exactly one.
    EXPECT_EQ(screen.matchLinesVersion, version + 1);
    EXPECT_EQ(screen.eqDragNode, -1);
    EXPECT_TRUE(recorder.events().empty());
}

TEST_F(EqScreenTest, pressBesideTheResultBoxGrabsANode)
{
    screen.matchLines = juce::StringArray{"AI MATCH DONE", "CLICK TO CLOSE"};
    // Two lines: the box ends above ly 50.
    const auto p = atLayer(60.5f, 50.5f);
    showNode(3, p.x / (float)width, 2.0f * p.y / (float)height - 1.0f);
    screen.eqLeftMouseDown(event(p));
    EXPECT_EQ(screen.matchLines.size(), 2);
    EXPECT_EQ(screen.eqDragNode, 3);
}

// ---- Double click ------------------------------------------------------------------

TEST_F(EqScreenTest, doubleClickOnEmptySpaceCreatesTheFirstFreeBandAtThePointer)
{
    set(band(1, "on"), 1.0f);
    set(band(2, "on"), 1.0f);
    showNode(1, 0.2f, -0.08f);
    showNode(2, 0.3f, -0.08f);
    GestureRecorder recorder(proc);
    const auto p = atScreen(0.62f, -0.38f); // +6 dB
    screen.eqMouseDoubleClick(event(p, false, 2));

    // Bands 1 and 2 are on, so 3 is the lowest free number. Band 4 is checked below to show that
    // one double click makes a single band.
    EXPECT_GT(raw(band(3, "on")), 0.5f);
    EXPECT_NEAR(value(band(3, "f")), 0.62f, 1.0e-4f);
    EXPECT_NEAR(raw(band(3, "g")), 6.0f, 0.006f);
    EXPECT_NEAR(value(band(3, "q")), 0.45f, 1.0e-4f);
    EXPECT_LT(raw(band(4, "on")), 0.5f);
    // One single gesture per parameter, in this order.
    const std::vector<juce::String> order{band(3, "f"), band(3, "g"), band(3, "q"), band(3, "on")};
    // The switch comes last, so the band already has its frequency, gain and Q when it goes on.
    EXPECT_EQ(recorder.touchedIds(), order);
    for (const auto& id : order)
    {
        EXPECT_EQ(recorder.count(Kind::begin, id), 1) << id;
        EXPECT_EQ(recorder.count(Kind::end, id), 1) << id;
    }
    EXPECT_TRUE(recorder.balanced());
    // The double click comes after its release: no drag is under way.
    EXPECT_EQ(screen.eqDragNode, -1);
}

TEST_F(EqScreenTest, newBandKeepsItsTypeChannelAndSpectralSwitch)
{
    set(band(1, "t"), 1.0f);
    set(band(1, "ch"), 0.5f);
    set(band(1, "dyn"), 1.0f);
    // Band 1 is still off, so it is the one the double click takes, with the settings made above
    // left in it.
    screen.eqMouseDoubleClick(event(atScreen(0.5f, 0.0f), false, 2));
    EXPECT_GT(raw(band(1, "on")), 0.5f);
    // These are raw choice indices: type 1.0 is the last of four, index 3, and channel 0.5 is the
    // middle of three, index 1.
    EXPECT_EQ(raw(band(1, "t")), 3.0f);
    EXPECT_EQ(raw(band(1, "ch")), 1.0f);
    EXPECT_GT(raw(band(1, "dyn")), 0.5f);
}

TEST_F(EqScreenTest, doubleClickWithAllBandsOnChangesNothing)
{
    // With the eight bands in use there is none left to take, and a band already on must not be
    // overwritten.
    for (int n = 1; n <= 8; ++n)
        set(band(n, "on"), 1.0f);
    GestureRecorder recorder(proc);
    screen.eqMouseDoubleClick(event(atScreen(0.5f, 0.5f), false, 2));
    EXPECT_TRUE(recorder.events().empty());
}

TEST_F(EqScreenTest, doubleClickOnACutNodeDoesNothing)
{
    showNode(0, 0.1f, -0.08f);
    showNode(9, 0.8f, -0.08f);
    GestureRecorder recorder(proc);
    // Bands are free here, so a cut node must do two things: open no edit box, and keep the double
    // click from passing as one on empty space, which would create a band.
    screen.eqMouseDoubleClick(event(atScreen(0.1f, -0.08f), false, 2));
    screen.eqMouseDoubleClick(event(atScreen(0.8f, -0.08f), false, 2));
    EXPECT_TRUE(recorder.events().empty());
    EXPECT_EQ(screen.editBoxBand, -1);
}

struct EditBoxPlaceCase
{
    const char* name;
    // The pointer in layer units; x and y below are the expected top left corner of the box.
    float lx, ly;
    int x, y;
};

void PrintTo(const EditBoxPlaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class EditBoxPlace : public EqScreenTest, public ::testing::WithParamInterface<EditBoxPlaceCase>
{
};

TEST_P(EditBoxPlace, opensRightOfThePointerInsideTheLayer)
{
    const auto p = atLayer(GetParam().lx, GetParam().ly);
    showNode(6, p.x / (float)width, 2.0f * p.y / (float)height - 1.0f);
    screen.nodeMenuBand = 2; // an open menu closes
    // Set as if a press had just grabbed the node. Opening the box has to drop that drag, or later
    // moves would shift the band behind the box.
    screen.eqDragNode = 6;
    screen.eqMouseDoubleClick(event(p, false, 2));
    EXPECT_EQ(screen.editBoxBand, 6);
    EXPECT_EQ(screen.editBoxX, GetParam().x);
    EXPECT_EQ(screen.editBoxY, GetParam().y);
    EXPECT_EQ(screen.editBoxHover, -1);
    EXPECT_EQ(screen.nodeMenuBand, -1);
    EXPECT_EQ(screen.eqDragNode, -1);
}

// The corner lies 6 units right of the pointer and 32 above it, so (30, 70) gives (36, 38). It is
// then held to 12 to 48 across and 12 to 72 down: (2, 10) would give (8, -22) and ends at (12,
// 12).
INSTANTIATE_TEST_SUITE_P(Places, EditBoxPlace,
                         ::testing::Values(EditBoxPlaceCase{"middle", 30.5f, 70.5f, 36, 38},
                                           EditBoxPlaceCase{"top_left", 2.5f, 10.5f, 12, 12},
                                           EditBoxPlaceCase{"bottom_right", 200.5f, 140.5f, 48, 72}),
                         caseName<EditBoxPlaceCase>);

// ---- Node menu ------------------------------------------------------------------------

TEST_F(EqScreenTest, rightPressOnABandOpensItsNodeMenuBesideThePointer)
{
    const auto p = atLayer(40.5f, 60.5f);
    showNode(4, p.x / (float)width, 2.0f * p.y / (float)height - 1.0f);
    // Stands for an open edit box, which the menu has to replace, since the two are not shown
    // together.
    screen.editBoxBand = 1;
    EXPECT_TRUE(screen.eqRightMouseDown(event(p, true)));
    EXPECT_EQ(screen.nodeMenuBand, 4);
    // The menu opens 4 units right of the pointer and 3 below it: (40, 60) gives (44, 63).
    EXPECT_EQ(screen.nodeMenuX, 44);
    EXPECT_EQ(screen.nodeMenuY, 63);
    EXPECT_EQ(screen.nodeMenuHover, -1);
    EXPECT_EQ(screen.editBoxBand, -1);

    // Near the corners the position is held to 14 to 120 across and 12 to 94 down, so that the
    // menu stays inside the layer.
    screen.openNodeMenu(4, atLayer(1.5f, 1.5f));
    EXPECT_EQ(screen.nodeMenuX, 14);
    EXPECT_EQ(screen.nodeMenuY, 12);
    screen.openNodeMenu(4, atLayer(209.5f, 147.5f));
    EXPECT_EQ(screen.nodeMenuX, 120);
    EXPECT_EQ(screen.nodeMenuY, 94);
}

TEST_F(EqScreenTest, rightPressOffABandLeavesThePageCycleToTheCaller)
{
    showNode(0, 0.2f, -0.08f);
    // False tells the caller that the press was not used. A cut node counts as unused as well,
    // although it can be grabbed with the left button.
    EXPECT_FALSE(screen.eqRightMouseDown(event(atScreen(0.6f, 0.5f), true)));
    EXPECT_FALSE(screen.eqRightMouseDown(event(atScreen(0.2f, -0.08f), true))) << "a cut has no menu";
    EXPECT_EQ(screen.nodeMenuBand, -1);
}

TEST_F(EqScreenTest, nodeMenuItemsLieTwelveUnitsApartBelowA3UnitMargin)
{
    screen.openNodeMenu(3, atLayer(46.5f, 37.5f)); // menu at (50, 40)
    ASSERT_EQ(screen.nodeMenuX, 50);
    ASSERT_EQ(screen.nodeMenuY, 40);
    // With the menu's top at 40 and its margin of 3, the items cover 43 to 55, 55 to 67 and 67 to
    // 79. Across, the menu reaches from 50 to 126. Anything else gives -1, the margins included.
    EXPECT_EQ(screen.nodeMenuItemAt(atLayer(51.0f, 43.5f)), 0);
    EXPECT_EQ(screen.nodeMenuItemAt(atLayer(125.5f, 54.5f)), 0);
    EXPECT_EQ(screen.nodeMenuItemAt(atLayer(80.0f, 55.5f)), 1);
    EXPECT_EQ(screen.nodeMenuItemAt(atLayer(80.0f, 78.5f)), 2);
    EXPECT_EQ(screen.nodeMenuItemAt(atLayer(80.0f, 79.5f)), -1) << "below the last item";
    EXPECT_EQ(screen.nodeMenuItemAt(atLayer(80.0f, 42.5f)), -1) << "the top margin";
    EXPECT_EQ(screen.nodeMenuItemAt(atLayer(49.5f, 50.0f)), -1) << "left of the menu";
    EXPECT_EQ(screen.nodeMenuItemAt(atLayer(126.5f, 50.0f)), -1) << "right of the menu";

    // Without a size, pixels cannot be converted into layer units, so the answer has to be -1
    // before any division by the width or height.
    screen.setSize(0, 0);
    EXPECT_EQ(screen.nodeMenuItemAt({10.0f, 10.0f}), -1);
    screen.setSize(width, height);
    screen.nodeMenuBand = -1;
    EXPECT_EQ(screen.nodeMenuItemAt(atLayer(80.0f, 55.5f)), -1);
}

class NodeMenuTest : public EqScreenTest
{
protected:
    // Gives band 3 a gain, a frequency, a Q and a spectral switch that differ from what the menu
    // writes, so a missing reset shows up as well as a change too many.
    NodeMenuTest()
    {
        set(band(3, "on"), 1.0f);
        setRaw(band(3, "g"), 7.0f);
        set(band(3, "f"), 0.3f);
        set(band(3, "q"), 0.8f);
        set(band(3, "dyn"), 1.0f);
        screen.openNodeMenu(3, atLayer(46.5f, 37.5f)); // items at y 43, 55, 67
    }
    // The middle of item i: the first item starts at 43 and is 12 units high, which gives 49, 61
    // and 73.
    juce::Point<float> item(int i) { return atLayer(80.0f, 49.0f + 12.0f * (float)i); }
};

TEST_F(NodeMenuTest, deleteBandSwitchesItOffResetsGainAndSpectralAndKeepsTheRest)
{
    GestureRecorder recorder(proc);
    screen.nodeMenuMouseDown(event(item(0)));
    EXPECT_LT(raw(band(3, "on")), 0.5f);
    EXPECT_EQ(raw(band(3, "g")), 0.0f);
    EXPECT_LT(raw(band(3, "dyn")), 0.5f);
    EXPECT_NEAR(value(band(3, "f")), 0.3f, 1.0e-4f);
    EXPECT_NEAR(value(band(3, "q")), 0.8f, 1.0e-4f);
    // The band goes off before its gain and spectral switch are reset, so those two changes fall
    // on a band that is already off.
    const std::vector<juce::String> order{band(3, "on"), band(3, "g"), band(3, "dyn")};
    EXPECT_EQ(recorder.touchedIds(), order);
    EXPECT_TRUE(recorder.balanced());
    EXPECT_EQ(recorder.count(Kind::begin), 3);
    EXPECT_EQ(screen.nodeMenuBand, -1);
    EXPECT_EQ(screen.nodeMenuHover, -1);
}

TEST_F(NodeMenuTest, spectralTogglesInOneGesture)
{
    GestureRecorder recorder(proc);
    screen.nodeMenuMouseDown(event(item(1)));
    EXPECT_LT(raw(band(3, "dyn")), 0.5f);
    // Opening it with the same pointer position puts the items back where item() looks for them.
    // The two presses then make two gestures, one for each toggle.
    screen.openNodeMenu(3, atLayer(46.5f, 37.5f));
    screen.nodeMenuMouseDown(event(item(1)));
    EXPECT_GT(raw(band(3, "dyn")), 0.5f);
    EXPECT_EQ(recorder.count(Kind::begin, band(3, "dyn")), 2);
    EXPECT_TRUE(recorder.balanced());
}

TEST_F(NodeMenuTest, resetGainSetsZeroDbOnly)
{
    GestureRecorder recorder(proc);
    screen.nodeMenuMouseDown(event(item(2)));
    EXPECT_EQ(raw(band(3, "g")), 0.0f);
    EXPECT_GT(raw(band(3, "on")), 0.5f);
    EXPECT_GT(raw(band(3, "dyn")), 0.5f);
    // The exact list matters: a second touched parameter would mean that the reset does more than
    // its name says.
    EXPECT_EQ(recorder.touchedIds(), std::vector<juce::String>{band(3, "g")});
    EXPECT_TRUE(recorder.balanced());
}

TEST_F(NodeMenuTest, leftPressOutsideOnlyCloses)
{
    GestureRecorder recorder(proc);
    screen.nodeMenuMouseDown(event(atLayer(150.0f, 120.0f)));
    EXPECT_EQ(screen.nodeMenuBand, -1);
    EXPECT_TRUE(recorder.events().empty());
}

TEST_F(NodeMenuTest, rightPressClosesAndReopensOnlyOverABand)
{
    GestureRecorder recorder(proc);
    // No node has been placed under this item, so the right press has nothing to reopen the menu
    // for.
    screen.nodeMenuMouseDown(event(item(0), true));
    EXPECT_EQ(screen.nodeMenuBand, -1) << "a right press on an item does not apply it";
    EXPECT_TRUE(recorder.events().empty());

    // From here the menu would open at (154, 103), which is held to (120, 94). A single press
    // closes the menu of band 3 and opens the one of band 6.
    const auto p = atLayer(150.5f, 100.5f);
    showNode(6, p.x / (float)width, 2.0f * p.y / (float)height - 1.0f);
    screen.openNodeMenu(3, atLayer(46.5f, 37.5f));
    screen.nodeMenuMouseDown(event(p, true));
    EXPECT_EQ(screen.nodeMenuBand, 6);
    EXPECT_EQ(screen.nodeMenuX, 120);
    EXPECT_EQ(screen.nodeMenuY, 94);
}

// ---- Edit box ----------------------------------------------------------------------------

class EditBoxTest : public EqScreenTest
{
protected:
    // Writes the box state directly instead of double clicking a node, so the corner is at exactly
    // (30, 40) and inBox can rely on it.
    EditBoxTest()
    {
        set(band(2, "on"), 1.0f);
        screen.editBoxBand = 2;
        screen.editBoxX = 30;
        screen.editBoxY = 40;
    }
    // Component pixels of a point inside the box (box units).
    juce::Point<float> inBox(float bx, float by) { return atLayer(30.0f + bx, 40.0f + by); }
};

struct PartCase
{
    const char* name;
    float bx, by;
    // 0 to 2 are the frequency, gain and Q knobs, 3 to 5 the type, channel and spectral buttons, 6
    // deletes and 7 closes. -2 is the body of the box, by which it can be dragged, and -1 is
    // outside.
    int part;
};

void PrintTo(const PartCase& c, std::ostream* os)
{
    *os << c.name;
}

class EditBoxParts : public EditBoxTest, public ::testing::WithParamInterface<PartCase>
{
};

TEST_P(EditBoxParts, areFoundWhereTheyAreDrawn)
{
    EXPECT_EQ(screen.hitTestPopup(inBox(GetParam().bx, GetParam().by)), GetParam().part);
}

// The points lie on both sides of the edges. 150.5 across and 64.5 down are just outside the box,
// and 27 down falls in the gap between the type button, still hit at 25.5, and the channel button,
// hit at 30.
INSTANTIATE_TEST_SUITE_P(
    Places, EditBoxParts,
    ::testing::Values(
        PartCase{"freq_knob_centre", 22.5f, 28.5f, 0}, PartCase{"freq_knob_rim", 22.0f, 40.5f, 0},
        PartCase{"gain_knob", 56.5f, 28.5f, 1}, PartCase{"q_knob_left_rim", 77.5f, 28.0f, 2},
        PartCase{"between_knobs", 39.0f, 16.5f, -2}, PartCase{"type_button", 104.5f, 14.5f, 3},
        PartCase{"type_button_last_unit", 145.5f, 25.5f, 3},
        PartCase{"gap_between_buttons", 120.0f, 27.0f, -2}, PartCase{"channel_button", 120.0f, 30.0f, 4},
        PartCase{"spectral_button", 120.0f, 50.0f, 5}, PartCase{"below_the_buttons", 120.0f, 58.0f, -2},
        PartCase{"del", 112.5f, 5.0f, 6}, PartCase{"close", 140.0f, 5.0f, 7},
        PartCase{"title", 20.0f, 5.0f, -2}, PartCase{"left_of_the_box", -0.5f, 30.0f, -1},
        PartCase{"below_the_box", 70.0f, 64.5f, -1}, PartCase{"right_of_the_box", 150.5f, 30.0f, -1}),
    caseName<PartCase>);

TEST_F(EditBoxTest, hitTestFindsNothingWhenClosedOrSizeless)
{
    // Set while the box is still open, so it is the missing size that has to give -1 here, and the
    // closed box in the second check.
    screen.setSize(0, 0);
    EXPECT_EQ(screen.hitTestPopup({0.0f, 0.0f}), -1);
    screen.setSize(width, height);
    screen.editBoxBand = -1;
    EXPECT_EQ(screen.hitTestPopup(inBox(22.0f, 28.0f)), -1);
}

struct CycleCase
{
    const char* name;
    const char* suffix;
    // Raw choice indices before and after the press, not normalised values.
    float fromRaw;
    float toRaw;
    float bx, by;
};

void PrintTo(const CycleCase& c, std::ostream* os)
{
    *os << c.name;
}

class EditBoxCycle : public EditBoxTest, public ::testing::WithParamInterface<CycleCase>
{
};

TEST_P(EditBoxCycle, stepsToTheNextChoiceInOneGesture)
{
    const auto id = band(2, GetParam().suffix);
    setRaw(id, GetParam().fromRaw);
    GestureRecorder recorder(proc);
    screen.editBoxMouseDown(event(inBox(GetParam().bx, GetParam().by)));
    EXPECT_EQ(raw(id), GetParam().toRaw);
    EXPECT_EQ(recorder.touchedIds(), std::vector<juce::String>{id});
    EXPECT_EQ(recorder.count(Kind::begin), 1);
    EXPECT_TRUE(recorder.balanced());
    EXPECT_EQ(screen.editBoxBand, 2) << "the box stays open";
}

// The step wraps after the last choice: type 3 goes back to 0, channel 2 back to 0, and the
// spectral switch simply alternates.
INSTANTIATE_TEST_SUITE_P(Choices, EditBoxCycle,
                         ::testing::Values(CycleCase{"bell_to_low_shelf", "t", 0.0f, 1.0f, 120.0f, 20.0f},
                                           CycleCase{"high_shelf_to_notch", "t", 2.0f, 3.0f, 120.0f, 20.0f},
                                           CycleCase{"notch_back_to_bell", "t", 3.0f, 0.0f, 120.0f, 20.0f},
                                           CycleCase{"stereo_to_left", "ch", 0.0f, 1.0f, 120.0f, 35.0f},
                                           CycleCase{"right_back_to_stereo", "ch", 2.0f, 0.0f, 120.0f, 35.0f},
                                           CycleCase{"spectral_on", "dyn", 0.0f, 1.0f, 120.0f, 50.0f},
                                           CycleCase{"spectral_off", "dyn", 1.0f, 0.0f, 120.0f, 50.0f}),
                         caseName<CycleCase>);

TEST_F(EditBoxTest, deleteSwitchesTheBandOffAndCloses)
{
    // A gain and a spectral switch away from their defaults make the resets visible. The delete
    // button has to do the same three changes as the menu's first item.
    setRaw(band(2, "g"), -5.0f);
    set(band(2, "dyn"), 1.0f);
    GestureRecorder recorder(proc);
    screen.editBoxMouseDown(event(inBox(120.0f, 5.0f)));
    EXPECT_LT(raw(band(2, "on")), 0.5f);
    EXPECT_EQ(raw(band(2, "g")), 0.0f);
    EXPECT_LT(raw(band(2, "dyn")), 0.5f);
    EXPECT_EQ(recorder.count(Kind::begin), 3);
    EXPECT_TRUE(recorder.balanced());
    EXPECT_EQ(screen.editBoxBand, -1);
}

TEST_F(EditBoxTest, closeAndPressesOutsideOnlyClose)
{
    GestureRecorder recorder(proc);
    // The hover mark is left on the close button, as it would be under a real pointer, and must
    // not outlive the box.
    screen.editBoxHover = 7;
    screen.editBoxMouseDown(event(inBox(140.0f, 5.0f)));
    EXPECT_EQ(screen.editBoxBand, -1);
    EXPECT_EQ(screen.editBoxHover, -1);

    screen.editBoxBand = 2;
    // The box covers 30 to 180 across and 40 to 104 down, so this point lies outside it.
    screen.editBoxMouseDown(event(atLayer(5.0f, 140.0f)));
    EXPECT_EQ(screen.editBoxBand, -1);
    EXPECT_TRUE(recorder.events().empty());
}

TEST_F(EditBoxTest, rightPressClosesTheBoxAndOpensAMenuOverABand)
{
    const auto p = atLayer(190.5f, 120.5f);
    showNode(7, p.x / (float)width, 2.0f * p.y / (float)height - 1.0f);
    // The point is on the frequency knob with no band node beneath, so the box closes, no menu
    // follows and no drag begins.
    screen.editBoxMouseDown(event(inBox(22.0f, 28.0f), true));
    EXPECT_EQ(screen.editBoxBand, -1);
    EXPECT_EQ(screen.nodeMenuBand, -1);
    EXPECT_EQ(screen.editBoxDrag, -1) << "a right press turns no knob";

    // The box is opened again for the second case, a right press outside it and on a node, which
    // has to close the one popup and open the other.
    screen.editBoxBand = 2;
    screen.editBoxMouseDown(event(p, true));
    EXPECT_EQ(screen.editBoxBand, -1);
    EXPECT_EQ(screen.nodeMenuBand, 7);
}

TEST_F(EditBoxTest, gainKnobDragSpansTheRangeIn1_6ScreenHeightsAndHoldsOneGesture)
{
    setRaw(band(2, "g"), 0.0f);
    GestureRecorder recorder(proc);
    const auto start = inBox(56.0f, 28.0f);
    screen.editBoxMouseDown(event(start));
    EXPECT_EQ(screen.editBoxDrag, 1);
    // The press opens the gesture and keeps the parameter here, so that mouseUp can end the
    // gesture on the same one.
    EXPECT_EQ(screen.gestureParameter, &param(band(2, "g")));
    EXPECT_EQ(recorder.count(Kind::begin, band(2, "g")), 1);
    EXPECT_EQ(recorder.count(Kind::set), 0) << "the press changes no value";

    // 112 pixels of 358 up: 0.5 + 112 / 358 x 1.6 = 1.0.
    screen.turnEditBoxKnob(event(start - juce::Point<float>(0.0f, 56.0f), false, 1, true));
    // 56 pixels give 0.5 + 56 / 358 x 1.6 = 0.75. The full range takes 358 / 1.6, or about 224
    // pixels, and from 0 dB half of that reaches either end.
    EXPECT_NEAR(value(band(2, "g")), 0.75f, 0.001f);
    screen.turnEditBoxKnob(event(start - juce::Point<float>(0.0f, 112.0f), false, 1, true));
    EXPECT_NEAR(value(band(2, "g")), 1.0f, 1.0e-4f);
    // 150 pixels would give 1.17 and 300 pixels down would give -0.84; the value stops at 1 and at
    // 0 while the drag goes on.
    screen.turnEditBoxKnob(event(start - juce::Point<float>(0.0f, 150.0f), false, 1, true));
    EXPECT_NEAR(value(band(2, "g")), 1.0f, 1.0e-4f);
    screen.turnEditBoxKnob(event(start + juce::Point<float>(0.0f, 300.0f), false, 1, true));
    EXPECT_NEAR(value(band(2, "g")), 0.0f, 1.0e-4f);
    EXPECT_EQ(recorder.count(Kind::end), 0) << "only the release ends the gesture";
    screen.mouseUp(event(start, false, 1, true));
    EXPECT_EQ(recorder.count(Kind::end, band(2, "g")), 1);
    EXPECT_TRUE(recorder.balanced());
    EXPECT_EQ(screen.editBoxDrag, -1);
    EXPECT_EQ(screen.editBoxBand, 2);
}

TEST_F(EditBoxTest, freqAndQKnobsTakeTheirOwnParameters)
{
    screen.editBoxMouseDown(event(inBox(22.0f, 28.0f)));
    EXPECT_EQ(screen.gestureParameter, &param(band(2, "f")));
    // Does the work of the missing release. Each gesture begun needs its end before the next
    // press, and JUCE's debug checks object to a parameter left with an open one.
    screen.gestureParameter->endChangeGesture();
    screen.editBoxDrag = -1;
    screen.editBoxMouseDown(event(inBox(90.0f, 28.0f)));
    EXPECT_EQ(screen.editBoxDrag, 2);
    EXPECT_EQ(screen.gestureParameter, &param(band(2, "q")));
    // The value at the press is kept as the base from which the drag distance is counted.
    EXPECT_EQ(screen.editKnobStartValue, value(band(2, "q")));
    screen.gestureParameter->endChangeGesture();
}

TEST_F(EditBoxTest, pressOnTheBodyMovesTheBoxWithinItsLimits)
{
    screen.editBoxMouseDown(event(inBox(20.0f, 6.0f))); // the title line
    ASSERT_TRUE(screen.editBoxMoving);
    // The grab offset is the pointer's place inside the box. It is kept during the move, so the
    // box does not jump its corner to the pointer.
    EXPECT_NEAR(screen.editBoxGrabX, 20.0f, 0.01f);
    EXPECT_NEAR(screen.editBoxGrabY, 6.0f, 0.01f);
    // The corner is the pointer less the grab offset: 70.5 - 20 = 50.5 and 60.5 - 6 = 54.5, cut to
    // 50 and 54.
    screen.moveEditBox(event(atLayer(70.5f, 60.5f), false, 1, true));
    EXPECT_EQ(screen.editBoxX, 50);
    EXPECT_EQ(screen.editBoxY, 54);
    // A move may take the box to 4 to 56 across and 4 to 80 down, closer to the edges than the 12
    // to 48 and 12 to 72 allowed when it opens.
    screen.moveEditBox(event(atLayer(0.0f, 0.0f), false, 1, true));
    EXPECT_EQ(screen.editBoxX, 4);
    EXPECT_EQ(screen.editBoxY, 4);
    screen.moveEditBox(event(atLayer(209.0f, 147.0f), false, 1, true));
    EXPECT_EQ(screen.editBoxX, 56);
    EXPECT_EQ(screen.editBoxY, 80);
}

// ---- Wheel ------------------------------------------------------------------------------

TEST_F(EqScreenTest, wheelOverABandStepsItsQInOneGesturePerEvent)
{
    showNode(4, 0.5f, 0.0f);
    set(band(4, "q"), 0.4f);
    // The wheel event made here carries just a delta, so the handler finds the band through the
    // stored pointer position. Half the height is v = 0, right on the node.
    screen.pointerX = 0.5f * (float)width;
    screen.pointerY = 0.5f * (float)height;
    GestureRecorder recorder(proc);
    // One notch on X11 is 50 / 256 of a wheel unit.
    screen.eqMouseWheelMove(wheel(50.0f / 256.0f));
    // A whole wheel unit changes Q by 0.35, so this notch adds 0.35 x 0.195 = 0.068.
    EXPECT_NEAR(value(band(4, "q")), 0.4f + 0.35f * 50.0f / 256.0f, 1.0e-4f);
    // Two units down would take 0.7 away from about 0.468; the value stops at 0, and the event
    // still gets a complete gesture.
    screen.eqMouseWheelMove(wheel(-2.0f));
    EXPECT_NEAR(value(band(4, "q")), 0.0f, 1.0e-4f);
    EXPECT_EQ(recorder.count(Kind::begin, band(4, "q")), 2);
    EXPECT_EQ(recorder.count(Kind::end, band(4, "q")), 2);
    EXPECT_TRUE(recorder.balanced());
}

TEST_F(EqScreenTest, wheelOverEmptySpaceDoesNothing)
{
    showNode(4, 0.5f, 0.0f);
    screen.pointerX = 0.1f * (float)width;
    screen.pointerY = 0.9f * (float)height;
    GestureRecorder recorder(proc);
    screen.eqMouseWheelMove(wheel(1.0f));
    // Now the pointer is far outside the screen, which has to count as empty space too.
    screen.pointerX = screen.pointerY = -500.0f;
    screen.eqMouseWheelMove(wheel(1.0f));
    EXPECT_TRUE(recorder.events().empty());
}

TEST_F(EqScreenTest, aWheelDeltaThatIsNotANumberChangesNothing)
{
    showNode(4, 0.5f, 0.0f);
    set(band(4, "q"), 0.4f);
    screen.pointerX = 0.5f * (float)width;
    screen.pointerY = 0.5f * (float)height;
    GestureRecorder recorder(proc);
    // Comparisons with NaN are false, so it can slip through a clamp and reach the parameter.
    // Infinity would clamp to an end of the range, but it has to be ignored as well, without even
    // an empty gesture.
    screen.eqMouseWheelMove(wheel(std::numeric_limits<float>::quiet_NaN()));
    screen.eqMouseWheelMove(wheel(std::numeric_limits<float>::infinity()));
    EXPECT_NEAR(value(band(4, "q")), 0.4f, 1.0e-6f);
    EXPECT_TRUE(recorder.events().empty());
}

TEST_F(EqScreenTest, wheelDuringABandDragTurnsTheDraggedBand)
{
    showNode(4, 0.5f, 0.0f);
    set(band(5, "q"), 0.5f);
    // The pointer is over node 4 while band 5 is being dragged. The dragged band has to win, and
    // its Q rises by 0.35 x 0.2 = 0.07.
    screen.eqDragNode = 5;
    screen.pointerX = 0.5f * (float)width;
    screen.pointerY = 0.5f * (float)height;
    screen.eqMouseWheelMove(wheel(0.2f));
    EXPECT_NEAR(value(band(5, "q")), 0.57f, 1.0e-4f);
}
} // namespace
