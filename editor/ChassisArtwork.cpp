/*
 * Paints a worn metal device front: a per-pixel texture first, then vector layers for wear,
 * lettering and output sockets. chassis::renderPicture runs these in a fixed order and returns one
 * image, while drawCable and drawPowerLamp paint parts that depend on a value passed in.
 * roundedBoxDistance supplies the signed distances behind the texture's shadows, bevels and soft
 * edges. Shapes sit at constant coordinates, so a larger picture gains backdrop, not scale. Random
 * sequences start from fixed or position-derived seeds, so the number and order of draws are part
 * of the look.
 */
#include "editor/ChassisArtwork.h"

#include "editor/ArtColours.h"

#include "editor/EditorFonts.h"
#include "editor/VekScreen.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

const juce::Rectangle<float> face{0.0f, 0.0f, 680.0f, 692.0f};
const juce::Rectangle<float> bezel{56.0f, 38.0f, 568.0f, 404.0f};
const juce::Rectangle<float> controlStrip{56.0f, 476.0f, 568.0f, 58.0f};

float clamp01(float t)
{
    return juce::jlimit(0.0f, 1.0f, t);
}
// Smoothstep: flat at both ends, so a fade starts and stops without a visible line. It expects t
// in 0 to 1, hence the clamping by its callers.
float smooth(float t)
{
    return t * t * (3.0f - 2.0f * t);
}
float mix(float a, float b, float t)
{
    return a + (b - a) * t;
}

using artcolours::black;
using artcolours::white;

// A recess wall's shade: the nearest wall's, blended with the next nearest
// near the corners so the walls meet without a seam.
struct WallShade
{
    float shade;
    int nearest;
    float nearestDistance;
};

WallShade wallShade(const float (&e)[4], const float (&s)[4], float cornerBlend)
{
    int m = 0;
    for (int i = 1; i < 4; ++i)
        if (e[i] < e[m])
            m = i;
    int m2 = -1;
    for (int i = 0; i < 4; ++i)
        if (i != m && (m2 < 0 || e[i] < e[m2]))
            m2 = i;
    const float f = clamp01((e[m2] - e[m]) / cornerBlend);
    return {(s[m] + s[m2]) / 2.0f * (1.0f - f) + s[m] * f, m, e[m]};
}

constexpr int topWall = 0;

// Distance outside the screen's curved glass outline, measured from the
// screen's centre as the glass itself is.
float glassDistance(float px, float py)
{
    // The centre (340, 240) and half sizes 261 and 179 describe the same box as
    // chassis::screenArea, so both have to change together. The outline lies where
    // tubeEdgeDistance returns 1, which gives 0 here.
    return 7.0f * (tubeEdgeDistance((px - 340.0f) / 261.0f, (py - 240.0f) / 179.0f) - 1.0f);
}

