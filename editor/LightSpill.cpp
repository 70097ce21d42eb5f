#include "editor/LightSpill.h"
#include "editor/DirectDraw.h"
#include "editor/VectorPaths.h"

#include "editor/ChassisArtwork.h"
#include "editor/PixelRows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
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

// The same terms one array each, for the loops that vectorise; and the grid
// look-ups told apart: outside the screen a pixel takes the colour of the
// screen's edge next to it, so far fewer look-ups than pixels are distinct.
// A pixel the screen's glow does not reach (those under the glass) adds no
// colour whatever its look-up gives, so all of them share the first.
struct TermArrays
{
    std::vector<float> screenGlow, powerGlow, displayGlow, stereoGlow;
    std::vector<std::int32_t> tintMix, lookup;
    struct Lookup
    {
        int cell, columnMix, rowMix;
    };
    std::vector<Lookup> lookups;

    TermArrays()
    {
        const auto& terms = pixelTerms();
        std::map<std::tuple<int, int, int>, std::int32_t> seen;
        lookups.push_back({0, 0, 0});
        for (const auto& t : terms)
        {
            screenGlow.push_back(t.screenGlow);
            powerGlow.push_back(t.powerGlow);
            displayGlow.push_back(t.displayGlow);
            stereoGlow.push_back(t.stereoGlow);
            tintMix.push_back(t.tintMix);
            if (t.screenGlow <= 0.0f)
            {
                lookup.push_back(0);
                continue;
            }
            const std::tuple<int, int, int> key{t.row * 16 + t.column, t.columnMix, t.rowMix};
            const auto [at, added] = seen.emplace(key, (std::int32_t)lookups.size());
            if (added)
                lookups.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key)});
            lookup.push_back(at->second);
        }
    }
};

