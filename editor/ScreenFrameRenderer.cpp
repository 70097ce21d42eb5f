/*
 * Renders one frame of the tube screen. renderFrame takes its inputs into frame once, brings the
 * shown page's data up to date, then composes the picture row by row into framePixels and
 * brightnessMap. Glitches are applied to that work picture, after which copyThroughTube adds
 * grille, grain and the alpha edge, writes picture and collects the colour averages for
 * spillColours. Within a row the colours are floats on a 0..255 scale in a ScreenRow; they may
 * leave that range until packRow clamps them. The steps depend on one another's results, so their
 * order is fixed.
 */
#include "editor/ScreenControls.h"
#include "editor/TubeGrain.h"
#include "editor/VectorPaths.h"
#include "editor/VekScreen.h"
#include "engine/ParameterChoices.h"

#include "engine/ParameterTable.h"
#include "engine/VekAudioProcessor.h"

#include <cstring>

#if KORVALEN_VECTOR_AVX2
#include <immintrin.h>
#endif

namespace
{
constexpr int W = VekScreen::pictureWidth, H = VekScreen::pictureHeight;
constexpr int LW = VekScreen::layerWidth, LH = VekScreen::layerHeight;

struct Rgb
{
    float r, g, b;
};

inline float clamp01(float v)
{
    return juce::jlimit(0.0f, 1.0f, v);
}

inline int toByte(float v)
{
    return juce::jlimit(0, 255, (int)v);
}

// Maps picture coordinates of -1..1 to a layer pixel: U = 0 falls on column LW / 2. On false the
// caller's pixel is left untouched and must not be read.
inline bool layerPixelAt(const VekScreen::Layer& layer, float U, float V, uint32_t& pixel)
{
    const float lx = (float)LW * (U + 1.0f) / 2.0f;
    const float ly = (float)LH * (V + 1.0f) / 2.0f;
    // Written as a negated conjunction so that a NaN, which fails every comparison, counts as off
    // the layer.
    if (!(lx >= 0.0f && lx < (float)LW && ly >= 0.0f && ly < (float)LH))
        return false;
    pixel = layer[(size_t)((int)ly * LW + (int)lx)];
    return true;
}

inline float channel(uint32_t p, int shift)
{
    return (float)((p >> shift) & 0xffu);
}

// The barrel factor and the on-screen display's squeeze at r2 = x^2 + y^2;
// cheaper to work out per frame than to read from a table.
inline float barrelOf(float r2)
{
    // 0.9 in the middle and 1 at r2 = 1. Because it scales the coordinates that are looked up, a
    // smaller factor in the middle enlarges the picture there, which gives the bulge.
    return 0.9f + 0.1f * r2;
}

inline float osdSqueezeOf(float r2)
{
    // Varies half as much as r2 grows as a change of 0.1 would suggest: 0.965 in the middle to 1
    // at r2 = 1, so the display's text is bent less than the page.
    return 0.965f + 0.035f * r2;
}

// The face's vignette at r2, `edge` from 0 at the outline to 1 inside it.
inline float vignetteOf(float r2, float edge)
{
    // Full brightness in the middle, 0.93 at r2 = 1 inside the rim, and a further tenth less right
    // at the outline, where edge is 0.
    return (1.0f - 0.07f * r2) * (0.9f + 0.1f * edge);
}

// What every frame shares: the tube's geometry, which depends on neither the
// frame nor the size of the component. Only the face's rim, where it fades,
// needs tables; inside it, between `inner` and `innerEnd`, the vignette has no
// edge term and the face is opaque.
struct TubeGeometry
{
    // Column and row positions on the face from -1 up to just under 1, before any barrel, jitter
    // or scaling.
    std::array<float, W> nx{};
    std::array<float, H> ny{};
    std::vector<float> vignette;            // per pixel, row-major, read on the rim
    std::vector<int16_t> alpha;             // per pixel; -1 outside the face, read on the rim
    std::array<int, H> first{}, end{};      // face columns of each row
    std::array<int, H> inner{}, innerEnd{}; // its opaque inside, within them

