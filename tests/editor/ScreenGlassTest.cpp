#include "ScreenTestFixture.h"

namespace
{
std::vector<juce::Point<float>> vertices(const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it(path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath ||
            it.elementType == juce::Path::Iterator::lineTo)
            points.push_back({it.x1, it.y1});
    return points;
}

void fillPicture(VekScreen& screen, juce::Colour colour)
{
    screen.picture.clear(screen.picture.getBounds(), colour);
}

// The glass drawn call by call, as the framework draws it without any of
// the screen's caching: the picture stretched nine times, then the glass.
juce::Image plainGlass(const juce::Image& picture, int w, int h)
{
    juce::Image image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    const juce::Rectangle<float> b(0.0f, 0.0f, (float)w, (float)h);
    const float X = 0.0f, Y = 0.0f, W = (float)w, H = (float)h;
    const auto white = juce::Colours::white;
    g.setImageResamplingQuality(juce::Graphics::mediumResamplingQuality);
    g.drawImage(picture, b, juce::RectanglePlacement::stretchToFit);
    const int offsets[8][2]{{2, 1}, {-2, -1}, {1, -2}, {-1, 2}, {5, 3}, {-5, -3}, {3, -5}, {-3, 5}};
    for (int i = 0; i < 8; ++i)
    {
        g.setOpacity(i < 4 ? 0.1f : 0.045f);
        g.drawImage(picture, b.translated((float)offsets[i][0], (float)offsets[i][1]),
                    juce::RectanglePlacement::stretchToFit);
    }
    g.setOpacity(1.0f);
    const auto clip = VekScreen::makeScreenOutline(b, 2.0f);
    {
        juce::Graphics::ScopedSaveState s(g);
        g.reduceClipRegion(clip);
        g.setColour(juce::Colours::black.withAlpha(0.055f));
        for (float y = 0.0f; y < H; y += 3.0f)
            g.fillRect(0.0f, y, W, 1.0f);
    }
    {
        juce::Graphics::ScopedSaveState s(g);
        g.reduceClipRegion(clip);
        {
            juce::Graphics::ScopedSaveState r(g);
            g.addTransform(juce::AffineTransform::rotation(-0.34f, X + 0.28f * W, Y + 0.24f * H));
            g.setGradientFill(juce::ColourGradient(white.withAlpha(0.085f), X + 0.28f * W, Y + 0.1f * H,
                                                   white.withAlpha(0.0f), X + 0.28f * W, Y + 0.58f * H,
                                                   true));
            g.fillEllipse(X - 0.14f * W, Y - 0.2f * H, 0.84f * W, 0.78f * H);
        }
        g.setGradientFill(juce::ColourGradient(white.withAlpha(0.05f), X + 0.8f * W, Y + 0.08f * H,
                                               white.withAlpha(0.0f), X + 0.8f * W, Y + 0.48f * H, true));
        g.fillEllipse(X + 0.52f * W, Y - 0.22f * H, 0.56f * W, 0.6f * H);
        g.setGradientFill(juce::ColourGradient(white.withAlpha(0.065f), X + 0.6f * W, Y + 0.18f * H,
                                               white.withAlpha(0.0f), X + 0.52f * W, Y + 0.74f * H, true));
        g.fillEllipse(X + 0.16f * W, Y - 0.08f * H, 0.88f * W, 0.62f * H);
        g.setColour(white.withAlpha(0.08f));
        g.fillRect(X + 0.1f * W, Y + H - 2.4f, 0.8f * W, 1.4f);
    }
    {
        juce::Graphics::ScopedSaveState s(g);
        g.reduceClipRegion(juce::Rectangle<int>(0, 0, w, juce::roundToInt(0.55f * H)));
        g.setColour(white.withAlpha(0.08f));
        g.strokePath(VekScreen::makeScreenOutline(b, 3.0f), juce::PathStrokeType(1.6f));
    }
    g.setColour(juce::Colours::black.withAlpha(0.48f));
    g.strokePath(VekScreen::makeScreenOutline(b, 0.4f), juce::PathStrokeType(1.3f));
    return image;
}

// Largest difference of a premultiplied channel between two pictures.
int largestDifference(const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly),
        db(b, juce::Image::BitmapData::readOnly);
    int worst = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const uint32_t p = reinterpret_cast<const uint32_t*>(da.getLinePointer(y))[x];
            const uint32_t q = reinterpret_cast<const uint32_t*>(db.getLinePointer(y))[x];
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs((int)((p >> shift) & 0xffu) - (int)((q >> shift) & 0xffu)));
        }
    return worst;
}
} // namespace

