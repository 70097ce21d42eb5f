#include "editor/LightSpill.h"

#include "editor/ChassisArtwork.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Everything about a spill pixel that depends only on where it is, worked
// out once: the overlay itself is recomputed for every frame the screen shows.
struct PixelTerms
{
    float screenGlow; // alpha of the screen's glow with power on
    float powerGlow;  // e1 and e3 before the power lamp's level
    float displayGlow;
    float stereoGlow;         // e2 before the stereo lamp's level
    int tintMix;              // how far the colour goes towards the tint
    std::uint8_t column, row; // top-left grid cell of the bilinear look-up
    std::int16_t columnMix, rowMix;
};

// A proportion coded the way juce::Colour::interpolatedWith applies it:
// -1 keeps the first colour, 256 takes the second, otherwise an 8-bit tween.
int mixCode(float proportion)
{
    if (proportion <= 0.0f)
        return -1;
    if (proportion >= 1.0f)
        return 256;
    return juce::roundToInt(proportion * 255.0f);
}

juce::Colour mixCoded(juce::Colour a, juce::Colour b, int code)
{
    if (code < 0)
        return a;
    if (code > 255)
        return b;
    auto pixel = a.getPixelARGB();
    pixel.tween(b.getPixelARGB(), (juce::uint32)code);
    pixel.unpremultiply();
    return juce::Colour(pixel);
}

std::vector<PixelTerms> makeTerms()
{
    std::vector<PixelTerms> terms((size_t)(lightspill::width * lightspill::height));
    const juce::Rectangle<float> display(446.0f, 486.0f, 142.0f, 38.0f);
    const auto& screen = chassis::screenArea;

    for (int j = 0; j < lightspill::height; ++j)
        for (int i = 0; i < lightspill::width; ++i)
        {
            auto& t = terms[(size_t)(j * lightspill::width + i)];
            const float px = 4.0f * ((float)i + 0.5f);
            const float py = 4.0f * ((float)j + 0.5f);
            const float d = chassis::roundedBoxDistance(px, py, screen, 7.0f);

            float a = 0.0f;
            if (d > 0.0f)
            {
                // The glow reaches further below the screen than above it.
                const float k = py > 240.0f ? 1.25f : 0.8f;
                a = 0.13f * std::exp(-0.0625f * d) + (d < 23.0f ? 0.07f * (1.0f - d / 23.0f) : 0.0f) +
                    0.045f * std::exp(-0.008333334f * d) * k;
            }
            t.screenGlow = std::min(a, 0.22f);

            const float x = juce::jlimit(screen.getX(), screen.getRight(), px);
            const float y = juce::jlimit(screen.getY(), screen.getBottom(), py);
            const float u = (x - 79.0f) / 522.0f;
            const float v = (y - 61.0f) / 358.0f;
            const float gx = juce::jlimit(0.0f, 14.999f, 16.0f * u - 0.5f);
            const float gy = juce::jlimit(0.0f, 10.999f, 12.0f * v - 0.5f);
            const int ix = (int)gx, iy = (int)gy;
            t.column = (std::uint8_t)ix;
            t.row = (std::uint8_t)iy;
            t.columnMix = (std::int16_t)mixCode(gx - (float)ix);
            t.rowMix = (std::int16_t)mixCode(gy - (float)iy);
            t.tintMix = mixCode(std::min(0.011111111f * d, 1.0f));

            const float lx = px - 120.0f, ly = py - 599.0f;
            t.powerGlow = std::exp(-0.004166667f * (lx * lx + ly * ly));
            const float sx = px - 169.0f, sy = py - 505.0f;
            t.stereoGlow = std::exp(-0.005f * (sx * sx + sy * sy));
            const float dc = chassis::roundedBoxDistance(px, py, display, 4.0f);
            t.displayGlow = dc > 0.0f ? std::exp(-0.06666667f * dc) : 0.0f;
        }
    return terms;
}

const std::vector<PixelTerms>& pixelTerms()
{
    static const std::vector<PixelTerms> terms = makeTerms();
    return terms;
}

// The screen's light is brighter on the chassis than on the glass.
struct ChannelBoost
{
    float values[256];
    ChannelBoost()
    {
        for (int c = 0; c < 256; ++c)
            values[c] = std::min(255.0f * 1.35f * ((float)c / 255.0f), 255.0f);
    }
};

// The spill pixels whose centres lie inside the screen, where only the lamps
// could add light.
const juce::Rectangle<int> insideScreen{21, 16, 128, 88};

constexpr int windowWidth = 680, windowHeight = 692;

