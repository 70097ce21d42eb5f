#include "ScreenTestFixture.h"

#include <array>
#include <cmath>
#include <functional>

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

// Every number of the glass's look as the screen is meant to have it, so a
// test can also build the look with one of them wrong and see it rejected.
struct GlassLook
{
    struct Reflection
    {
        double alpha;
        double centreX, centreY, edgeX, edgeY; // the gradient, as fractions of the size
        double left, top, width, height;       // its ellipse
    };
    double scanlineAlpha = 0.055;
    int scanlineSpacing = 3;
    double clipInset = 2.0;
    double rotation = -0.34, pivotX = 0.28, pivotY = 0.24; // turns the first reflection
    std::array<Reflection, 3> reflections{{{0.085, 0.28, 0.1, 0.28, 0.58, -0.14, -0.2, 0.84, 0.78},
                                           {0.05, 0.8, 0.08, 0.8, 0.48, 0.52, -0.22, 0.56, 0.6},
                                           {0.065, 0.6, 0.18, 0.52, 0.74, 0.16, -0.08, 0.88, 0.62}}};
    double bottomLineAlpha = 0.08, bottomLineLeft = 0.1, bottomLineWidth = 0.8;
    double bottomLineFromBottom = 2.4, bottomLineHeight = 1.4;
    double rimAlpha = 0.08, rimInset = 3.0, rimWidth = 1.6, rimHeight = 0.55;
    double edgeAlpha = 0.48, edgeInset = 0.4, edgeWidth = 1.3;
};

// How far the tube face's edge is, in corner radii (below 1 on the face).
double tubeEdge(double nx, double ny)
{
    const double ex = std::abs(nx * (1.0 + 0.045 * ny * ny)) - 0.9732;
    const double ey = std::abs(ny * (1.0 + 0.045 * nx * nx)) - 0.9609;
    if (ex > 0.0 && ey > 0.0)
        return std::hypot(ex / 0.0268, ey / 0.0391);
    return std::max(ex / 0.0268, ey / 0.0391);
}

using Field = std::function<double(double, double)>;

// The distance in pixels from (x, y) to where a field crosses zero, positive
// where it is above: the field over its slope, which holds where the curve
// is smooth on the scale of a pixel.
double distanceTo(const Field& f, double x, double y)
{
    constexpr double h = 0.01;
    const double gx = (f(x + h, y) - f(x - h, y)) / (2.0 * h), gy = (f(x, y + h) - f(x, y - h)) / (2.0 * h);
    const double slope = std::hypot(gx, gy);
    return slope > 0.0 ? f(x, y) / slope : (f(x, y) > 0.0 ? 1e9 : -1e9);
}

// How much of a pixel lies inside a shape, from the distance of its centre
// to the shape's edge (positive outside).
double insideCoverage(double distance)
{
    return juce::jlimit(0.0, 1.0, 0.5 - distance);
}

// How much of a pixel a line of this width covers, from the distance of
// its centre to the line's middle.
double lineCoverage(double distance, double width)
{
    return std::max(0.0, std::min(distance + 0.5, width / 2.0) - std::max(distance - 0.5, -width / 2.0));
}

// The outline of the face as the screen draws it: 72 points where rays
// from the centre cross the tube's edge, inset by m pixels at its extremes.
class Outline
{
public:
    Outline(double W, double H, double m)
    {
        const double sx = m > 0.0 ? (W - 2.0 * m) / std::max(W, 1.0) : 1.0;
        const double sy = m > 0.0 ? (H - 2.0 * m) / std::max(H, 1.0) : 1.0;
        for (int i = 0; i < 72; ++i)
        {
            const double a = i / 72.0 * 2.0 * juce::MathConstants<double>::pi, c = std::cos(a),
                         s = std::sin(a);
            double lo = 0.0, hi = 1.6;
            for (int step = 0; step < 16; ++step)
                (tubeEdge((lo + hi) / 2.0 * c, (lo + hi) / 2.0 * s) <= 1.0 ? lo : hi) = (lo + hi) / 2.0;
            points.push_back({W / 2.0 + lo * c * W / 2.0 * sx, H / 2.0 + lo * s * H / 2.0 * sy});
        }
    }

