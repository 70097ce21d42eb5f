/*
 * Checks that the direct image drawing gives exactly the pixels juce::Graphics gives. Each case
 * draws one random picture onto two copies of one background, once through the framework and once
 * through directdraw, with both graphics set up by the same function. The results must match byte
 * for byte and differ from the background.
 */
#include "editor/DirectDraw.h"

#include <gtest/gtest.h>

namespace
{
// A picture of random pixels; ARGB ones are valid premultiplied pixels, some
// transparent, some opaque, most in between.
juce::Image randomImage(juce::Image::PixelFormat format, int w, int h, juce::Random& random)
{
    // Not cleared, as the loop writes every pixel.
    juce::Image image(format, w, h, false, juce::SoftwareImageType());
    juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int pick = random.nextInt(4);
            const auto alpha = (uint8_t)(pick == 0 ? 0 : pick == 1 ? 255 : random.nextInt(256));
            // A premultiplied channel may not exceed its alpha, so it is drawn from 0 to alpha.
            // Alpha 0 forces all three to 0.
            const auto channel = [&] { return (uint8_t)random.nextInt(alpha + 1); };
            const auto r = channel(), g = channel(), b = channel();
            auto* p = data.getPixelPointer(x, y);
            if (format == juce::Image::ARGB)
                reinterpret_cast<juce::PixelARGB*>(p)->setARGB(alpha, r, g, b);
            else
                reinterpret_cast<juce::PixelRGB*>(p)->setARGB(255, r, g, b);
        }
    return image;
}

// Compares row by row because rows may have padding after the last pixel. Both images must have
// the same size and format.
bool samePixels(const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly),
        db(b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp(da.getLinePointer(y), db.getLinePointer(y),
                        (size_t)(a.getWidth() * da.pixelStride)) != 0)
            return false;
    return true;
}

// drawnDirectly is the expected validity of directdraw's target, not a setting.
struct DrawCase
{
    const char* name;
    juce::Image::PixelFormat source, target;
    juce::Point<int> origin, at;
    bool subsection = false, holes = false, scaled = false, halfOpacity = false;
    bool drawnDirectly = true;
};

class DirectDraw : public ::testing::TestWithParam<DrawCase>
{
};

// The origin comes first, so the clip moves with it: origin (17, 9) puts the clip's corner at (22,
// 12). The holes leave a clip of several rectangles.
void prepare(juce::Graphics& g, const DrawCase& c)
{
    g.setOrigin(c.origin);
    if (c.holes)
    {
        g.reduceClipRegion(juce::Rectangle<int>(5, 3, 120, 90));
        g.excludeClipRegion({30, 20, 41, 17});
        g.excludeClipRegion({0, 60, 200, 1});
        g.excludeClipRegion({90, 0, 3, 200});
    }
    if (c.scaled)
        g.addTransform(juce::AffineTransform::scale(1.5f));
    if (c.halfOpacity)
        g.setOpacity(0.5f);
}

// Whatever the formats, clip and position, the pixels are the framework's own.
TEST_P(DirectDraw, GivesTheFrameworksPixels)
{
    const auto& c = GetParam();
    juce::Random random(4711);
    const auto before = randomImage(c.target, 150, 110, random);
    auto source = randomImage(c.source, 97, 83, random);
    // The clipped image shares the larger one's memory, so its rows lie further apart than 61
    // pixels.
    if (c.subsection)
        source = source.getClippedImage({13, 7, 61, 59});

    // Real copies are needed, as plain assignment of a juce::Image shares the pixels.
    auto expected = before.createCopy(), drawn = before.createCopy();
    {
        juce::Graphics g(expected);
        prepare(g, c);
        g.drawImageAt(source, c.at.x, c.at.y);
    }
    {
        juce::Graphics g(drawn);
        prepare(g, c);
        // targetOf sees the graphics but not the source, so scaling or opacity makes it invalid,
        // while an ARGB source over RGB still expects a valid one.
        EXPECT_EQ(directdraw::targetOf(g).isValid(), c.drawnDirectly);
        directdraw::drawImageAt(g, source, c.at.x, c.at.y);
    }
    EXPECT_TRUE(samePixels(expected, drawn));
    // Two untouched copies would also match each other.
    EXPECT_FALSE(samePixels(before, drawn)) << "nothing was drawn";
}

constexpr auto rgb = juce::Image::RGB, argb = juce::Image::ARGB;
// In the cases with an origin the picture lands at (17 - 4, 9 + 6) = (13, 15).
INSTANTIATE_TEST_SUITE_P(
    Cases, DirectDraw,
    ::testing::Values(
        DrawCase{"RgbOntoArgb", rgb, argb, {}, {10, 12}}, DrawCase{"ArgbOverArgb", argb, argb, {}, {10, 12}},
        DrawCase{"RgbOntoRgb", rgb, rgb, {}, {10, 12}},
        DrawCase{"ArgbOverRgbLeftToTheFramework", argb, rgb, {}, {10, 12}, false, false, false, false, true},
        DrawCase{"RgbOntoArgbThroughAClipWithHoles", rgb, argb, {}, {3, 1}, false, true},
        DrawCase{"ArgbOverArgbThroughAClipWithHoles", argb, argb, {}, {3, 1}, false, true},
        DrawCase{"PartOfAPictureAtAnOrigin", rgb, argb, {17, 9}, {-4, 6}, true},
        DrawCase{"PartOfATranslucentPictureAtAnOrigin", argb, argb, {17, 9}, {-4, 6}, true, true},
        DrawCase{"HangingOverEveryEdge", argb, argb, {-30, -20}, {0, 0}},
        DrawCase{"ScaledLeftToTheFramework", rgb, argb, {}, {4, 4}, false, false, true, false, false},
        DrawCase{"HalfOpacityLeftToTheFramework", argb, argb, {}, {4, 4}, false, false, false, true, false}),
    [](const auto& param) { return std::string(param.param.name); });
} // namespace