// Two channels side by side in the 32-bit halves of one word.
constexpr std::uint64_t lanes(juce::uint32 first, juce::uint32 second)
{
    return first | ((std::uint64_t)second << 32);
}

// The resampler reads each window pixel from the spill pixels around it, so
// a margin of two keeps every skipped pixel clear of the visible ones.
juce::Rectangle<int> skippedWindowArea(juce::Rectangle<int> transparentPixels)
{
    const auto skipped = transparentPixels.reduced(2);
    if (skipped.isEmpty())
        return {};
    return {skipped.getX() * 4, skipped.getY() * 4, skipped.getWidth() * 4, skipped.getHeight() * 4};
}

// Where the framework's high-quality resampler reads each window pixel of a
// fourfold stretch: it samples at the pixel's centre, half a source pixel
// back, in 1/256ths of a source pixel; outside the source's inner cells it
// holds the edge pixel (weight 0).
struct Taps
{
    std::vector<int> index;
    std::vector<std::uint32_t> weight;
};

Taps taps(int windowSize, int sourceSize)
{
    Taps t;
    const int scale = windowSize / sourceSize;
    for (int x = 0; x < windowSize; ++x)
    {
        const int hiRes = (256 * x + 128) / scale - 128;
        int low = hiRes >= 0 ? hiRes / 256 : -((255 - hiRes) / 256);
        std::uint32_t fraction = (std::uint32_t)(hiRes - 256 * low);
        if (low < 0 || low >= sourceSize - 1)
        {
            low = juce::jlimit(0, sourceSize - 1, low);
            fraction = 0;
        }
        t.index.push_back(low);
        t.weight.push_back(fraction);
    }
    return t;
}
// Premultiplied source pixels over destination pixels as the framework's
// PixelARGB::blend does it: each channel s + d (256 - source alpha) / 256,
// truncated, at most 255.
void blendRow(const juce::uint32* source, const juce::uint32* destination, juce::uint32* out, int count)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256);
    for (; x + 4 <= count; x += 4)
    {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination + x));
        auto half = [&](__m128i sw, __m128i dw)
        {
            // Each pixel's alpha (its fourth word) over its four words.
            const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sw, 0xff), 0xff);
            return _mm_add_epi16(sw, _mm_srli_epi16(_mm_mullo_epi16(dw, _mm_sub_epi16(full, alpha)), 8));
        };
        const __m128i low = half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i high = half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        // The saturating pack is the framework's clamp to 255.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
#endif
    for (; x < count; ++x)
    {
        const juce::uint32 s = source[x], d = destination[x], keep = 256u - (s >> 24);
        juce::uint32 pixel = 0;
        for (juce::uint32 shift = 0; shift < 32; shift += 8)
        {
            const juce::uint32 v = ((s >> shift) & 0xffu) + ((((d >> shift) & 0xffu) * keep) >> 8);
            pixel |= std::min(v, 255u) << shift;
        }
        out[x] = pixel;
    }
}
} // namespace