TEST(ScreenOutline, Has72PointsStartingAtTheRightEdgeAndRunningClockwise)
{
    const auto points = vertices(VekScreen::makeScreenOutline({0.0f, 0.0f, 522.0f, 358.0f}, 0.0f));
    ASSERT_EQ(points.size(), 72u);
    EXPECT_GT(points[0].x, 515.0f);
    EXPECT_NEAR(points[0].y, 179.0f, 0.01f);
    // Point 18 is a quarter turn on: straight below the centre (y grows downwards).
    EXPECT_NEAR(points[18].x, 261.0f, 0.5f);
    EXPECT_GT(points[18].y, 350.0f);
    double area = 0.0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto& p = points[i];
        const auto& q = points[(i + 1) % points.size()];
        area += (double)p.x * q.y - (double)q.x * p.y;
    }
    EXPECT_GT(area, 0.0) << "clockwise on the screen";
}

struct OutlineCase
{
    const char* name;
    float inset;
    float left, right, top, bottom;
};

class ScreenOutlineBounds : public ::testing::TestWithParam<OutlineCase>
{
};

TEST_P(ScreenOutlineBounds, LiesTheInsetInsideTheArea)
{
    const auto& c = GetParam();
    const auto bounds = VekScreen::makeScreenOutline({0.0f, 0.0f, 522.0f, 358.0f}, c.inset).getBounds();
    EXPECT_NEAR(bounds.getX(), c.left, 0.5f);
    EXPECT_NEAR(bounds.getRight(), c.right, 0.5f);
    EXPECT_NEAR(bounds.getY(), c.top, 0.5f);
    EXPECT_NEAR(bounds.getBottom(), c.bottom, 0.5f);
}

const OutlineCase outlineCases[]{{"Full", 0.0f, 0.0f, 522.0f, 0.0f, 358.0f},
                                 {"InsetTwo", 2.0f, 2.0f, 520.0f, 2.0f, 356.0f},
                                 {"InsetThree", 3.0f, 3.0f, 519.0f, 3.0f, 355.0f},
                                 {"NegativeInsetIsNone", -4.0f, 0.0f, 522.0f, 0.0f, 358.0f}};

INSTANTIATE_TEST_SUITE_P(Table, ScreenOutlineBounds, ::testing::ValuesIn(outlineCases),
                         [](const ::testing::TestParamInfo<OutlineCase>& c)
                         { return std::string(c.param.name); });

TEST(ScreenOutline, OfAnEmptyAreaStaysFinite)
{
    for (const auto& p : vertices(VekScreen::makeScreenOutline({10.0f, 20.0f, 0.0f, 0.0f}, 2.0f)))
    {
        EXPECT_TRUE(std::isfinite(p.x));
        EXPECT_TRUE(std::isfinite(p.y));
    }
}

TEST_F(ScreenTest, ScanlinesDarkenEveryThirdRowInsideTheGlassOnly)
{
    fillPicture(*screen, juce::Colour(0xff808080));
    const auto image = paintScreen();
    saveTestPicture(image, "screen-glass-grey");
    for (int y = 150; y < 160; y += 3)
    {
        const float lined = image.getPixelAt(261, y).getRed(), plain = image.getPixelAt(261, y + 1).getRed();
        EXPECT_NEAR(lined / plain, 0.945f, 0.012f) << y;
        EXPECT_NEAR(image.getPixelAt(261, y + 1).getRed(), image.getPixelAt(261, y + 2).getRed(), 1) << y;
    }
    // At x = 1, outside the clip outline, no rows are darkened (a scanline would take 6 here).
    for (int y = 150; y < 160; y += 3)
        EXPECT_NEAR(image.getPixelAt(1, y).getRed(), image.getPixelAt(1, y + 1).getRed(), 3) << y;
}

TEST_F(ScreenTest, TheRimLightBrightensOnlyTheUpperEdge)
{
    fillPicture(*screen, juce::Colour(0xff404040));
    const auto image = paintScreen();
    // Three pixels in from the left edge: the rim light's line, high and low.
    EXPECT_GT(image.getPixelAt(3, 100).getRed(), image.getPixelAt(3, 258).getRed());
}

