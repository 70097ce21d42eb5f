/*
 * Hands finished captures to a processor and checks what the screen's next timer tick makes of
 * them: a toast, a page, parameter writes and the match state back at idle. LitScreen prepares the
 * processor, brings a seeded screen with a fixed clock to its on state, and capture() then stands
 * in for the listen. One suite runs through edge-case signals and sample counts, the other holds a
 * control with the mouse while a capture arrives. Ticks and mouse events are direct calls, so
 * their order is exact.
 */
#include "LiveEditorSupport.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Hostile captures as a finished listen leaves them in the processor,
// matched by the screen's timer: the message the user reads, the page and
// the values that follow.
using Signal = std::function<float(int sample, double rate)>;

// The signals fill the whole buffer whatever samples says, so a count of -1 still has audio behind
// it. An empty right means a copy of left, and matches decides which way the expectations go.
struct ScreenCapture
{
    const char* name;
    double rate;
    int samples; // capturedSamples
    Signal left, right;
    bool matches;
};

std::ostream& operator<<(std::ostream& out, const ScreenCapture& c)
{
    return out << c.name;
}

Signal tone()
{
    return [](int i, double r) { return 0.4f * (float)std::sin(6.283185307179586 * 220.0 * i / r); };
}
Signal constant(float value)
{
    return [value](int, double) { return value; };
}
Signal square(float amplitude, int period)
{
    return [amplitude, period](int i, double) { return (i % period) < period / 2 ? amplitude : -amplitude; };
}
Signal spikeAt(int at)
{
    return [at](int i, double) { return i == at ? 1.0f : 0.0f; };
}
// Values stay within -6e-40 to 6e-40, below the smallest normal float of about 1.2e-38. For i = 1,
// 7919 % 13 is 2, which gives 2e-40 - 6e-40 = -4e-40. The unsigned product wraps at large i, where
// a signed one would overflow.
Signal denormalNoise()
{
    return [](int i, double) { return (float)(((unsigned)i * 7919u) % 13u) * 1.0e-40f - 6.0e-40f; };
}

// The smallest count in the table that still matches; one sample less must fail.
constexpr int eightFrames = 18432;

const std::vector<ScreenCapture>& screenCaptures()
{
    static const std::vector<ScreenCapture> cases{
        {"SevenFramesFails", 48000.0, eightFrames - 1, tone(), {}, false},
        {"EightFramesMatches", 48000.0, eightFrames, tone(), {}, true},
        {"NegativeCountFails", 48000.0, -1, tone(), {}, false},
        {"FullScaleSquareMatches", 48000.0, 16 * 48000, square(1.0f, 96), {}, true},
        {"DcMatches", 48000.0, 16 * 48000, constant(0.25f), {}, true},
        {"SingleSpikeMatches", 48000.0, 16 * 48000, spikeAt(100000), {}, true},
        {"DenormalNoiseFails", 48000.0, 16 * 48000, denormalNoise(), {}, false},
        {"SilenceFails", 48000.0, 16 * 48000, constant(0.0f), {}, false},
        {"OneSilentChannelMatches", 48000.0, 16 * 48000, tone(), constant(0.0f), true},
        {"Rate192kLongestMatches", 192000.0, 16 * 192000, tone(), {}, true},
        {"Rate192kLongestSilenceFails", 192000.0, 16 * 192000, constant(0.0f), {}, false},
    };
    return cases;
}

// A prepared processor and a lit screen on it whose clock the test holds.
class LitScreen : public ::testing::Test
{
protected:
    // The clock stays at 250000 unless a test changes it, so the 40 ticks advance the power-up by
    // their number and not by time. The final assertion runs inside SetUp, so a screen that is not
    // on stops the test before its body.
    void start(double rate)
    {
        harness.prepare(rate, 512);
        screen = std::make_unique<VekScreen>(harness.proc);
        screen->setSize(522, 358);
        screen->seedRandomForTesting(3);
        screen->setClockForTesting([this] { return clock; });
        screen->setPower(true);
        for (int i = 0; i < 40; ++i)
            screen->tickForTesting();
        ASSERT_EQ(screen->powerState, VekScreen::onState);
    }

    // Fills the capture as a finished listen leaves it.
    void capture(const ScreenCapture& c)
    {
        auto& p = harness.proc;
        for (size_t i = 0; i < p.captureLeft.size(); ++i)
        {
            p.captureLeft[i] = c.left((int)i, c.rate);
            p.captureRight[i] = c.right ? c.right((int)i, c.rate) : p.captureLeft[i];
        }
        p.capturedSamples = c.samples;
        // Stored last: this state is what tells the screen a capture is waiting, so the samples
        // and their count must be in place before it.
        p.matchState.store((int)MatchState::captured);
    }