    // Distance from (x, y) to the outline, negative inside.
    double distance(double x, double y) const
    {
        double nearest = 1e9;
        bool inside = false;
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
        {
            const auto& p = points[i];
            const auto& q = points[j];
            const double dx = q.x - p.x, dy = q.y - p.y;
            const double t = juce::jlimit(0.0, 1.0, ((x - p.x) * dx + (y - p.y) * dy) / (dx * dx + dy * dy));
            nearest = std::min(nearest, std::hypot(x - p.x - t * dx, y - p.y - t * dy));
            if ((p.y > y) != (q.y > y) && x < p.x + (y - p.y) / (q.y - p.y) * (q.x - p.x))
                inside = !inside;
        }
        return inside ? -nearest : nearest;
    }

private:
    std::vector<juce::Point<double>> points;
};

double overlap(double a0, double a1, double b0, double b1)
{
    return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}

// A premultiplied pixel in levels 0 to 255: alpha, red, green, blue.
using Pixel = std::array<double, 4>;

// A colour of the given alpha (0 to 1), white or black, over a pixel, as
// the framework blends: the colour in 8-bit levels, scaled by how much of
// the pixel it covers, then over what is there; every step truncates.
void over(Pixel& under, double alpha, double coverage, bool white)
{
    const int covered = juce::roundToInt(juce::jlimit(0.0, 1.0, coverage) * 255.0);
    int level = (int)(alpha * 255.0 + 0.5);
    if (covered <= 0 || level <= 0)
        return;
    if (covered < 255)
        level = level * covered >> 8;
    const double keep = 256.0 - level;
    under[0] = level + std::floor(under[0] * keep / 256.0);
    for (size_t k = 1; k < 4; ++k)
        under[k] = (white ? level : 0) + std::floor(under[k] * keep / 256.0);
}

// The glass over a transparent picture worked out pixel by pixel from its
// look: shapes as coverage of each pixel, gradients as their formula, each
// layer put over the ones before.
class DescribedGlass
{
public:
    DescribedGlass(const GlassLook& described, int width, int height)
        : look(described), W(width), H(height), clipOutline(W, H, look.clipInset),
          rimOutline(W, H, look.rimInset), edgeOutline(W, H, look.edgeInset)
    {
    }

    // The pixel, and whether a shape's edge crosses it (where the framework's
    // coverage of a polygon and this estimate of it may differ a little).
    Pixel at(int px, int py, bool& onAnEdge) const
    {
        const double x = px + 0.5, y = py + 0.5;
        Pixel p{0.0, 0.0, 0.0, 0.0};
        onAnEdge = false;
        const auto seen = [&onAnEdge](double coverage)
        {
            onAnEdge = onAnEdge || (coverage > 0.0 && coverage < 1.0);
            return coverage;
        };
        const double clip = seen(insideCoverage(clipOutline.distance(x, y)));
        if (py % look.scanlineSpacing == 0)
            over(p, look.scanlineAlpha, clip, false);

        for (size_t i = 0; i < look.reflections.size(); ++i)
        {
            const auto& r = look.reflections[i];
            // The first reflection is drawn turned about its pivot: turn the
            // pixel back to find where it lies in the unturned drawing.
            double ux = x, uy = y;
            if (i == 0)
            {
                const double cx = look.pivotX * W, cy = look.pivotY * H;
                const double c = std::cos(-look.rotation), s = std::sin(-look.rotation);
                ux = cx + (x - cx) * c - (y - cy) * s;
                uy = cy + (x - cx) * s + (y - cy) * c;
            }
            const double radius = std::hypot((r.edgeX - r.centreX) * W, (r.edgeY - r.centreY) * H);
            const double t = std::hypot(ux - r.centreX * W, uy - r.centreY * H) / radius;
            if (t >= 1.0)
                continue;
            const double ecx = (r.left + r.width / 2.0) * W, ecy = (r.top + r.height / 2.0) * H;
            const double ea = r.width / 2.0 * W, eb = r.height / 2.0 * H;
            const double theta = i == 0 ? look.rotation : 0.0, px0 = look.pivotX * W, py0 = look.pivotY * H;
            const Field ellipse = [=](double ex, double ey)
            {
                const double c = std::cos(-theta), s = std::sin(-theta);
                const double qx = px0 + (ex - px0) * c - (ey - py0) * s,
                             qy = py0 + (ex - px0) * s + (ey - py0) * c;
                return std::hypot((qx - ecx) / ea, (qy - ecy) / eb) - 1.0;
            };
            // The gradient's colours are 8-bit levels from the centre's down to none.
            const double level = std::floor(std::round(r.alpha * 255.0) * (1.0 - t)) / 255.0;
            over(p, level, clip * seen(insideCoverage(distanceTo(ellipse, x, y))), true);
        }

        const double lineTop = H - look.bottomLineFromBottom;
        const double line =
            overlap(px, px + 1.0, look.bottomLineLeft * W, (look.bottomLineLeft + look.bottomLineWidth) * W) *
            overlap(py, py + 1.0, lineTop, lineTop + look.bottomLineHeight);
        over(p, look.bottomLineAlpha, seen(line) * clip, true);

        if (py < juce::roundToInt(look.rimHeight * H))
            over(p, look.rimAlpha, seen(lineCoverage(rimOutline.distance(x, y), look.rimWidth)), true);
        over(p, look.edgeAlpha, seen(lineCoverage(edgeOutline.distance(x, y), look.edgeWidth)), false);
        return p;
    }