const TermArrays& termArrays()
{
    static const TermArrays arrays;
    return arrays;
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

// The general mixing, through the framework's colours, for any colours.
void boostColours(const lightspill::Inputs& inputs, juce::Colour tint, const float* boost, float* boostRed,
                  float* boostGreen, float* boostBlue)
{
    juce::Colour grid[192];
    for (size_t k = 0; k < 192; ++k)
        grid[k] = juce::Colour(inputs.grid[k]);
    const auto& terms = pixelTerms();
    for (size_t p = 0; p < terms.size(); ++p)
    {
        const auto& t = terms[p];
        boostRed[p] = boostGreen[p] = boostBlue[p] = 0.0f;
        // Without the screen's glow its colour adds nothing.
        if (!inputs.power || t.screenGlow <= 0.0f)
            continue;
        const int cell = t.row * 16 + t.column;
        const auto top = mixCoded(grid[cell], grid[cell + 1], t.columnMix);
        const auto bottom = mixCoded(grid[cell + 16], grid[cell + 17], t.columnMix);
        const auto colour = mixCoded(mixCoded(top, bottom, t.rowMix), tint, t.tintMix);
        boostRed[p] = boost[colour.getRed()];
        boostGreen[p] = boost[colour.getGreen()];
        boostBlue[p] = boost[colour.getBlue()];
    }
}

// Opaque colours mix channel by channel: the framework's tween then comes to
// a + (b - a) x code / 256, rounded down, with nothing to unpremultiply.
inline int mixChannel(int a, int b, int code)
{
    return code < 0 ? a : code > 255 ? b : a + (((b - a) * code) >> 8);
}

// A select through bit masks, which keeps a loop free of branches.
inline float choose(bool condition, float a, float b)
{
    std::uint32_t ia, ib;
    std::memcpy(&ia, &a, sizeof ia);
    std::memcpy(&ib, &b, sizeof ib);
    const std::uint32_t mask = 0u - (std::uint32_t)condition, bits = (ia & mask) | (ib & ~mask);
    float out;
    std::memcpy(&out, &bits, sizeof out);
    return out;
}

// std::min as it chooses, without a branch.
inline float lesser(float a, float b)
{
    return choose(b < a, b, a);
}

// The boost as ChannelBoost works it out, here for the loop to vectorise.
inline float boosted(int channel)
{
    return lesser(255.0f * 1.35f * ((float)channel / 255.0f), 255.0f);
}

inline int mixChannelBranchless(int a, int b, int code)
{
    const int between = a + (((b - a) * std::min(std::max(code, 0), 255)) >> 8);
    const int high = code > 255 ? b : between;
    return code < 0 ? a : high;
}

KORVALEN_VECTOR_BODY void
boostPixelsBody(int count, const std::int32_t* __restrict lookup, const std::int32_t* __restrict tintMix,
                const float* __restrict screenGlow, const std::int32_t* __restrict red,
                const std::int32_t* __restrict green, const std::int32_t* __restrict blue, int tintRed,
                int tintGreen, int tintBlue, bool power, float* __restrict boostRed,
                float* __restrict boostGreen, float* __restrict boostBlue)
{
    for (int p = 0; p < count; ++p)
    {
        const bool glows = power & (screenGlow[p] > 0.0f);
        const int code = tintMix[p], at = lookup[p];
        boostRed[p] = choose(glows, boosted(mixChannelBranchless(red[at], tintRed, code)), 0.0f);
        boostGreen[p] = choose(glows, boosted(mixChannelBranchless(green[at], tintGreen, code)), 0.0f);
        boostBlue[p] = choose(glows, boosted(mixChannelBranchless(blue[at], tintBlue, code)), 0.0f);
    }
}
KORVALEN_WITH_AVX2(void, boostPixels,
                   (int count, const std::int32_t* __restrict lookup, const std::int32_t* __restrict tintMix,
                    const float* __restrict screenGlow, const std::int32_t* __restrict red,
                    const std::int32_t* __restrict green, const std::int32_t* __restrict blue, int tintRed,
                    int tintGreen, int tintBlue, bool power, float* __restrict boostRed,
                    float* __restrict boostGreen, float* __restrict boostBlue),
                   (count, lookup, tintMix, screenGlow, red, green, blue, tintRed, tintGreen, tintBlue, power,
                    boostRed, boostGreen, boostBlue))

void boostOpaqueColours(const TermArrays& arrays, const lightspill::Inputs& inputs, juce::Colour tint,
                        float* boostRed, float* boostGreen, float* boostBlue)
{
    std::array<std::array<int, 3>, 192> grid;
    for (size_t k = 0; k < 192; ++k)
    {
        const juce::Colour c(inputs.grid[k]);
        grid[k] = {c.getRed(), c.getGreen(), c.getBlue()};
    }
    // The screen's colour at each distinct look-up, one array per channel.
    thread_local std::vector<std::int32_t> looked;
    const size_t lookups = arrays.lookups.size();
    looked.resize(3 * lookups);
    for (size_t n = 0; n < lookups; ++n)
    {
        const auto& l = arrays.lookups[n];
        const auto cell = (size_t)l.cell;
        for (size_t k = 0; k < 3; ++k)
        {
            const int top = mixChannel(grid[cell][k], grid[cell + 1][k], l.columnMix);
            const int bottom = mixChannel(grid[cell + 16][k], grid[cell + 17][k], l.columnMix);
            looked[k * lookups + n] = mixChannel(top, bottom, l.rowMix);
        }
    }
    boostPixels((int)arrays.lookup.size(), arrays.lookup.data(), arrays.tintMix.data(),
                arrays.screenGlow.data(), looked.data(), looked.data() + lookups, looked.data() + 2 * lookups,
                tint.getRed(), tint.getGreen(), tint.getBlue(), inputs.power, boostRed, boostGreen,
                boostBlue);
}

// One row of the overlay from the boosted colours and the lamps' levels.
KORVALEN_VECTOR_BODY void spillRowBody(const TermArrays& arrays, int first, bool power, float powerLevel,
                                       float stereoLevel, const float* __restrict boostRed,
                                       const float* __restrict boostGreen, const float* __restrict boostBlue,
                                       juce::uint32* __restrict line)
{
    const float* __restrict screenGlow = arrays.screenGlow.data() + first;
    const float* __restrict powerGlow = arrays.powerGlow.data() + first;
    const float* __restrict displayGlow = arrays.displayGlow.data() + first;
    const float* __restrict stereoGlow = arrays.stereoGlow.data() + first;
    boostRed += first;
    boostGreen += first;
    boostBlue += first;
    const float glowOn = power ? 1.0f : 0.0f;
    for (int i = 0; i < lightspill::width; ++i)
    {
        const float a = screenGlow[i] * glowOn;
        const float e1 = 0.07f * powerLevel * powerGlow[i];
        const float e2 = 0.05f * stereoLevel * stereoGlow[i];
        const float e3 = 0.075f * powerLevel * displayGlow[i];

        // The power lamp glows red, the stereo lamp green, the display amber.
        float alpha = a + e1 + e2 + e3;
        float r = a * boostRed[i] + 255.0f * e1 + 95.0f * e2 + 255.0f * e3;
        float g = a * boostGreen[i] + 70.0f * e1 + 255.0f * e2 + 158.0f * e3;
        float b = a * boostBlue[i] + 90.0f * e1 + 115.0f * e2 + 46.0f * e3;

        // Capped at 0.3, the colour scaled with it: below the cap the scale is
        // 0.3 / 0.3, exactly 1, and no branch is needed.
        const bool capped = alpha > 0.3f;
        const float scale = 0.3f / choose(capped, alpha, 0.3f);
        r *= scale;
        g *= scale;
        b *= scale;
        alpha = choose(capped, 0.3f, alpha);

        line[i] = (juce::uint32)(int)(255.0f * alpha) << 24 | (juce::uint32)(int)lesser(r, 255.0f) << 16 |
                  (juce::uint32)(int)lesser(g, 255.0f) << 8 | (juce::uint32)(int)lesser(b, 255.0f);
    }
}
KORVALEN_WITH_AVX2(void, spillRow,
                   (const TermArrays& arrays, int first, bool power, float powerLevel, float stereoLevel,
                    const float* __restrict boostRed, const float* __restrict boostGreen,
                    const float* __restrict boostBlue, juce::uint32* __restrict line),
                   (arrays, first, power, powerLevel, stereoLevel, boostRed, boostGreen, boostBlue, line))

// The overlay stretched fourfold over the window, row by row, with the
// framework's bilinear weights in 1/256ths: the sums are exact integers
// with one rounding at the end, so the order in which the taps are added
// cannot change the result. Window pixels 4k + 2 to 4k + 5 read spill pixels
// k and k + 1 with the weights 32, 96, 160 and 224; the first and last two
// hold the edge. Rows are asked for top to bottom.
class RowStretcher
{
public:
    explicit RowStretcher(const juce::Image::BitmapData& spillPixels) : source(spillPixels) {}

    // Window row y, columns x0 to x1 and possibly a few more on either side.
    void row(int y, juce::uint32* out, int x0, int x1)
    {
        static const Taps rows = taps(windowHeight, lightspill::height);
        const int spillRow = rows.index[(size_t)y];
        const int down = (int)rows.weight[(size_t)y];
        x0 = std::max(0, x0 & ~3);
        x1 = std::min(windowWidth, (x1 + 3) & ~3);
        if (x0 >= x1)
            return;
#if defined(__SSE2__)
        if (spillRow != heldRow)
        {
            if (spillRow == heldRow + 1)
                std::memcpy(across[0], across[1], sizeof(across[0]));
            else
                stretchAcross(spillRow, across[0]);
            stretchAcross(std::min(spillRow + 1, lightspill::height - 1), across[1]);
            heldRow = spillRow;
        }
        // Down the window: the words go in offset by 32768, so that they fit
        // the signed multiply-add; the bias puts the offset back and adds the rounding.
        const __m128i weights = _mm_set1_epi32((256 - down) | (down << 16));
        const __m128i flip = _mm_set1_epi16((short)0x8000), bias = _mm_set1_epi32(32768 * 257);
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
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(words[0], words[1]));
        }
#else
        // Two channels share a 64-bit word, 32 bits each, which no sum can overflow.
        constexpr std::uint64_t lowBytes = 0x000000ff000000ffull;
        constexpr std::uint64_t rounding = (std::uint64_t)(256 * 128) * 0x0000000100000001ull;
        std::uint64_t blueGreen[lightspill::width], redAlpha[lightspill::width];
        const auto* top = reinterpret_cast<const juce::uint32*>(source.getLinePointer(spillRow));
        const auto* bottom = reinterpret_cast<const juce::uint32*>(
            source.getLinePointer(std::min(spillRow + 1, lightspill::height - 1)));
        const std::uint64_t up = 256 - (std::uint64_t)down;
        for (int i = 0; i < lightspill::width; ++i)
        {
            const juce::uint32 t = top[i], b = bottom[i];
            blueGreen[i] = up * lanes(t & 0xffu, (t >> 8) & 0xffu) +
                           (std::uint64_t)down * lanes(b & 0xffu, (b >> 8) & 0xffu);
            redAlpha[i] = up * lanes((t >> 16) & 0xffu, t >> 24) +
                          (std::uint64_t)down * lanes((b >> 16) & 0xffu, b >> 24);
        }
        auto pixel = [&](int i, int next, std::uint64_t right)
        {
            const std::uint64_t left = 256 - right;
            const std::uint64_t bg =
                ((left * blueGreen[i] + right * blueGreen[next] + rounding) >> 16) & lowBytes;
            const std::uint64_t ra =
                ((left * redAlpha[i] + right * redAlpha[next] + rounding) >> 16) & lowBytes;
            return (juce::uint32)(bg | (bg >> 24) | (ra << 16) | (ra >> 8));
        };
        out[0] = out[1] = pixel(0, 0, 0);
        out[windowWidth - 2] = out[windowWidth - 1] = pixel(lightspill::width - 1, lightspill::width - 1, 0);
        for (int k = 0; k < lightspill::width - 1; ++k)
        {
            auto* group = out + 4 * k + 2;
            group[0] = pixel(k, k + 1, 32);
            group[1] = pixel(k, k + 1, 96);
            group[2] = pixel(k, k + 1, 160);
            group[3] = pixel(k, k + 1, 224);
        }
#endif
    }

