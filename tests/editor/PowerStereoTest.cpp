/*
 * Draws the power key and the stereo switch into images and compares regions of them to show which
 * parts react to toggle state, hover, mouse-down and lamp level, and which must not. Two small
 * subclasses call paintButton with the flags given directly, so no mouse events or window are
 * needed. Most checks come in pairs: one region must change while another stays identical.
 */
#include "editor/PowerButton.h"
#include "editor/StereoSwitch.h"

#include "EditorPixelChecks.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

namespace
{
// The drawing with the framework's flags given directly.
struct PowerKeyUnderTest : PowerButton
{
    // The bounds match the 50 by 70 image; no parent lays the button out here, so it sets its own
    // size.
    PowerKeyUnderTest() : PowerButton("power") { setBounds(0, 0, 50, 70); }
    juce::Image picture(bool highlighted, bool down)
    {
        return pixelchecks::paint(50, 70, [&](juce::Graphics& g) { paintButton(g, highlighted, down); });
    }
};

struct StereoSwitchUnderTest : StereoSwitch
{
    StereoSwitchUnderTest() : StereoSwitch("stereo") { setBounds(0, 0, 44, 24); }
    juce::Image picture(bool highlighted = false, bool down = false)
    {
        return pixelchecks::paint(44, 24, [&](juce::Graphics& g) { paintButton(g, highlighted, down); });
    }
};

const juce::Colour panel(0xff16161a);

// Lays a picture over the panel colour, so that brightness is read as it appears with the panel
// behind it, even where the drawing is translucent.
juce::Image onPanel(const juce::Image& picture)
{
    return pixelchecks::paint(
        picture.getWidth(), picture.getHeight(), [&](juce::Graphics& g) { g.drawImageAt(picture, 0, 0); },
        panel);
}
} // namespace

TEST(PowerKey, LooksTheSameWithPowerOnOrOff)
{
    PowerKeyUnderTest key;
    key.setToggleState(false, juce::dontSendNotification);
    const auto off = key.picture(false, false);
    key.setToggleState(true, juce::dontSendNotification);
    EXPECT_TRUE(pixelchecks::identical(off, key.picture(false, false)));
    // Painting twice in one state must give the same pixels, or the region comparisons in the
    // tests below would report changes that no flag caused.
    EXPECT_TRUE(pixelchecks::identical(off, key.picture(false, false))) << "speckles and scratches repeat";
    saveTestPicture(onPanel(off), "power-key-up");
}

TEST(PowerKey, HeldDownTheFaceSinksButKeySquareAndLabelStay)
{
    PowerKeyUnderTest key;
    const auto up = key.picture(false, false);
    const auto down = key.picture(false, true);
    saveTestPicture(onPanel(down), "power-key-down");

    EXPECT_GT(pixelchecks::countDifferences(up, down, {5, 1, 40, 40}), 200);
    // The label's rectangle is (0, 51, 50, 19): it carries the text and does not move.
    EXPECT_EQ(pixelchecks::countDifferences(up, down, {0, 51, 50, 19}), 0);
    // Keeps the zero above from passing on an empty label.
    EXPECT_GT(pixelchecks::countInked(up, {0, 51, 50, 19}, 100), 20);
}

TEST(PowerKey, HoverBrightensOnlyTheFace)
{
    PowerKeyUnderTest key;
    const auto plain = key.picture(false, false);
    const auto hovered = key.picture(true, false);
    EXPECT_GT(pixelchecks::countDifferences(plain, hovered, {5, 1, 40, 40}), 500);
    EXPECT_EQ(pixelchecks::countDifferences(plain, hovered, {0, 45, 50, 25}), 0);
}

// The toggle state stays on for both pictures, so level alone accounts for the difference, and a
// switch that is on can still show a dark lamp.
TEST(StereoSwitchArt, LampShowsItsLevelWhateverTheSwitchState)
{
    StereoSwitchUnderTest button;
    button.setToggleState(true, juce::dontSendNotification);
    button.level = 0.0f;
    const auto dark = onPanel(button.picture());
    button.level = 1.0f;
    const auto lit = onPanel(button.picture());
    saveTestPicture(dark, "stereo-switch-on-dark");
    saveTestPicture(lit, "stereo-switch-on-lit");

    // The glass round (37, 12): dark green at rest, bright green lit, with
    // the hot spot near white at its upper left.
    EXPECT_LT(dark.getPixelAt(38, 13).getGreen(), 60);
    EXPECT_GT(lit.getPixelAt(38, 13).getGreen(), 120);
    // Green must lead red by more than 60, so a lamp that merely turned white would not pass.
    EXPECT_GT(lit.getPixelAt(38, 13).getGreen(), lit.getPixelAt(38, 13).getRed() + 60);
    EXPECT_GT(pixelchecks::brightness(lit.getPixelAt(36, 11)), 0.8f);
    EXPECT_LT(pixelchecks::brightness(dark.getPixelAt(36, 11)), 0.35f);

    // The cap (centre (12, 12)) is untouched by the lamp.
    EXPECT_EQ(pixelchecks::countDifferences(dark, lit, {0, 0, 26, 24}), 0);
}

TEST(StereoSwitchArt, SwitchedOnTheCapGoesInAndStaysIn)
{
    StereoSwitchUnderTest button;
    button.setToggleState(false, juce::dontSendNotification);
    const auto out = onPanel(button.picture());
    button.setToggleState(true, juce::dontSendNotification);
    const auto in = onPanel(button.picture());
    saveTestPicture(out, "stereo-switch-off");

    EXPECT_GT(pixelchecks::countDifferences(out, in, {0, 0, 26, 24}), 100);
    // The pressed cap is darker at its top, under the well's shadow.
    EXPECT_LT(pixelchecks::brightness(in.getPixelAt(12, 6)), pixelchecks::brightness(out.getPixelAt(12, 6)));
}

TEST(StereoSwitchArt, HoldingTheMouseDownChangesNothing)
{
    StereoSwitchUnderTest button;
    for (bool on : {false, true})
    {
        button.setToggleState(on, juce::dontSendNotification);
        EXPECT_TRUE(pixelchecks::identical(button.picture(false, false), button.picture(false, true)));
        // Hover does change the picture, which shows that the flags reach the drawing and that the
        // equality above means something.
        EXPECT_FALSE(pixelchecks::identical(button.picture(false, false), button.picture(true, false)));
    }
}