// Colours one point of the frame, layering backdrop, metal, bezel recess and control strip. It
// draws from grain once for a metal pixel and twice where the strip is shaded, so a pixel's noise
// depends on the pixels visited before it. width and height only shape the vignette; the geometry
// stays in frame units.
juce::PixelARGB chassisPixel(float px, float py, float width, float height, juce::Random& grain)
{
    const float sx = 2.0f * px / width - 1.0f;
    const float sy = 2.0f * py / height - 1.0f;
    const float v = 1.0f - 0.3f * (sx * sx + sy * sy);
    float red = 10.0f * v, green = 9.0f * v, blue = 13.0f * v;

    const float d0 = chassis::roundedBoxDistance(px, py, face, 7.0f);
    if (d0 > 0.0f && d0 < 26.0f)
    {
        const float k = sy > 0.2f ? 1.0f : 0.35f;
        const float darken = 1.0f - 0.55f * (1.0f - d0 / 26.0f) * k;
        red *= darken;
        green *= darken;
        blue *= darken;
    }

    if (d0 < 1.0f)
    {
        // g lights red and green, b blue: the metal is a touch blue.
        float g, b;
        const float t = clamp01(py / 692.0f);
        // Two linear ramps that meet at 23 and 27 halfway down, so the join does not show: g runs
        // 35, 23, 14 and b runs 41, 27, 17 from top to bottom.
        if (t < 0.5f)
        {
            const float u = 2.0f * t;
            g = 35.0f - 12.0f * u;
            b = 41.0f - 14.0f * u;
        }
        else
        {
            const float u = 2.0f * (t - 0.5f);
            g = 23.0f - 9.0f * u;
            b = 27.0f - 10.0f * u;
        }

        if (d0 > -14.0f)
        {
            const float gx = chassis::roundedBoxDistance(px + 1.0f, py, face, 7.0f) -
                             chassis::roundedBoxDistance(px - 1.0f, py, face, 7.0f);
            const float gy = chassis::roundedBoxDistance(px, py + 1.0f, face, 7.0f) -
                             chassis::roundedBoxDistance(px, py - 1.0f, face, 7.0f);
            const float len = std::hypot(gx, gy);
            // Light falls from above and a little from the left. y grows downwards, so the top
            // edge has gy near -2 and lit 0.98, while at the bottom edge lit is clamped to 0. The
            // small addend keeps the division defined if the gradient vanishes.
            const float lit =
                std::max(0.0f, -0.98f * gy / (len + 0.000001f) - 0.22f * gx / (len + 0.000001f));
            const float w = clamp01(d0 / 14.0f + 1.0f);
            // w rises from 0 at 14 pixels inside to 1 at the edge. At w = 0 bevel is exactly 1, so
            // it joins the flat metal without a step; at the edge the top reaches about 1.71 and
            // the bottom 0.42.
            const float bevel = 1.32f * lit * w + (1.0f - 0.58f * w * w);
            g *= bevel;
            b *= bevel;
        }

        const float grooveOffset = std::abs(d0 + 11.0f);
        if (grooveOffset < 1.6f)
        {
            g += 4.5f * (1.6f - grooveOffset);
            b += 4.5f * (1.6f - grooveOffset);
        }

        const float n =
            3.6f * (grain.nextFloat() - 0.5f) + 3.4f * (valueNoise2D(0.11f * px, 0.11f * py, 0x5eed) - 0.5f);
        g += n;
        b += n;

        const float d1 = chassis::roundedBoxDistance(px, py, bezel, 7.0f);
        if (d1 > 0.0f && d1 < 22.0f)
        {
            const float o = 1.0f - d1 / 22.0f;
            const float shadow = 1.0f - 0.2f * o * o;
            g *= shadow;
            b *= shadow;
        }
        if (d1 < 1.0f)
        {
            const float e[4] = {py - 38.0f, 442.0f - py, px - 56.0f, 624.0f - px};
            const float s[4] = {0.3f, 1.16f, 0.55f, 0.84f};
            const auto wall = wallShade(e, s, 7.0f);
            const float rg = glassDistance(px, py);
            // Two fades run towards the glass. The wide one falls from 1 at 23 units outside it to
            // 0.45 at 5 units; the narrow one then falls to 0.1 at the glass itself, leaving a
            // dark seam around the screen.
            const float k = (1.0f - 0.55f * clamp01(1.0f - (rg - 5.0f) / 18.0f)) * wall.shade *
                            (0.9f * smooth(clamp01(rg / 5.0f)) + 0.1f);
            const float k2 = 1.0f + smooth(clamp01(wall.nearestDistance / 5.0f)) * (k - 1.0f);
            // Clamping 0.5 - d1 gives the pixel's coverage: 0 from half a pixel outside the
            // outline, 1 from half a pixel inside. Weighting the factor by it smooths the edge.
            const float factor = 1.0f + (k2 - 1.0f) * clamp01(0.5f - d1);
            g *= factor;
            b *= factor;
        }

        const float d2 = chassis::roundedBoxDistance(px, py, controlStrip, 7.0f);
        if (d2 > 0.0f && d2 < 10.0f)
        {
            const float shadow = 1.0f - 0.4f * (1.0f - d2 / 10.0f);
            g *= shadow;
            b *= shadow;
        }
        if (d2 < 1.0f)
        {
            const float ty = clamp01((py - 476.0f) / 58.0f);
            const float e[4] = {py - 476.0f, 534.0f - py, px - 56.0f, 624.0f - px};
            const float s[4] = {0.1f, 1.45f, 0.34f, 0.72f};
            const auto wall = wallShade(e, s, 5.0f);
            const float w = clamp01(wall.nearestDistance / 14.0f);
            const float a = smooth(clamp01((w - 0.7f) / 0.3f));
            // c1 and c2 form a dark crease at the foot of the wall: (1 - c1) * c2 is 0 up to 6.3
            // pixels in, 1 at 11.9 and 0 again from 14, where a has also reached 1 and the floor
            // is flat.
            const float c1 = smooth(clamp01((w - 0.85f) / (1.0f - 0.85f)));
            const float c2 = smooth(clamp01((w - 0.45f) / (0.85f - 0.45f)));
            const float mm = (1.0f - 0.34f * (1.0f - c1) * c2) * (a * (1.0f - wall.shade) + wall.shade);
            float floorG = (11.0f + 12.0f * ty) * mm;
            float floorB = (14.0f + 13.0f * ty) * mm;
            if (d2 > -1.8f && wall.nearest != topWall)
            {
                floorG += 26.0f;
                floorB += 30.0f;
            }
            const float z = 4.0f * (grain.nextFloat() - 0.5f);
            const float cov = clamp01(0.5f - d2);
            g = mix(g, floorG + z, cov);
            b = mix(b, floorB + z, cov);
        }

        // The metal takes the same vignette as the backdrop, which had v applied at the start, so
        // the two blend evenly. Red and green share g.
        const float cov0 = clamp01(0.5f - d0);
        red = mix(red, g * v, cov0);
        green = mix(green, g * v, cov0);
        blue = mix(blue, b * v, cov0);
    }

    auto channel = [](float value) { return (juce::uint8)juce::jlimit(0, 255, (int)value); };
    juce::PixelARGB pixel;
    pixel.setARGB(255, channel(red), channel(green), channel(blue));
    return pixel;
}