    // At the corners the outline turns sharply between two of its points and
    // the framework mitres the lines' joins there, which the distance to the
    // outline does not describe.
    bool inACorner(int px, int py) const
    {
        constexpr double box = 16.0;
        return (px < box || px >= W - box) && (py < box || py >= H - box);
    }

private:
    GlassLook look;
    double W, H;
    Outline clipOutline, rimOutline, edgeOutline;
};

Pixel pixelOf(const juce::Image::BitmapData& data, int x, int y)
{
    const uint32_t v = reinterpret_cast<const uint32_t*>(data.getLinePointer(y))[x];
    return {(double)(v >> 24), (double)((v >> 16) & 0xffu), (double)((v >> 8) & 0xffu), (double)(v & 0xffu)};
}

// Inside shapes the painted glass keeps to the described one within a level
// but for the odd pixel where two gradients' steps meet; where an edge
// crosses a pixel, within the rounding of its coverage.
constexpr double insideTolerance = 2.0, edgeTolerance = 3.0, insideOffShare = 0.001;

struct Mismatch
{
    double worst = 0.0;
    int x = -1, y = -1;
};

// The described glass as an image, and the largest differences of a
// premultiplied channel between it and the painted glass, away from the corners.
struct Comparison
{
    juce::Image described;
    Mismatch inside, edges;
    long insidePixels = 0, insideOff = 0; // off: by more than one level
    bool withinTolerance() const
    {
        return inside.worst <= insideTolerance &&
               (double)insideOff <= insideOffShare * (double)insidePixels && edges.worst <= edgeTolerance;
    }
};

std::ostream& operator<<(std::ostream& out, const Comparison& c)
{
    return out << "inside shapes " << c.inside.worst << " at " << c.inside.x << ", " << c.inside.y << " ("
               << c.insideOff << " of " << c.insidePixels << " off by more than a level)"
               << "; on edges " << c.edges.worst << " at " << c.edges.x << ", " << c.edges.y;
}

Comparison compareWithDescription(const juce::Image& glass, const GlassLook& look)
{
    const int w = glass.getWidth(), h = glass.getHeight();
    const DescribedGlass model(look, w, h);
    Comparison c{juce::Image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType()), {}, {}};
    const juce::Image::BitmapData painted(glass, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData described(c.described, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            bool onAnEdge = false;
            const auto expected = model.at(x, y, onAnEdge);
            uint32_t v = 0;
            for (size_t k = 0; k < 4; ++k)
                v |= (uint32_t)juce::jlimit(0, 255, juce::roundToInt(expected[k])) << (24 - 8 * k);
            reinterpret_cast<uint32_t*>(described.getLinePointer(y))[x] = v;
            if (model.inACorner(x, y))
                continue;
            const auto actual = pixelOf(painted, x, y);
            auto& m = onAnEdge ? c.edges : c.inside;
            double off = 0.0;
            for (size_t k = 0; k < 4; ++k)
                off = std::max(off, std::abs(actual[k] - expected[k]));
            if (off > m.worst)
                m = {off, x, y};
            if (!onAnEdge)
            {
                ++c.insidePixels;
                c.insideOff += off > 1.0 ? 1 : 0;
            }
        }
    return c;
}