    TubeGeometry()
    {
        vignette.resize(W * H);
        alpha.resize(W * H);
        std::vector<bool> inside((size_t)W);
        for (int c = 0; c < W; ++c)
            nx[(size_t)c] = 2.0f * (float)c / (float)W - 1.0f;
        for (int r = 0; r < H; ++r)
        {
            const float y = 2.0f * (float)r / (float)H - 1.0f;
            ny[(size_t)r] = y;
            // Starting values for a row without any face: first stays W and end stays 0, so first
            // >= end, which composeRows takes as the sign to skip the row.
            first[(size_t)r] = W;
            end[(size_t)r] = 0;
            int in0 = W, in1 = 0;
            for (int c = 0; c < W; ++c)
            {
                const size_t i = (size_t)(r * W + c);
                const float x = nx[(size_t)c];
                const float r2 = x * x + y * y;
                const float d = tubeEdgeDistance(x, y);
                inside[(size_t)c] = false;
                if (d > 1.0f)
                {
                    alpha[i] = -1;
                    continue;
                }
                first[(size_t)r] = std::min(first[(size_t)r], c);
                end[(size_t)r] = std::max(end[(size_t)r], c + 1);
                // 1020 is 4 * 255, so the edge fades over the outer quarter of the distance: d =
                // 0.875 gives 127, and from d = 0.75 inwards the face is opaque.
                alpha[i] = (int16_t)juce::jlimit(0, 255, (int)(1020.0f * (1.0f - d)));
                // The vignette's edge term reaches 1 at d = 0.6, further in than the alpha does,
                // so it is this one that sets where the inside begins.
                const float ed = clamp01(2.5f * (1.0f - d));
                vignette[i] = vignetteOf(r2, ed);
                // The exact comparison holds because clamp01 returns 1.0f itself for anything at
                // or above it. Only then may the fast loops leave out both tables.
                if (ed == 1.0f && alpha[i] == 255)
                {
                    inside[(size_t)c] = true;
                    in0 = std::min(in0, c);
                    in1 = std::max(in1, c + 1);
                }
            }
            // Kept only where it is one run, as the face's shape gives it.
            for (int c = in0; c < in1; ++c)
                if (!inside[(size_t)c])
                    in0 = in1 = first[(size_t)r];
            // Without a usable inside, both bounds become first. The left rim run and the inside
            // run are then empty and the right rim run covers the whole row, so the tables are
            // read throughout.
            inner[(size_t)r] = in0 < in1 ? in0 : first[(size_t)r];
            innerEnd[(size_t)r] = in0 < in1 ? in1 : first[(size_t)r];
        }
    }
};

// Built on the first call and shared by every screen afterwards; it is constant, so readers need
// no lock.
const TubeGeometry& tube()
{
    static const TubeGeometry geometry;
    return geometry;
}

// Goes from right to left so that each source pixel is read before it is overwritten; the other
// way round the first pixels would be repeated along the row. The leftmost s pixels keep their
// content.
void shiftRowRight(uint32_t* row, int s)
{
    for (int c = W - 1; c >= s; --c)
        row[c] = row[c - s];
}

// The vector paths of the composition below; each is one loop of the plain
// per-pixel rules, written without branches so that it vectorises, and built
// for AVX2 as well, chosen at run time. Float operations are the same and in
// the same order, so the pixels are the same.

// Selects through bit masks, which keep the loops free of branches.
inline uint32_t maskOf(bool condition)
{
    // True gives all ones and false gives 0, by unsigned wraparound.
    return 0u - (uint32_t)condition;
}

// Both values are always worked out by the caller, so neither may depend on the condition being
// true. memcpy moves the bits without breaking the aliasing rules.
inline float choose(bool condition, float a, float b)
{
    uint32_t ia, ib;
    std::memcpy(&ia, &a, sizeof ia);
    std::memcpy(&ib, &b, sizeof ib);
    const uint32_t mask = maskOf(condition), bits = (ia & mask) | (ib & ~mask);
    float out;
    std::memcpy(&out, &bits, sizeof out);
    return out;
}

// The tube face's coordinates along one row, its barrel factor and its
// brightness; inside the rim the vignette is worked out, on it read.
template<bool Inside>
KORVALEN_VECTOR_BODY void facePixels(const float* __restrict nxs, const float* __restrict vignette, float ny,
                                     float jitter, float iH, float iV, float roll, int c0, int c1,
                                     ScreenRow& row, uint8_t* __restrict bright)
{
    float* __restrict U = row.U.data();
    float* __restrict V = row.V.data();
    float* __restrict xf = row.xf.data();
    float* __restrict T = row.T.data();
    float* __restrict kb = row.kb.data();
    for (int c = c0; c < c1; ++c)
    {
        const float x = nxs[c], r2 = x * x + ny * ny;
        const float k = barrelOf(r2);
        // Inside the rim the table would hold the same value, since its edge term is exactly 1
        // there; working it out avoids a memory read.
        const float vig = Inside ? vignetteOf(r2, 1.0f) : vignette[c];
        // iH and iV are the inverse of the picture's scale: at half height iV is 2, so V passes 1
        // halfway out and the picture looks squeezed. Jitter goes into U alone, so a row only
        // moves sideways.
        const float u = (x * k + jitter) * iH, v = (ny * k) * iV;
        kb[c] = k;
        U[c] = u;
        V[c] = v;
        // The same position as a fraction, 0 at the left or top and 1 at the right or bottom,
        // running beyond that outside the picture.
        xf[c] = (u + 1.0f) / 2.0f;
        T[c] = (v + 1.0f) / 2.0f;
        // The sum can exceed 1 where the rolling bar crosses the middle of the face, and a plain
        // conversion to a byte would wrap it to dark.
        bright[c] = (uint8_t)std::min(std::max((int)(255.0f * (vig + roll)), 0), 255);
    }
}

// Returns the largest |U| or |V| (compared as bit patterns, which order as
// the values do).
KORVALEN_VECTOR_BODY float faceRowBody(const float* __restrict nxs, const float* __restrict vignette,
                                       float ny, float jitter, float iH, float iV, float roll, int c0, int i0,
                                       int i1, int c1, ScreenRow& row, uint8_t* __restrict bright)
{
    // Three runs that meet without gaps: rim, inside, rim. Any of them may be empty.
    facePixels<false>(nxs, vignette, ny, jitter, iH, iV, roll, c0, i0, row, bright);
    facePixels<true>(nxs, vignette, ny, jitter, iH, iV, roll, i0, i1, row, bright);
    facePixels<false>(nxs, vignette, ny, jitter, iH, iV, roll, i1, c1, row, bright);
    // The largest coordinate lets drawSplashRow and drawPageRow tell with one comparison whether
    // the row reaches the dark surround at all.
    const float* __restrict U = row.U.data();
    const float* __restrict V = row.V.data();
    int32_t widest = 0;
    for (int c = c0; c < c1; ++c)
    {
        int32_t u, v;
        const float au = std::abs(U[c]), av = std::abs(V[c]);
        std::memcpy(&u, &au, sizeof u);
        std::memcpy(&v, &av, sizeof v);
        widest = std::max(widest, std::max(u, v));
    }
    float out;
    std::memcpy(&out, &widest, sizeof out);
    return out;
}
KORVALEN_WITH_AVX2(float, faceRow,
                   (const float* __restrict nxs, const float* __restrict vignette, float ny, float jitter,
                    float iH, float iV, float roll, int c0, int i0, int i1, int c1, ScreenRow& row,
                    uint8_t* __restrict bright),
                   (nxs, vignette, ny, jitter, iH, iV, roll, c0, i0, i1, c1, row, bright))

// The on-screen display's coordinates along one row, squeezed towards the
// middle less than the picture is.
KORVALEN_VECTOR_BODY void osdRowBody(const float* __restrict nxs, float ny, int c0, int c1,
                                     float* __restrict osdX, float* __restrict osdY)
{
    for (int c = c0; c < c1; ++c)
    {
        const float x = nxs[c], sq = osdSqueezeOf(x * x + ny * ny);
        osdX[c] = x * sq;
        osdY[c] = ny * sq;
    }
}
KORVALEN_WITH_AVX2(void, osdRow,
                   (const float* __restrict nxs, float ny, int c0, int c1, float* __restrict osdX,
                    float* __restrict osdY),
                   (nxs, ny, c0, c1, osdX, osdY))

#if KORVALEN_VECTOR_AVX2
// Reads eight pixels at a time; a lane off the layer (a negative index) is
// not read and stays 0. Returns where the plain loop goes on.
__attribute__((target("avx2"))) int readLayerAvx2(const uint32_t* words, const int32_t* index, int c0, int c1,
                                                  uint32_t* pixels)
{
    const auto* base = reinterpret_cast<const int*>(words);
    int c = c0;
    // Only whole groups of eight, so neither the index nor the pixel array is touched beyond c1.
    for (; c + 8 <= c1; c += 8)
    {
        const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(index + c));
        // The gather loads a lane when the mask's top bit is set. Inverting the index sets that
        // bit for 0 and above and clears it for -1.
        const __m256i onLayer = _mm256_xor_si256(at, _mm256_set1_epi32(-1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + c),
                            _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, at, onLayer, 4));
    }
    // The remaining columns, fewer than eight, are left to the loop in readLayer.
    return c;
}
#endif