// Fills every pixel of an image that must be ARGB with software storage, because rows are written
// directly as PixelARGB. One generator feeds all pixels, so the row by row order fixes the grain;
// splitting the loop between threads would change it.
void renderTexture(juce::Image& image)
{
    const int width = image.getWidth();
    const int height = image.getHeight();
    juce::Random grain(0x51e77);
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);

    for (int row = 0; row < height; ++row)
    {
        auto* line = reinterpret_cast<juce::PixelARGB*>(pixels.getLinePointer(row));
        for (int column = 0; column < width; ++column)
            line[column] =
                chassisPixel((float)column + 0.5f, (float)row + 0.5f, (float)width, (float)height, grain);
    }
}

// Scratches and specks for the bezel frame. Positions are picked over the full outer box and the
// clip drops what lands on the screen, so the random sequence does not depend on the ring's inner
// size.
void drawBezelWear(juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState state(g);
    juce::Path ring;
    ring.addRoundedRectangle(56.0f, 38.0f, 568.0f, 404.0f, 8.0f);
    ring.addRoundedRectangle(82.0f, 64.0f, 516.0f, 352.0f, 7.0f);
    // Even-odd filling turns the inner rectangle into a hole; with non-zero winding both shapes
    // would fill and the clip would cover the screen too.
    ring.setUsingNonZeroWinding(false);
    g.reduceClipRegion(ring);

    juce::Random random(0xd1ce);
    for (int i = 0; i < 30; ++i)
    {
        const float x = 56.0f + 568.0f * random.nextFloat();
        const float y = 38.0f + 404.0f * random.nextFloat();
        const float length = 4.0f + 16.0f * random.nextFloat();
        const float angle = pi * random.nextFloat();
        const bool light = random.nextBool();
        g.setColour(light ? white(0.035f + 0.05f * random.nextFloat())
                          : black(0.08f + 0.1f * random.nextFloat()));
        g.drawLine(x, y, x + std::cos(angle) * length, y + std::sin(angle) * length, 0.6f);
    }
    for (int i = 0; i < 46; ++i)
    {
        const float x = 56.0f + 568.0f * random.nextFloat();
        const float y = 38.0f + 404.0f * random.nextFloat();
        const float size = 0.4f + 0.9f * random.nextFloat();
        g.setColour(white(0.03f + 0.09f * random.nextFloat()));
        g.fillEllipse(x, y, size, size);
    }
}