private:
#if defined(__SSE2__)
    // One spill row along the window's width, in 16 bits per channel (at most 65280).
    void stretchAcross(int j, std::uint16_t* out) const
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i left01 = _mm_set_epi16(160, 160, 160, 160, 224, 224, 224, 224);
        const __m128i right01 = _mm_set_epi16(96, 96, 96, 96, 32, 32, 32, 32);
        const __m128i left23 = _mm_set_epi16(32, 32, 32, 32, 96, 96, 96, 96);
        const __m128i right23 = _mm_set_epi16(224, 224, 224, 224, 160, 160, 160, 160);
        const auto* line = source.getLinePointer(j);
        for (int c = 0; c < 4; ++c)
        {
            out[c] = out[4 + c] = (std::uint16_t)(256 * line[c]);
            out[values - 8 + c] = out[values - 4 + c] =
                (std::uint16_t)(256 * line[4 * (lightspill::width - 1) + c]);
        }
        for (int k = 0; k < lightspill::width - 1; ++k)
        {
            const __m128i pair =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + 4 * k)), zero);
            const __m128i here = _mm_unpacklo_epi64(pair, pair), next = _mm_unpackhi_epi64(pair, pair);
            auto* o = reinterpret_cast<__m128i*>(out + 4 * (4 * k + 2));
            _mm_storeu_si128(o, _mm_add_epi16(_mm_mullo_epi16(here, left01), _mm_mullo_epi16(next, right01)));
            _mm_storeu_si128(o + 1,
                             _mm_add_epi16(_mm_mullo_epi16(here, left23), _mm_mullo_epi16(next, right23)));
        }
    }

    static constexpr int values = windowWidth * 4;
    alignas(16) std::uint16_t across[2][values];
    int heldRow = -2; // across[0] holds this spill row, across[1] the next