namespace lightspill
{
bool Inputs::operator==(const Inputs& other) const noexcept
{
    return grid == other.grid && tint == other.tint && power == other.power &&
           powerLevel == other.powerLevel && stereoLevel == other.stereoLevel;
}

bool isDark(const Inputs& inputs) noexcept
{
    return !inputs.power && inputs.powerLevel <= 0.004f && inputs.stereoLevel <= 0.004f;
}

juce::Rectangle<int> compute(juce::Image& spill, const Inputs& inputs)
{
    if (!spill.isValid() || spill.getWidth() != width || spill.getHeight() != height)
        spill = juce::Image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

    static const ChannelBoost boost;
    const auto& terms = pixelTerms();
    const auto tint = inputs.tint.brighter(0.35f);
    juce::Colour grid[192];
    bool opaque = tint.getAlpha() == 255;
    for (size_t k = 0; k < 192; ++k)
    {
        grid[k] = juce::Colour(inputs.grid[k]);
        opaque = opaque && grid[k].getAlpha() == 255;
    }
    // Opaque colours mix channel by channel: the framework's tween then comes
    // to a + (b - a) x code / 256, rounded down, with nothing to unpremultiply.
    std::array<std::array<int, 3>, 193> channels{};
    for (size_t k = 0; k < 193; ++k)
    {
        const auto c = k < 192 ? grid[k] : tint;
        channels[k] = {c.getRed(), c.getGreen(), c.getBlue()};
    }
    const auto mix = [](int a, int b, int code) {
        return code < 0 ? a : code > 255 ? b : a + (((b - a) * code) >> 8);
    };

    const float powerLevel = inputs.powerLevel, stereoLevel = inputs.stereoLevel;
    bool insideIsClear = true;
    juce::Image::BitmapData pixels(spill, juce::Image::BitmapData::writeOnly);

    for (int j = 0; j < height; ++j)
    {
        auto* line = reinterpret_cast<juce::PixelARGB*>(pixels.getLinePointer(j));
        for (int i = 0; i < width; ++i)
        {
            const auto& t = terms[(size_t)(j * width + i)];
            const float a = inputs.power ? t.screenGlow : 0.0f;

            // Without the screen's glow its colour adds nothing (a x 0 below).
            float boostRed = 0.0f, boostGreen = 0.0f, boostBlue = 0.0f;
            if (a > 0.0f)
            {
                const int cell = t.row * 16 + t.column;
                if (opaque)
                {
                    int rgb[3];
                    for (size_t k = 0; k < 3; ++k)
                    {
                        const int top =
                            mix(channels[(size_t)cell][k], channels[(size_t)cell + 1][k], t.columnMix);
                        const int bottom =
                            mix(channels[(size_t)cell + 16][k], channels[(size_t)cell + 17][k], t.columnMix);
                        rgb[k] = mix(mix(top, bottom, t.rowMix), channels[192][k], t.tintMix);
                    }
                    boostRed = boost.values[rgb[0]];
                    boostGreen = boost.values[rgb[1]];
                    boostBlue = boost.values[rgb[2]];
                }
                else
                {
                    const auto top = mixCoded(grid[cell], grid[cell + 1], t.columnMix);
                    const auto bottom = mixCoded(grid[cell + 16], grid[cell + 17], t.columnMix);
                    const auto colour = mixCoded(mixCoded(top, bottom, t.rowMix), tint, t.tintMix);
                    boostRed = boost.values[colour.getRed()];
                    boostGreen = boost.values[colour.getGreen()];
                    boostBlue = boost.values[colour.getBlue()];
                }
            }

            const float e1 = 0.07f * powerLevel * t.powerGlow;
            const float e2 = 0.05f * stereoLevel * t.stereoGlow;
            const float e3 = 0.075f * powerLevel * t.displayGlow;

            // The power lamp glows red, the stereo lamp green, the display amber.
            float alpha = a + e1 + e2 + e3;
            float r = a * boostRed + 255.0f * e1 + 95.0f * e2 + 255.0f * e3;
            float g = a * boostGreen + 70.0f * e1 + 255.0f * e2 + 158.0f * e3;
            float b = a * boostBlue + 90.0f * e1 + 115.0f * e2 + 46.0f * e3;

            if (alpha > 0.3f)
            {
                const float scale = 0.3f / alpha;
                r *= scale;
                g *= scale;
                b *= scale;
                alpha = 0.3f;
            }

            const auto alpha8 = (juce::uint8)(int)(255.0f * alpha);
            line[i].setARGB(alpha8, (juce::uint8)(int)std::min(r, 255.0f),
                            (juce::uint8)(int)std::min(g, 255.0f), (juce::uint8)(int)std::min(b, 255.0f));

            if (line[i].getNativeARGB() != 0 && insideScreen.contains(i, j))
                insideIsClear = false;
        }
    }

    return insideIsClear ? insideScreen : juce::Rectangle<int>();
}

void draw(juce::Graphics& g, const juce::Image& spill, juce::Rectangle<int> transparentPixels)
{
    juce::Graphics::ScopedSaveState state(g);
    g.setOpacity(1.0f);
    if (const auto skipped = skippedWindowArea(transparentPixels); !skipped.isEmpty())
        g.excludeClipRegion(skipped);
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    g.drawImage(spill, {0.0f, 0.0f, (float)windowWidth, (float)windowHeight},
                juce::RectanglePlacement::stretchToFit);
}

void stretch(const juce::Image& spill, juce::Rectangle<int> transparentPixels, juce::Image& stretched)
{
    if (!stretched.isValid() || stretched.getWidth() != windowWidth || stretched.getHeight() != windowHeight)
        stretched =
            juce::Image(juce::Image::ARGB, windowWidth, windowHeight, true, juce::SoftwareImageType());

    static const Taps rows = taps(windowHeight, height);
    const auto skipped = skippedWindowArea(transparentPixels);
    const juce::Image::BitmapData source(spill, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData target(stretched, juce::Image::BitmapData::writeOnly);

#if defined(__SSE2__)
    // Bilinear weights in 1/256ths: each spill row is first stretched along
    // the window's width (at most 65280 per channel, so 16 bits hold it),
    // then two such rows are mixed down the window. The sums are exact
    // integers with one rounding at the end, so the order cannot change the
    // result. Window pixels 4k + 2 to 4k + 5 read spill pixels k and k + 1
    // with the weights 32, 96, 160 and 224; the first and last two hold the edge.
    constexpr int values = windowWidth * 4;
    alignas(16) std::uint16_t across[2][values];
    int heldRow = -2; // across[0] holds this spill row, across[1] the next
    const __m128i zero = _mm_setzero_si128();
    const __m128i left01 = _mm_set_epi16(160, 160, 160, 160, 224, 224, 224, 224);
    const __m128i right01 = _mm_set_epi16(96, 96, 96, 96, 32, 32, 32, 32);
    const __m128i left23 = _mm_set_epi16(32, 32, 32, 32, 96, 96, 96, 96);
    const __m128i right23 = _mm_set_epi16(224, 224, 224, 224, 160, 160, 160, 160);
    auto stretchAcross = [&](int j, std::uint16_t* out)
    {
        const auto* line = source.getLinePointer(j);
        for (int c = 0; c < 4; ++c)
        {
            out[c] = out[4 + c] = (std::uint16_t)(256 * line[c]);
            out[values - 8 + c] = out[values - 4 + c] = (std::uint16_t)(256 * line[4 * (width - 1) + c]);
        }
        for (int k = 0; k < width - 1; ++k)
        {
            const __m128i pair =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + 4 * k)), zero);
            const __m128i here = _mm_unpacklo_epi64(pair, pair), next = _mm_unpackhi_epi64(pair, pair);
            auto* o = reinterpret_cast<__m128i*>(out + 4 * (4 * k + 2));
            _mm_storeu_si128(o, _mm_add_epi16(_mm_mullo_epi16(here, left01), _mm_mullo_epi16(next, right01)));
            _mm_storeu_si128(o + 1,
                             _mm_add_epi16(_mm_mullo_epi16(here, left23), _mm_mullo_epi16(next, right23)));
        }
    };

    // Down the window: the words go in offset by 32768, so that they fit the
    // signed multiply-add; the bias puts the offset back and adds the rounding.
    const __m128i flip = _mm_set1_epi16((short)0x8000), bias = _mm_set1_epi32(32768 * 257);
    for (int y = 0; y < windowHeight; ++y)
    {
        const int row = rows.index[(size_t)y];
        if (row != heldRow)
        {
            if (row == heldRow + 1)
                std::memcpy(across[0], across[1], sizeof(across[0]));
            else
                stretchAcross(row, across[0]);
            stretchAcross(std::min(row + 1, height - 1), across[1]);
            heldRow = row;
        }
        const int down = (int)rows.weight[(size_t)y], up = 256 - down;
        const __m128i weights = _mm_set1_epi32(up | (down << 16));
        auto* line = target.getLinePointer(y);
        auto mixDown = [&](int x0, int x1)
        {
            for (int x = x0; x < x1; x += 4)
            {
                __m128i words[2];
                for (int h = 0; h < 2; ++h)
                {
                    const __m128i t = _mm_xor_si128(
                        _mm_load_si128(reinterpret_cast<const __m128i*>(across[0] + 4 * x + 8 * h)), flip);
                    const __m128i b = _mm_xor_si128(
                        _mm_load_si128(reinterpret_cast<const __m128i*>(across[1] + 4 * x + 8 * h)), flip);
                    const __m128i low = _mm_srai_epi32(
                        _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(t, b), weights), bias), 16);
                    const __m128i high = _mm_srai_epi32(
                        _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(t, b), weights), bias), 16);
                    words[h] = _mm_packs_epi32(low, high);
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(line + 4 * x),
                                 _mm_packus_epi16(words[0], words[1]));
            }
        };
        if (y >= skipped.getY() && y < skipped.getBottom())
        {
            // Whole steps of four on either side of the skipped middle.
            mixDown(0, (skipped.getX() + 3) & ~3);
            mixDown(skipped.getRight() & ~3, windowWidth);
        }
        else
        {
            mixDown(0, windowWidth);
        }
    }
