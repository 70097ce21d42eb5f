/*
 * Paints a square key in a dark recess with the word POWER beneath it, from back to front:
 * shadows, recess, face, rings, wear marks, hover tint and label. The recess, shadows and label
 * are placed from the fixed corner kx, ky, while what lies on the key is placed from `face`, so
 * pressing moves the key and its markings but not its surroundings. The look depends on the bounds
 * and the two flags passed in; the button's toggle state is not read.
 */
#include "editor/PowerButton.h"

#include "editor/ArtColours.h"

#include "editor/EditorFonts.h"

#include <cmath>

namespace
{
using artcolours::black;
using artcolours::white;
} // namespace

void PowerButton::paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                              bool shouldDrawButtonAsDown)
{
    const auto bounds = getLocalBounds().toFloat();
    const float bx = bounds.getX(), by = bounds.getY(), bw = bounds.getWidth(), bh = bounds.getHeight();
    const float kx = bx + bw / 2.0f - 20.0f;
    const float ky = by + 1.0f;

    // Held down, the face sinks: smaller on every side and a little lower.
    const auto face = shouldDrawButtonAsDown ? juce::Rectangle<float>(kx + 0.6f, ky + 1.4f, 38.8f, 38.8f)
                                             : juce::Rectangle<float>(kx, ky, 40.0f, 40.0f);
    // Pressed, the centre stays at kx + 20 across (0.6 + 19.4) but drops from ky + 20 to ky +
    // 20.8; the gradient and the rings follow it.
    const float kcx = face.getCentreX(), kcy = face.getCentreY();

    struct Shadow
    {
        // ex and ey are how far a layer reaches beyond the 40-pixel key on either side, and oy is
        // how far it is shifted down.
        float alpha, ex, ey, oy, corner;
    };
    // The widest and faintest layer comes first. The layers overlap, so the darkness builds up
    // towards the key and gives a soft edge without a blur.
    for (const auto& sh : {Shadow{0.06f, 7.5f, 5.0f, 7.0f, 13.0f}, Shadow{0.12f, 5.0f, 3.5f, 5.0f, 12.0f},
                           Shadow{0.18f, 3.5f, 2.5f, 3.4f, 11.0f}, Shadow{0.24f, 2.2f, 1.6f, 2.2f, 10.5f}})
    {
        g.setColour(black(sh.alpha));
        g.fillRoundedRectangle(kx - sh.ex, ky - sh.ey + sh.oy, 40.0f + 2.0f * sh.ex, 40.0f + 2.0f * sh.ey,
                               sh.corner);
    }

    g.setColour(black(0.65f));
    g.fillRoundedRectangle(kx - 3.0f, ky - 3.0f, 46.0f, 46.0f, 11.0f);
    // The same outline one pixel lower, so a faint light edge shows along the bottom of the
    // recess.
    g.setColour(white(0.06f));
    g.drawRoundedRectangle(kx - 3.0f, ky - 2.0f, 46.0f, 46.0f, 11.0f, 1.0f);

    g.setGradientFill(juce::ColourGradient(juce::Colour(shouldDrawButtonAsDown ? 0xff1c1c21 : 0xff26262c),
                                           kcx, face.getY(), juce::Colour(0xff0f0f12), kcx, face.getBottom(),
                                           false));
    g.fillRoundedRectangle(face, 8.0f);

    g.setColour(white(0.09f));
    g.fillRoundedRectangle(face.getX() + 5.0f, face.getY() + 1.6f, juce::jmax(face.getWidth() - 10.0f, 0.0f),
                           1.8f, 0.9f);

    g.setColour(juce::Colour(0xff08080a));
    g.drawRoundedRectangle(face, 8.0f, 1.1f);

    {
        // Confines the clip to this block; without the restore, the later marks and the label
        // would be cut to the key's inner area.
        juce::Graphics::ScopedSaveState state(g);
        juce::Path clip;
        clip.addRoundedRectangle(face.getX() + 2.0f, face.getY() + 2.0f,
                                 juce::jmax(face.getWidth() - 4.0f, 0.0f),
                                 juce::jmax(face.getHeight() - 4.0f, 0.0f), 6.0f);
        g.reduceClipRegion(clip);

        for (int ring = 0;; ++ring)
        {
            // Radii run 3, 5.4, 7.8 and so on up to 27, eleven rings whether the key is up (limit
            // 28.8) or down (about 27.9). Those wider than the key are cut by the clip to arcs in
            // its corners.
            const float rho = 3.0f + 2.4f * (float)ring;
            if (rho >= 0.72f * face.getWidth())
                break;
            g.setColour(black(0.3f));
            g.drawEllipse(kcx - rho, kcy - rho, 2.0f * rho, 2.0f * rho, 0.8f);
            g.setColour(white(0.05f));
            g.drawEllipse(kcx - rho, kcy - rho + 0.6f, 2.0f * rho, 2.0f * rho, 0.6f);
        }
    }

    // The fixed seed gives the same marks at each repaint; otherwise they would jump about on
    // hover or press. The specks and the scratches share this one sequence, so adding, removing or
    // reordering a draw, or changing the speck count, alters the marks that come after it.
    juce::Random random(2823);
    for (int i = 0; i < 26; ++i)
    {
        const float sx = face.getX() + 2.0f + (face.getWidth() - 4.0f) * random.nextFloat();
        const float sy = face.getY() + 2.0f + (face.getHeight() - 4.0f) * random.nextFloat();
        const bool light = random.nextBool();
        const float f = random.nextFloat();
        const float size = 0.4f + 0.8f * random.nextFloat();
        g.setColour(light ? white(0.025f + 0.05f * f) : black(0.1f + 0.14f * f));
        g.fillEllipse(sx, sy, size, size);
    }

    for (int i = 0; i < 3; ++i)
    {
        const float sx = face.getX() + 4.0f + (face.getWidth() - 14.0f) * random.nextFloat();
        const float sy = face.getY() + 4.0f + (face.getHeight() - 8.0f) * random.nextFloat();
        const float length = 5.0f + 9.0f * random.nextFloat();
        // An angle between 0 and pi has no negative sine, so scratches run level or downwards, to
        // the left or the right.
        const float a = juce::MathConstants<float>::pi * random.nextFloat();
        const float f = random.nextFloat();
        g.setColour(white(0.03f + 0.04f * f));
        g.drawLine(sx, sy, sx + length * std::cos(a), sy + length * std::sin(a), 0.6f);
    }

    if (shouldDrawButtonAsHighlighted)
    {
        // Laid over the finished face, so the rings and marks lighten with it, while the label,
        // drawn later, does not.
        g.setColour(white(0.05f));
        g.fillRoundedRectangle(face, 8.0f);
    }

    const auto labelTop = ky + 50.0f;
    // The label starts ten pixels below the resting key and takes the height that is left, which
    // is held at zero when the component is less than 51 pixels tall.
    const juce::Rectangle<int> label(juce::roundToInt(bx), juce::roundToInt(labelTop), juce::roundToInt(bw),
                                     juce::roundToInt(juce::jmax(by + bh - labelTop, 0.0f)));
    g.setFont(editorfonts::segoe(9.0f).withExtraKerningFactor(0.12f));
    g.setColour(black(0.3f));
    // A dark copy one pixel lower goes first, to serve as the shadow of the text drawn over it.
    g.drawText("POWER", label.translated(0, 1), juce::Justification::centredTop, true);
    g.setColour(juce::Colour(0xffd3d4d9).withAlpha(0.88f));
    g.drawText("POWER", label, juce::Justification::centredTop, true);
}