#endif
    const juce::Image::BitmapData& source;
};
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

namespace
{
juce::Rectangle<int> computeOverlay(juce::Image& spill, const Inputs& inputs, bool mixChannels)
{
    if (!spill.isValid() || spill.getWidth() != width || spill.getHeight() != height)
        spill = juce::Image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

    static const ChannelBoost boost;
    const auto tint = inputs.tint.brighter(0.35f);
    bool opaque = tint.getAlpha() == 255;
    for (const auto argb : inputs.grid)
        opaque = opaque && (argb >> 24) == 255u;

    // The screen's colour in front of each pixel, boosted, where its glow shows.
    constexpr int count = width * height;
    thread_local std::vector<float> boosted(3 * (size_t)count);
    float* const boostRed = boosted.data();
    float* const boostGreen = boostRed + count;
    float* const boostBlue = boostGreen + count;
    const auto& arrays = termArrays();
    if (opaque && mixChannels)
        boostOpaqueColours(arrays, inputs, tint, boostRed, boostGreen, boostBlue);
    else
        boostColours(inputs, tint, boost.values, boostRed, boostGreen, boostBlue);

    juce::Image::BitmapData pixels(spill, juce::Image::BitmapData::writeOnly);
    for (int j = 0; j < height; ++j)
        spillRow(arrays, j * width, inputs.power, inputs.powerLevel, inputs.stereoLevel, boostRed, boostGreen,
                 boostBlue, reinterpret_cast<juce::uint32*>(pixels.getLinePointer(j)));

    for (int j = insideScreen.getY(); j < insideScreen.getBottom(); ++j)
    {
        const auto* line = reinterpret_cast<const juce::uint32*>(pixels.getLinePointer(j));
        for (int i = insideScreen.getX(); i < insideScreen.getRight(); ++i)
            if (line[i] != 0)
                return {};
    }
    return insideScreen;
}
} // namespace