// Engraved text: a shadow a pixel lower, then the paint.
void drawEngraved(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box,
                  juce::Justification justification, juce::Colour paint, float paintAlpha)
{
    g.setColour(black(0.3f));
    g.drawText(text, box.translated(0, 1), justification, true);
    g.setColour(paint.withAlpha(paintAlpha));
    g.drawText(text, box, justification, true);
}

void drawLabels(juce::Graphics& g, int width)
{
    g.setFont(editorfonts::segoe(16.0f).withExtraKerningFactor(0.46f));
    const int titleTop = (int)(38.0f + 404.0f);
    // Three passes press the title into the metal: a dark copy a pixel above, a light copy a pixel
    // below, and the near-black face last, between them.
    g.setColour(black(0.85f));
    g.drawText("KORVALEN", juce::Rectangle<int>(0, titleTop + 7, width, 18), juce::Justification::centred,
               true);
    g.setColour(white(0.09f));
    g.drawText("KORVALEN", juce::Rectangle<int>(0, titleTop + 9, width, 18), juce::Justification::centred,
               true);
    g.setColour(juce::Colour(0xff0c0c0e));
    g.drawText("KORVALEN", juce::Rectangle<int>(0, titleTop + 8, width, 18), juce::Justification::centred,
               true);

    g.setColour(black(0.55f));
    g.drawRoundedRectangle(54.5f, 474.5f, 571.0f, 61.0f, 11.0f, 1.4f);
    g.setColour(white(0.07f));
    g.fillRect(juce::Rectangle<float>(64.0f, 536.0f, 552.0f, 1.2f));

    const juce::Colour panelPaint(0xffdadbe0);
    g.setFont(editorfonts::segoe(9.5f).withExtraKerningFactor(0.12f));
    drawEngraved(g, "STEREO", {88, 499, 60, 12}, juce::Justification::centredLeft, panelPaint, 0.9f);
    drawEngraved(g, "TAPE WEAR", {226, 499, 66, 12}, juce::Justification::centredLeft, panelPaint, 0.9f);

    const juce::Colour knobPaint(0xffd3d4d9);
    g.setFont(editorfonts::segoe(9.0f).withExtraKerningFactor(0.12f));
    const char* const knobLabels[] = {"DEPTH", "RATE", "NOISE", "FILTER", "CRUSH", "MIX"};
    for (int i = 0; i < 6; ++i)
        drawEngraved(g, knobLabels[i], {142 + 64 * i, 630, 66, 12}, juce::Justification::centred, knobPaint,
                     0.88f);
}

void drawJackPlate(juce::Graphics& g)
{
    g.setColour(black(0.06f));
    g.fillRoundedRectangle(554.5f, 588.2f, 71.0f, 32.0f, 16.0f);
    g.setColour(black(0.12f));
    g.fillRoundedRectangle(556.0f, 587.6f, 68.0f, 30.0f, 15.0f);
    g.setColour(black(0.18f));
    g.fillRoundedRectangle(557.0f, 586.7f, 66.0f, 29.0f, 14.5f);
    g.setColour(juce::Colour(0xff0d0d10));
    g.fillRoundedRectangle(558.0f, 585.0f, 64.0f, 28.0f, 14.0f);
    g.setColour(white(0.05f));
    g.drawRoundedRectangle(558.0f, 586.0f, 64.0f, 28.0f, 14.0f, 1.0f);
    g.setColour(black(0.6f));
    g.drawRoundedRectangle(558.0f, 585.0f, 64.0f, 28.0f, 14.0f, 1.2f);

    drawJackSocket(g, chassis::headphonesJack.x, chassis::headphonesJack.y, chassis::headphonesRing);
    drawJackSocket(g, chassis::roomJack.x, chassis::roomJack.y, chassis::roomRing);
}

// Dust and scratches keep off the bezel: it has its own wear.
bool insideSpeckExclusion(float x, float y)
{
    return x >= 52.0f && x < 628.0f && y >= 34.0f && y < 446.0f;
}

