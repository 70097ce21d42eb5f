/*
 * Drives the preset display in a real window with mouse clicks and key presses sent by external X
 * tools, then checks the parameter, the pop-up menus, the toast and the clipboard. The fixture
 * puts the display on the desktop with preset index 4 selected. Input reaches the window only
 * through the message loop, so each test sends its input, pumps messages for a while and then
 * looks at the result.
 */
#include "editor/CityDisplay.h"
#include "editor/VekScreen.h"
#include "engine/VekAudioProcessor.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

namespace juce
{
// Defined by the Linux message loop; lets a test deliver messages without a
// modal loop.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

// Pop-up menus need a real display: these run under an X server (Xvfb with a
// window manager) and skip without one. Clicks and keys go through the X
// server with xdotool, so the menus see what a user's mouse would send.
namespace
{
void pump(int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)ms;
    while (juce::Time::getMillisecondCounter() < end)
    {
        // Empties the queue, then sleeps briefly so that new events can arrive without the loop
        // spinning.
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
        juce::Thread::sleep(5);
    }
}

// Blocks the calling thread for up to ten seconds and dispatches no messages meanwhile, so callers
// pump afterwards to see the effect.
bool run(const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (!process.start(command, 0))
        return false;
    return process.waitForProcessToFinish(10000) && process.getExitCode() == 0;
}

void screenshot(const juce::String& name)
{
    const auto file = testPictureFolder().getChildFile(name + ".png");
    // Captures the whole screen because a pop-up menu is a window of its own, outside the
    // display's.
    EXPECT_TRUE(run({"import", "-window", "root", file.getFullPathName()})) << "imagemagick's import";
}

// Button 1 is the left button and 3 the right.
bool clickAt(juce::Point<int> screenPosition, int button)
{
    return run({"xdotool", "mousemove", juce::String(screenPosition.x), juce::String(screenPosition.y),
                "click", juce::String(button)});
}

bool keys(const juce::StringArray& names)
{
    juce::StringArray command{"xdotool", "key", "--delay", "60"};
    command.addArray(names);
    return run(command);
}

class CityDisplayMenuWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs an X display";
        if (!run({"xdotool", "version"}))
            GTEST_SKIP() << "needs xdotool";

        // The parameter is normalised over 59 intervals, so index 4 is 4/59; index() reverses this
        // by multiplying and rounding.
        processor.parameters.getParameter("city")->setValueNotifyingHost(4.0f / 59.0f);
        display.setBounds(20, 20, 142, 38);
        display.setBufferedToImage(true);
        // Leaves a margin of 20 on each side of the display: 20 + 142 + 20 = 182 and 20 + 38 + 20
        // = 78.
        holder.setBounds(40, 40, 182, 78);
        holder.addAndMakeVisible(display);
        holder.addToDesktop(0);
        holder.setVisible(true);
        pump(500);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pump(200);
        // TearDown also runs after a skip in SetUp, when the holder never reached the desktop.
        if (holder.isOnDesktop())
            holder.removeFromDesktop();
    }

    // Takes u as a fraction of the width, at half the height of 38: 0.5 gives x = 71 and 0.1 gives
    // x = 14.
    juce::Point<int> onScreen(float u) const
    {
        return display.localPointToGlobal(juce::Point<int>((int)(u * (float)display.getWidth()), 19));
    }

    int index() const
    {
        return (int)std::lround(processor.parameters.getParameter("city")->getValue() * 59.0f);
    }

    // Declared first because the screen and the display refer to it, so it is also destroyed last.
    VekAudioProcessor processor;
    VekScreen screen{processor};
    CityDisplay display{processor.parameters, &screen};
    juce::Component holder;
};
} // namespace

TEST_F(CityDisplayMenuWindow, ClickInTheMiddleOpensTheCharacterListAndAKeyChoosesFromIt)
{
    ASSERT_TRUE(clickAt(onScreen(0.5f), 1));
    pump(700);
    screenshot("city-display-menu-window");
    EXPECT_EQ(index(), 4) << "opening the list changes nothing";

    // The first Down highlights the first entry, the second the next one.
    ASSERT_TRUE(keys({"Down", "Down", "Return"}));
    pump(500);
    EXPECT_EQ(index(), 1);
    EXPECT_FALSE(juce::PopupMenu::dismissAllActiveMenus()) << "the menu closed with the choice";

    const auto bank = processor.presetBank.getSnapshot();
    // Guards the access to entry 1 below.
    ASSERT_GT(bank.presets.size(), 1);
    // Choosing an entry must also load its preset: the first knob value arrives in the amount
    // parameter.
    EXPECT_NEAR(processor.parameters.getParameter("amount")->getValue(), bank.presets[1].knobs[0], 1e-4f);
}

TEST_F(CityDisplayMenuWindow, RightClickOffersTheCodeAndCopiesItToTheClipboard)
{
    // A known text replaces whatever an earlier run left, so the final comparison cannot pass on
    // an old copy.
    juce::SystemClipboard::copyTextToClipboard("nothing yet");
    ASSERT_TRUE(clickAt(onScreen(0.5f), 3));
    pump(700);
    screenshot("city-display-code-menu-window");

    ASSERT_TRUE(keys({"Down", "Return"}));
    pump(500);
    EXPECT_TRUE(screen.toastVisible);
    EXPECT_EQ(screen.toastText, "PRESET CODE COPIED");
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), display.presetCodeText());
}

TEST_F(CityDisplayMenuWindow, OuterClicksStepWithoutAMenu)
{
    ASSERT_TRUE(clickAt(onScreen(0.1f), 1));
    // The left edge steps back from 4 to 3 and the right edge forward to 4 again; checking in
    // between shows that both clicks worked.
    pump(300);
    EXPECT_EQ(index(), 3);
    ASSERT_TRUE(clickAt(onScreen(0.9f), 1));
    pump(300);
    EXPECT_EQ(index(), 4);
    EXPECT_FALSE(juce::PopupMenu::dismissAllActiveMenus());
}