TEST_F(ScreenTest, TheGlassOfAnOffFrameLeavesTheCornersTransparent)
{
    screen->powerState = VekScreen::offState;
    screen->renderFrame();
    const auto image = paintScreen();
    for (auto corner : {juce::Point<int>{0, 0}, {521, 0}, {0, 357}, {521, 357}})
        EXPECT_EQ(image.getPixelAt(corner.x, corner.y).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(261, 179).getAlpha(), 255);
}

struct GlassCase
{
    const char* name;
    int page, state;
    int width, height;
};

class ScreenGlassMatchesPlainDrawing : public ScreenTest, public ::testing::WithParamInterface<GlassCase>
{
};

TEST_P(ScreenGlassMatchesPlainDrawing, ToWithinRounding)
{
    const auto& c = GetParam();
    screen->setSize(c.width, c.height);
    screen->setPage(c.page);
    screen->powerState = c.state;
    screen->stateTime = 0.3f;
    for (int i = 0; i < 3; ++i)
        screen->renderFrame();
    const auto fast = paintScreen();
    const auto plain = plainGlass(screen->picture, c.width, c.height);
    EXPECT_LE(largestDifference(fast, plain), 4);
    // Painting twice gives the same picture: the caches keep nothing of a frame.
    EXPECT_EQ(largestDifference(fast, paintScreen()), 0);
}

const GlassCase glassCases[]{{"SetupPage", VekScreen::setupPage, VekScreen::onState, 522, 358},
                             {"Splash", VekScreen::setupPage, VekScreen::flashState, 522, 358},
                             {"OffGlass", VekScreen::setupPage, VekScreen::offState, 522, 358},
                             {"AnotherSize", VekScreen::setupPage, VekScreen::onState, 300, 211}};

INSTANTIATE_TEST_SUITE_P(Table, ScreenGlassMatchesPlainDrawing, ::testing::ValuesIn(glassCases),
                         [](const ::testing::TestParamInfo<GlassCase>& c)
                         { return std::string(c.param.name); });

struct VectorGlassCase
{
    const char* name;
    int width, height;
    bool noise; // a picture of random premultiplied pixels instead of a rendered page
    int state;
};

class ScreenGlassVectorPath : public ScreenTest, public ::testing::WithParamInterface<VectorGlassCase>
{
};

// The vector path is exact integer arithmetic like the portable loops: on a
// processor that has it, both give the same pixels.
TEST_P(ScreenGlassVectorPath, GivesThePortablePixels)
{
    const auto& c = GetParam();
    screen->setSize(c.width, c.height);
    screen->setPage(VekScreen::playPage);
    screen->powerState = c.state;
    screen->stateTime = 0.3f;
    screen->renderFrame();
    if (c.noise)
    {
        juce::Random random(7);
        juce::Image::BitmapData data(screen->picture, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < VekScreen::pictureHeight; ++y)
            for (int x = 0; x < VekScreen::pictureWidth; ++x)
            {
                const auto alpha = (uint32_t)random.nextInt(256);
                uint32_t pixel = alpha << 24;
                for (int shift = 0; shift < 24; shift += 8)
                    pixel |= (uint32_t)random.nextInt((int)alpha + 1) << shift;
                reinterpret_cast<uint32_t*>(data.getLinePointer(y))[x] = pixel;
            }
    }
    const auto vector = paintScreen();
    screen->usePortableGlassForTesting(true);
    const auto portable = paintScreen();
    EXPECT_EQ(largestDifference(vector, portable), 0);
}

const VectorGlassCase vectorGlassCases[]{
    {"EditorSizePlay", 522, 358, false, VekScreen::onState},
    {"EditorSizeSplash", 522, 358, false, VekScreen::flashState},
    {"EditorSizeNoise", 522, 358, true, VekScreen::onState},
    {"SmallerNoise", 300, 211, true, VekScreen::onState},
    {"LargerNoise", 1000, 690, true, VekScreen::onState},
    {"WidthNotOfSixteenNoise", 409, 283, true, VekScreen::onState},
    {"NarrowNoise", 40, 30, true, VekScreen::onState},
};

INSTANTIATE_TEST_SUITE_P(Table, ScreenGlassVectorPath, ::testing::ValuesIn(vectorGlassCases),
                         [](const ::testing::TestParamInfo<VectorGlassCase>& c)
                         { return std::string(c.param.name); });

TEST_F(ScreenTest, AScreenWithoutSizePaintsNothing)
{
    screen->setSize(0, 0);
    juce::Image image(juce::Image::ARGB, 10, 10, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    screen->paint(g);
    EXPECT_EQ(image.getPixelAt(5, 5).getAlpha(), 0);
}