// Where a page layer's pixel lies under each point (U, V), or -1 off the layer.
// Unscaled, the multiplications by 1 are left out: they change no value.
template<bool Scaled>
KORVALEN_VECTOR_BODY void layerIndexRun(const float* __restrict U, const float* __restrict V, float scaleU,
                                        float scaleV, int c0, int c1, int32_t* __restrict index)
{
    for (int c = c0; c < c1; ++c)
    {
        const float u = Scaled ? U[c] * scaleU : U[c], v = Scaled ? V[c] * scaleV : V[c];
        const float lx = (float)LW * (u + 1.0f) / 2.0f;
        const float ly = (float)LH * (v + 1.0f) / 2.0f;
        // Uses & rather than && so that no branch arises. A NaN coordinate fails the comparisons
        // and so counts as outside.
        const bool inside = (lx >= 0.0f) & (lx < (float)LW) & (ly >= 0.0f) & (ly < (float)LH);
        // Held inside the layer (a NaN at 0) before the conversion; only inside points count.
        const auto ix = (int32_t)std::min(std::max(0.0f, lx), (float)(LW - 1));
        const auto iy = (int32_t)std::min(std::max(0.0f, ly), (float)(LH - 1));
        // Inside, the mask keeps the index and adds nothing; outside it clears the index and sets
        // all bits, which is -1.
        index[c] = (int32_t)(((uint32_t)(iy * LW + ix) & maskOf(inside)) | ~maskOf(inside));
    }
}

KORVALEN_VECTOR_BODY void layerIndicesBody(const float* __restrict U, const float* __restrict V, float scaleU,
                                           float scaleV, int c0, int c1, int32_t* __restrict index)
{
    // The exact comparison is enough: the page layer passes a literal 1, and iH and iV are exactly
    // 1 while the picture is not collapsing.
    if (scaleU == 1.0f && scaleV == 1.0f)
        layerIndexRun<false>(U, V, scaleU, scaleV, c0, c1, index);
    else
        layerIndexRun<true>(U, V, scaleU, scaleV, c0, c1, index);
}
KORVALEN_WITH_AVX2(void, layerIndices,
                   (const float* __restrict U, const float* __restrict V, float scaleU, float scaleV, int c0,
                    int c1, int32_t* __restrict index),
                   (U, V, scaleU, scaleV, c0, c1, index))

void readLayer(const VekScreen::Layer& layer, const int32_t* __restrict index, int c0, int c1,
               uint32_t* __restrict pixels)
{
    const uint32_t* __restrict const words = layer.data();
    int c = c0;
#if KORVALEN_VECTOR_AVX2
    if (cpuHasAvx2())
        c = readLayerAvx2(words, index, c0, c1, pixels);
#endif
    // Takes the columns that the vector loop left over, or all of them without AVX2. Off the layer
    // the pixel is 0, whose zero alpha makes the blends below leave the row's colour alone.
    for (; c < c1; ++c)
        pixels[c] = index[c] >= 0 ? words[index[c]] : 0u;
}

// A page's base colour falling off downwards by T.
KORVALEN_VECTOR_BODY void fallingBaseRowBody(VekScreen::PageColour base, int c0, int c1, ScreenRow& row)
{
    const float* __restrict T = row.T.data();
    float* __restrict red = row.red.data();
    float* __restrict green = row.green.data();
    float* __restrict blue = row.blue.data();
    for (int c = c0; c < c1; ++c)
    {
        // T can lie a little outside 0..1 beyond the picture's edge, and the colour simply
        // continues there; the clamp to bytes comes in packPixels.
        red[c] = base.red - base.redFall * T[c];
        green[c] = base.green - base.greenFall * T[c];
        blue[c] = base.blue - base.blueFall * T[c];
    }
}
KORVALEN_WITH_AVX2(void, fallingBaseRow, (VekScreen::PageColour base, int c0, int c1, ScreenRow& row),
                   (base, c0, c1, row))

// A page layer over the row (drawn over its colours, or replacing them where
// it is mostly opaque), then the dark surround beyond the picture's edge.
template<bool OverMode, bool OuterPixels>
inline __attribute__((always_inline)) void layerOverPixels(const uint32_t* __restrict pixels, int c0, int c1,
                                                           ScreenRow& row)
{
    const float* __restrict U = row.U.data();
    const float* __restrict V = row.V.data();
    float* __restrict red = row.red.data();
    float* __restrict green = row.green.data();
    float* __restrict blue = row.blue.data();
    for (int c = c0; c < c1; ++c)
    {
        const uint32_t px = pixels[c];
        float r = red[c], g = green[c], b = blue[c];
        if constexpr (OverMode)
        {
            // The layer's colours count as already multiplied by their alpha, so they are added
            // whole and only the row's colour is weighted by 1 - a. Alphas up to 15 are dropped
            // (15 / 255 = 0.059), and 16 is the first that is drawn.
            const float a = (float)(px >> 24) / 255.0f;
            const bool over = a > 0.06f;
            r = choose(over, channel(px, 16) + r * (1.0f - a), r);
            g = choose(over, channel(px, 8) + g * (1.0f - a), g);
            b = choose(over, channel(px, 0) + b * (1.0f - a), b);
        }
        else
        {
            // Here there is no mixing: an alpha above 120 replaces the colour and a lower one
            // leaves the row as it is.
            const bool over = (px >> 24) > 120u;
            r = choose(over, channel(px, 16), r);
            g = choose(over, channel(px, 8), g);
            b = choose(over, channel(px, 0), b);
        }
        if constexpr (OuterPixels)
        {
            // The limit lies beyond the layer's own edge at 1, so between 1 and 1.12 the page's
            // base colour still shows as a border before the nearly black surround.
            const bool outer = (std::abs(U[c]) > 1.12f) | (std::abs(V[c]) > 1.12f);
            r = choose(outer, 3.0f, r);
            g = choose(outer, 3.0f, g);
            b = choose(outer, 5.0f, b);
        }
        red[c] = r;
        green[c] = g;
        blue[c] = b;
    }
}