// A rejected speck skips its size and opacity draws, so changing the exclusion box or the first
// loop's count also alters the specks and scratches that follow.
void drawChassisWear(juce::Graphics& g)
{
    juce::Random random(0xc0ffee);
    for (int i = 0; i < 110; ++i)
    {
        const float x = 680.0f * random.nextFloat();
        const float y = 692.0f * random.nextFloat();
        if (insideSpeckExclusion(x, y))
            continue;
        const float size = 0.4f + 1.1f * random.nextFloat();
        g.setColour(white(0.03f + 0.12f * random.nextFloat()));
        g.fillEllipse(x, y, size, size);
    }
    for (int i = 0; i < 16; ++i)
    {
        const float x = 680.0f * random.nextFloat();
        const float y = 692.0f * random.nextFloat();
        const float length = 7.0f + 38.0f * random.nextFloat();
        const float angle = pi * random.nextFloat();
        const float ex = x + std::cos(angle) * length;
        const float ey = y + std::sin(angle) * length;
        if (insideSpeckExclusion(x, y) || insideSpeckExclusion(ex, ey))
            continue;
        g.setColour(white(0.02f + 0.05f * random.nextFloat()));
        g.drawLine(x, y, ex, ey, 0.7f);
    }
}

juce::ColourGradient verticalGradient(juce::Colour top, float x, float topY, juce::Colour bottom,
                                      float bottomY)
{
    return juce::ColourGradient(top, x, topY, bottom, x, bottomY, false);
}
} // namespace

namespace chassis
{
// Measures from the inner box spanned by the corner centres, then subtracts the radius, which
// rounds the corners. For the face box, radius 7 and point (340, -3), qx is -333 and qy is 349 -
// 339 = 10, so the result is 10 - 7 = 3: three pixels above the top edge. The radius should not
// exceed half the shorter side.
float roundedBoxDistance(float px, float py, juce::Rectangle<float> box, float cornerRadius)
{
    const float hx = box.getWidth() / 2.0f;
    const float hy = box.getHeight() / 2.0f;
    const float qx = std::abs(px - (box.getX() + hx)) - (hx - cornerRadius);
    const float qy = std::abs(py - (box.getY() + hy)) - (hy - cornerRadius);
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) -
           cornerRadius;
}

juce::Image renderPicture(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};

    // The image starts uncleared because renderTexture writes every pixel, and the software type
    // gives it the memory layout that function writes to.
    juce::Image picture(juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    renderTexture(picture);

    juce::Graphics g(picture);
    g.setColour(black(0.5f));
    g.drawRoundedRectangle(55.5f, 37.5f, 569.0f, 405.0f, 8.0f, 1.2f);
    g.setColour(white(0.05f));
    g.drawRoundedRectangle(54.4f, 37.4f, 571.2f, 407.2f, 8.0f, 1.0f);

    drawBezelWear(g);
    drawLabels(g, width);
    drawJackPlate(g);
    drawChassisWear(g);
    return picture;
}