#else

    // Bilinear weights in 1/256ths, applied down the columns first, then
    // along the row: the sums are exact integers, so the order cannot change
    // the result. Two channels share a 64-bit word, 32 bits each, which no
    // sum can overflow.
    constexpr std::uint64_t lowBytes = 0x000000ff000000ffull;
    constexpr std::uint64_t rounding = (std::uint64_t)(256 * 128) * 0x0000000100000001ull;
    std::uint64_t blueGreen[width], redAlpha[width];

    for (int y = 0; y < windowHeight; ++y)
    {
        const int row = rows.index[(size_t)y];
        const auto* top = reinterpret_cast<const juce::uint32*>(source.getLinePointer(row));
        const auto* bottom =
            reinterpret_cast<const juce::uint32*>(source.getLinePointer(std::min(row + 1, height - 1)));
        const std::uint64_t down = rows.weight[(size_t)y], up = 256 - down;
        for (int i = 0; i < width; ++i)
        {
            const juce::uint32 t = top[i], b = bottom[i];
            blueGreen[i] =
                up * lanes(t & 0xffu, (t >> 8) & 0xffu) + down * lanes(b & 0xffu, (b >> 8) & 0xffu);
            redAlpha[i] = up * lanes((t >> 16) & 0xffu, t >> 24) + down * lanes((b >> 16) & 0xffu, b >> 24);
        }

        auto* line = reinterpret_cast<juce::uint32*>(target.getLinePointer(y));
        auto pixel = [&](int i, int next, std::uint64_t right)
        {
            const std::uint64_t left = 256 - right;
            const std::uint64_t bg =
                ((left * blueGreen[i] + right * blueGreen[next] + rounding) >> 16) & lowBytes;
            const std::uint64_t ra =
                ((left * redAlpha[i] + right * redAlpha[next] + rounding) >> 16) & lowBytes;
            return (juce::uint32)(bg | (bg >> 24) | (ra << 16) | (ra >> 8));
        };

        // Window pixels 4k + 2 to 4k + 5 read spill pixels k and k + 1 with
        // the weights 32, 96, 160 and 224; the first and last two hold the edge.
        auto stretchGroups = [&](int firstGroup, int endGroup)
        {
            for (int k = firstGroup; k < endGroup; ++k)
            {
                auto* out = line + 4 * k + 2;
                out[0] = pixel(k, k + 1, 32);
                out[1] = pixel(k, k + 1, 96);
                out[2] = pixel(k, k + 1, 160);
                out[3] = pixel(k, k + 1, 224);
            }
        };

        line[0] = line[1] = pixel(0, 0, 0);
        line[windowWidth - 2] = line[windowWidth - 1] = pixel(width - 1, width - 1, 0);
        if (y >= skipped.getY() && y < skipped.getBottom())
        {
            // Whole groups on either side of the skipped middle (a few pixels more than needed).
            stretchGroups(0, (skipped.getX() - 2 + 3) / 4);
            stretchGroups((skipped.getRight() - 2) / 4, width - 1);
        }
        else
        {
            stretchGroups(0, width - 1);
        }
    }
