/*
 * Draws the window's knobs and its horizontal slider as shaded hardware, built from vector shapes
 * at paint time. Both methods work out a few measurements from the bounds and then paint from back
 * to front, ending with the part that shows the value, so the order of the blocks decides what
 * covers what. The small helpers turn angles into points and wrap the line, arc and gradient
 * calls. Nothing is kept between calls, and the random wear marks start from fixed seeds, so equal
 * arguments give an equal picture.
 */
#include "editor/VekLookAndFeel.h"

#include "editor/ArtColours.h"

#include <cmath>

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

using artcolours::black;
using artcolours::white;

// Clock angles run from twelve o'clock clockwise, as the framework's arcs do.
juce::Point<float> atClock(float cx, float cy, float radius, float angle)
{
    // With centre (50, 50) and radius 10, angle 0 gives (50, 40) and a quarter turn gives (60,
    // 50). The cosine is subtracted because y grows downwards.
    return {cx + radius * std::sin(angle), cy - radius * std::cos(angle)};
}

// Measures from three o'clock instead, so angle 0 gives (cx + radius, cy). It still turns
// clockwise, as y grows downwards, and the same angle lands a quarter turn ahead of atClock.
juce::Point<float> atScreenAngle(float cx, float cy, float radius, float angle)
{
    return {cx + radius * std::cos(angle), cy + radius * std::sin(angle)};
}

// The start of a line moved along it by distance, or its end when it is shorter.
juce::Point<float> movedTowards(juce::Point<float> from, juce::Point<float> to, float distance)
{
    const auto length = from.getDistanceFrom(to);
    // This also catches two equal points, whose length of 0 would otherwise be the divisor below.
    if (length <= distance)
        return to;
    return from + (to - from) * (distance / length);
}

void line(juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, float width)
{
    g.drawLine(a.x, a.y, b.x, b.y, width);
}

void strokeArc(juce::Graphics& g, float cx, float cy, float radius, float from, float to, float width,
               bool roundedEnds, float rotation = 0.0f)
{
    juce::Path arc;
    // The final true opens a new sub-path at the arc's first point; without it the path would
    // first run a line from the origin. On a circle the rotation simply adds to both angles.
    arc.addCentredArc(cx, cy, radius, radius, rotation, from, to, true);
    // Rounded ends reach half the line width past each angle; plain ends stop at it.
    if (roundedEnds)
        g.strokePath(
            arc, juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    else
        g.strokePath(arc, juce::PathStrokeType(width));
}

juce::ColourGradient verticalGradient(juce::Colour top, float topY, juce::Colour bottom, float bottomY,
                                      float x)
{
    // Both ends share one x, so the colour varies only with y and the choice of x does not change
    // the fill.
    return juce::ColourGradient(top, x, topY, bottom, x, bottomY, false);
}
} // namespace

