/*
 * Drives the whole editor without a desktop window, through three inputs: parameter changes from
 * the host, mouse events or clicks on its controls, and hand-run ticks. Results are read back from
 * the parameters, the recorded gestures, the screen's message, the lamp levels and snapshots.
 * Parameter changes show in the controls and messages at once, while lamp levels move only when
 * the editor is ticked, so tests that need steady lamps first run 13 ticks. Controls are found by
 * their position among the editor's children, an order the first test pins down.
 */
#include "editor/VekEditor.h"

#include "editor/PowerButton.h"
#include "editor/StereoSwitch.h"
#include "engine/VekAudioProcessor.h"

#include "EditorPixelChecks.h"
#include "support/GestureRecorder.h"
#include "support/PostedMessages.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// Builds a single-click event whose target is also its originator. Positions are relative to that
// target, and downAt is where the press began, which a drag measures its distance from.
juce::MouseEvent mouseEvent(juce::Component& target, juce::Point<float> position, juce::Point<float> downAt,
                            juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                            bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target,
                            now, downAt, now, 1, dragged);
}

// The value is on the 0 to 1 scale whatever the parameter shows, and the id must name an existing
// parameter.
void setHost(VekAudioProcessor& processor, const juce::String& id, float normalised)
{
    processor.parameters.getParameter(id)->setValueNotifyingHost(normalised);
}

float normalised(VekAudioProcessor& processor, const juce::String& id)
{
    return processor.parameters.getParameter(id)->getValue();
}

struct EditorWindow : ::testing::Test
{
    EditorWindow() : editor(std::make_unique<VekEditor>(processor)) {}

    VekScreen& screen() { return editor->getScreen(); }
    // Reads as empty while the message is hidden, even if the text of an earlier one is still
    // stored.
    juce::String message() { return screen().toastVisible ? screen().toastText : juce::String(); }

    // Scale 1 makes a picture pixel equal an editor pixel, so editor coordinates can be used to
    // probe it.
    juce::Image snapshot() { return editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f); }

    // Runs the editor's own tick and not the screen's, so the lamps move here without a call to
    // the screen's tickForTesting.
    void tick(int times)
    {
        for (int i = 0; i < times; ++i)
            editor->tickForTesting();
    }

    // Gives null when the index is out of range or the child has another type, so a changed child
    // order shows up as a failed check or a null pointer.
    template<typename Type> Type* child(int index)
    {
        return dynamic_cast<Type*>(editor->getChildComponent(index));
    }

    // Must stay ahead of the editor: members are destroyed in reverse order, and the editor refers
    // to the processor.
    VekAudioProcessor processor;
    std::unique_ptr<VekEditor> editor;
};

const juce::Rectangle<int> screenBounds{79, 61, 522, 358};
} // namespace