juce::Image paintOf(VekScreen& screen)
{
    juce::Image image(juce::Image::ARGB, screen.getWidth(), screen.getHeight(), true,
                      juce::SoftwareImageType());
    juce::Graphics g(image);
    screen.paint(g);
    return image;
}

// Over a transparent picture the screen shows its glass and nothing else.
juce::Image glassOnly(VekScreen& screen)
{
    screen.picture.clear(screen.picture.getBounds());
    return paintOf(screen);
}

// The glass is faint: over grey it can be seen.
juce::Image onGrey(const juce::Image& image)
{
    juce::Image shown(juce::Image::ARGB, image.getWidth(), image.getHeight(), true,
                      juce::SoftwareImageType());
    juce::Graphics g(shown);
    g.fillAll(juce::Colour(0xff505050));
    g.drawImageAt(image, 0, 0);
    return shown;
}

// Each channel's difference, forty times over, as grey.
juce::Image difference(const juce::Image& a, const juce::Image& b)
{
    juce::Image shown(juce::Image::ARGB, a.getWidth(), a.getHeight(), true, juce::SoftwareImageType());
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly),
        db(b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = pixelOf(da, x, y), q = pixelOf(db, x, y);
            double worst = 0.0;
            for (size_t k = 0; k < 4; ++k)
                worst = std::max(worst, std::abs(p[k] - q[k]));
            shown.setPixelAt(x, y, juce::Colour::greyLevel((float)std::min(1.0, worst * 40.0 / 255.0)));
        }
    return shown;
}