#endif
}

void drawStretched(juce::Graphics& g, const juce::Image& spill, juce::Rectangle<int> transparentPixels,
                   const juce::Image& stretched)
{
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        draw(g, spill, transparentPixels);
        return;
    }
    juce::Graphics::ScopedSaveState state(g);
    g.setOpacity(1.0f);
    if (const auto skipped = skippedWindowArea(transparentPixels); !skipped.isEmpty())
        g.excludeClipRegion(skipped);
    g.drawImageAt(stretched, 0, 0);
}
void composeOver(const juce::Image& stretched, const juce::Image& backdrop,
                 const juce::RectangleList<int>& keepBackdrop, juce::Image& composed)
{
    const int w = backdrop.getWidth(), h = backdrop.getHeight();
    if (!composed.isValid() || composed.getWidth() != w || composed.getHeight() != h)
        composed = juce::Image(juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
    jassert(stretched.getWidth() >= w && stretched.getHeight() >= h);

    const juce::Image::BitmapData over(stretched, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData under(backdrop, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out(composed, juce::Image::BitmapData::writeOnly);
    std::vector<std::pair<int, int>> kept;
    for (int y = 0; y < h; ++y)
    {
        const auto* s = reinterpret_cast<const juce::uint32*>(over.getLinePointer(y));
        const auto* d = reinterpret_cast<const juce::uint32*>(under.getLinePointer(y));
        auto* o = reinterpret_cast<juce::uint32*>(out.getLinePointer(y));

        kept.clear();
        for (const auto& r : keepBackdrop)
            if (y >= r.getY() && y < r.getBottom())
                kept.emplace_back(std::max(0, r.getX()), std::min(w, r.getRight()));
        std::sort(kept.begin(), kept.end());
        int x = 0;
        for (const auto& [start, end] : kept)
        {
            if (start > x)
                blendRow(s + x, d + x, o + x, start - x);
            if (end > std::max(start, x))
                std::copy(d + std::max(start, x), d + end, o + std::max(start, x));
            x = std::max(x, end);
        }
        if (x < w)
            blendRow(s + x, d + x, o + x, w - x);
    }
}
} // namespace lightspill
