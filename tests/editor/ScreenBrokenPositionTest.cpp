/*
 * Sends presses, drags, releases and double clicks with NaN or infinite coordinates to the screen
 * and checks that the controls keep their values. inputPaths lists ways to grab a control, with
 * the page, the preparation and the ids written, and brokenPositions lists the bad coordinates.
 * The fixture opens the page and prepares the control, and its two tests run for each of the 13 x
 * 4 pairs. The last test calls the pad and effect handlers directly.
 */
#include "ScreenInputTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

// A press or drag whose position is not a number (a broken event, or a test)
// moves nothing: every control the screen writes keeps its value.
namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

struct InputPath
{
    const char* name;
    int page;
    // Makes the control appear where the press lands (nodes, the edit box).
    std::function<void(VekScreen&)> prepare;
    float u, v; // a press that grabs the control, in screen units
    std::vector<const char*> written;
};

// Screen units of a point in layer units (210 x 148).
float uOfLayer(float lx)
{
    return lx / 210.0f;
}
float vOfLayer(float ly)
{
    // v runs from -1 at 0 to 1 at 148, with 0 in the middle at 74: a y of 48 becomes about -0.351.
    return ly / 74.0f - 1.0f;
}

std::vector<InputPath> inputPaths()
{
    // The other nodes are hidden first, so a press at (0.5, -0.08) can hit only the wanted one.
    // Node 0 writes "locut", node 9 writes "filter", and node 3 belongs to band 3.
    const auto node = [](int n)
    {
        return [n](VekScreen& s)
        {
            s.eqNodeShown.fill(false);
            s.eqNodeU[(size_t)n] = 0.5f;
            s.eqNodeV[(size_t)n] = -0.08f;
            s.eqNodeShown[(size_t)n] = true;
        };
    };
    // With the box at (20, 20), the knob presses at (42, 48) and (76, 48) land 22 and 56 units
    // across and 28 units down from it.
    const auto editBox = [](VekScreen& s)
    {
        s.editBoxBand = 2;
        s.editBoxX = 20;
        s.editBoxY = 20;
    };
    const auto none = [](VekScreen&) {};
    return {
        {"XyPad", VekScreen::playPage, none, 0.38f, -0.16f, {"amount", "rate"}},
        {"DelayAmount", VekScreen::delayPage, none, 0.5f, 0.02f, {"echo"}},
        {"DelayPingPong", VekScreen::delayPage, none, 0.5f, 0.42f, {"dlypp"}},
        {"StereoWidth", VekScreen::stereoPage, none, 0.5f, 0.72f, {"width"}},
        {"ImagerCrossover", VekScreen::imagerPage, none, 0.5f, -0.08f, {"imgxov"}},
        {"ImagerAmount", VekScreen::imagerPage, none, 0.93f, 0.0f, {"imager"}},
        {"TweakItem", VekScreen::tweakPage, none, 0.5f, 0.0f, {"amount"}},
        {"SetupBar", VekScreen::setupPage, none, uOfLayer(150.0f), vOfLayer(57.0f), {"noise"}},
        {"BandNode", VekScreen::eqPage, node(3), 0.5f, -0.08f, {"eq3f", "eq3g"}},
        {"LowCutNode", VekScreen::eqPage, node(0), 0.5f, -0.08f, {"locut"}},
        {"HighCutNode", VekScreen::eqPage, node(9), 0.5f, -0.08f, {"filter"}},
        {"EditBoxFreqKnob", VekScreen::eqPage, editBox, uOfLayer(42.0f), vOfLayer(48.0f), {"eq2f"}},
        {"EditBoxGainKnob", VekScreen::eqPage, editBox, uOfLayer(76.0f), vOfLayer(48.0f), {"eq2g"}},
    };
}