KORVALEN_VECTOR_BODY void layerOverRowBody(const uint32_t* __restrict pixels, bool overMode, bool outerPixels,
                                           int c0, int c1, ScreenRow& row)
{
    // The modes are sorted out once per row, so that the loop of each variant carries no test for
    // them.
    if (overMode)
        outerPixels ? layerOverPixels<true, true>(pixels, c0, c1, row)
                    : layerOverPixels<true, false>(pixels, c0, c1, row);
    else
        outerPixels ? layerOverPixels<false, true>(pixels, c0, c1, row)
                    : layerOverPixels<false, false>(pixels, c0, c1, row);
}
KORVALEN_WITH_AVX2(void, layerOverRow,
                   (const uint32_t* __restrict pixels, bool overMode, bool outerPixels, int c0, int c1,
                    ScreenRow& row),
                   (pixels, overMode, outerPixels, c0, c1, row))

// The on-screen display's text, light or dark by the layer's shading.
KORVALEN_VECTOR_BODY void textOverRowBody(const uint32_t* __restrict pixels, int c0, int c1, ScreenRow& row)
{
    float* __restrict red = row.red.data();
    float* __restrict green = row.green.data();
    float* __restrict blue = row.blue.data();
    for (int c = c0; c < c1; ++c)
    {
        const uint32_t px = pixels[c];
        const uint32_t a = px >> 24;
        const bool shown = a > 90u;
        // The same as green > a / 2 in whole numbers: with a = 201 the green has to exceed 100.
        // Comparing with the alpha rather than a fixed level keeps half-transparent edges of light
        // text light.
        const bool light = 2u * ((px >> 8) & 0xffu) > (a & ~1u);
        const float tr = choose(light, 246.0f, 8.0f), tb = choose(light, 250.0f, 10.0f);
        // Moves the colour 94 percent of the way to the text's: a red of 100 under light text
        // becomes 100 + 0.94 * 146 = 237. The trace of the page left in it ties the text to the
        // picture.
        red[c] = choose(shown, red[c] + 0.94f * (tr - red[c]), red[c]);
        green[c] = choose(shown, green[c] + 0.94f * (tr - green[c]), green[c]);
        blue[c] = choose(shown, blue[c] + 0.94f * (tb - blue[c]), blue[c]);
    }
}
KORVALEN_WITH_AVX2(void, textOverRow, (const uint32_t* __restrict pixels, int c0, int c1, ScreenRow& row),
                   (pixels, c0, c1, row))

template<bool Inside>
KORVALEN_VECTOR_BODY void packPixels(const int16_t* __restrict alpha, const ScreenRow& row, float brightness,
                                     int c0, int c1, uint32_t* __restrict work, uint8_t* __restrict bright)
{
    const float* __restrict red = row.red.data();
    const float* __restrict green = row.green.data();
    const float* __restrict blue = row.blue.data();
    for (int c = c0; c < c1; ++c)
    {
        // The table holds -1 beyond the face. That would shift into a full alpha, so the mask
        // below has to clear the pixel.
        const int al = Inside ? 255 : alpha[c];
        const auto byteOf = [](float v) { return (uint32_t)std::min(std::max((int)v, 0), 255); };
        // The brightness factor goes up to 4 during the collapse, hence the clamp on each byte.
        // Colours are not multiplied by alpha here; tubePixel does that last.
        const uint32_t pixel = (uint32_t)al << 24 | byteOf(red[c] * brightness) << 16 |
                               byteOf(green[c] * brightness) << 8 | byteOf(blue[c] * brightness);
        const uint32_t onFace = maskOf(al >= 0);
        work[c] = pixel & onFace;
        // Cleared together with the pixel, so that the brightness map is also 0 beyond the face.
        bright[c] = (uint8_t)(bright[c] & onFace);
    }
}

// The row's colours at the state's brightness into the work picture, with
// the face's alpha edge, read on the rim; beyond the face it is clear.
KORVALEN_VECTOR_BODY void packRowBody(const int16_t* __restrict alpha, const ScreenRow& row, float brightness,
                                      int c0, int i0, int i1, int c1, uint32_t* __restrict work,
                                      uint8_t* __restrict bright)
{
    packPixels<false>(alpha, row, brightness, c0, i0, work, bright);
    packPixels<true>(alpha, row, brightness, i0, i1, work, bright);
    packPixels<false>(alpha, row, brightness, i1, c1, work, bright);
}
KORVALEN_WITH_AVX2(void, packRow,
                   (const int16_t* __restrict alpha, const ScreenRow& row, float brightness, int c0, int i0,
                    int i1, int c1, uint32_t* __restrict work, uint8_t* __restrict bright),
                   (alpha, row, brightness, c0, i0, i1, c1, work, bright))

// x / 255 for x up to 255 x 255, without a division.
inline uint32_t over255(uint32_t x)
{
    // For 255 * 255 = 65025 it gives (65025 + 1 + 254) >> 8 = 255, so a full byte at full alpha
    // stays full.
    return (x + 1u + (x >> 8)) >> 8;
}

// One pixel through the tube's colour processing: red bleeds from the
// right, blue from the left, brightness, grille and grain, then the alpha
// edge; x a / 255 leaves an opaque pixel as it is and clears a transparent
// one. Leaves the colours before the alpha edge in red, green and blue.
KORVALEN_VECTOR_BODY void tubePixel(uint32_t px, uint32_t left, uint32_t right, uint8_t brightness, float n,
                                    float rowGain, float grilleRed, float grilleGreen, float grilleBlue,
                                    uint32_t& red, uint32_t& green, uint32_t& blue, uint32_t& dest)
{
    const uint32_t a = px >> 24;
    // Vignette and rolling bar from the brightness map, combined with the row's scan line gain.
    const float b = (float)brightness / 255.0f * rowGain;
    // Sums of two bytes are exact as floats: added before the conversion.
    const float r = (float)(((px >> 16) & 0xffu) + ((right >> 16) & 0xffu)) / 2.0f;
    const float g = (float)((px >> 8) & 0xffu);
    const float bl = (float)((px & 0xffu) + (left & 0xffu)) / 2.0f;
    // The grain is added before the truncation to whole numbers, and the sum can fall below 0 or
    // rise above 255, so the clamp comes after it.
    const int ri = (int)(r * b * grilleRed + n), gi = (int)(g * b * grilleGreen + n),
              bi = (int)(bl * b * grilleBlue + n);
    const uint32_t R = (uint32_t)std::min(std::max(ri, 0), 255);
    const uint32_t G = (uint32_t)std::min(std::max(gi, 0), 255);
    const uint32_t B = (uint32_t)std::min(std::max(bi, 0), 255);
    // Handed out before the alpha is applied, so that the spill averages are not darkened where
    // samples fall on the rim.
    red = R;
    green = G;
    blue = B;
    // Colours are multiplied by alpha, the form in which a JUCE ARGB image holds its pixels.
    dest = a << 24 | over255(R * a) << 16 | over255(G * a) << 8 | over255(B * a);
}

