/*
 * Gives the EQ page tests a real processor and a screen put straight into its powered EQ state,
 * with no ticks or power-up. A test changes parameters or the screen's own fields, then sends
 * mouse events built here to the screen's handlers or has the layer drawn, and reads the result
 * back from the layer's words. Component pixels (522 x 358), screen units and layer units (210 x
 * 148) all meet here; the mouse helpers take component pixels, so other positions go through
 * atScreen or atLayer first.
 */
#pragma once

#include "editor/ScreenEqFxTexts.h"
#include "editor/ScreenUnderTest.h"
#include "engine/VekAudioProcessor.h"
#include "support/GestureRecorder.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

// Test names of a table of cases: each case carries its own name.
template<typename Case> std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    // Google Test accepts only letters, digits and underscores here, and no name twice in a table.
    return info.param.name;
}

// A screen of the editor's size showing the EQ page, switched on, with an
// empty node table that a test fills where it needs nodes.
class EqScreenTest : public ::testing::Test
{
protected:
    static constexpr int width = 522, height = 358;

    EqScreenTest()
    {
        screen.setSize(width, height);
        screen.page = VekScreen::eqPage;
        screen.powerState = VekScreen::onState;
        screen.powerOn = true;
        screen.eqNodeShown.fill(false);
    }

    juce::RangedAudioParameter& param(const juce::String& id)
    {
        auto* p = proc.parameters.getParameter(id);
        if (p == nullptr)
            ADD_FAILURE() << "no parameter " << id;
        return *p;
    }
    float value(const juce::String& id) { return param(id).getValue(); }
    // The plain value, in dB for a band's gain; value() gives the same setting as a 0..1 position.
    float raw(const juce::String& id) { return proc.parameters.getRawParameterValue(id)->load(); }
    void set(const juce::String& id, float normalised) { param(id).setValueNotifyingHost(normalised); }
    // Converts through the parameter's own range, so a test can write -4.5 for a gain; set() takes
    // the 0..1 position.
    void setRaw(const juce::String& id, float plain) { set(id, param(id).convertTo0to1(plain)); }

    static juce::String band(int n, const char* suffix) { return "eq" + juce::String(n) + suffix; }

    void showNode(int node, float u, float v)
    {
        screen.eqNodeU[(size_t)node] = u;
        screen.eqNodeV[(size_t)node] = v;
        screen.eqNodeShown[(size_t)node] = true;
    }

    // Component pixels of screen units (u 0..1, v -1..1) and of layer units.
    static juce::Point<float> atScreen(float u, float v)
    {
        // v runs downwards: -1 is the top edge and 1 the bottom, so (0.5, 0) becomes the centre
        // (261, 179).
        return {u * (float)width, (v + 1.0f) * 0.5f * (float)height};
    }
    static juce::Point<float> atLayer(float lx, float ly)
    {
        // The two axes scale by slightly different factors, about 2.49 and 2.42; layer point (105,
        // 74) becomes (261, 179).
        return {lx / 210.0f * (float)width, ly / 148.0f * (float)height};
    }

    // The press position is given as p too, so even a dragged event reports no distance from its
    // start. A handler sees movement only by comparing one event's position with another's.
    juce::MouseEvent event(juce::Point<float> p, bool right = false, int clicks = 1, bool dragged = false)
    {
        const auto mods =
            right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        const auto time = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f,
                                0.0f, 0.0f, &screen, &screen, time, p, time, clicks, dragged);
    }
    // No button and a click count of 0, as for a pointer that only hovers.
    juce::MouseEvent moveEvent(juce::Point<float> p)
    {
        const auto time = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys(),
                                0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &screen, &screen, time, p, time, 0, false);
    }
    static juce::MouseWheelDetails wheel(float deltaY)
    {
        juce::MouseWheelDetails w;
        w.deltaX = 0.0f;
        w.deltaY = deltaY;
        w.isReversed = false;
        w.isSmooth = false;
        w.isInertial = false;
        return w;
    }

    // What the framework delivers for a press and release, a double click
    // (its mouseDoubleClick comes after the second release) and a drag.
    void click(juce::Point<float> p, bool right = false)
    {
        screen.mouseDown(event(p, right));
        screen.mouseUp(event(p, right));
    }
    void doubleClick(juce::Point<float> p)
    {
        // The first pair carries click count 1 and the second 2, so the single-click path runs
        // before the double click arrives.
        click(p);
        screen.mouseDown(event(p, false, 2));
        screen.mouseUp(event(p, false, 2));
        screen.mouseDoubleClick(event(p, false, 2));
    }
    void dragAcross(juce::Point<float> from, juce::Point<float> to, int steps = 8)
    {
        screen.mouseDown(event(from));
        // Starts at 1 because the press already stands at the start point; the last step lands
        // exactly on the end. From x 0 to 80 in 8 steps gives 10, 20 and so on up to 80.
        for (int i = 1; i <= steps; ++i)
            screen.mouseDrag(event(from + (to - from) * ((float)i / (float)steps), false, 1, true));
        screen.mouseUp(event(to, false, 1, true));
    }

    // Layer pixels: premultiplied 0xAARRGGBB words, 210 per row.
    static uint32_t pixel(const VekScreen::Layer& layer, int x, int y)
    {
        // There is no range check, so x must be 0..209 and y 0..147. Column 137 of row 15 is word
        // 3287.
        return layer[(size_t)(y * 210 + x)];
    }
    static int alpha(const VekScreen::Layer& layer, int x, int y) { return (int)(pixel(layer, x, y) >> 24); }
    static int green(const VekScreen::Layer& layer, int x, int y)
    {
        return (int)((pixel(layer, x, y) >> 8) & 0xffu);
    }
    // Whether anything is drawn in a box of the layer.
    static bool anyInk(const VekScreen::Layer& layer, juce::Rectangle<int> box)
    {
        // Right and bottom lie one past the box: {60, 6, 144, 10} covers columns 60..203 and rows
        // 6..15.
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                if (alpha(layer, x, y) != 0)
                    return true;
        return false;
    }

    // A layer as a picture: blown up three times over the EQ page's dark base.
    static juce::Image layerPicture(const VekScreen::Layer& layer)
    {
        constexpr int scale = 3;
        // Created without clearing, as the loops below write each pixel.
        juce::Image image(juce::Image::RGB, 210 * scale, 148 * scale, false, juce::SoftwareImageType());
        juce::Image::BitmapData out(image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < 148 * scale; ++y)
            for (int x = 0; x < 210 * scale; ++x)
            {
                // Whole-number division repeats a layer pixel over a 3 x 3 block: x 0, 1 and 2 all
                // read column 0.
                const auto p = pixel(layer, x / scale, y / scale);
                const float a = (float)(p >> 24) / 255.0f;
                // The layer's colour is already multiplied by its alpha, so only the base is
                // weighted. Alpha 0 leaves the base (4, 6, 8); alpha 255 gives the layer's colour
                // alone.
                const auto over = [a](uint32_t premultiplied, float base)
                { return (juce::uint8)juce::jlimit(0.0f, 255.0f, (float)premultiplied + base * (1.0f - a)); };
                out.setPixelColour(x, y,
                                   juce::Colour(over((p >> 16) & 0xffu, 4.0f), over((p >> 8) & 0xffu, 6.0f),
                                                over(p & 0xffu, 8.0f)));
            }
        return image;
    }

    // Has to stay above screen, which is built on it: members are built in this order and
    // destroyed in reverse, so the processor outlives the screen.
    VekAudioProcessor proc;
    ScreenUnderTest screen{proc};
};