// The picture as the framework draws it, stretched over the area with its
// eight glow copies, and then the given glass over it: what the screen's
// own arithmetic has to give.
juce::Image pictureUnderGlass(const juce::Image& picture, const juce::Image& glass)
{
    const int w = glass.getWidth(), h = glass.getHeight();
    juce::Image image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    const juce::Rectangle<float> b(0.0f, 0.0f, (float)w, (float)h);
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
    g.drawImageAt(glass, 0, 0);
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

// What the screen adds to its glass: the picture stretched, its glow and the
// glass over them, in its own arithmetic, against the framework drawing the
// picture and laying the same glass over it.
class ScreenGlassOverThePicture : public ScreenTest, public ::testing::WithParamInterface<GlassCase>
{
};

TEST_P(ScreenGlassOverThePicture, IsTheFrameworksDrawingToWithinRounding)
{
    const auto& c = GetParam();
    screen->setSize(c.width, c.height);
    screen->setPage(c.page);
    screen->powerState = c.state;
    screen->stateTime = 0.3f;
    for (int i = 0; i < 3; ++i)
        screen->renderFrame();
    const auto picture = screen->picture.createCopy();
    const auto glass = glassOnly(*screen);
    screen->picture = picture;
    const auto fast = paintScreen();
    const auto plain = pictureUnderGlass(picture, glass);
    EXPECT_LE(largestDifference(fast, plain), 4);
    // Painting twice gives the same picture: the caches keep nothing of a frame.
    EXPECT_EQ(largestDifference(fast, paintScreen()), 0);
}

const GlassCase glassCases[]{{"SetupPage", VekScreen::setupPage, VekScreen::onState, 522, 358},
                             {"Splash", VekScreen::setupPage, VekScreen::flashState, 522, 358},
                             {"OffGlass", VekScreen::setupPage, VekScreen::offState, 522, 358},
                             {"AnotherSize", VekScreen::setupPage, VekScreen::onState, 300, 211}};

INSTANTIATE_TEST_SUITE_P(Table, ScreenGlassOverThePicture, ::testing::ValuesIn(glassCases),
                         [](const ::testing::TestParamInfo<GlassCase>& c)
                         { return std::string(c.param.name); });

struct LookSize
{
    const char* name;
    int width, height;
};

class ScreenGlassLook : public ScreenTest, public ::testing::WithParamInterface<LookSize>
{
};

// The glass the screen paints against the glass worked out from its look,
// pixel by pixel: its scanlines, reflections, rim light and edge.
TEST_P(ScreenGlassLook, IsTheDescribedGlass)
{
    const auto& c = GetParam();
    screen->setSize(c.width, c.height);
    const auto glass = glassOnly(*screen);
    const auto compared = compareWithDescription(glass, GlassLook{});
    const juce::String name = juce::String("screen-glass-look-") + c.name;
    saveTestPicture(onGrey(glass), name + "-painted");
    saveTestPicture(onGrey(compared.described), name + "-described");
    saveTestPicture(difference(glass, compared.described), name + "-difference");
    EXPECT_TRUE(compared.withinTolerance()) << compared;
}

const LookSize lookSizes[]{{"EditorSize", 522, 358}, {"Smaller", 300, 211}, {"Larger", 1000, 690}};

INSTANTIATE_TEST_SUITE_P(Table, ScreenGlassLook, ::testing::ValuesIn(lookSizes),
                         [](const ::testing::TestParamInfo<LookSize>& c)
                         { return std::string(c.param.name); });

struct WrongNumber
{
    const char* name;
    void (*change)(GlassLook&);
};

class ScreenGlassLookWithAWrongNumber : public ScreenTest, public ::testing::WithParamInterface<WrongNumber>
{
};

// The comparison above is only worth its tolerance if a glass drawn with one
// number wrong falls outside it.
TEST_P(ScreenGlassLookWithAWrongNumber, IsTold)
{
    GlassLook look;
    GetParam().change(look);
    const auto compared = compareWithDescription(glassOnly(*screen), look);
    EXPECT_FALSE(compared.withinTolerance()) << compared;
}

const WrongNumber wrongNumbers[]{
    {"ScanlinesFainter", [](GlassLook& l) { l.scanlineAlpha = 0.045; }},
    {"ScanlinesEveryFourthRow", [](GlassLook& l) { l.scanlineSpacing = 4; }},
    {"ClipInsetOne", [](GlassLook& l) { l.clipInset = 1.0; }},
    {"FirstReflectionNotTurned", [](GlassLook& l) { l.rotation = 0.0; }},
    {"FirstReflectionFainter", [](GlassLook& l) { l.reflections[0].alpha = 0.075; }},
    {"FirstReflectionLower", [](GlassLook& l) { l.reflections[0].centreY = 0.15; }},
    {"SecondReflectionFainter", [](GlassLook& l) { l.reflections[1].alpha = 0.04; }},
    {"SecondReflectionShorter", [](GlassLook& l) { l.reflections[1].height = 0.5; }},
    {"ThirdReflectionRadiusUpright", [](GlassLook& l) { l.reflections[2].edgeX = 0.6; }},
    {"ThirdReflectionFainter", [](GlassLook& l) { l.reflections[2].alpha = 0.055; }},
    {"BottomLineFainter", [](GlassLook& l) { l.bottomLineAlpha = 0.03; }},
    {"RimLightFainter", [](GlassLook& l) { l.rimAlpha = 0.06; }},
    {"RimLightLower", [](GlassLook& l) { l.rimHeight = 0.6; }},
    {"RimLightThinner", [](GlassLook& l) { l.rimWidth = 1.2; }},
    {"EdgeFainter", [](GlassLook& l) { l.edgeAlpha = 0.44; }},
    {"EdgeFurtherIn", [](GlassLook& l) { l.edgeInset = 0.6; }},
};

INSTANTIATE_TEST_SUITE_P(Table, ScreenGlassLookWithAWrongNumber, ::testing::ValuesIn(wrongNumbers),
                         [](const ::testing::TestParamInfo<WrongNumber>& c)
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