// Columns c0..c1-1 of a row through the tube, in whole groups of eight (the
// columns around them are clear), so that the loop vectorises without a
// scalar tail; a pixel at the row's ends is its own neighbour.
KORVALEN_VECTOR_BODY void tubeColourRowBody(const uint32_t* __restrict work, const uint8_t* __restrict bright,
                                            const float* __restrict grain, float rowGain,
                                            const float* __restrict grilleRed,
                                            const float* __restrict grilleGreen,
                                            const float* __restrict grilleBlue, int c0, int c1,
                                            uint32_t* __restrict red, uint32_t* __restrict green,
                                            uint32_t* __restrict blue, uint32_t* __restrict dest)
{
    // Rounding c1 up to a multiple of eight must not pass the end of the row.
    static_assert(W % 8 == 0);
    // Shifted copies of the row, so that the main loop reads its neighbours at the same index and
    // needs no special case for the ends.
    alignas(32) uint32_t left[W], right[W];
    left[0] = work[0];
    right[W - 1] = work[W - 1];
    for (int c = 1; c < W; ++c)
        left[c] = work[c - 1];
    for (int c = 0; c < W - 1; ++c)
        right[c] = work[c + 1];
    // Columns 13..129, that is c0 = 13 and c1 = 130, widen to 8..135. copyThroughTube clears what
    // lies outside with the same rounding.
    for (int c = c0 & ~7; c < ((c1 + 7) & ~7); ++c)
        tubePixel(work[c], left[c], right[c], bright[c], grain[c], rowGain, grilleRed[c], grilleGreen[c],
                  grilleBlue[c], red[c], green[c], blue[c], dest[c]);
}
KORVALEN_WITH_AVX2(void, tubeColourRow,
                   (const uint32_t* __restrict work, const uint8_t* __restrict bright,
                    const float* __restrict grain, float rowGain, const float* __restrict grilleRed,
                    const float* __restrict grilleGreen, const float* __restrict grilleBlue, int c0, int c1,
                    uint32_t* __restrict red, uint32_t* __restrict green, uint32_t* __restrict blue,
                    uint32_t* __restrict dest),
                   (work, bright, grain, rowGain, grilleRed, grilleGreen, grilleBlue, c0, c1, red, green,
                    blue, dest))
} // namespace

// Running sums for the colour averages: 16 x 12 cells with red, green and blue side by side, plus
// totals over the whole face. copyThroughTube fills them and spillColours divides them.
struct VekScreen::SpillSums
{
    std::array<uint32_t, 192 * 3> cellSum{};
    std::array<uint32_t, 192> cellCount{};
    uint32_t totalSum[3]{}, totalCount = 0;
};

// The page data needs the inputs, the rows need both along with the pointer, and the glitches
// rework finished rows. The tube comes last.
void VekScreen::renderFrame()
{
    ++renderedFrames;
    readFrameInputs();
    updateShownPageData();
    placePointer();
    composeRows();
    // Applied before the tube, so that torn rows slide under the grille and grain, which stay
    // where they are.
    if (powerState == flashState || powerState == onState)
        addGlitches();
    SpillSums sums;
    copyThroughTube(sums);
    spillColours(sums);
}

void VekScreen::readFrameInputs()
{
    auto& f = frame;
    // Without the parameter object a fixed middle setting stands in, so the rest of the frame
    // needs no null check.
    f.amount = amountParam != nullptr ? amountParam->getValue() : 0.5f;
    f.rate = rateParam != nullptr ? rateParam->getValue() : 0.62f;
    const int s = powerState;
    const float t = stateTime;
    // Progress of the collapse, which is complete at 0.32 of stateTime; it is used below only in
    // that state.
    const float p = clamp01(t / 0.32f);
    // The switch-on line widens linearly: 0.5 at t = 0.08 and full at 0.16, never starting below
    // 0.03.
    f.lineWidth = s == lineState ? juce::jlimit(0.03f, 1.0f, t / 0.16f) : 0.0f;
    // The flash is nearly twice as bright at first and then drops to normal in one step; the
    // collapse climbs from 1 to 4 as the picture shrinks.
    f.brightness = s == flashState ? (t < 0.07f ? 1.9f : 1.0f) : s == collapseState ? 1.0f + 3.0f * p : 1.0f;
    // Height goes first: at p = 0.5 about a fifth is left. Width follows from p = 0.7 and is
    // halved at p = 0.83. The lower limits keep both scales above 0, which the two divisions below
    // rely on.
    f.verticalScale = s == collapseState ? std::max(std::pow(1.0f - p, 2.3f), 0.012f) : 1.0f;
    f.horizontalScale = s == collapseState && p >= 0.7f ? std::max(1.0f - (p - 0.7f) / 0.26f, 0.03f) : 1.0f;
    f.iH = 1.0f / f.horizontalScale;
    f.iV = 1.0f / f.verticalScale;
    // The collapse counts as on, because the page has to stay visible while it shrinks.
    f.screenOn = s == onState || s == collapseState;
    f.matchState = processor->matchState.load();
    f.matchProgress = clamp01(processor->matchProgress.load(std::memory_order_relaxed));

    // By index, as the engine reads them: no id is looked up per frame.
    const auto raw = [this](int index) { return processor->raw(index); };
    f.echo = raw(param::echo);
    f.dlypp = raw(param::dlypp);
    f.width = raw(param::width);
    f.imager = raw(param::imager);
    // Rounded to a choice and held to 0..5, the six delay divisions.
    f.division = (int)juce::jlimit(0L, 5L, std::lround(raw(param::dlydiv)));
    f.crossoverX = screencontrols::crossoverU(raw(param::imgxov));
    f.echoDelayMs = processor->echoDelayMs.load(std::memory_order_relaxed);
    f.corr = juce::jlimit(-1.0f, 1.0f, processor->stereoCorrelation.load(std::memory_order_relaxed));
    // The clamp keeps a tweakIndex out of range from reading beyond the table.
    const auto& item = tweakItems[(size_t)juce::jlimit(0, numTweakItems - 1, tweakIndex)];
    const auto* tp = parameters->getParameter(param::idOf(item.parameter));
    f.tv = tp != nullptr ? tp->getValue() : 0.0f;
}

