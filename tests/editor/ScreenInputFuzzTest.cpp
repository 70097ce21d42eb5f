/*
 * Drives a VekScreen with seeded random events, one case per start page and seed. Each step draws
 * an event with pickOp, plays it with run, lets the audio thread process a random amount,
 * sometimes ticks the timer, and then checks the indices. The fixture's draws share one generator,
 * so adding, removing or reordering a draw changes the rest of a seed's sequence. Positions depend
 * on the current page and its open boxes, so the screen's state feeds back into its input. The
 * harness must outlive the screen, recorder and audio thread, which are built on its processor.
 */
#include "LiveEditorSupport.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// Long random sequences of pointer input, in orders a real mouse never
// sends, while the screen's timer ticks and a host's audio thread runs blocks
// between the events (stepped, so that a seed replays its sequence exactly).
// After every event the screen's indices are in range; after every sequence
// each gesture the host saw begin has ended and every parameter is finite
// and inside its range.
struct FuzzCase
{
    // Seeds both the fixture's generator and the screen's own random source.
    unsigned seed;
    // Indexes pageNames and is passed to setPage, so it must lie from 0 to numPages - 1. Events
    // may leave this page; backToStartPage returns to it.
    int startPage;
    int events;
};

// Entries stand in the order of the page numbers. They become part of test names, which googletest
// limits to letters, digits and underscores.
const char* const pageNames[VekScreen::numPages]{"Play", "Setup", "Scope",  "Tweak",
                                                 "Eq",   "Delay", "Stereo", "Imager"};

// googletest prints a parameter through this operator, so a failure shows the seed to replay
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const FuzzCase& c)
{
    return out << pageNames[c.startPage] << " page, seed " << c.seed << ", " << c.events << " events";
}

// A failure prints the operation as its number, counted from 0 in this order: 4 is drag, 17 is
// tickBurst. A new entry also needs a case in run and a weight in pickOp, without which it is not
// drawn.
enum class Op
{
    move,
    press,
    doublePress, // a second press of a double click, without the first
    rightPress,
    drag,
    rightDrag,
    release,
    doubleClick, // click, press counting two, release, then the callback
    bareDoubleClick,
    wheel,
    exit,
    setPage,         // as the analysis or the editor changes the page
    backToStartPage, // the user returns to the page the sequence is about
    listen,          // a double click on SETUP's AI button, from any page
    tweakItem,       // as the character display's arrows do
    powerToggle,
    paint,
    tickBurst
};

class ScreenInputFuzz : public ::testing::TestWithParam<FuzzCase>
{
protected:
    void SetUp() override
    {
        harness.prepare();
        screen = std::make_unique<VekScreen>(harness.proc);
        screen->setSize(522, 358);
        // The random source and the clock are replaced before the power comes on, so that start-up
        // is repeatable too.
        screen->seedRandomForTesting((juce::int64)GetParam().seed);
        screen->setClockForTesting([this] { return clock; });
        screen->setPower(true);
        // Calls tickForTesting directly rather than tick, so the clock stays at 700000 and
        // start-up takes no draws from rng.
        for (int i = 0; i < 40; ++i)
            screen->tickForTesting();
        // A failure here skips the test body but not TearDown, which then resets a null recorder
        // and audio without harm.
        ASSERT_EQ(screen->powerState, VekScreen::onState);
        screen->setPage(GetParam().startPage);
        // Created after power-up and the page change, so the record starts with the input
        // sequence.
        recorder = std::make_unique<GestureRecorder>(harness.proc);
        audio = std::make_unique<live::SteppedAudioThread>(harness.proc);
    }