    ProcessorHarness harness{48000.0, 512};
    std::unique_ptr<VekScreen> screen;
    juce::uint32 clock = 250000;
};

class MatchHostileScreen : public LitScreen, public ::testing::WithParamInterface<ScreenCapture>
{
protected:
    void SetUp() override { start(GetParam().rate); }
};

TEST_P(MatchHostileScreen, TheNextTickSaysMatchedOrFailed)
{
    const auto& c = GetParam();
    capture(c);
    // Attached after the set-up, so the events it holds come from the ticks below and not from
    // preparing or powering on.
    GestureRecorder recorder(harness.proc);

    screen->tickForTesting();

    EXPECT_EQ(harness.proc.matchState.load(), (int)MatchState::idle);
    EXPECT_TRUE(screen->toastVisible);
    EXPECT_EQ(screen->toastText, c.matches ? "AI MATCHED" : "AI FAILED");
    EXPECT_EQ(screen->page, c.matches ? VekScreen::eqPage : VekScreen::setupPage);
    EXPECT_EQ(screen->matchLines.isEmpty(), !c.matches);
    // A failed match must leave the parameters alone: not one event may be recorded.
    EXPECT_EQ(recorder.events().empty(), !c.matches);
    EXPECT_TRUE(live::gesturesClosed(recorder));
    EXPECT_TRUE(live::parametersInRange(harness.proc));

    // The picture of the page that follows is drawn from those values.
    screen->tickForTesting();
    const auto picture = live::paintComponent(*screen);
    EXPECT_TRUE(picture.isValid());
}

INSTANTIATE_TEST_SUITE_P(Captures, MatchHostileScreen, ::testing::ValuesIn(screenCaptures()),
                         [](const ::testing::TestParamInfo<ScreenCapture>& p)
                         { return std::string(p.param.name); });

// A capture that finishes while the pointer drags a control waits for the
// release: the match's writes never nest inside the drag's own gesture, and
// the drag's next move cannot overwrite what the match set.
struct DragCase
{
    const char* name;
    int page;
    juce::Point<float> at; // a control of the page
};

std::ostream& operator<<(std::ostream& out, const DragCase& c)
{
    return out << c.name;
}

class MatchDuringDrag : public LitScreen, public ::testing::WithParamInterface<DragCase>
{
protected:
    void SetUp() override { start(48000.0); }
};

// The capture arrives after the press, and two ticks with a move between them must leave it
// unmatched. The first tick after the release then matches it, and gesturesClosed would report a
// gesture begun twice on one parameter.
TEST_P(MatchDuringDrag, WaitsForTheRelease)
{
    const int startPage = GetParam().page;
    screen->setPage(startPage);
    screen->tickForTesting();
    GestureRecorder recorder(harness.proc);

    const auto mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    const auto at = GetParam().at;
    screen->mouseDown(live::mouseEvent(*screen, at, mods));
    // Shows that the point really hits a control; without an open gesture the waiting below would
    // prove nothing.
    ASSERT_GT(recorder.count(GestureRecorder::Kind::begin), 0) << "the press began no drag";

    capture({"", 48000.0, 4 * 48000, tone(), {}, true});
    screen->tickForTesting();
    screen->mouseDrag(live::mouseEvent(*screen, at.translated(20.0f, -10.0f), mods));
    screen->tickForTesting();
    EXPECT_EQ(harness.proc.matchState.load(), (int)MatchState::captured) << "matched under the drag";
    EXPECT_EQ(screen->page, startPage);

    screen->mouseUp(live::mouseEvent(*screen, at.translated(20.0f, -10.0f), mods));
    screen->tickForTesting();
    EXPECT_EQ(harness.proc.matchState.load(), (int)MatchState::idle);
    EXPECT_EQ(screen->toastText, "AI MATCHED");
    EXPECT_EQ(screen->page, VekScreen::eqPage);
    EXPECT_TRUE(live::gesturesClosed(recorder));
}

// The points are in the 522 by 358 screen set up by start(), so {261, 179} is its centre. The drag
// then ends 20 to the right and 10 higher, at {281, 169}.
INSTANTIATE_TEST_SUITE_P(Pages, MatchDuringDrag,
                         ::testing::Values(DragCase{"PlayPad", VekScreen::playPage, {261.0f, 179.0f}},
                                           DragCase{"TweakBar", VekScreen::tweakPage, {261.0f, 179.0f}},
                                           DragCase{"StereoWidth", VekScreen::stereoPage, {261.0f, 307.9f}},
                                           DragCase{"DelayEcho", VekScreen::delayPage, {261.0f, 182.6f}},
                                           DragCase{"SetupBar", VekScreen::setupPage, {300.0f, 90.0f}}),
                         [](const ::testing::TestParamInfo<DragCase>& p)
                         { return std::string(p.param.name); });
} // namespace