// Does only the work that the shown page asks for through its step bits, and none of it while the
// screen is dark. It runs before composeRows, so that the rows are drawn from this frame's data.
void VekScreen::updateShownPageData()
{
    const auto& shown = pageRow(page);
    if (frame.screenOn)
    {
        if ((shown.steps & gridLinesStep) != 0)
            updateGridLines();
        if ((shown.steps & eqCurvesStep) != 0)
            updateEqCurves();
        if ((shown.steps & scopeColumnsStep) != 0)
            updateScopeColumns();
        // Pages without a layer to keep up to date have a null pointer here. refreshFxLayer
        // redraws only when its key has moved, so calling it each frame is cheap.
        if (shown.refreshLayer != nullptr)
            (this->*shown.refreshLayer)();
    }
    const bool persistent =
        (shown.steps & persistenceStep) != 0 ||
        ((shown.steps & oscilloscopePersistenceStep) != 0 && scopeMode == oscilloscopeView);
    // powerOn is tested as well because screenOn also covers the collapse. Whenever the step is
    // skipped the earlier beam is marked invalid, so that it is not carried across the gap.
    if (frame.screenOn && powerOn && persistent)
        updatePersistence();
    else
        beamPrevValid = false;
}

void VekScreen::placePointer()
{
    auto& f = frame;
    const float w = (float)getWidth(), h = (float)getHeight();
    // A pointerX of -100 or less stands for no pointer. The size tests guard the divisions below.
    f.pointerValid = f.screenOn && pointerX > -100.0f && w > 0.0f && h > 0.0f;
    if (f.pointerValid)
    {
        // From component pixels to -1..1, then through the same barrel as facePixels, so that the
        // pointer meets the spot of the picture seen under it. The middle of the component gives
        // 0, 0.
        const float pu = 2.0f * pointerX / w - 1.0f, pv = 2.0f * pointerY / h - 1.0f;
        const float barrel = 0.9f + 0.1f * (pu * pu + pv * pv);
        f.pu = pu * barrel;
        f.pv = pv * barrel;
    }
    else
    {
        f.pu = f.pv = 0.0f;
    }
    // A component without height gets a fixed aspect instead of a division by zero.
    f.aspect = h > 0.0f ? w / h : 1.42f;
    const auto dot = xyPadDot(f);
    f.dotX = dot.x;
    f.dotY = dot.y;
    f.aA = 0.11f * animPhase;
    f.aB = 0.07f * animPhase;
}

// For each row it works out the coordinates first, then draws the colours for the power state and
// packs them last. One ScreenRow serves all rows, so whatever a drawing method leaves unset still
// holds the row before.
void VekScreen::composeRows()
{
    const auto& f = frame;
    const auto& geo = tube();
    ScreenRow row;
    for (int r = 0; r < H; ++r)
    {
        // Each row keeps four fifths of its last offset and gets a push of at most 0.002, so the
        // wobble is smooth over time and stays within 0.002 / 0.2 = 0.01.
        rowJitter[(size_t)r] = 0.8f * rowJitter[(size_t)r] + 0.004f * (random.nextFloat() - 0.5f);
        // A soft bright bar around rollY: it adds 0.05 at its centre and about 0.018 at 26 rows
        // away.
        const float rollD = ((float)r - rollY) / 26.0f;
        const float roll = 0.05f * std::exp(-(rollD * rollD));
        const float jitter = rowJitter[(size_t)r];
        const float ny = geo.ny[(size_t)r];
        const int c0 = geo.first[(size_t)r], c1 = geo.end[(size_t)r];
        row.r = r;
        row.ny = ny;
        row.first = c0;
        row.end = c1;

        uint32_t* work = framePixels.data() + (size_t)(r * W);
        uint8_t* bright = brightnessMap.data() + (size_t)(r * W);
        // packRow writes only the face's columns, so the rest of the row has to be cleared here or
        // it would keep pixels that a glitch shifted there in an earlier frame.
        std::fill(work, work + c0, 0u);
        std::fill(bright, bright + c0, (uint8_t)0);
        if (c1 < W)
        {
            std::fill(work + c1, work + W, 0u);
            std::fill(bright + c1, bright + W, (uint8_t)0);
        }
        if (c0 >= c1)
            continue;

        const size_t rowStart = (size_t)(r * W);
        const int i0 = geo.inner[(size_t)r], i1 = geo.innerEnd[(size_t)r];
        // Fills U, V, xf, T and kb for the drawing methods and the brightness map for the tube, so
        // it has to precede both.
        const float widest = faceRow(geo.nx.data(), geo.vignette.data() + rowStart, ny, jitter, f.iH, f.iV,
                                     roll, c0, i0, i1, c1, row, bright);
        // Only the pointer reads the picture-centred x.
        if (f.pointerValid)
            std::copy(geo.nx.begin() + c0, geo.nx.begin() + c1, row.nx.begin() + c0);

        // Switched off, the face is a flat dark grey rather than clear. The last branch serves the
        // collapse as well as the normal state.
        if (powerState == offState)
            fillRow(row, 10.0f, 11.0f, 14.0f);
        else if (powerState == lineState)
            drawSwitchOnLine(row, row.kb.data());
        else if (powerState == flashState)
            drawSplashRow(row, widest);
        else
            drawPageRow(row, widest);

        // Has to follow faceRow, whose brightness values it clears wherever the alpha marks a
        // column as beyond the face.
        packRow(geo.alpha.data() + rowStart, row, f.brightness, c0, i0, i1, c1, work, bright);
    }
}

void VekScreen::fillRow(ScreenRow& row, float red, float green, float blue)
{
    std::fill(row.red.begin() + row.first, row.red.begin() + row.end, red);
    std::fill(row.green.begin() + row.first, row.green.begin() + row.end, green);
    std::fill(row.blue.begin() + row.first, row.blue.begin() + row.end, blue);
}

void VekScreen::drawSwitchOnLine(ScreenRow& row, const float* kb) const
{
    const float lw = frame.lineWidth;
    // Spread and peak of the bell curve across the line. At a width of 0.03 it is thin, about
    // 0.00125, with a peak near 2.46; at full width it spreads to 0.0562 with a peak of 1.1.
    const float ls = 0.055f * lw * lw + 0.0012f;
    const float linePeak = 2.5f - 1.4f * lw;
    for (int c = row.first; c < row.end; ++c)
    {
        const float v = row.ny * kb[c];
        // A peak above 1 is cut off, which gives the line an evenly white core with soft sides.
        const float e = 255.0f * std::min(std::exp(-(v * v) / ls) * linePeak, 1.0f);
        row.red[(size_t)c] = row.green[(size_t)c] = e;
        row.blue[(size_t)c] = std::min(1.03f * e, 255.0f);
    }
}