    // Runs in the reverse order of SetUp. The screen's clock callback captures this, so the screen
    // goes while the fixture is still whole.
    void TearDown() override
    {
        audio.reset();
        recorder.reset();
        screen.reset();
    }

    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    // Both bounds are included: integer(0, 9) picks among ten values.
    int integer(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng); }

    // u runs from 0 to 1 across the width and v from -1 to 1 down the height, so u 0.5, v 0 is the
    // centre, (261, 179).
    static juce::Point<float> atUnits(float u, float v) { return {u * 522.0f, (v + 1.0f) / 2.0f * 358.0f}; }
    // The layer is 210 by 148 units: (180, 133) lands at about (447.4, 321.7) on the screen.
    static juce::Point<float> atLayer(float lx, float ly)
    {
        return {lx / 210.0f * 522.0f, ly / 148.0f * 358.0f};
    }

    // Where the current page has something to hit, with a little scatter.
    juce::Point<float> hotSpot()
    {
        const float jitter = uniform(-3.0f, 3.0f);
        switch (screen->page)
        {
        case VekScreen::setupPage:
            // Half the hits go to five buttons 38 units apart, centred at x 28 to 180, the rest to
            // eight rows 10 units apart, at y 37 to 107.
            if (chance(0.5))
                return atLayer(10.0f + 38.0f * (float)integer(0, 4) + 18.0f + jitter, 133.0f);
            return atLayer(uniform(20.0f, 200.0f), 37.0f + 10.0f * (float)integer(0, 7) + jitter * 0.3f);
        case VekScreen::eqPage:
        {
            // With the edit box open, 40% of the hits go to a knob and 36% (0.6 of the rest)
            // anywhere in the box. The other 24% fall through to the node menu, if open, or to a
            // node. A closed box takes no draw for its chances.
            if (screen->editBoxBand >= 1 && chance(0.4))
                return atLayer((float)(screen->editBoxX + eqfx::editKnobCentreX[integer(0, 2)]) +
                                   jitter * 2.0f,
                               (float)(screen->editBoxY + eqfx::editKnobCentreY) + jitter * 2.0f);
            if (screen->editBoxBand >= 1 && chance(0.6))
                return atLayer((float)screen->editBoxX + uniform(0.0f, (float)eqfx::editBoxWidth),
                               (float)screen->editBoxY + uniform(0.0f, (float)eqfx::editBoxHeight));
            if (screen->nodeMenuBand >= 1 && chance(0.6))
                return atLayer((float)screen->nodeMenuX + uniform(0.0f, (float)eqfx::nodeMenuWidth),
                               (float)screen->nodeMenuY + uniform(0.0f, (float)eqfx::nodeMenuHeight));
            const int node = integer(0, 9);
            // The scatter is at most 0.006 in u and 0.012 in v, about 3 and 2 pixels, to stay
            // close to the node.
            return atUnits(screen->eqNodeU[(size_t)node] + jitter * 0.002f,
                           screen->eqNodeV[(size_t)node] + jitter * 0.004f);
        }
        case VekScreen::delayPage:
        {
            static constexpr float rows[3]{-0.52f, 0.02f, 0.42f};
            return atUnits(uniform(0.1f, 0.9f), rows[integer(0, 2)] + jitter * 0.02f);
        }
        case VekScreen::stereoPage:
            return atUnits(uniform(0.0f, 1.0f), 0.72f + jitter * 0.03f);
        case VekScreen::imagerPage:
            // Half the hits go to a strip at the right edge over the full height, half to a band
            // from v -0.2 to 0.04 left of it.
            return chance(0.5) ? atUnits(uniform(0.87f, 1.0f), uniform(-1.0f, 1.0f))
                               : atUnits(uniform(0.0f, 0.9f), -0.08f + jitter * 0.04f);
        default:
            return atUnits(uniform(0.0f, 1.0f), uniform(-1.0f, 1.0f));
        }
    }

    juce::Point<float> position()
    {
        // Kinds 0 to 8 (45%) aim at a control, 9 to 15 (35%) fall on or around the screen, 16 and
        // 17 (10%) on its edges, and 18 and 19 (10%) far away.
        const int kind = integer(0, 19);
        if (kind < 9)
            return hotSpot();
        if (kind < 16) // around the screen, a margin outside it included
            return {uniform(-120.0f, 642.0f), uniform(-120.0f, 478.0f)};
        if (kind < 18) // the very edges
        {
            // Values on, just inside and just outside the borders, plus the middle. x and y are
            // drawn separately, so corners occur as well.
            static constexpr float xs[5]{0.0f, -0.001f, 521.999f, 522.0f, 261.0f};
            static constexpr float ys[5]{0.0f, -0.001f, 357.999f, 358.0f, 179.0f};
            return {xs[integer(0, 4)], ys[integer(0, 4)]};
        }
        // Far off: a pointer captured by a drag can travel anywhere.
        return {uniform(-1.0e5f, 1.0e5f), uniform(-1.0e5f, 1.0e5f)};
    }

    // Each event carries a left or right button flag, moves, exits and wheel turns included.
    juce::MouseEvent event(juce::Point<float> at, bool right = false, int clicks = 1)
    {
        const auto mods =
            right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        return live::mouseEvent(*screen, at, juce::ModifierKeys(mods), clicks);
    }

    Op pickOp()
    {
        // The weights add up to 100, matching the draw from 0 to 99, so each is a percentage. For
        // a draw of 21, move takes off 6, press takes off 14, and the remaining 1 is below 2,
        // which gives doublePress.
        static constexpr std::pair<Op, int> weights[]{{Op::move, 6},
                                                      {Op::press, 14},
                                                      {Op::doublePress, 2},
                                                      {Op::rightPress, 3},
                                                      {Op::drag, 24},
                                                      {Op::rightDrag, 2},
                                                      {Op::release, 11},
                                                      {Op::doubleClick, 9},
                                                      {Op::bareDoubleClick, 3},
                                                      {Op::wheel, 8},
                                                      {Op::exit, 3},
                                                      {Op::setPage, 1},
                                                      {Op::backToStartPage, 4},
                                                      {Op::tweakItem, 2},
                                                      {Op::powerToggle, 1},
                                                      {Op::paint, 2},
                                                      {Op::tickBurst, 3},
                                                      {Op::listen, 2}};
        int r = integer(0, 99);
        for (const auto& [op, weight] : weights)
        {
            if (r < weight)
                return op;
            r -= weight;
        }
        // Not reached while the weights total 100; with a smaller total, the leftover draws would
        // become moves.
        return Op::move;
    }

    void tick()
    {
        // Advances by at least 1, so no two of these ticks see the same time.
        clock += (juce::uint32)integer(1, 200);
        screen->tickForTesting();
    }

    // As the framework delivers one: the second press counts two clicks and
    // the double click arrives after its release.
    void doubleClick(juce::Point<float> at)
    {
        screen->mouseDown(event(at));
        screen->mouseUp(event(at));
        screen->mouseDown(event(at, false, 2));
        screen->mouseUp(event(at, false, 2));
        screen->mouseDoubleClick(event(at, false, 2));
    }

    void run(Op op)
    {
        auto& s = *screen;
        switch (op)
        {
        case Op::move:
            s.mouseMove(event(position()));
            break;
        case Op::press:
            s.mouseDown(event(position()));
            break;
        case Op::doublePress:
            s.mouseDown(event(position(), false, 2));
            break;
        case Op::rightPress:
            s.mouseDown(event(position(), true));
            break;
        case Op::drag:
            s.mouseDrag(event(position()));
            break;
        case Op::rightDrag:
            s.mouseDrag(event(position(), true));
            break;
        case Op::release:
            // One release in five reports the right button, whichever button was pressed before.
            s.mouseUp(event(position(), chance(0.2)));
            break;
        case Op::doubleClick:
            doubleClick(position());
            break;
        case Op::bareDoubleClick:
            s.mouseDoubleClick(event(position(), chance(0.2), 2));
            break;
        case Op::wheel:
        {
            juce::MouseWheelDetails wheel{};
            // No movement, small and ordinary steps both ways, and extreme steps of 40 that push a
            // value hard against its limits.
            static constexpr float deltas[7]{0.0f, 0.05f, -0.05f, 0.2f, -0.2f, 40.0f, -40.0f};
            wheel.deltaY = deltas[integer(0, 6)];
            wheel.deltaX = chance(0.2) ? uniform(-1.0f, 1.0f) : 0.0f;
            wheel.isReversed = chance(0.1);
            wheel.isInertial = chance(0.1);
            s.mouseWheelMove(event(position()), wheel);
            break;
        }
        case Op::exit:
            s.mouseExit(event(position()));
            break;
        case Op::setPage:
            // Includes two numbers below the first page and two past the last; the index check
            // after the event covers what setPage makes of them.
            s.setPage(integer(-2, VekScreen::numPages + 1));
            break;
        case Op::listen:
        {
            s.setPage(VekScreen::setupPage);
            // The fifth button of the row, hit without scatter. The page is set first because the
            // same point means something else on other pages.
            doubleClick(atLayer(10.0f + 38.0f * 4.0f + 18.0f, 133.0f));
            break;
        }
        case Op::backToStartPage:
            s.setPage(GetParam().startPage);
            break;
        case Op::tweakItem:
            s.tweakIndex = integer(0, VekScreen::numTweakItems - 1);
            break;
        case Op::powerToggle:
            s.setPower(!s.powerOn);
            break;
        case Op::paint:
        {
            // A software image keeps its pixels in ordinary memory, so painting needs no window.
            juce::Image image(juce::Image::ARGB, s.getWidth(), s.getHeight(), true,
                              juce::SoftwareImageType());
            juce::Graphics g(image);
            s.paint(g);
            break;
        }
        case Op::tickBurst:
            // Goes through tick, so one burst moves the clock by 12 to 2400.
            for (int i = 0; i < 12; ++i)
                tick();
            break;
        }
    }

    // Declared first and therefore destroyed last, after everything that uses its processor.
    ProcessorHarness harness{48000.0, 512};
    std::unique_ptr<VekScreen> screen;
    std::unique_ptr<GestureRecorder> recorder;
    std::unique_ptr<live::SteppedAudioThread> audio;
    // googletest sets the parameter before it constructs the fixture, so GetParam already works in
    // this initialiser.
    std::mt19937 rng{GetParam().seed};
    juce::uint32 clock = 700000;
};