void drawCable(juce::Graphics& g, float rawAux)
{
    const int output = juce::jlimit(0, 2, (int)std::lround(rawAux));
    if (output == 0)
        return;

    const auto jack = output == 1 ? headphonesJack : roomJack;
    const auto capColour = output == 1 ? headphonesRing : roomRing;
    const float jx = jack.x, jy = jack.y;

    // The cable hangs out of the window's bottom edge.
    juce::Path cable;
    // The path starts just below the jack's centre, where the plug body drawn later covers it, and
    // ends at 696, 4 pixels past the frame, so neither rounded end shows.
    cable.startNewSubPath(jx, jy + 4.0f);
    cable.cubicTo(jx - 3.0f, jy + 26.0f, jx + 9.0f, jy + 48.0f, jx + 4.0f, 696.0f);
    auto stroke = [&](float width)
    { return juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded); };
    g.setColour(black(0.45f));
    g.strokePath(cable, stroke(5.0f), juce::AffineTransform::translation(1.5f, 1.0f));
    g.setColour(juce::Colour(0xff17171b));
    g.strokePath(cable, stroke(4.2f));
    g.setColour(white(0.08f));
    g.strokePath(cable, stroke(1.1f), juce::AffineTransform::translation(-0.9f, 0.0f));

    auto body =
        verticalGradient(juce::Colour(0xffa6a8ad), jx, jy - 7.4f, juce::Colour(0xff4a4b50), jy + 7.4f);
    body.addColour(0.55, juce::Colour(0xff7c7e84));
    g.setGradientFill(body);
    g.fillEllipse(jx - 7.4f, jy - 7.4f, 14.8f, 14.8f);

    for (int i = 0; i < 22; ++i)
    {
        const float a = 2.0f * pi * ((float)i + 0.5f) / 22.0f;
        const float ca = std::cos(a), sa = std::sin(a);
        g.setColour(black(0.4f));
        g.drawLine(jx + 5.4f * ca, jy + 5.4f * sa, jx + 7.2f * ca, jy + 7.2f * sa, 0.9f);
        // y grows downwards, so the bracketed term is largest for marks at the upper left. A mark
        // at the very top would gain about 0.2 in opacity, while one at the bottom stays at 0.05.
        g.setColour(white(0.05f + 0.22f * std::max(0.0f, -0.4f * ca - 0.9f * sa)));
        g.drawLine(jx + 5.6f * ca, jy + 5.6f * sa, jx + 7.0f * ca, jy + 7.0f * sa, 0.5f);
    }

    g.setColour(black(0.55f));
    g.drawEllipse(jx - 7.4f, jy - 7.4f, 14.8f, 14.8f, 0.9f);

    g.setGradientFill(
        verticalGradient(capColour.brighter(0.1f), jx, jy - 5.0f, capColour.darker(0.5f), jy + 5.0f));
    g.fillEllipse(jx - 5.0f, jy - 5.0f, 10.0f, 10.0f);
    g.setColour(black(0.5f));
    g.drawEllipse(jx - 5.0f, jy - 5.0f, 10.0f, 10.0f, 0.8f);

    g.setColour(juce::Colour(0xff121215));
    g.fillEllipse(jx - 3.0f, jy - 3.0f, 6.0f, 6.0f);
    g.setColour(black(0.6f));
    g.drawEllipse(jx - 2.2f, jy - 2.2f, 4.4f, 4.4f, 0.7f);
    g.setColour(white(0.45f));
    g.fillEllipse(jx - 5.4f, jy - 6.2f, 2.0f, 1.3f);
}

// level has to stay within 0 to 1, as it serves both as a blend position and as an opacity. The
// housing looks the same at any level; the lens, hot spot and glint follow it.
void drawPowerLamp(juce::Graphics& g, float level)
{
    g.setColour(juce::Colour(0xff08080a));
    g.fillEllipse(115.4f, 594.4f, 9.2f, 9.2f);
    g.setColour(black(0.6f));
    g.drawEllipse(115.4f, 594.4f, 9.2f, 9.2f, 1.0f);
    g.setColour(white(0.05f));
    g.drawEllipse(114.8f, 594.0f, 10.4f, 10.4f, 0.8f);

    const auto centre = juce::Colour(0xff551318).interpolatedWith(juce::Colour(0xffff5a63), level);
    const auto edge = juce::Colour(0xff220608).interpolatedWith(juce::Colour(0xff7a0e17), level);
    g.setGradientFill(juce::ColourGradient(centre, 119.2f, 598.0f, edge, 122.48f, 602.1f, true));
    g.fillEllipse(116.9f, 595.9f, 6.2f, 6.2f);

    if (level > 0.03f)
    {
        g.setColour(juce::Colour(0xffffd9dc).withAlpha(0.95f * level));
        g.fillEllipse(119.0f, 597.8f, 1.9f, 1.9f);
    }

    g.setColour(white(0.16f + 0.39f * level));
    g.fillEllipse(118.3f, 597.0f, 1.0f, 1.0f);
}
} // namespace chassis