// Takes its sizes from the smaller side, so a knob in an oblong area stays round and centred.
// Ticks and pointer use clock angles, as the rotary range does, while the grooves use screen
// angles. A 66 by 66 area gives s = 60, a body d of 50.4 across, a cap c of 35.28 across and a
// scale radius of 29.8.
void VekLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                      float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    // The margin is 3 pixels on each side; the clamp keeps an area narrower than 6 from giving
    // negative sizes.
    const float innerW = (float)juce::jmax(width - 6, 0);
    const float innerH = (float)juce::jmax(height - 6, 0);
    const float s = juce::jmin(innerW, innerH);
    const float cx = (float)x + 3.0f + innerW / 2.0f;
    const float cy = (float)y + 3.0f + innerH / 2.0f;

    const float d = 0.84f * s;
    const float r = d / 2.0f;
    const float xL = cx - r;
    const float yT = cy - r;
    const float scaleRadius = s / 2.0f - 0.2f;
    const float c = 0.7f * d;
    const float rc = c / 2.0f;
    // Centred across, since 0.15 + 0.35 = 0.5, but 0.012 d above the body's centre, about 0.6
    // pixels when d is 50.4.
    const juce::Rectangle<float> cap(xL + 0.15f * d, yT + 0.138f * d, c, c);
    // Uses the same mapping as the ticks below, so a position of 0.5 points exactly at the middle
    // tick, i = 5.
    const float theta = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    // Scale: the two end ticks longer and brighter.
    for (int i = 0; i <= 10; ++i)
    {
        const float phi = rotaryStartAngle + (float)i * (rotaryEndAngle - rotaryStartAngle) / 10.0f;
        const bool end = i == 0 || i == 10;
        g.setColour(juce::Colour(0xff787c84).withAlpha(end ? 0.75f : 0.42f));
        const float inner = scaleRadius - (end ? 3.4f : 2.2f);
        line(g, atClock(cx, cy, inner, phi), atClock(cx, cy, scaleRadius, phi), end ? 1.2f : 0.9f);
    }

    struct Shadow
    {
        float alpha, ex, ey, oy;
    };
    // Stacked from widest and faintest to tightest and darkest, the ellipses add up to a soft edge
    // without a blur. Each grows by ex and ey on both sides and drops by oy.
    for (const auto& sh :
         {Shadow{0.06f, 5.0f, 2.6f, 7.6f}, Shadow{0.12f, 3.2f, 1.6f, 5.2f}, Shadow{0.20f, 2.5f, 1.1f, 3.8f},
          Shadow{0.30f, 2.0f, 0.8f, 2.6f}, Shadow{0.55f, 0.5f, 0.5f, 1.2f}})
    {
        g.setColour(black(sh.alpha));
        g.fillEllipse(xL - sh.ex, yT - sh.ey + sh.oy, juce::jmax(d + 2.0f * sh.ex, 0.0f),
                      juce::jmax(d + 2.0f * sh.ey, 0.0f));
    }

    // Clock angles from -2 to 2 cover the top of the rim, about 115 degrees either side of twelve
    // o'clock, and leave the bottom bare.
    g.setColour(juce::Colour(0xff595d66).withAlpha(0.85f));
    strokeArc(g, cx, cy, r + 1.1f, -2.0f, 2.0f, 1.0f, true);
    g.setColour(black(0.55f));
    strokeArc(g, cx, cy, r + 0.3f, -2.0f, 2.0f, 0.7f, false);

    auto body = verticalGradient(juce::Colour(0xff2e2e34), yT, juce::Colour(0xff060607), yT + d, cx);
    body.addColour(0.45, juce::Colour(0xff17171a));
    g.setGradientFill(body);
    g.fillEllipse(xL, yT, d, d);

    // The knurling turns with the value; each groove's shade follows its own
    // direction, so the light stays at the upper left.
    constexpr int grooves = 28;
    juce::Point<float> grooveEnds[grooves];
    for (int i = 0; i < grooves; ++i)
    {
        // The half step puts theta midway between two grooves. Reading a clock angle as a screen
        // angle does no harm here: the quarter turn between them is exactly 7 of the 28 grooves,
        // so the pattern falls on itself.
        const float a = theta + twoPi * ((float)i + 0.5f) / (float)grooves;
        const auto p = atScreenAngle(cx, cy, rc + 0.3f, a);
        const auto q = atScreenAngle(cx, cy, r - 0.4f, a);
        grooveEnds[i] = q;
        // The dot product of the groove's direction with the light's, cut off at 0 for grooves
        // facing away. A groove pointing straight up gets 0.91 and one pointing straight down gets
        // 0.
        const float shade = juce::jmax(0.0f, -0.42f * std::cos(a) - 0.91f * std::sin(a));

        g.setColour(black(0.62f));
        line(g, p, q, 2.6f);
        // The light's direction is a touch longer than 1, so this can pass 1 by a hair.
        g.setColour(juce::Colour(0xff45454d).withAlpha(juce::jmin(1.0f, 0.25f + 0.75f * shade)));
        // The lighter strokes start slightly further out than the black one, which leaves a dark
        // inner end on each groove.
        line(g, movedTowards(p, q, 0.3f), q, 1.2f);
        g.setColour(white(0.3f * shade));
        line(g, movedTowards(p, q, 0.6f), q, 0.6f);
    }

    // A separate pass, so that the dots lie over the strokes of neighbouring grooves as well as
    // their own.
    g.setColour(black(0.5f));
    for (const auto& q : grooveEnds)
        g.fillEllipse(q.x - 1.3f, q.y - 1.3f, 2.6f, 2.6f);

    // The last argument makes this gradient radial: brightest up and left of the centre, and fully
    // dark about 0.51 d away from that point.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff232328), cx - 0.12f * d, cy - 0.14f * d,
                                           juce::Colour(0xff0a0a0c), cx + 0.2f * d, cy + 0.26f * d, true));
    g.fillEllipse(cap);

    {
        // The saved state ends the clip with this block; without it everything drawn later would
        // be cut to the cap's inside too.
        juce::Graphics::ScopedSaveState state(g);
        juce::Path clip;
        const float inset = juce::jmax(c - 3.0f, 0.0f);
        clip.addEllipse(cap.getX() + 1.5f, cap.getY() + 1.5f, inset, inset);
        g.reduceClipRegion(clip);
        g.setGradientFill(juce::ColourGradient(white(0.1f), cx - 0.25f * d, cy - 0.3f * d,
                                               juce::Colours::white.withAlpha(0.0f), cx + 0.1f * d,
                                               cy + 0.12f * d, false));
        g.fillEllipse(cap);
    }

    // The fixed seed puts the specks in the same places on every paint, and they do not turn with
    // theta. Adding, removing or reordering a draw changes the specks that follow.
    juce::Random random(20940);
    for (int i = 0; i < 30; ++i)
    {
        const float a = twoPi * random.nextFloat();
        // The square root spreads the specks evenly over the area: a draw of 0.25 gives half the
        // radius, and the inner half-radius disc holds a quarter of the area.
        const float rho = std::sqrt(random.nextFloat()) * (rc - 2.0f);
        const bool light = random.nextBool();
        const float f = random.nextFloat();
        const float size = 0.35f + 0.7f * random.nextFloat();
        g.setColour(light ? white(0.02f + 0.045f * f) : black(0.1f + 0.1f * f));
        g.fillEllipse(cx + rho * std::cos(a), cy + rho * std::sin(a), size, size);
    }

    g.setColour(white(0.04f));
    // With the rotation of 0.6 added, this arc runs from 1.0 to 2.2 on the clock, on the
    // right-hand side.
    strokeArc(g, cx, cy, 0.3f * c, 0.4f, 1.6f, 0.7f, false, 0.6f);

    // The bright arc is centred on -0.95, about 54 degrees left of twelve, to agree with the light
    // on the grooves. The faint one takes the rest; together they span 6.3 radians, just over a
    // full turn, so no gap shows.
    g.setColour(white(0.2f));
    strokeArc(g, cx, cy, rc - 0.8f, -2.45f, 0.55f, 1.1f, true);
    g.setColour(white(0.07f));
    strokeArc(g, cx, cy, rc - 0.8f, 0.55f, 3.85f, 0.9f, true);

    const float ring = juce::jmax(c - 4.4f, 0.0f);
    g.setColour(black(0.55f));
    g.drawEllipse(cap.getX() + 2.2f, cap.getY() + 2.2f, ring, ring, 1.2f);

    // Starts away from the centre and stops 2.2 short of the cap's radius; with rc = 17.64 it runs
    // from about 6.0 to 15.4. The wide black stroke goes first and stays visible as an outline
    // around the white one.
    const auto pointerFrom = atClock(cx, cy, 0.34f * rc, theta);
    const auto pointerTo = atClock(cx, cy, rc - 2.2f, theta);
    g.setColour(black(0.55f));
    line(g, pointerFrom, pointerTo, 3.2f);
    g.setColour(white(0.92f));
    line(g, pointerFrom, pointerTo, 1.7f);
    g.setColour(white(0.25f));
    line(g, pointerFrom, pointerTo, 3.0f);
}