TEST_P(ScreenInputFuzz, EverySequenceLeavesGesturesClosedAndValuesAndIndicesInRange)
{
    int listens = 0, matches = 0;
    for (int step = 0; step < GetParam().events; ++step)
    {
        const Op op = pickOp();
        // Taken before the event, so a listen is counted when this very event moves the state from
        // idle to listening.
        const int before = harness.proc.matchState.load();
        run(op);
        if (before == (int)MatchState::idle && harness.proc.matchState.load() == (int)MatchState::listening)
            ++listens;
        // A listen runs through its seconds of audio within a few dozen events.
        const bool listening = harness.proc.matchState.load() == (int)MatchState::listening;
        audio->process(listening ? integer(10, 40) : integer(0, 3));
        if (chance(0.2))
        {
            // Counts a match when this tick changes the version and leaves lines to show. Ticks
            // inside a burst and after the loop are not counted.
            const int version = screen->matchLinesVersion;
            tick();
            matches += screen->matchLinesVersion != version && !screen->matchLines.isEmpty();
        }
        // A screen switched off is switched on again soon, so most input reaches a lit page.
        if (!screen->powerOn && chance(0.3))
            screen->setPower(true);
        // Checked inside the loop and fatal, so the message names the first event that broke an
        // index.
        ASSERT_TRUE(live::screenIndicesInRange(*screen))
            << "after event " << step << " (op " << (int)op << ")";
    }

    // A real mouse ends with its button up; the host must by then have seen every gesture end.
    screen->mouseUp(event(position()));
    for (int i = 0; i < 4; ++i)
        tick();
    // A capture the audio thread finished is matched on the next tick.
    tick();

    EXPECT_TRUE(live::gesturesClosed(*recorder));
    EXPECT_TRUE(recorder->balanced(true));
    EXPECT_TRUE(live::parametersInRange(harness.proc));
    EXPECT_TRUE(live::screenIndicesInRange(*screen));
    // Without this, a sequence that touched no control would pass the gesture checks on an empty
    // record.
    EXPECT_GT(recorder->count(GestureRecorder::Kind::begin), 0) << "the sequence never reached a control";
    // These counts go into the test report for information; a sequence without a listen or a match
    // still passes.
    RecordProperty("listens", listens);
    RecordProperty("matches", matches);
    RecordProperty("hostEvents", (int)recorder->events().size());
}

std::vector<FuzzCase> fuzzCases()
{
    std::vector<FuzzCase> cases;
    // Two cases per page. The page's multiple of 7919 keeps all seeds different, so no two pages
    // replay the same draws: page 3 gets 23768 and 25784.
    for (int page = 0; page < VekScreen::numPages; ++page)
        for (unsigned seed : {11u, 2027u})
            cases.push_back({seed + (unsigned)page * 7919u, page, 500});
    return cases;
}

// Test names must be unique within the suite, which page and seed together ensure, as in
// TweakSeed23768.
std::string namedCase(const ::testing::TestParamInfo<FuzzCase>& info)
{
    return std::string(pageNames[info.param.startPage]) + "Seed" + std::to_string(info.param.seed);
}

INSTANTIATE_TEST_SUITE_P(EveryPage, ScreenInputFuzz, ::testing::ValuesIn(fuzzCases()), namedCase);
} // namespace