juce::Rectangle<int> compute(juce::Image& spill, const Inputs& inputs)
{
    return computeOverlay(spill, inputs, true);
}

juce::Rectangle<int> computeThroughColours(juce::Image& spill, const Inputs& inputs)
{
    return computeOverlay(spill, inputs, false);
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

    const auto skipped = skippedWindowArea(transparentPixels);
    const juce::Image::BitmapData source(spill, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData target(stretched, juce::Image::BitmapData::writeOnly);
    RowStretcher rows(source);
    for (int y = 0; y < windowHeight; ++y)
    {
        auto* line = reinterpret_cast<juce::uint32*>(target.getLinePointer(y));
        if (y >= skipped.getY() && y < skipped.getBottom())
        {
            rows.row(y, line, 0, skipped.getX());
            rows.row(y, line, skipped.getRight(), windowWidth);
        }
        else
        {
            rows.row(y, line, 0, windowWidth);
        }
    }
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
    directdraw::drawImageAt(g, stretched, 0, 0);
}
void drawStretchedOver(juce::Graphics& g, juce::Rectangle<int> transparentPixels,
                       const juce::Image& stretched, const juce::RectangleList<int>& areas)
{
    // Each area as a part of the picture of its own: the framework then clips
    // a small rectangle instead of the whole window.
    juce::Graphics::ScopedSaveState state(g);
    g.setOpacity(1.0f);
    juce::RectangleList<int> pieces(areas);
    if (const auto skipped = skippedWindowArea(transparentPixels); !skipped.isEmpty())
        pieces.subtract(skipped);
    for (const auto& piece : pieces)
    {
        const auto area = piece.getIntersection(stretched.getBounds());
        if (!area.isEmpty())
            directdraw::drawImageAt(g, stretched.getClippedImage(area), area.getX(), area.getY());
    }
}

juce::RectangleList<int> reachOfChanges(const juce::Image& spill, juce::Image& before)
{
    juce::RectangleList<int> reach;
    if (!before.isValid() || before.getBounds() != spill.getBounds() ||
        before.getFormat() != spill.getFormat())
    {
        before = spill.createCopy();
        reach.add({0, 0, windowWidth, windowHeight});
        return reach;
    }

    // A window pixel reads the spill pixels around its own place: spill
    // column i reaches window columns 4i - 2 to 4i + 5, and rows alike.
    // Rows are gathered into bands, so that the window repaints a few large
    // areas rather than one per spill row.
    constexpr int rowsPerBand = 8;
    // Neighbouring bands become one area where that repaints only a few more
    // pixels: each area costs the window a clear, a copy to the display and
    // the display's answer, which outweigh a few thousand pixels.
    constexpr int slackPixels = 6144;
    juce::Rectangle<int> joined;
    int joinedPixels = 0;
    const auto join = [&](juce::Rectangle<int> area)
    {
        const auto both = joined.getUnion(area);
        const int pixels = area.getWidth() * area.getHeight();
        if (!joined.isEmpty() && both.getWidth() * both.getHeight() - joinedPixels - pixels > slackPixels)
        {
            reach.add(joined);
            joined = area;
            joinedPixels = pixels;
            return;
        }
        joined = joined.isEmpty() ? area : both;
        joinedPixels += pixels;
    };
    const juce::Image::BitmapData now(spill, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData then(before, juce::Image::BitmapData::readWrite);
    for (int band = 0; band < height; band += rowsPerBand)
    {
        int firstRow = -1, lastRow = -1, firstColumn = width, lastColumn = -1;
        for (int j = band; j < std::min(height, band + rowsPerBand); ++j)
        {
            const auto* a = reinterpret_cast<const juce::uint32*>(now.getLinePointer(j));
            auto* b = reinterpret_cast<juce::uint32*>(then.getLinePointer(j));
            int first = -1, last = -1;
            for (int i = 0; i < width; ++i)
                if (a[i] != b[i])
                {
                    if (first < 0)
                        first = i;
                    last = i;
                    b[i] = a[i];
                }
            if (first < 0)
                continue;
            if (firstRow < 0)
                firstRow = j;
            lastRow = j;
            firstColumn = std::min(firstColumn, first);
            lastColumn = std::max(lastColumn, last);
        }
        if (firstRow < 0)
            continue;
        const int x0 = std::max(0, 4 * firstColumn - 2), x1 = std::min(windowWidth, 4 * lastColumn + 6);
        const int y0 = std::max(0, 4 * firstRow - 2), y1 = std::min(windowHeight, 4 * lastRow + 6);
        join({x0, y0, x1 - x0, y1 - y0});
    }
    if (!joined.isEmpty())
        reach.add(joined);
    return reach;
}

void stretchAndCompose(const juce::Image& spill, juce::Rectangle<int> transparentPixels,
                       const juce::Image& backdrop, const juce::RectangleList<int>& keepBackdrop,
                       juce::Rectangle<int> leftOut, juce::Image& stretched, juce::Image& composed,
                       juce::Image& madeFrom, bool onlyChanges)
{
    const int w = backdrop.getWidth(), h = backdrop.getHeight();
    jassert(w == windowWidth && h == windowHeight);
    if (!composed.isValid() || composed.getWidth() != w || composed.getHeight() != h ||
        !stretched.isValid() || stretched.getWidth() != w || stretched.getHeight() != h ||
        madeFrom.getBounds() != spill.getBounds() || madeFrom.getFormat() != spill.getFormat())
        onlyChanges = false;
    if (madeFrom.getBounds() != spill.getBounds() || madeFrom.getFormat() != spill.getFormat())
        madeFrom = juce::Image(spill.getFormat(), spill.getWidth(), spill.getHeight(), true,
                               juce::SoftwareImageType());
    if (!composed.isValid() || composed.getWidth() != w || composed.getHeight() != h)
        composed = juce::Image(juce::Image::RGB, w, h, false, juce::SoftwareImageType());
    if (!stretched.isValid() || stretched.getWidth() != w || stretched.getHeight() != h)
        stretched = juce::Image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());

    const auto skipped = skippedWindowArea(transparentPixels);
    const juce::Image::BitmapData source(spill, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData under(backdrop, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData kept(stretched, juce::Image::BitmapData::writeOnly);
    juce::Image::BitmapData out(composed, juce::Image::BitmapData::writeOnly);
    RowStretcher rows(source);
    alignas(16) juce::uint32 line[windowWidth]{};

    // Which overlay pixels differ from the previous overlay: only the window
    // pixels they reach (spill column i reaches window columns 4i - 2 to
    // 4i + 5, spill row j the window rows that read it) change.
    // Per spill row, the window columns its changed pixels reach, as spans;
    // spans closer than a vector step are joined (making a few unchanged
    // pixels again changes nothing), so that the row loops run as vectors.
    constexpr int joinBelow = 24;
    std::vector<std::pair<int, int>> reach;
    std::vector<int> reachStart((size_t)height + 1, 0);
    {
        juce::Image::BitmapData before(madeFrom, juce::Image::BitmapData::readWrite);
        for (int j = 0; j < height; ++j)
        {
            reachStart[(size_t)j] = (int)reach.size();
            const auto* now = reinterpret_cast<const juce::uint32*>(source.getLinePointer(j));
            auto* then = reinterpret_cast<juce::uint32*>(before.getLinePointer(j));
            for (int i = 0; i < width; ++i)
            {
                if (now[i] == then[i])
                    continue;
                then[i] = now[i];
                const int from = std::max(0, 4 * i - 2),
                          to = std::min(w, std::max(4 * i + 6, from + joinBelow));
                if ((int)reach.size() > reachStart[(size_t)j] && from <= reach.back().second + joinBelow)
                    reach.back().second = std::max(reach.back().second, to);
                else
                    reach.emplace_back(from, to);
            }
        }
        reachStart[(size_t)height] = (int)reach.size();
    }
    static const Taps spillRows = taps(windowHeight, height);

    // Spans of a row in order: left out, the backdrop as it is, or blended up to the next.
    enum class Kind
    {
        nothing,
        asItIs
    };
    struct Span
    {
        int start, end;
        Kind kind;
    };
    std::vector<Span> spans;
    std::vector<std::pair<int, int>> work;
    for (int y = 0; y < h; ++y)
    {
        work.clear();
        if (!onlyChanges)
        {
            work.emplace_back(0, w);
        }
        else
        {
            // Window row y reads spill rows j and j + 1: the spans of both, merged in order.
            const int j = spillRows.index[(size_t)y], below = std::min(j + 1, height - 1);
            auto a = reach.begin() + reachStart[(size_t)j], aEnd = reach.begin() + reachStart[(size_t)j + 1];
            auto b = reach.begin() + reachStart[(size_t)below],
                 bEnd = reach.begin() + reachStart[(size_t)below + 1];
            if (below == j)
                b = bEnd;
            while (a != aEnd || b != bEnd)
            {
                const auto next = (b == bEnd || (a != aEnd && a->first <= b->first)) ? *a++ : *b++;
                if (!work.empty() && next.first <= work.back().second + joinBelow)
                    work.back().second = std::max(work.back().second, next.second);
                else
                    work.push_back(next);
            }
            if (work.empty())
                continue;
        }

        spans.clear();
        for (const auto& r : keepBackdrop)
            if (y >= r.getY() && y < r.getBottom())
                spans.push_back({std::max(0, r.getX()), std::min(w, r.getRight()), Kind::asItIs});
        if (y >= leftOut.getY() && y < leftOut.getBottom())
            spans.push_back({std::max(0, leftOut.getX()), std::min(w, leftOut.getRight()), Kind::nothing});
        std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });

        const bool middleSkipped = y >= skipped.getY() && y < skipped.getBottom();
        const auto* d = reinterpret_cast<const juce::uint32*>(under.getLinePointer(y));
        auto* o = out.getLinePointer(y);
        auto* s = reinterpret_cast<juce::uint32*>(kept.getLinePointer(y));
        for (const auto& [a, b] : work)
        {
            // The skipped middle is needed nowhere.
            if (middleSkipped)
            {
                rows.row(y, line, a, std::min(b, skipped.getX()));
                rows.row(y, line, std::max(a, skipped.getRight()), b);
            }
            else
            {
                rows.row(y, line, a, b);
            }

            int x = a;
            for (const auto& span : spans)
            {
                const int from = std::max(span.start, a), to = std::min(span.end, b);
                if (to <= from)
                    continue;
                if (from > x)
                    pixelrows::blendOverToRgb(line + x, d + x, o + 3 * x, from - x);
                const int start = std::max(from, x);
                if (to > start)
                {
                    // Over the children the overlay is laid after them: it is kept for that.
                    std::copy(line + start, line + to, s + start);
                    if (span.kind == Kind::asItIs)
                        pixelrows::copyToRgb(d + start, o + 3 * start, to - start);
                }
                x = std::max(x, to);
            }
            if (x < b)
                pixelrows::blendOverToRgb(line + x, d + x, o + 3 * x, b - x);
        }
    }
}
} // namespace lightspill