// Only the width stretches the drawing: plate, slot and thumb have fixed heights around the middle
// line, whatever the height passed in. The slider style is not consulted, so the result is a
// horizontal slider with one thumb.
void VekLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                      float, float, juce::Slider::SliderStyle, juce::Slider&)
{
    const float fx = (float)x;
    const float fw = (float)width;
    const float yMid = (float)y + (float)height / 2.0f;
    const juce::Rectangle<float> plate(fx - 2.0f, yMid - 11.9f, juce::jmax(fw + 4.0f, 0.0f), 23.8f);
    const juce::Rectangle<float> slot(fx + 12.0f, yMid - 2.4f, fw - 24.0f, 4.8f);
    // Keeps the 15 pixel thumb half a pixel inside the slot's ends and clear of the screws. With x
    // = 0 and a width of 200, a position of 5 is drawn at 20 and one of 198 at 180.
    const float tx = sliderPos < fx + 20.0f ? fx + 20.0f : juce::jmin(sliderPos, fx + fw - 20.0f);
    const float thumbL = tx - 7.5f;
    const float thumbT = yMid - 9.5f;

    struct Shadow
    {
        float alpha, ex, ey, oy, corner;
    };
    for (const auto& sh : {Shadow{0.06f, 3.5f, 2.0f, 5.2f, 5.0f}, Shadow{0.12f, 2.0f, 1.0f, 3.6f, 4.0f},
                           Shadow{0.18f, 1.0f, 0.5f, 2.2f, 3.5f}})
    {
        g.setColour(black(sh.alpha));
        g.fillRoundedRectangle(plate.getX() - sh.ex, plate.getY() - sh.ey + sh.oy,
                               juce::jmax(plate.getWidth() + 2.0f * sh.ex, 0.0f),
                               plate.getHeight() + 2.0f * sh.ey, sh.corner);
    }

    const float plateCentreX = plate.getCentreX();
    auto plateFill = verticalGradient(juce::Colour(0xff101115), plate.getY(), juce::Colour(0xff060709),
                                      plate.getBottom(), plateCentreX);
    plateFill.addColour(0.48, juce::Colour(0xff0b0c0f));
    g.setGradientFill(plateFill);
    g.fillRoundedRectangle(plate, 3.0f);

    juce::Path plateOutline;
    plateOutline.addRoundedRectangle(plate, 3.0f);

    {
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(plateOutline);
        const auto clear = juce::Colours::white.withAlpha(0.0f);
        // Clear at both ends, with its peak at 45 percent of the way, 4.6 pixels below the plate's
        // top, so the band has no hard edge.
        auto sheen = verticalGradient(clear, plate.getY() + 1.0f, clear, plate.getY() + 9.0f, plateCentreX);
        sheen.addColour(0.45, juce::Colour(0xffaeb4c2).withAlpha(0.07f));
        g.setGradientFill(sheen);
        g.fillRect(juce::Rectangle<float>(plate.getX(), plate.getY(), plate.getWidth(), 9.0f));
    }

    {
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(plateOutline);
        // One seeded generator feeds the three loops below, so changing a count or a draw in one
        // loop also moves the marks of the loops after it.
        juce::Random random(45637);

        for (int i = 0; i < 14; ++i)
        {
            const float sy = plate.getY() + 1.5f + 20.8f * random.nextFloat();
            const bool light = random.nextBool();
            const float f = random.nextFloat();
            const float length = plate.getWidth() - 8.0f - 14.0f * random.nextFloat();
            // Start and length vary separately, so a line can run up to 2 pixels past the plate's
            // right edge; the clip trims it there.
            const float sx = plate.getX() + 2.0f + 8.0f * random.nextFloat();
            g.setColour(light ? white(0.03f + 0.03f * f) : black(0.05f + 0.05f * f));
            g.fillRect(juce::Rectangle<float>(sx, sy, length, 0.6f));
        }

        for (int i = 0; i < 9; ++i)
        {
            const float sx = plate.getX() + plate.getWidth() * random.nextFloat();
            const float sy = plate.getY() + 23.8f * random.nextFloat();
            const float length = 5.0f + 22.0f * random.nextFloat();
            // Tilts the scratch by at most 0.45 radians, about 26 degrees, up or down from level.
            const float a = 0.9f * (random.nextFloat() - 0.5f);
            const bool light = random.nextBool();
            const float f = random.nextFloat();
            g.setColour(light ? white(0.06f + 0.08f * f) : black(0.14f + 0.14f * f));
            g.drawLine(sx, sy, sx + length * std::cos(a), sy + length * std::sin(a), 0.6f);
        }

        for (int i = 0; i < 5; ++i)
        {
            const float sx = plate.getX() + plate.getWidth() * random.nextFloat();
            const float sy = plate.getY() + 23.8f * random.nextFloat();
            const float f = random.nextFloat();
            const float h = 0.9f + random.nextFloat();
            const float w = 0.9f + random.nextFloat();
            g.setColour(black(0.18f + 0.14f * f));
            g.fillEllipse(sx, sy, w, h);
        }
    }

    g.setColour(black(0.75f));
    g.drawRoundedRectangle(plate, 3.0f, 1.1f);

    g.setColour(juce::Colour(0xffb9c0cf).withAlpha(0.08f));
    g.fillRect(
        juce::Rectangle<float>(plate.getX() + 3.0f, plate.getY() + 0.8f, plate.getWidth() - 6.0f, 1.0f));

    g.setColour(juce::Colour(0xff050506));
    g.fillRoundedRectangle(slot, 2.4f);
    // A dark band along the top and a faint light line below the bottom edge make the slot look
    // sunk under light from above.
    g.setColour(black(0.65f));
    g.fillRoundedRectangle(slot.getX() + 1.0f, slot.getY(), juce::jmax(slot.getWidth() - 2.0f, 0.0f), 2.0f,
                           1.0f);
    g.setColour(white(0.07f));
    g.fillRect(juce::Rectangle<float>(slot.getX() + 2.0f, slot.getY() + 5.4f, slot.getWidth() - 4.0f, 1.0f));
    g.setColour(black(0.6f));
    g.drawRoundedRectangle(slot.getX() - 0.5f, slot.getY() - 0.5f, juce::jmax(slot.getWidth() + 1.0f, 0.0f),
                           5.8f, 2.6f, 1.0f);

    g.setColour(juce::Colour(0xff8e9096).withAlpha(0.55f));
    g.fillRect(juce::Rectangle<float>(slot.getX() + 3.0f, yMid - 0.5f, slot.getWidth() - 6.0f, 1.0f));

    // The screws sit 6.5 pixels in from each end of the plate, outside the slot.
    for (const float sx : {plate.getX() + 6.5f, plate.getRight() - 6.5f})
    {
        g.setGradientFill(verticalGradient(juce::Colour(0xff5a5b60), yMid - 3.4f, juce::Colour(0xff232428),
                                           yMid + 3.4f, sx));
        g.fillEllipse(sx - 3.2f, yMid - 3.2f, 6.4f, 6.4f);
        g.setColour(black(0.65f));
        g.drawEllipse(sx - 3.2f, yMid - 3.2f, 6.4f, 6.4f, 0.8f);
        g.setColour(black(0.75f));
        // The two strokes are at right angles, turned about 25 degrees, and form a cross-head.
        g.drawLine(sx - 1.9f, yMid - 0.9f, sx + 1.9f, yMid + 0.9f, 0.9f);
        g.drawLine(sx - 0.9f, yMid + 1.9f, sx + 0.9f, yMid - 1.9f, 0.9f);
    }

    g.setColour(juce::Colour(0xffd2d3d8).withAlpha(0.8f));
    for (int i = 0; i <= 8; ++i)
    {
        // Nine marks bound eight equal steps, with the ends and the middle taller. At a width of
        // 200 and x = 0 they run from 16 to 184, 21 apart.
        const float mx = slot.getX() + 4.0f + (float)i * (slot.getWidth() - 8.0f) / 8.0f;
        const float h = (i == 0 || i == 4 || i == 8) ? 4.0f : 2.6f;
        g.fillRect(juce::Rectangle<float>(mx - 0.5f, yMid - 7.9f, 1.0f, h));
    }

    // The thumb is painted after the slot and the marks, since it has to hide whatever lies
    // beneath it.
    g.setColour(black(0.55f));
    g.fillRoundedRectangle(thumbL + 0.4f, thumbT + 1.0f, 15.8f, 19.8f, 3.0f);

    auto thumbFill = verticalGradient(juce::Colour(0xff3b3b42), thumbT, juce::Colour(0xff141417),
                                      thumbT + 19.0f, thumbL + 7.5f);
    thumbFill.addColour(0.5, juce::Colour(0xff232329));
    g.setGradientFill(thumbFill);
    g.fillRoundedRectangle(thumbL, thumbT, 15.0f, 19.0f, 3.0f);

    for (int i = 0; i < 4; ++i)
    {
        // Four ridges from 3 to 16 pixels down the thumb, 13 / 3 apart, each a dark line with a
        // light one under it.
        const float ly = thumbT + 3.0f + 13.0f * (float)i / 3.0f;
        g.setColour(black(0.45f));
        g.fillRect(juce::Rectangle<float>(thumbL + 2.0f, ly - 0.5f, 11.0f, 1.0f));
        g.setColour(white(0.06f));
        g.fillRect(juce::Rectangle<float>(thumbL + 2.0f, ly + 0.5f, 11.0f, 0.7f));
    }

    // Centred on tx and painted over the ridges, this line is what marks the value.
    g.setColour(juce::Colour(0xffd8d9dd).withAlpha(0.85f));
    g.fillRect(juce::Rectangle<float>(tx - 0.8f, thumbT + 1.5f, 1.6f, 16.0f));
    g.setColour(black(0.7f));
    g.drawRoundedRectangle(thumbL, thumbT, 15.0f, 19.0f, 3.0f, 1.0f);
    g.setColour(white(0.1f));
    g.fillRect(juce::Rectangle<float>(thumbL + 2.5f, thumbT + 1.0f, 10.0f, 1.0f));
}