// The indices checked here are what child() relies on in the tests below: 0 is the screen, 1 to 6
// the knobs, 7 the wear slider, 8 the stereo switch and 10 the power button.
TEST_F(EditorWindow, ChildrenBackToFrontWithTheirBounds)
{
    EXPECT_EQ(editor->getWidth(), 680);
    EXPECT_EQ(editor->getHeight(), 692);
    ASSERT_EQ(editor->getNumChildComponents(), 11);

    EXPECT_EQ(editor->getChildComponent(0), &screen());
    EXPECT_EQ(screen().getBounds(), screenBounds);
    // The screen is the one child expected to have no cached picture; children 1 to 10 must each
    // have one.
    EXPECT_EQ(screen().getCachedComponentImage(), nullptr);

    for (int i = 0; i < 6; ++i)
    {
        auto* knob = child<juce::Slider>(1 + i);
        ASSERT_NE(knob, nullptr) << "knob " << i;
        // Knobs are 50 wide and 64 apart, so the first starts at x 150 and the last at 150 + 64 x
        // 5 = 470.
        EXPECT_EQ(knob->getBounds(), juce::Rectangle<int>(150 + 64 * i, 574, 50, 50));
        EXPECT_EQ(knob->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ(knob->getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_NE(knob->getCachedComponentImage(), nullptr);
    }

    auto* wear = child<juce::Slider>(7);
    ASSERT_NE(wear, nullptr);
    EXPECT_EQ(wear->getBounds(), juce::Rectangle<int>(290, 488, 146, 34));
    EXPECT_EQ(wear->getSliderStyle(), juce::Slider::LinearHorizontal);

    auto* stereo = child<StereoSwitch>(8);
    ASSERT_NE(stereo, nullptr);
    EXPECT_EQ(stereo->getBounds(), juce::Rectangle<int>(132, 493, 44, 24));
    EXPECT_EQ(stereo->getName(), "stereo");

    EXPECT_EQ(editor->getChildComponent(9)->getBounds(), juce::Rectangle<int>(446, 486, 142, 38));

    auto* power = child<PowerButton>(10);
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(power->getBounds(), juce::Rectangle<int>(60, 578, 50, 70));
    EXPECT_EQ(power->getName(), "power");

    for (int i = 7; i <= 10; ++i)
        EXPECT_NE(editor->getChildComponent(i)->getCachedComponentImage(), nullptr) << "child " << i;
}

TEST_F(EditorWindow, OpeningShowsNoMessage)
{
    EXPECT_FALSE(screen().toastVisible);
    EXPECT_EQ(message(), "");
}

TEST_F(EditorWindow, ControlsShowTheParametersValues)
{
    setHost(processor, "amount", 0.37f);
    setHost(processor, "wear", 0.8f);
    setHost(processor, "stereo", 0.0f);
    EXPECT_NEAR(child<juce::Slider>(1)->getValue(), 0.37, 1e-6);
    EXPECT_NEAR(child<juce::Slider>(7)->getValue(), 0.8, 1e-6);
    EXPECT_FALSE(child<StereoSwitch>(8)->getToggleState());
}

struct HostChange
{
    const char* name;
    const char* id;
    // The parameter is put at before first so that going to value is a real change, even where
    // value is the parameter's default.
    float before, value;
    const char* message;
};

class EditorHostChange : public EditorWindow, public ::testing::WithParamInterface<HostChange>
{
};

TEST_P(EditorHostChange, ShowsTheControlsMessage)
{
    const auto& change = GetParam();
    setHost(processor, change.id, change.before);
    // The first change may show a message of its own; this one has to replace it.
    setHost(processor, change.id, change.value);
    EXPECT_EQ(message(), change.message);
}

// Messages show the value times 100, rounded. 0.125 gives 12.5 and must read 13, where rounding
// halves to even would give 12; 0.996 gives 99.6 and reads 100.
INSTANTIATE_TEST_SUITE_P(
    Controls, EditorHostChange,
    ::testing::Values(HostChange{"DepthHalfRoundsAwayFromZero", "amount", 0.5f, 0.125f, "DEPTH 13"},
                      HostChange{"DepthAtZero", "amount", 0.5f, 0.0f, "DEPTH 0"},
                      HostChange{"DepthAtFull", "amount", 0.5f, 1.0f, "DEPTH 100"},
                      HostChange{"Rate", "rate", 0.5f, 0.37f, "RATE 37"},
                      HostChange{"Noise", "noise", 0.5f, 0.2f, "NOISE 20"},
                      HostChange{"Filter", "filter", 0.5f, 0.75f, "FILTER 75"},
                      HostChange{"Crush", "crush", 0.5f, 0.01f, "CRUSH 1"},
                      HostChange{"MixRoundsUp", "mix", 0.5f, 0.996f, "MIX 100"},
                      HostChange{"TapeWearAtItsDefault", "wear", 0.6f, 0.25f, "TAPE WEAR 25"},
                      HostChange{"StereoOff", "stereo", 1.0f, 0.0f, "MONO"},
                      HostChange{"StereoOn", "stereo", 0.0f, 1.0f, "STEREO"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// No tick is run: the parameter change itself must switch the screen to the first state of its
// closing or opening animation.
TEST_F(EditorWindow, HostPowerChangeDrivesTheScreensPowerAnimation)
{
    ASSERT_TRUE(screen().powerOn);
    setHost(processor, "power", 0.0f);
    EXPECT_FALSE(screen().powerOn);
    EXPECT_EQ(screen().powerState, VekScreen::collapseState);
    setHost(processor, "power", 1.0f);
    EXPECT_TRUE(screen().powerOn);
    EXPECT_EQ(screen().powerState, VekScreen::lineState);
    EXPECT_EQ(message(), "") << "power shows no message";
}

struct JackClick
{
    const char* name;
    // Output positions are 0 for line out, 1 for headphones and 2 for the room. The parameter
    // holds half of that: 0, 0.5 or 1.
    int auxBefore;
    float x, y;
    int auxAfter;
    const char* message;
};

class EditorJack : public EditorWindow, public ::testing::WithParamInterface<JackClick>
{
};

TEST_P(EditorJack, ClickSetsTheOutputInOneGesture)
{
    const auto& click = GetParam();
    setHost(processor, "aux", 0.5f * (float)click.auxBefore);
    // Created after the starting position is set, so that the recorder sees the click alone.
    GestureRecorder recorder(processor);

    const juce::Point<float> at{click.x, click.y};
    editor->mouseDown(mouseEvent(*editor, at, at));

    EXPECT_NEAR(normalised(processor, "aux"), 0.5f * (float)click.auxAfter, 1e-6);
    EXPECT_EQ(recorder.count(GestureRecorder::Kind::begin, "aux"), 1);
    EXPECT_EQ(recorder.count(GestureRecorder::Kind::end, "aux"), 1);
    EXPECT_TRUE(recorder.balanced());
    // A click on a jack must leave all other parameters alone.
    EXPECT_EQ(recorder.touchedIds(), std::vector<juce::String>{"aux"});
    EXPECT_EQ(message(), click.message);
}

// The jacks are centred at (575, 599) and (605, 599). Clicks 12.9 and 12.5 pixels off still hit,
// while EditorJackMiss shows that 13 misses. Clicking the jack already plugged goes back to line
// out; clicking the other one moves the plug straight over.
INSTANTIATE_TEST_SUITE_P(
    Outputs, EditorJack,
    ::testing::Values(JackClick{"HeadphonesFromLineOut", 0, 575.0f, 599.0f, 1, "HEADPHONES"},
                      JackClick{"HeadphonesAgainUnplugs", 1, 575.0f, 599.0f, 0, "LINE OUT"},
                      JackClick{"HeadphonesFromRoom", 2, 575.0f, 599.0f, 1, "HEADPHONES"},
                      JackClick{"HeadphonesNearTheRimStillHits", 0, 575.0f + 12.9f, 599.0f, 1, "HEADPHONES"},
                      JackClick{"RoomFromLineOut", 0, 605.0f, 599.0f, 2, "ROOM CAM"},
                      JackClick{"RoomAgainUnplugs", 2, 605.0f, 599.0f, 0, "LINE OUT"},
                      JackClick{"RoomFromHeadphones", 1, 605.0f, 599.0f + 12.5f, 2, "ROOM CAM"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(EditorWindow, AnyMouseButtonPlugsAJack)
{
    const juce::Point<float> at{605.0f, 599.0f};
    editor->mouseDown(mouseEvent(*editor, at, at, juce::ModifierKeys::rightButtonModifier));
    // 1.0 is the room, the jack under the click.
    EXPECT_NEAR(normalised(processor, "aux"), 1.0f, 1e-6);
}

struct Miss
{
    const char* name;
    float x, y;
};

class EditorJackMiss : public EditorWindow, public ::testing::WithParamInterface<Miss>
{
};

// Starting from headphones makes a false hit on either jack visible, since one would unplug to 0
// and the other would move to 1. The empty message also shows that a host change of this parameter
// is silent, unlike a click.
TEST_P(EditorJackMiss, DoesNothing)
{
    setHost(processor, "aux", 0.5f);
    GestureRecorder recorder(processor);
    const juce::Point<float> at{GetParam().x, GetParam().y};
    editor->mouseDown(mouseEvent(*editor, at, at));
    EXPECT_TRUE(recorder.events().empty());
    EXPECT_NEAR(normalised(processor, "aux"), 0.5f, 1e-6);
    EXPECT_EQ(message(), "");
}

INSTANTIATE_TEST_SUITE_P(Clicks, EditorJackMiss,
                         ::testing::Values(Miss{"ThirteenRightOfHeadphones", 588.0f, 599.0f},
                                           Miss{"ThirteenAboveHeadphones", 575.0f, 586.0f},
                                           Miss{"ThirteenBelowRoom", 605.0f, 612.0f},
                                           Miss{"ThirteenRightOfRoom", 618.0f, 599.0f},
                                           Miss{"ThePanelElsewhere", 20.0f, 600.0f}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Presses at the knob's centre and drags upwards in seven moves of 3 pixels, from y 22 to y 4.
// However many values are set on the way, they must lie within one begin and one end, or a host
// would record the drag as several edits.
TEST_F(EditorWindow, KnobDragIsOneGestureFromPressToRelease)
{
    auto& knob = *child<juce::Slider>(1);
    GestureRecorder recorder(processor);
    const juce::Point<float> down{25.0f, 25.0f};

    knob.mouseDown(mouseEvent(knob, down, down));
    for (float y = 22.0f; y >= 4.0f; y -= 3.0f)
        knob.mouseDrag(mouseEvent(knob, {25.0f, y}, down, juce::ModifierKeys::leftButtonModifier, true));
    knob.mouseUp(mouseEvent(knob, {25.0f, 4.0f}, down, juce::ModifierKeys(), true));

    EXPECT_EQ(recorder.count(GestureRecorder::Kind::begin, "amount"), 1);
    EXPECT_EQ(recorder.count(GestureRecorder::Kind::end, "amount"), 1);
    // At least two values are needed to show that the parameter follows the drag and is not just
    // set on release.
    EXPECT_GE(recorder.count(GestureRecorder::Kind::set, "amount"), 2);
    EXPECT_TRUE(recorder.balanced());
    EXPECT_GT(normalised(processor, "amount"), 0.5f);
    EXPECT_EQ(message(), "DEPTH " + juce::String(juce::roundToInt(100.0f * normalised(processor, "amount"))));
    // The drag must not leave the pointer hidden or changed.
    EXPECT_EQ(knob.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));
}

TEST_F(EditorWindow, SwitchClicksAreOneGestureEach)
{
    GestureRecorder recorder(processor);
    child<StereoSwitch>(8)->triggerClick();
    // triggerClick only posts a message, so the click takes effect when the queue is run; checking
    // before this would see the old value.
    deliverPostedMessages();
    EXPECT_EQ(normalised(processor, "stereo"), 0.0f);
    EXPECT_EQ(message(), "MONO");

    child<PowerButton>(10)->triggerClick();
    deliverPostedMessages();
    EXPECT_EQ(normalised(processor, "power"), 0.0f);
    EXPECT_FALSE(screen().powerOn);

    EXPECT_EQ(recorder.count(GestureRecorder::Kind::begin, "stereo"), 1);
    EXPECT_EQ(recorder.count(GestureRecorder::Kind::begin, "power"), 1);
    EXPECT_TRUE(recorder.balanced());
}

// Each tick covers three quarters of what is left: 0, 0.75, 0.9375 and so on, leaving 0.25 to the
// power n after n ticks. After 12 ticks that is 2 to the power -24, the smallest gap a float can
// hold just below 1. After 13 the rest is rounded away and the level is exactly 1, so exact
// comparison works.
TEST_F(EditorWindow, LampsRiseToFullOnTheThirteenthTick)
{
    ASSERT_EQ(editor->getPowerLevel(), 0.0f);
    tick(1);
    EXPECT_EQ(editor->getPowerLevel(), 0.75f);
    tick(1);
    EXPECT_EQ(editor->getPowerLevel(), 0.9375f);
    tick(10);
    EXPECT_LT(editor->getPowerLevel(), 1.0f) << "tick 12";
    tick(1);
    EXPECT_EQ(editor->getPowerLevel(), 1.0f) << "tick 13";
    EXPECT_EQ(editor->getStereoLevel(), 1.0f);
    // The switch is only repainted for moves of more than 0.002.
    EXPECT_NEAR(child<StereoSwitch>(8)->level, 1.0f, 0.002f);
    // The fifth tick brings the lamp to about 0.99902. The 0.00098 left is less than 0.002, so the
    // switch stays there although the lamp itself goes on to 1.
    EXPECT_LT(child<StereoSwitch>(8)->level, 1.0f);
}

// Both lamps start from exactly 1 after 13 ticks. The levels are compared exactly, so the two must
// take identical steps all the way down.
TEST_F(EditorWindow, PowerOffFadesBothLampsTogetherToExactlyDark)
{
    tick(13);
    setHost(processor, "power", 0.0f);
    for (int i = 1; i <= 31; ++i)
    {
        tick(1);
        EXPECT_GT(editor->getPowerLevel(), 0.0f) << "tick " << i;
        EXPECT_EQ(editor->getStereoLevel(), editor->getPowerLevel()) << "tick " << i;
    }
    tick(1);
    EXPECT_EQ(editor->getPowerLevel(), 0.0f) << "tick 32";
    EXPECT_EQ(editor->getStereoLevel(), 0.0f);
    // On the way up the switch may stop just short of 1, but here the 0.002 threshold must not
    // leave a faint remainder: it has to end at exactly 0.
    EXPECT_EQ(child<StereoSwitch>(8)->level, 0.0f);
    EXPECT_TRUE(child<StereoSwitch>(8)->getToggleState()) << "the switch itself stays on";
}

TEST_F(EditorWindow, StereoLampFollowsTheSwitchOnlyWhilePowered)
{
    tick(13);
    setHost(processor, "stereo", 0.0f);
    // As many ticks as a full fade to exactly zero takes.
    tick(32);
    EXPECT_EQ(editor->getStereoLevel(), 0.0f);
    EXPECT_EQ(editor->getPowerLevel(), 1.0f);
}

// Ticking, painting and closing the editor must not write to the processor, so its saved state has
// to match byte for byte.
TEST_F(EditorWindow, ClosingLeavesTheProcessorUntouched)
{
    juce::MemoryBlock before;
    processor.getStateInformation(before);
    tick(40);
    (void)snapshot();
    editor.reset();

    juce::MemoryBlock after;
    processor.getStateInformation(after);
    EXPECT_EQ(before, after);
    EXPECT_EQ(processor.getActiveEditor(), nullptr);

    // And a new window opens on the same processor as the first did.
    editor = std::make_unique<VekEditor>(processor);
    // A new editor starts with dark lamps, whatever level the closed one had reached.
    EXPECT_EQ(editor->getPowerLevel(), 0.0f);
    EXPECT_FALSE(screen().toastVisible);
}

TEST(EditorWindows, TwoInstancesPaintTheSameChassisSideBySide)
{
    VekAudioProcessor first, second;
    // Power goes off before the editors are built, so their lamps start at rest in the dark and
    // have nothing to fade.
    for (auto* p : {&first, &second})
        setHost(*p, "power", 0.0f);

    VekEditor a(first), b(second);
    const auto pictureA = a.createComponentSnapshot(a.getLocalBounds(), true, 1.0f);
    const auto pictureB = b.createComponentSnapshot(b.getLocalBounds(), true, 1.0f);
    // The screen's rectangle is left out of the comparison because the two screens are not given a
    // common random seed here.
    EXPECT_EQ(pixelchecks::countDifferences(pictureA, pictureB, {}, screenBounds), 0);
    EXPECT_TRUE(pixelchecks::identical(a.getChassisImage(), b.getChassisImage()));
    EXPECT_EQ(a.getSpillComputations(), 0) << "power off and lamps at rest: no spill";
    saveTestPicture(pictureA, "editor-power-off");
}

TEST_F(EditorWindow, CableHangsOnlyFromThePluggedJack)
{
    // Takes a fresh snapshot and reads one pixel on the cable's path below a jack: x 575 gives
    // column 578 and x 605 gives column 608.
    auto cablePixels = [&](float x)
    {
        // The cable passes x + 2.75 at y 639 halfway down its curve.
        const auto picture = snapshot();
        return pixelchecks::brightness(picture.getPixelAt(juce::roundToInt(x + 2.75f), 639));
    };

    // No tick runs between the snapshots, so the lamp levels stay put and a changed pixel comes
    // from the cable.
    setHost(processor, "aux", 0.0f);
    const float lineOutHeadphones = cablePixels(575.0f), lineOutRoom = cablePixels(605.0f);
    setHost(processor, "aux", 0.5f);
    const float headphones = cablePixels(575.0f), headphonesRoom = cablePixels(605.0f);
    setHost(processor, "aux", 1.0f);
    const float room = cablePixels(605.0f), roomHeadphones = cablePixels(575.0f);

    EXPECT_NE(headphones, lineOutHeadphones);
    EXPECT_NE(room, lineOutRoom);
    // With the other jack plugged, the pixel must equal the line-out one exactly: no trace of a
    // cable is allowed there.
    EXPECT_EQ(headphonesRoom, lineOutRoom);
    EXPECT_EQ(roomHeadphones, lineOutHeadphones);
}

// Counts spill computations across paints: a repeated paint with nothing changed must add none,
// and one tick of falling lamps must add exactly one.
TEST_F(EditorWindow, SpillIsComputedOnlyWhenWhatItShowsChanged)
{
    tick(13); // lamps at full: they no longer move
    (void)snapshot();
    const int computed = editor->getSpillComputations();
    // Just a lower bound, as the ticks leading up to this paint may have needed more than one.
    EXPECT_GE(computed, 1);
    const auto first = snapshot();
    EXPECT_EQ(editor->getSpillComputations(), computed) << "nothing changed";

    setHost(processor, "power", 0.0f);
    tick(1);
    (void)snapshot();
    EXPECT_EQ(editor->getSpillComputations(), computed + 1) << "the lamps moved";
    (void)first;
}

TEST_F(EditorWindow, PictureOfTheWholeWindow)
{
    setHost(processor, "aux", 0.5f);
    tick(13);
    const auto picture = snapshot();
    saveTestPicture(picture, "editor-power-on");
    // The window has 680 x 692 = 470560 pixels, of which at most 9 may count as blank.
    EXPECT_GT(pixelchecks::countInked(picture, picture.getBounds()), 680 * 692 - 10);
}
