#pragma once

#include "ScreenTestFixture.h"
#include "support/GestureRecorder.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Synthetic mouse input for a lit screen of the editor's size, with a
// recorder of what the host is told about parameter changes.
class ScreenInputTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        screen->powerState = VekScreen::onState;
        screen->powerOn = true;
        recorder = std::make_unique<GestureRecorder>(processor);
    }

    void TearDown() override { recorder.reset(); }

    juce::MouseEvent event(float x, float y, bool right = false, int clicks = 1) const
    {
        const juce::Point<float> at{x, y};
        const auto mods =
            right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(
            juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(mods),
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY, screen.get(), screen.get(), now, at, now, clicks, false);
    }

    void press(float x, float y, int clicks = 1) { screen->mouseDown(event(x, y, false, clicks)); }
    void rightPress(float x, float y) { screen->mouseDown(event(x, y, true)); }
    void drag(float x, float y) { screen->mouseDrag(event(x, y)); }
    void release(float x, float y) { screen->mouseUp(event(x, y)); }
    void click(float x, float y)
    {
        press(x, y);
        release(x, y);
    }
    // As the framework delivers one: the second press counts two clicks and
    // the double click arrives after its release.
    void doubleClick(float x, float y)
    {
        click(x, y);
        press(x, y, 2);
        release(x, y);
        screen->mouseDoubleClick(event(x, y, false, 2));
    }
    void wheel(float deltaY)
    {
        juce::MouseWheelDetails details{};
        details.deltaY = deltaY;
        screen->mouseWheelMove(event(100.0f, 100.0f), details);
    }

    // Component pixels of a point given in screen units (u 0..1, V -1..1)
    // and in layer units (210 x 148).
    static float xOfU(float u) { return u * 522.0f; }
    static float yOfV(float v) { return (v + 1.0f) / 2.0f * 358.0f; }
    static float xOfLayer(float lx) { return lx / 210.0f * 522.0f; }
    static float yOfLayer(float ly) { return ly / 148.0f * 358.0f; }

    // The middle of SETUP slot i (0..7) and of bottom button b (0..4).
    static float setupSlotY(int slot) { return yOfLayer(32.0f + 10.0f * (float)slot + 5.0f); }
    static float setupButtonX(int b) { return xOfLayer(10.0f + 38.0f * (float)b + 18.0f); }
    static float setupButtonY() { return yOfLayer(133.0f); }

    float normalised(const juce::String& id) const
    {
        return processor.parameters.getParameter(id)->getValue();
    }

    std::unique_ptr<GestureRecorder> recorder;
};
