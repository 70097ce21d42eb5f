/*
 * Paints a round cap in a dark well on the left and a small lamp on the right, layered back to
 * front. The toggle state picks the cap's size, offset and shading, while `level` alone sets the
 * lamp's colours and glints, so the two can disagree during a fade. The editor keeps this button
 * buffered as an image, so a new `level` shows only after a repaint, which its tick requests.
 */
#include "editor/StereoSwitch.h"

#include "editor/ArtColours.h"

namespace
{
using artcolours::black;
using artcolours::white;
} // namespace

StereoSwitch::~StereoSwitch() = default;

void StereoSwitch::paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto bounds = getLocalBounds().toFloat();
    const float cx = bounds.getX() + 12.0f;
    const float cy = bounds.getY() + bounds.getHeight() / 2.0f;
    const float lx = bounds.getRight() - 7.0f;

    // Switched on, the cap sits lower in its well: smaller and pressed in.
    const bool on = getToggleState();
    const float capRadius = on ? 8.2f : 9.4f;
    const float press = on ? 0.7f : 0.0f;
    // Pressed, the face spans cy - 7.5 to cy + 8.9, still inside the well's radius of 11.
    const juce::Rectangle<float> face(cx - capRadius, cy - capRadius + press, 2.0f * capRadius,
                                      2.0f * capRadius);

    g.setColour(black(0.06f));
    g.fillEllipse(cx - 15.0f, cy - 2.1f, 30.0f, 23.0f);
    g.setColour(black(0.12f));
    g.fillEllipse(cx - 13.0f, cy - 5.3f, 26.0f, 22.0f);
    g.setColour(black(0.18f));
    g.fillEllipse(cx - 12.0f, cy - 7.6f, 24.0f, 22.0f);

    g.setColour(black(0.65f));
    g.fillEllipse(cx - 11.0f, cy - 11.0f, 22.0f, 22.0f);
    g.setColour(white(0.05f));
    g.drawEllipse(cx - 11.4f, cy - 11.0f, 22.8f, 22.8f, 0.9f);

    g.setGradientFill(juce::ColourGradient(juce::Colour(on ? 0xff17171b : 0xff2c2c33), cx, face.getY(),
                                           juce::Colour(0xff0d0d10), cx, face.getBottom(), false));
    g.fillEllipse(face);

    // The break is the only exit, reached because rho shrinks by 1.7 each turn: switched on it
    // runs 6.6, 4.9, 3.2, 1.5, then stops at -0.2.
    for (int ring = 0;; ++ring)
    {
        const float rho = capRadius - 1.6f - 1.7f * (float)ring;
        if (rho <= 1.0f)
            break;
        g.setColour(black(0.38f));
        g.drawEllipse(cx - rho, cy + press - rho, 2.0f * rho, 2.0f * rho, 0.8f);
        g.setColour(white(on ? 0.03f : 0.06f));
        g.drawEllipse(cx - rho, cy + press - rho + 0.6f, 2.0f * rho, 2.0f * rho, 0.6f);
    }

    if (on)
    {
        // The saved state ends with this block; without it the clip to the cap would also cut away
        // the lamp drawn later.
        juce::Graphics::ScopedSaveState state(g);
        juce::Path clip;
        clip.addEllipse(face);
        g.reduceClipRegion(clip);
        g.setGradientFill(juce::ColourGradient(black(0.55f), cx, face.getY(),
                                               juce::Colours::black.withAlpha(0.0f), cx, face.getY() + 5.0f,
                                               false));
        g.fillEllipse(face);
    }
    else
    {
        juce::Path lift;
        // Angles run clockwise from twelve o'clock in radians, so this lights the cap's left edge.
        // The press offset can be left out, being 0 here.
        lift.addCentredArc(cx, cy, capRadius - 0.4f, capRadius - 0.4f, 0.0f, -2.2f, -0.9f, true);
        g.setColour(white(0.16f));
        g.strokePath(lift, juce::PathStrokeType(1.0f));
    }

    g.setColour(juce::Colour(0xff08080a));
    g.fillEllipse(lx - 4.0f, cy - 4.0f, 8.0f, 8.0f);
    g.setColour(black(0.6f));
    g.drawEllipse(lx - 4.0f, cy - 4.0f, 8.0f, 8.0f, 0.9f);

    const auto centre = juce::Colour(0xff123f18).interpolatedWith(juce::Colour(0xff6dff7a), level);
    const auto edge = juce::Colour(0xff06180a).interpolatedWith(juce::Colour(0xff0f7a1e), level);
    g.setGradientFill(juce::ColourGradient(centre, lx - 0.7f, cy - 0.9f, edge, lx + 2.08f, cy + 2.6f, true));
    g.fillEllipse(lx - 2.6f, cy - 2.6f, 5.2f, 5.2f);

    if (level > 0.03f)
    {
        g.setColour(juce::Colour(0xffe4ffe6).withAlpha(0.95f * level));
        g.fillEllipse(lx - 0.9f, cy - 1.0f, 1.6f, 1.6f);
    }

    // Alpha runs from 0.14 at level 0 to 0.5 at level 1, so the unlit lamp keeps a faint glint.
    g.setColour(white(0.14f + 0.36f * level));
    g.fillEllipse(lx - 1.5f, cy - 1.8f, 0.9f, 0.9f);

    if (shouldDrawButtonAsHighlighted)
    {
        g.setColour(white(0.04f));
        g.fillEllipse(cx - 11.0f, cy - 11.0f, 22.0f, 22.0f);
    }
}