struct BrokenPosition
{
    const char* name;
    float x, y;
};
// Three rows break one coordinate and leave the other valid, so testing x alone or y alone is not
// enough to pass.
const BrokenPosition brokenPositions[]{{"NaNAcross", notANumber, 150.0f},
                                       {"NaNDown", 200.0f, notANumber},
                                       {"BothInfinite", infinity, infinity},
                                       {"MinusInfiniteAcross", -infinity, 150.0f}};

class ScreenBrokenPosition : public ScreenInputTest,
                             public ::testing::WithParamInterface<std::tuple<InputPath, BrokenPosition>>
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the screen is used right after it. prepare runs
        // after the page change, so the change cannot undo the node or box that it places.
        ScreenInputTest::SetUp();
        const auto& path = std::get<0>(GetParam());
        screen->setPage(path.page);
        path.prepare(*screen);
    }

    std::vector<float> writtenValues() const
    {
        std::vector<float> values;
        for (const auto* id : std::get<0>(GetParam()).written)
            values.push_back(normalised(id));
        return values;
    }
};

TEST_P(ScreenBrokenPosition, ADragThereKeepsWhatThePressSet)
{
    const auto& path = std::get<0>(GetParam());
    const auto& broken = std::get<1>(GetParam());
    const float x = xOfU(path.u), y = yOfV(path.v);
    press(x, y);
    // The reference is taken after the press, because grabbing a control may already move it.
    const auto afterPress = writtenValues();

    drag(broken.x, broken.y);
    EXPECT_EQ(writtenValues(), afterPress);
    // Equality would accept an infinity that the press had already stored, hence the separate
    // check.
    for (float v : writtenValues())
        EXPECT_TRUE(std::isfinite(v));

    // The control still follows a good drag after the broken one.
    drag(x - 60.0f, y + 20.0f);
    // The good drag goes 60 to the left and 20 down, so a control that follows either axis
    // changes.
    release(x - 60.0f, y + 20.0f);
    EXPECT_NE(writtenValues(), afterPress);
    EXPECT_TRUE(recorder->balanced(path.page == VekScreen::eqPage)); // node drags hold no gesture
}

TEST_P(ScreenBrokenPosition, APressThereChangesNothing)
{
    const auto& broken = std::get<1>(GetParam());
    const auto before = writtenValues();
    press(broken.x, broken.y);
    drag(broken.x, broken.y);
    release(broken.x, broken.y);
    screen->mouseDoubleClick(event(broken.x, broken.y, false, 2));
    EXPECT_EQ(writtenValues(), before);
    // Stricter than equal values: a gesture that was opened and closed without a change would fail
    // too.
    EXPECT_TRUE(recorder->events().empty());
}

INSTANTIATE_TEST_SUITE_P(
    EveryInputPath, ScreenBrokenPosition,
    ::testing::Combine(::testing::ValuesIn(inputPaths()), ::testing::ValuesIn(brokenPositions)),
    [](const auto& named)
    { return std::string(std::get<0>(named.param).name) + "_" + std::get<1>(named.param).name; });

// The pad and the effect sliders are also driven directly, without an event.
TEST_F(ScreenInputTest, PadAndEffectDragsCalledWithABrokenPositionWriteNothing)
{
    screen->setPage(VekScreen::playPage);
    setNormalised("amount", 0.3f);
    setNormalised("rate", 0.7f);
    screen->applyXyPad({notANumber, notANumber});
    EXPECT_FLOAT_EQ(normalised("amount"), 0.3f);
    EXPECT_FLOAT_EQ(normalised("rate"), 0.7f);

    screen->setPage(VekScreen::imagerPage);
    // The effect drag acts on the control taken by a press, so the crossover is grabbed first. Its
    // value is read afterwards, since the press itself may move it.
    press(xOfU(0.5f), yOfV(-0.08f));
    const float crossover = normalised("imgxov");
    screen->applyFxDrag({notANumber, 10.0f});
    EXPECT_FLOAT_EQ(normalised("imgxov"), crossover);
    release(xOfU(0.5f), yOfV(-0.08f));
}
} // namespace