// Paints from the outside in, so that each smaller disc covers the middle of the one before:
// shadow, ring, sleeve, hole, then grime on top. The random detail depends only on cx, so repeated
// calls match.
void drawJackSocket(juce::Graphics& g, float cx, float cy, juce::Colour ring)
{
    g.setColour(black(0.55f));
    g.fillEllipse(cx - 11.6f, cy - 11.0f, 23.2f, 23.2f);

    auto ringFill = verticalGradient(ring.brighter(0.06f), cx, cy - 10.0f, ring.darker(0.62f), cy + 10.0f);
    ringFill.addColour(0.42, ring.darker(0.05f));
    g.setGradientFill(ringFill);
    g.fillEllipse(cx - 10.0f, cy - 10.0f, 20.0f, 20.0f);
    g.setColour(black(0.55f));
    g.drawEllipse(cx - 10.0f, cy - 10.0f, 20.0f, 20.0f, 1.0f);

    juce::Path highlight;
    // JUCE arc angles run clockwise from the top, so 2.0 to 4.3 radians spans the lower rim.
    highlight.addCentredArc(cx, cy, 9.6f, 9.6f, 0.0f, 2.0f, 4.3f, true);
    g.setColour(white(0.1f));
    g.strokePath(highlight, juce::PathStrokeType(1.0f));

    auto sleeve =
        verticalGradient(juce::Colour(0xff8b8c8e), cx, cy - 6.4f, juce::Colour(0xff3f4044), cy + 6.4f);
    sleeve.addColour(0.55, juce::Colour(0xff6a6b6f));
    g.setGradientFill(sleeve);
    g.fillEllipse(cx - 6.4f, cy - 6.4f, 12.8f, 12.8f);
    g.setColour(black(0.4f));
    g.drawEllipse(cx - 6.4f, cy - 6.4f, 12.8f, 12.8f, 0.8f);

    auto hole =
        verticalGradient(juce::Colour(0xff020203), cx, cy - 4.2f, juce::Colour(0xff26262b), cy + 4.6f);
    hole.addColour(0.62, juce::Colour(0xff0a0a0c));
    g.setGradientFill(hole);
    g.fillEllipse(cx - 4.2f, cy - 4.2f, 8.4f, 8.4f);
    g.setColour(black(0.75f));
    g.drawEllipse(cx - 3.9f, cy - 4.1f, 7.8f, 7.8f, 1.0f);
    g.setColour(juce::Colour(0xff6f7176).withAlpha(0.45f));
    g.drawEllipse(cx - 1.7f, cy - 1.4f, 3.4f, 3.4f, 0.8f);
    g.setColour(white(0.16f));
    g.fillEllipse(cx - 4.4f, cy - 5.2f, 1.8f, 1.3f);

    // The seed comes from cx alone: 575 gives 75325 and 605 gives 79255, so the two chassis
    // sockets wear differently, yet the same way on each render.
    juce::Random random((juce::int64)(int)(cx * 131.0f));
    for (int i = 0; i < 26; ++i)
    {
        // The values are drawn into locals first. This fixes the order of the draws and makes both
        // colour branches use the same number of them.
        const float angle = 2.0f * pi * random.nextFloat();
        const float radius = 3.0f + 6.6f * random.nextFloat();
        const float choice = random.nextFloat();
        const float alphaDraw = random.nextFloat();
        const float size = 0.4f + 0.9f * random.nextFloat();
        g.setColour(choice < 0.75f ? black(0.1f + 0.16f * alphaDraw)
                                   : juce::Colour(0xff6b5f3f).withAlpha(0.1f + 0.1f * alphaDraw));
        g.fillEllipse(cx + std::cos(angle) * radius, cy + std::sin(angle) * radius, size, size);
    }

    g.setColour(juce::Colour(0xff141310).withAlpha(0.55f));
    g.drawEllipse(cx - 6.9f, cy - 6.9f, 13.8f, 13.8f, 1.1f);

    for (int i = 0; i < 2; ++i)
    {
        // Radii of 8.3 to 9.5 keep the scratches on the coloured ring, between the sleeve at 6.4
        // and the rim at 10.
        const float from = 5.0f * random.nextFloat();
        const float to = from + 0.5f + 0.9f * random.nextFloat();
        const float radiusY = 8.3f + 1.2f * random.nextFloat();
        const float radiusX = 8.3f + 1.2f * random.nextFloat();
        const float alpha = 0.16f + 0.12f * random.nextFloat();
        juce::Path scratch;
        scratch.addCentredArc(cx, cy, radiusX, radiusY, 0.0f, from, to, true);
        g.setColour(black(alpha));
        g.strokePath(scratch, juce::PathStrokeType(0.7f));
    }
}