void VekScreen::drawSplashRow(ScreenRow& row, float widest) const
{
    for (int c = row.first; c < row.end; ++c)
    {
        // widest spares the per-pixel tests on rows that never reach the surround.
        if (widest > 1.12f && (std::abs(row.U[(size_t)c]) > 1.12f || std::abs(row.V[(size_t)c]) > 1.12f))
        {
            row.red[(size_t)c] = row.green[(size_t)c] = 3.0f;
            row.blue[(size_t)c] = 5.0f;
            continue;
        }
        const float T = row.T[(size_t)c];
        // The background falls from 43, 58, 196 at the top to 22, 32, 138 at the bottom.
        row.red[(size_t)c] = 43.0f - 21.0f * T;
        row.green[(size_t)c] = 58.0f - 26.0f * T;
        row.blue[(size_t)c] = 196.0f - 58.0f * T;
        uint32_t px;
        // The splash layer acts as a stencil: its alpha decides where the drawing shows, and the
        // colour is always the same near white.
        if (layerPixelAt(splashLayer, row.U[(size_t)c], row.V[(size_t)c], px) && (px >> 24) > 120u)
        {
            row.red[(size_t)c] = 244.0f;
            row.green[(size_t)c] = 245.0f;
            row.blue[(size_t)c] = 248.0f;
        }
    }
}

// Lays the parts over one another: base colour, picture, page layer with the surround, listening
// progress, display text, pointer. Each reads or covers what the earlier ones left in the row.
void VekScreen::drawPageRow(ScreenRow& row, float widest) const
{
    const auto& shown = pageRow(page);
    const int c0 = row.first, c1 = row.end;
    // A page without a base leaves it to its picture method to set the colours of all face
    // columns; otherwise the previous row would show through.
    if (shown.hasBase)
    {
        const auto& base = shown.base;
        if (base.redFall == 0.0f && base.greenFall == 0.0f && base.blueFall == 0.0f)
            fillRow(row, base.red, base.green, base.blue);
        else
            fallingBaseRow(base, c0, c1, row);
    }
    if (shown.picture != nullptr)
        (this->*shown.picture)(row);

    // Not initialised, to save time; only c0..c1 - 1 is written and read.
    alignas(32) std::array<int32_t, W> layerIndex;
    alignas(32) std::array<uint32_t, W> layerPixel;
    const bool pageLayer = shown.blend == replaceLayer || shown.blend == overLayer;
    if (pageLayer)
    {
        // U and V already contain the scaling from faceRow, so the factors here are 1.
        layerIndices(row.U.data(), row.V.data(), 1.0f, 1.0f, c0, c1, layerIndex.data());
        readLayer(this->*shown.layer, layerIndex.data(), c0, c1, layerPixel.data());
    }
    else
    {
        // Clear pixels turn the following call into the surround alone, which pages without a
        // blended layer need too.
        std::fill(layerPixel.begin() + c0, layerPixel.begin() + c1, 0u);
    }
    layerOverRow(layerPixel.data(), shown.blend == overLayer, widest > 1.12f, c0, c1, row);

    if (frame.matchState != (int)MatchState::idle)
        drawListenProgressOverlay(row);

    // Plain text layers always show; a message layer shows only while its toast is visible.
    const bool text = shown.blend == textLayer || (shown.blend == messageTextLayer && toastVisible);
    if (text)
    {
        alignas(32) std::array<float, W> osdX, osdY;
        // Takes x from the shared geometry because row.nx is filled only while there is a pointer.
        // These coordinates contain no jitter, so the text stands still while the picture wobbles,
        // and the collapse is brought in through iH and iV.
        osdRow(tube().nx.data(), row.ny, c0, c1, osdX.data(), osdY.data());
        layerIndices(osdX.data(), osdY.data(), frame.iH, frame.iV, c0, c1, layerIndex.data());
        readLayer(this->*shown.layer, layerIndex.data(), c0, c1, layerPixel.data());
        textOverRow(layerPixel.data(), c0, c1, row);
    }

    if (frame.pointerValid)
        drawPointerOverlay(row);
}

void VekScreen::addGlitches()
{
    // A chance per frame between 0.018 at rate 0 and 0.063 at rate 1. It moves one to three
    // neighbouring rows by 3 to 11 pixels for this frame alone.
    if (random.nextFloat() < 0.045f * frame.rate + 0.018f)
    {
        const int y0 = random.nextInt(H);
        const int n = random.nextInt(3) + 1;
        const int shift = random.nextInt(9) + 3;
        for (int y = y0; y < std::min(y0 + n, H); ++y)
            shiftRowRight(framePixels.data() + (size_t)(y * W), shift);
    }
    // A new burst starts only after the last has run out, so its settings stay fixed for its two
    // to six frames.
    if (burstFrames <= 0 && random.nextFloat() < 0.009f * frame.rate + 0.005f)
    {
        burstFrames = random.nextInt(5) + 2;
        burstRow = random.nextInt(192);
        burstHeight = random.nextInt(44) + 14;
        burstSeed = random.nextInt(1073741824);
        burstAmp = 8.0f + 30.0f * random.nextFloat();
    }
    if (burstFrames > 0)
        drawBurst();
}

// A burst: a band of rows torn right in steps of four with blue pulled
// further, and a few blocks of eight by eight pixels averaged.
void VekScreen::drawBurst()
{
    // Counts the burst down and also feeds the hash, so that the tears change from frame to frame
    // although the seed stays the same.
    const uint32_t k = (uint32_t)--burstFrames;
    const uint32_t seed = (uint32_t)burstSeed;
    for (int m = 0; m < burstHeight; ++m)
    {
        const int r = burstRow + m;
        if (r >= H)
            break;
        // m / 6 gives six neighbouring rows the same hash and therefore the same shift, so the
        // band tears in strips. The products wrap as unsigned numbers, which is well defined.
        const uint32_t hh = (uint32_t)(m / 6) * 374761393u ^ k * 668265263u ^ seed;
        // With burstAmp 20 and a hash of 0.4 the shift is about 14, lowered to 12. Anything under
        // four becomes 0 and leaves the row in place.
        const int shift = (int)((screenHashMix(hh) + 0.3f) * burstAmp) & ~3;
        if (shift <= 0)
            continue;
        uint32_t* line = framePixels.data() + (size_t)(r * W);
        shiftRowRight(line, shift);
        // Blue is taken from six columns further left, again from the right end so that each
        // source is still unchanged when read. The mask leaves alpha, red and green alone.
        for (int c = W - 1; c >= 6; --c)
            line[c] = (line[c] & 0xffffff00u) | (line[c - 6] & 0xffu);
    }
    for (uint32_t j = 0; j <= (seed & 1u); ++j)
    {
        // The frame count is left out here, unlike in the tears, so the blocks stay in place for
        // the whole burst while their averages follow the picture. The seed's lowest bit decides
        // between one and two areas.
        const uint32_t h0 = (seed & 0xFFFFu) * 668265263u ^ j * 374761393u;
        const float fa = screenHashMix(h0 ^ 0x71u), fb = screenHashMix(h0 ^ 0x93u);
        const int x0 = (int)(256.0f * fa) & ~7;
        // Aligned to a grid of eight before the clamp, whose limits are multiples of eight
        // themselves, so the alignment survives it.
        const int y0 = juce::jlimit(0, 216, (burstRow - (int)(-60.0f * (fb - 0.3f))) & ~7);
        const int y1 = std::min(y0 + 16 + ((int)(24.0f * fa) & ~7), H);
        const int x1 = std::min(x0 + 48 + ((int)(72.0f * fb) & ~7), W);
        // Only blocks that fit entirely are averaged, which keeps the division by 64 right and the
        // reads within the picture.
        for (int by = y0; by + 8 <= y1; by += 8)
            for (int bx = x0; bx + 8 <= x1; bx += 8)
            {
                uint32_t sr = 0, sg = 0, sb = 0;
                for (int y = by; y < by + 8; ++y)
                    for (int x = bx; x < bx + 8; ++x)
                    {
                        const uint32_t px = framePixels[(size_t)(y * W + x)];
                        sr += (px >> 16) & 0xffu;
                        sg += (px >> 8) & 0xffu;
                        sb += px & 0xffu;
                    }
                // Each block has 64 pixels, so shifting by six divides by their number.
                const uint32_t mean = (sr >> 6) << 16 | (sg >> 6) << 8 | (sb >> 6);
                for (int y = by; y < by + 8; ++y)
                    for (int x = bx; x < bx + 8; ++x)
                    {
                        auto& px = framePixels[(size_t)(y * W + x)];
                        // Every pixel keeps its own alpha, so a block across the rim does not
                        // change the outline of the face.
                        px = (px & 0xff000000u) | mean;
                    }
            }
    }
}

void VekScreen::copyThroughTube(SpillSums& sums)
{
    // Grille gains by column (c mod 3) for red, green and blue.
    static const auto grille = []
    {
        // Columns 0, 1 and 2 of each group of three favour red, green and blue in turn: 1.06 for
        // the column's own colour and 0.962 for the others, which averages just under 1.
        std::array<std::array<float, W>, 3> gains{};
        for (int c = 0; c < W; ++c)
            for (int k = 0; k < 3; ++k)
                gains[(size_t)k][(size_t)c] = c % 3 == k ? 1.06f : 0.962f;
        return gains;
    }();
    static_assert(TubeGrain::width == W);
    TubeGrain noise(random);
    juce::Image::BitmapData out(picture, juce::Image::BitmapData::writeOnly);
    alignas(32) std::array<float, W> grain;
    alignas(32) std::array<uint32_t, W> red, green, blue;
    for (int r = 0; r < H; ++r)
    {
        const uint32_t* work = framePixels.data() + (size_t)(r * W);
        const uint8_t* bright = brightnessMap.data() + (size_t)(r * W);
        // Treats a line as 32-bit pixels in a row, so picture must be an ARGB image.
        auto* dest = reinterpret_cast<uint32_t*>(out.getLinePointer(r));
        // Beyond the visible columns the picture is clear.
        const auto [c0, c1] = noise.row(work, grain.data());
        // The image is opened for writing only, so its old content cannot be relied on. These two
        // fills and tubeColourRow, with the same rounding to eight, together write each column of
        // the row.
        std::fill(dest, dest + (c0 & ~7), 0u);
        std::fill(dest + ((c1 + 7) & ~7), dest + W, 0u);
        // Even rows are a little brighter and odd rows darker, which makes the scan lines.
        tubeColourRow(work, bright, grain.data(), (r & 1) != 0 ? 0.87f : 1.02f, grille[0].data(),
                      grille[1].data(), grille[2].data(), c0, c1, red.data(), green.data(), blue.data(),
                      dest);
        // One pixel in eight each way is enough for the averages and keeps the sums cheap.
        if ((r & 7) != 0)
            continue;
        for (int c = 0; c < W; c += 8)
        {
            // Skips clear samples, which would pull the averages towards black. It also keeps the
            // loop away from columns that tubeColourRow did not fill for this row.
            if ((work[c] >> 24) == 0)
                continue;
            // Twelve rows of sixteen cells: the middle of the screen falls in row 6, column 8, so
            // cell 6 * 16 + 8 = 104.
            const int cell = std::min(12 * r / H, 11) * 16 + std::min(16 * c / W, 15);
            sums.cellSum[(size_t)cell * 3] += red[(size_t)c];
            sums.cellSum[(size_t)cell * 3 + 1] += green[(size_t)c];
            sums.cellSum[(size_t)cell * 3 + 2] += blue[(size_t)c];
            ++sums.cellCount[(size_t)cell];
            sums.totalSum[0] += red[(size_t)c];
            sums.totalSum[1] += green[(size_t)c];
            sums.totalSum[2] += blue[(size_t)c];
            ++sums.totalCount;
        }
    }
}

void VekScreen::spillColours(const SpillSums& sums)
{
    // With no visible sample the last tint is kept rather than dividing by zero. The tint has to
    // be settled before the grid, which falls back on it.
    if (sums.totalCount > 0)
        spillTint = juce::Colour((uint8_t)(sums.totalSum[0] / sums.totalCount),
                                 (uint8_t)(sums.totalSum[1] / sums.totalCount),
                                 (uint8_t)(sums.totalSum[2] / sums.totalCount));
    for (size_t i = 0; i < spillGrid.size(); ++i)
    {
        // Cells without a sample, as can happen where the face does not reach, take the overall
        // tint, so the spill has no black gaps. An average of bytes fits a byte again, so the
        // casts lose nothing.
        const uint32_t n = sums.cellCount[i];
        spillGrid[i] =
            n > 0 ? juce::Colour((uint8_t)(sums.cellSum[i * 3] / n), (uint8_t)(sums.cellSum[i * 3 + 1] / n),
                                 (uint8_t)(sums.cellSum[i * 3 + 2] / n))
                        .getARGB()
                  : spillTint.getARGB();
    }
}
