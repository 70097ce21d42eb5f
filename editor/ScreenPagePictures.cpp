/*
 * Draws the moving part of each page, one ScreenRow at a time, by changing the row's red, green
 * and blue for the columns from first up to end. The page methods only read the screen's state:
 * the frame, the scope and spectrum tables, the curves and the drag flags. They work out table
 * places per pixel, look the values up, then colour. Much of the drawing adds light to what the
 * row already holds, while knobs and overlays replace it, so the order of calls decides what ends
 * up on top; the overlays belong after the page's picture.
 */
#include "editor/ScreenControls.h"
#include "editor/VectorPaths.h"
#include "editor/VekScreen.h"

#include "engine/VekAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The pictures work on whole rows so that the compiler can vectorise the
// per-pixel formulas; the PLAY field is the screen's heaviest work and is
// built a second time for AVX2, chosen at run time.

namespace sc = screencontrols;

#if defined(__GNUC__)
// Forced, because an inlined helper is compiled for the instruction set of the function it lands
// in. Left as a call, it would stop the loop around it from vectorising.
#define KORVALEN_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define KORVALEN_ALWAYS_INLINE inline
#endif

namespace
{
// The last valid index into the per-column tables; columnsOf stops here when it asks for the next
// column.
constexpr int lastColumn = VekScreen::pictureWidth - 1;
constexpr float aspect = 1.458f; // the glass's width over its height, so round things stay round

struct Rgb
{
    // On a scale of 0 to 255, as floats. Additions can carry a channel in the row past 255, and
    // the drawing here does not limit it.
    float r, g, b;
};

// Branch-free floor for the lattice; exact for every float within the int range.
KORVALEN_ALWAYS_INLINE int32_t floorToInt(float x) noexcept
{
    const int32_t i = (int32_t)x;
    // The cast rounds towards zero, which is one too high for negative fractions: -1.25 becomes
    // -1, and as -1 > -1.25 the result is -2. Whole numbers such as -2 stay as they are.
    return i - (int32_t)((float)i > x);
}

// Eases 0 to 1 with a slope of zero at both ends, so blended lattice cells meet without a crease:
// 0.25 gives 0.156 and 0.5 gives 0.5. The argument must already lie within 0 to 1.
KORVALEN_ALWAYS_INLINE float smooth(float t) noexcept
{
    return (3.0f - 2.0f * t) * (t * t);
}

// The screen's hash step (screenHashMix) in a form that vectorises. Exact
// keeps the definition's division; the PLAY field multiplies by the
// reciprocal instead, a rounding apart.
template<bool Exact> KORVALEN_ALWAYS_INLINE float latticeValue(uint32_t h) noexcept
{
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    // The 16 bits kept fit a signed integer, and signed integers convert to float in one vector
    // instruction on x86, unlike unsigned ones before AVX-512.
    const float v = (float)(int32_t)(h & 0xFFFFu);
    if constexpr (Exact)
        return v / 65535.0f;
    else
        return v * (1.0f / 65535.0f);
}

// Value noise: a hashed value at each of the four surrounding lattice corners, blended first along
// p and then along q. The result stays within 0 to 1, apart from rounding, and the seed picks the
// pattern.
template<bool Exact> KORVALEN_ALWAYS_INLINE float latticeNoise(float p, float q, uint32_t seed) noexcept
{
    const int32_t ip = floorToInt(p), iq = floorToInt(q);
    const float tp = p - (float)ip, tq = q - (float)iq;
    // Adding the factor once more is the same as hashing ip + 1, modulo 2^32. Two neighbouring
    // cells therefore get the same value for a corner they share, which keeps the noise
    // continuous. Unsigned arithmetic makes the wrap well defined, for negative cells too.
    const uint32_t hp0 = (uint32_t)ip * 374761393u, hp1 = hp0 + 374761393u;
    const uint32_t hq0 = (uint32_t)iq * 668265263u, hq1 = hq0 + 668265263u;
    const float c00 = latticeValue<Exact>(hp0 ^ hq0 ^ seed), c10 = latticeValue<Exact>(hp1 ^ hq0 ^ seed);
    const float c01 = latticeValue<Exact>(hp0 ^ hq1 ^ seed), c11 = latticeValue<Exact>(hp1 ^ hq1 ^ seed);
    const float wp = smooth(tp), wq = smooth(tq);
    const float a = c00 + (c10 - c00) * wp;
    const float b = c01 + (c11 - c01) * wp;
    return a + (b - a) * wq;
}

// A select through bit masks: the compiler keeps it branch-free, so the loops
// around it still vectorise.
KORVALEN_ALWAYS_INLINE float pick(bool condition, float a, float b) noexcept
{
    int32_t ia, ib;
    std::memcpy(&ia, &a, sizeof ia);
    std::memcpy(&ib, &b, sizeof ib);
    // True becomes all ones and false all zeros, so exactly one of the two bit patterns passes.
    // Both arguments have been worked out by then, so a caller may pass a quotient that is not a
    // number as long as the condition rejects it.
    const int32_t mask = -(int32_t)condition;
    const int32_t bits = (ia & mask) | (ib & ~mask);
    float out;
    std::memcpy(&out, &bits, sizeof out);
    return out;
}

// e^x for x <= 0, within a few float ulps, written so that it vectorises.
KORVALEN_ALWAYS_INLINE float expNonPositive(float x) noexcept
{
    // Far below the float range (and for a NaN) the lattice floor would leave
    // the int range; e^x is 0 there anyway, which the mask below gives.
    x = pick(x > -100.0f, x, -100.0f);
    // Splits e^x into 2^n * e^r, with n the floor of x * log2(e). For x = -1, t is -1.443, n is -2
    // and r is 0.386; e^r is 1.4715, and a quarter of that is 0.3679.
    const float t = x * 1.44269504f;
    const int32_t n = floorToInt(t);
    const float fn = (float)n;
    // The natural logarithm of 2 is subtracted in two parts, a short one whose product with fn is
    // exact and a small remainder. With a single rounded constant, r would lose accuracy as n
    // grows.
    const float r = x - fn * 0.693145751953125f - fn * 1.428606765330187e-6f;
    float p = 1.9875691500e-4f;
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    p = p * r * r + r + 1.0f;
    // The exponent goes in with unsigned arithmetic: below -87 it wraps, and
    // the mask then gives 0 as e^x is there.
    uint32_t bits;
    std::memcpy(&bits, &p, sizeof bits);
    // Adding n to the exponent field multiplies p by 2^n.
    bits += (uint32_t)n << 23;
    bits &= 0u - (uint32_t)(x >= -87.0f); // below that e^x is no longer a normal float
    float out;
    std::memcpy(&out, &bits, sizeof out);
    return out;
}

KORVALEN_ALWAYS_INLINE float clamp01(float v) noexcept
{
    // A NaN fails this comparison and becomes 0, so it cannot travel on into the colours.
    const float low = pick(v > 0.0f, v, 0.0f);
    return pick(low < 1.0f, low, 1.0f);
}

// sqrt for x >= 0 by Newton steps on the reciprocal root: without the
// library's error handling the loops around it still vectorise.
KORVALEN_ALWAYS_INLINE float rootOf(float x) noexcept
{
    int32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // Halving the bits halves the exponent, which gives a rough 1 / sqrt(x) to start from; each
    // step below then roughly doubles the number of correct digits.
    bits = 0x5f3759df - (bits >> 1);
    float y;
    std::memcpy(&y, &bits, sizeof y);
    const float half = 0.5f * x;
    y = y * (1.5f - half * y * y);
    y = y * (1.5f - half * y * y);
    y = y * (1.5f - half * y * y);
    // x times its reciprocal root is the root. For x = 0 the estimate is large but finite, so the
    // product is 0 and no special case is needed.
    return x * y;
}

// atan2 within about 1e-5 rad (a small fraction of a RING column), without the library call.
KORVALEN_ALWAYS_INLINE float angleOf(float y, float x) noexcept
{
    const float ax = std::abs(x), ay = std::abs(y);
    const float larger = std::max(ax, ay), smaller = std::min(ax, ay);
    // At the origin the quotient is 0 / 0; it is worked out all the same, and pick throws it away
    // for 0.
    const float a = pick(larger > 0.0f, smaller / larger, 0.0f);
    const float s = a * a;
    // The polynomial covers ratios from 0 to 1, that is angles up to 45 degrees. The three lines
    // after it unfold the other octants, and their order matters: for y = -2, x = 1 the ratio 0.5
    // gives 0.464, the steep case turns it into 1.107, and the sign makes it -1.107.
    float r = ((-0.0464964749f * s + 0.15931422f) * s - 0.327622764f) * s * a + a;
    r = pick(ay > ax, 1.57079637f - r, r);
    r = pick(x < 0.0f, 3.14159274f - r, r);
    return pick(y < 0.0f, -r, r);
}

// The weights 0.38 and 0.62 add up to 1, so the sum keeps the range of a single noise. The finer
// octave runs at 2.13 times the frequency and with an offset, so that the two lattices do not line
// up.
KORVALEN_ALWAYS_INLINE float twoOctaves(float px, float py, uint32_t s1, uint32_t s2) noexcept
{
    return 0.38f * latticeNoise<false>(2.13f * px + 17.3f, 2.13f * py + 9.1f, s1) +
           0.62f * latticeNoise<false>(px, py, s2);
}

struct PlayInputs
{
    // Worked out once per row in drawPlayPicture. The scales are stored as reciprocals so that
    // each pixel multiplies instead of dividing. That method fills the struct by position, so the
    // order of the fields must stay in step with it.
    float dotX, dotY, aA, aB, amount;
    float glowGain;  // 0.7 lvl + 0.62
    float haloGain;  // 34 lvl + 16
    float haloScale; // 1 / (0.0062 (0.8 lvl + 1))
    float coreScale; // 1 / (0.0006 (1.5 lvl + 1))
};

// Builds noise fields, bends the coordinates with the first two, reads three more fields at the
// bent places and then mixes the colours. Dragging is a template argument so that the loop without
// the ring carries no test for it. Every pixel from first to end is overwritten.
template<bool Dragging>
KORVALEN_ALWAYS_INLINE void playFieldBody(ScreenRow& row, const PlayInputs& in) noexcept
{
    // Locals, not reads through `in`: stores to the row could otherwise alias them.
    const float* const U = row.U.data();
    const float* const V = row.V.data();
    // A promise to the compiler that the three channels do not overlap; without it, each store
    // could change what the loop reads next.
    float* __restrict const red = row.red.data();
    float* __restrict const green = row.green.data();
    float* __restrict const blue = row.blue.data();
    const int first = row.first, end = row.end;
    const float dotX = in.dotX, dotY = in.dotY, aA = in.aA, aB = in.aB;
    const float glowGain = in.glowGain, haloGain = in.haloGain, haloScale = in.haloScale,
                coreScale = in.coreScale;
    const float warpX = 1.3f * in.amount + 1.5f, warpY = 1.1f * in.amount + 1.3f;

    // One noise term per pass: small loop bodies keep the vector registers
    // from spilling.
    std::array<float, ScreenRow::width> nA, nB, nC, m1, m2, wx, wy;
    for (int c = first; c < end; ++c)
        nA[(size_t)c] =
            twoOctaves(1.05f * (1.1f * U[c]) - 0.7f * aB, 1.3f * (1.02f * V[c]) + 0.8f * aA, 40549u, 82u);
    // These arrays start uninitialised and are filled from first to end only, so all the passes
    // must run over the same range.
    for (int c = first; c < end; ++c)
        nB[(size_t)c] = twoOctaves(1.25f * (1.1f * U[c]) + aA, 1.15f * (1.02f * V[c]) - aB, 40470u, 33u);
    for (int c = first; c < end; ++c)
    {
        // The domain warp: the field is read where the first two terms push it.
        wx[(size_t)c] = 1.1f * U[c] + (nB[(size_t)c] - 0.5f) * warpX;
        wy[(size_t)c] = 1.02f * V[c] + (nA[(size_t)c] - 0.5f) * warpY;
    }
    for (int c = first; c < end; ++c)
        nC[(size_t)c] =
            twoOctaves(0.85f * wx[(size_t)c] + 0.6f * aA, 0.8f * wy[(size_t)c] + 0.5f * aB, 40486u, 17u);
    for (int c = first; c < end; ++c)
        m1[(size_t)c] = latticeNoise<false>(4.6f * wx[(size_t)c] - aB, 4.3f * wy[(size_t)c] + aA, 60u);
    for (int c = first; c < end; ++c)
        m2[(size_t)c] = latticeNoise<false>(0.55f * wx[(size_t)c] + 13.7f + 0.6f * aB,
                                            1.35f * wy[(size_t)c] - 5.2f, 171u);

    // From here on each pixel is mixed from back to front: ground, cloud, glow, ring, halo and
    // last the white core. Each step works on the result of the one before, so their order shows.
    for (int c = first; c < end; ++c)
    {
        const float du = U[c] - dotX, dv = V[c] - dotY;
        const float d2 = du * du + dv * dv;
        // A soft bell around the dot: at its centre it equals glowGain, and at a distance of 0.3
        // it has fallen to about 37 % of that.
        const float g0 = expNonPositive(-d2 * (1.0f / 0.09f)) * glowGain;
        const auto i = (size_t)c;
        const float nAc = nA[i], nCc = nC[i];
        // The cloud's density: 0 up to a noise of 0.34 and full from 0.80. A noise of 0.57 lies
        // halfway and gives 0.5, which the fine grain then scales by 0.78 to 1.
        const float fm = smooth(clamp01((nCc - 0.34f) * (1.0f / 0.46f))) * (0.22f * m1[i] + 0.78f);
        // The share of the second cloud tint; it sets in at a noise of 0.78 and reaches its limit
        // of 0.75 at 0.92.
        const float hl = 0.75f * smooth(clamp01((m2[i] - 0.78f) * (1.0f / (0.92f - 0.78f))));
        // Lifts the ground colour sooner than the cloud covers it: the lift is complete at a
        // density of 0.625, where the cloud's squared weight is only 0.39.
        const float kk = std::min(1.6f * fm, 1.0f);

        const float dr = 10.0f + (38.0f * nCc + 38.0f) * kk;
        const float dg = 8.0f + (29.0f * nCc + 21.0f) * kk;
        const float db = 20.0f + (32.0f * nCc + 50.0f) * kk;
        const float ar = 204.0f + 31.0f * nAc, ag = 126.0f + 34.0f * nAc, ab = 158.0f + 30.0f * nAc;
        const float br = 111.0f + 43.0f * nAc, bg = 111.0f + 40.0f * nAc, bb = 168.0f + 33.0f * nAc;
        const float cr = ar + (br - ar) * hl, cg = ag + (bg - ag) * hl, cb = ab + (bb - ab) * hl;
        const float fm2 = fm * fm;
        float r = dr + (cr - dr) * fm2;
        float g = dg + (cg - dg) * fm2;
        float b = db + (cb - db) * fm2;

        const float glow = std::min(0.85f * g0 * (0.75f * fm + 0.25f), 1.0f);
        // Peaks at 1 times g0 where the density is 0.5 and vanishes at 0 and 1, so it brightens
        // the clouds' edges near the dot. It is added after the blend, which alone would never
        // pass the glow's own colour.
        const float edge = 4.0f * fm * (1.0f - fm) * g0;
        r = r + ((248.0f - 36.0f * hl) - r) * glow + edge * 46.0f;
        g = g + ((208.0f + 4.0f * hl) - g) * glow + edge * 34.0f;
        b = b + ((222.0f + 16.0f * hl) - b) * glow + edge * 42.0f;

        if constexpr (Dragging)
        {
            // Signed distance from a circle of radius 0.052 around the dot. The falloff is steep:
            // 0.01 away, e^-3 leaves about 4 % of the dark ring.
            const float off = rootOf(d2) - 0.052f;
            const float ring = std::min(0.88f * expNonPositive(-(off * off) * 30000.0f), 1.0f);
            r += (3.0f - r) * ring;
            g += (3.0f - g) * ring;
            b += (4.0f - b) * ring;
        }

        // Added equally to the three channels, so it lightens without favouring a hue.
        const float halo = haloGain * expNonPositive(-d2 * haloScale);
        r += halo;
        g += halo;
        b += halo;

        // The factor 1.4 with the limit of 1 makes a flat disc instead of a point. At level 0 the
        // disc is full up to a squared distance of 0.0006 * ln 1.4, a radius of about 0.014.
        const float core = std::min(1.4f * expNonPositive(-d2 * coreScale), 1.0f);
        red[c] = r + (252.0f - r) * core;
        green[c] = g + (252.0f - g) * core;
        blue[c] = b + (252.0f - b) * core;
    }
}

// Picks one of the two compiled loops once per row.
void playFieldPortable(ScreenRow& row, const PlayInputs& in, bool dragging) noexcept
{
    if (dragging)
        playFieldBody<true>(row, in);
    else
        playFieldBody<false>(row, in);
}

#if KORVALEN_VECTOR_AVX2
// The same body, inlined here and so compiled for AVX2 and FMA. Calling it on a processor without
// both would stop the program with an illegal instruction, so drawPlayPicture asks
// cpuHasAvx2AndFma first.
__attribute__((target("avx2,fma"))) void playFieldAvx2(ScreenRow& row, const PlayInputs& in,
                                                       bool dragging) noexcept
{
    if (dragging)
        playFieldBody<true>(row, in);
    else
        playFieldBody<false>(row, in);
}

bool cpuHasAvx2AndFma() noexcept
{
    // Both are asked for because the target attribute lets the compiler use either. The static
    // keeps the answer, so later rows pay only for reading it.
    static const bool has = cpuHasAvx2() && __builtin_cpu_supports("fma");
    return has;
}
#endif

KORVALEN_ALWAYS_INLINE int columnAt(float xf) noexcept
{
    // Limited before the cast, so places beyond the sides take the edge column: 0.5 gives 175, 1.2
    // gives 351. A table read through this needs 352 entries.
    return (int)std::min(std::max(351.0f * xf, 0.0f), 351.0f);
}

KORVALEN_ALWAYS_INLINE int rowAt(float t) noexcept
{
    // The same for rows: 0.5 gives 123, and 247 is the last one.
    return (int)std::min(std::max(247.0f * t, 0.0f), 247.0f);
}

KORVALEN_ALWAYS_INLINE void add(ScreenRow& row, int c, Rgb colour, float k = 1.0f) noexcept
{
    // Adds to what the row holds, whereas set below replaces it. Anything that must cover the
    // picture beneath goes through set.
    row.red[(size_t)c] += k * colour.r;
    row.green[(size_t)c] += k * colour.g;
    row.blue[(size_t)c] += k * colour.b;
}

KORVALEN_ALWAYS_INLINE void set(ScreenRow& row, int c, Rgb colour) noexcept
{
    row.red[(size_t)c] = colour.r;
    row.green[(size_t)c] = colour.g;
    row.blue[(size_t)c] = colour.b;
}

constexpr Rgb darkRim{7.0f, 9.0f, 11.0f};
constexpr Rgb sliderFill{110.0f, 235.0f, 160.0f};
constexpr Rgb trackColour{22.0f, 40.0f, 29.0f};
// Added on top of trackColour, not in its place: over black, the filled part comes to 68, 136, 92.
constexpr Rgb trackFilled{46.0f, 96.0f, 63.0f};
constexpr Rgb dashedMarker{46.0f, 30.0f, 10.0f};

// A round knob over a pixel, its channels held in locals: the fill inside, a dark rim round it.
KORVALEN_ALWAYS_INLINE void knobOver(float& r, float& g, float& b, float xf, float v, float kx, float ky,
                                     bool dragged, Rgb fill) noexcept
{
    // xf covers the width in 1 where V covers the height in 2, hence the doubling; the aspect then
    // makes the knob round.
    const float dx = 2.0f * (xf - kx) * aspect;
    const float dy = v - ky;
    // The box must contain the largest knob, rim included. Dragged, the rim ends at sqrt(1.6 *
    // 0.00135) = 0.046, well inside 0.075. Single & and | instead of && and || keep the expression
    // free of branches.
    const bool near = !((std::abs(dx) > 0.075f) | (std::abs(dy) > 0.075f));
    const float d2 = dx * dx + dy * dy;
    // Squared radii, compared with d2 so that no root is needed: about 0.028 at rest and 0.037
    // while dragged.
    const float radius = dragged ? 0.00135f : 0.0008f;
    const bool inner = near & (d2 < radius), rim = near & !(d2 < radius) & (d2 < 1.6f * radius);
    r = pick(inner, fill.r, pick(rim, darkRim.r, r));
    g = pick(inner, fill.g, pick(rim, darkRim.g, g));
    b = pick(inner, fill.b, pick(rim, darkRim.b, b));
}

// A colour added where a condition holds; adding 0 elsewhere leaves the channel as it was.
KORVALEN_ALWAYS_INLINE void addWhere(float& r, float& g, float& b, bool on, float k, Rgb colour) noexcept
{
    r += pick(on, k * colour.r, 0.0f);
    g += pick(on, k * colour.g, 0.0f);
    b += pick(on, k * colour.b, 0.0f);
}

// A horizontal control on the effect pages, along the track.
KORVALEN_VECTOR_BODY void drawSliderBody(ScreenRow& row, float y0, float value, bool dragged) noexcept
{
    const float knobX = sc::sliderKnobU(value);
    const int first = row.first, end = row.end;
    const float* const XF = row.xf.data();
    const float* const V = row.V.data();
    float* __restrict const red = row.red.data();
    float* __restrict const green = row.green.data();
    float* __restrict const blue = row.blue.data();
    for (int c = first; c < end; ++c)
    {
        const float xf = XF[c];
        const float off = std::abs(V[c] - y0);
        float r = red[c], g = green[c], b = blue[c];
        const bool onTrack = (xf >= sc::trackLeft) & (xf <= sc::trackRight) & (off < 0.008f);
        addWhere(r, g, b, onTrack, 1.0f, trackColour);
        addWhere(r, g, b, onTrack & (off < 0.005f) & (xf <= knobX), 1.0f, trackFilled);
        // After the track, because the knob replaces what lies under it.
        knobOver(r, g, b, xf, V[c], knobX, y0, dragged, sliderFill);
        red[c] = r;
        green[c] = g;
        blue[c] = b;
    }
}
// Provides drawSlider, the name the page methods call, for drawSliderBody. The parameter list and
// the argument list must follow the body's signature.
KORVALEN_WITH_AVX2(void, drawSlider, (ScreenRow & row, float y0, float value, bool dragged) noexcept,
                   (row, y0, value, dragged))

// Whether any pixel of the row lies within reach vertically of a feature at v.
struct RowSpan
{
    float low = 0.0f, high = 0.0f;
    // Lets a page skip a control on rows that cannot touch it. The reach must be at least the
    // drawing's own extent, or the control would lose its upper and lower rows.
    bool near(float v, float reach) const noexcept { return v >= low - reach && v <= high + reach; }
};

RowSpan spanOf(const ScreenRow& row) noexcept
{
    // Starts inside out, so that the first pixel sets both ends. A row without pixels stays that
    // way, and near then answers false for any place on the screen.
    RowSpan s{1.0e9f, -1.0e9f};
    for (int c = row.first; c < row.end; ++c)
    {
        s.low = std::min(s.low, row.V[(size_t)c]);
        s.high = std::max(s.high, row.V[(size_t)c]);
    }
    return s;
}

KORVALEN_ALWAYS_INLINE float addIf(bool condition, float amount) noexcept
{
    return pick(condition, amount, 0.0f);
}

KORVALEN_ALWAYS_INLINE void gridPixels(int first, int end, const float* __restrict xf, float* __restrict red,
                                       float* __restrict green, float* __restrict blue,
                                       const std::array<float, 3>& major,
                                       const std::array<float, 5>& minor) noexcept
{
    const float m0 = major[0], m1 = major[1], m2 = major[2];
    const float n0 = minor[0], n1 = minor[1], n2 = minor[2], n3 = minor[3], n4 = minor[4];
    const auto line = [](float& r, float& g, float& b, float x, float at, float reach, Rgb colour)
    {
        // The reach is half the line's width: 0.0022 gives 0.0044 of the picture's width, about
        // one and a half of 352 columns.
        const bool on = std::abs(x - at) < reach;
        r += addIf(on, colour.r);
        g += addIf(on, colour.g);
        b += addIf(on, colour.b);
    };
    // In one pass, each pixel's additions in the order of the lines.
    for (int c = first; c < end; ++c)
    {
        float r = red[c], g = green[c], b = blue[c];
        const float x = xf[c];
        constexpr Rgb majorColour{16.0f, 22.0f, 28.0f}, minorColour{7.0f, 10.0f, 13.0f};
        line(r, g, b, x, m0, 0.0022f, majorColour);
        line(r, g, b, x, m1, 0.0022f, majorColour);
        line(r, g, b, x, m2, 0.0022f, majorColour);
        line(r, g, b, x, n0, 0.0018f, minorColour);
        line(r, g, b, x, n1, 0.0018f, minorColour);
        line(r, g, b, x, n2, 0.0018f, minorColour);
        line(r, g, b, x, n3, 0.0018f, minorColour);
        line(r, g, b, x, n4, 0.0018f, minorColour);
        red[c] = r;
        green[c] = g;
        blue[c] = b;
    }
}

KORVALEN_VECTOR_BODY void drawGridBody(ScreenRow& row, const std::array<float, 3>& major,
                                       const std::array<float, 5>& minor) noexcept
{
    gridPixels(row.first, row.end, row.xf.data(), row.red.data(), row.green.data(), row.blue.data(), major,
               minor);
}
KORVALEN_WITH_AVX2(void, drawGrid,
                   (ScreenRow & row, const std::array<float, 3>& major,
                    const std::array<float, 5>& minor) noexcept,
                   (row, major, minor))

KORVALEN_ALWAYS_INLINE bool dashOn(float v) noexcept
{
    // Cuts the height into strips of 1/30 and lights the even ones: v = 0 gives 30 and is on, v =
    // -0.95 gives 1.5, cut to 1, and is off.
    return ((int)(30.0f * (v + 1.0f)) & 1) == 0;
}

// Indexed by the node number in drawEqPicture. The first and last nodes share a colour.
constexpr Rgb nodeColours[10]{{255.0f, 150.0f, 40.0f}, {230.0f, 195.0f, 74.0f},  {111.0f, 224.0f, 138.0f},
                              {90.0f, 180.0f, 255.0f}, {192.0f, 140.0f, 255.0f}, {255.0f, 122.0f, 110.0f},
                              {84.0f, 224.0f, 216.0f}, {255.0f, 158.0f, 74.0f},  {255.0f, 122.0f, 200.0f},
                              {255.0f, 150.0f, 40.0f}};

// 'X' is the dark outline, '#' the light fill, and any other character leaves the picture as it
// is. The tip is the top left character. The size of 12 by 19 is repeated in onSprite, which has
// to change along with the table.
constexpr const char* pointerSprite[19]{"X...........", "XX..........", "X#X.........", "X##X........",
                                        "X###X.......", "X####X......", "X#####X.....", "X######X....",
                                        "X#######X...", "X########X..", "X#####XXXXX.", "X##X##X.....",
                                        "X#X.X##X....", "XX..X##X....", "X....X##X...", ".....X##X...",
                                        "......X##X..", "......X##X..", ".......XX..."};

// One sprite pixel per 1 / 105.08 of the content height, about 1.18 picture rows.
constexpr float spriteScale = 105.084755f;

KORVALEN_ALWAYS_INLINE float spriteRow(const ScreenRow& row, int c, const ScreenFrame& f) noexcept
{
    return (row.V[(size_t)c] - f.pv) * spriteScale;
}

KORVALEN_ALWAYS_INLINE float spriteColumn(const ScreenRow& row, int c, const ScreenFrame& f) noexcept
{
    // Counted from the pointer's place, like spriteRow, so that 0, 0 is the arrow's tip.
    return (row.nx[(size_t)c] * row.kb[(size_t)c] * f.iH - f.pu) * f.aspect * spriteScale;
}

KORVALEN_ALWAYS_INLINE bool onSprite(float sx, float sy) noexcept
{
    // Tested on the floats, before drawPointerOverlay cuts them to indices: -0.5 would be cut to 0
    // and draw a stray column beside the arrow.
    return (sx >= 0.0f) & (sx < 12.0f) & (sy >= 0.0f) & (sy < 19.0f);
}

// Whether the pointer's sprite reaches the row: a pass without branches, so
// that the rows it misses, nearly all of them, cost little.
KORVALEN_ALWAYS_INLINE bool spriteOnRowBody(const ScreenRow& row, const ScreenFrame& f) noexcept
{
    // Collects with | over the whole row instead of stopping at the first hit, since an early exit
    // would keep the loop from vectorising.
    int any = 0;
    for (int c = row.first; c < row.end; ++c)
        any |= (int)onSprite(spriteColumn(row, c, f), spriteRow(row, c, f));
    return any != 0;
}
KORVALEN_WITH_AVX2(bool, spriteOnRow, (const ScreenRow& row, const ScreenFrame& f) noexcept, (row, f))
} // namespace

float valueNoise2D(float p, float q, uint32_t seed) noexcept
{
    // Outside the int range (or NaN) the lattice is undefined; such points share the edge cell.
    constexpr float limit = 2.0e9f;
    // A NaN fails the comparison and goes to the lower limit. Two thousand million fits a 32-bit
    // integer, so the floor in latticeNoise stays defined.
    p = p >= -limit ? std::min(p, limit) : -limit;
    q = q >= -limit ? std::min(q, limit) : -limit;
    return latticeNoise<true>(p, q, seed);
}

void VekScreen::drawPlayPicture(ScreenRow& row) const
{
    const auto& f = frame;
    // The scope level drives the dot: the glow and halo gains grow with it, and the scales shrink,
    // which makes the halo and the core wider.
    const float lvl = scopeLevel;
    const PlayInputs in{f.dotX,
                        f.dotY,
                        f.aA,
                        f.aB,
                        f.amount,
                        0.7f * lvl + 0.62f,
                        34.0f * lvl + 16.0f,
                        1.0f / (0.0062f * (0.8f * lvl + 1.0f)),
                        1.0f / (0.0006f * (1.5f * lvl + 1.0f))};
#if KORVALEN_VECTOR_AVX2
    if (cpuHasAvx2AndFma())
    {
        playFieldAvx2(row, in, xyDragging);
        return;
    }
#endif
    playFieldPortable(row, in, xyDragging);
}

namespace
{
// The SCOPE views read a table at a place worked out per pixel: the places
// in one loop that vectorises, the look-ups in a plain one, the colours in
// a third, so that only the look-ups go one by one.
KORVALEN_VECTOR_BODY void lookUpBody(const float* __restrict table,
                                     const std::array<int32_t, ScreenRow::width>& index, int first, int end,
                                     std::array<float, ScreenRow::width>& out) noexcept
{
    // The indices are used unchecked. They must come from columnAt, rowAt or a limit of the same
    // kind, and be filled for the same range of columns.
    const int32_t* __restrict const at = index.data();
    float* __restrict const values = out.data();
    for (int c = first; c < end; ++c)
        values[c] = table[at[c]];
}
KORVALEN_WITH_AVX2(void, lookUp,
                   (const float* __restrict table, const std::array<int32_t, ScreenRow::width>& index,
                    int first, int end, std::array<float, ScreenRow::width>& out) noexcept,
                   (table, index, first, end, out))

// Locals, not reads through the row: stores to the tables could otherwise alias its bounds.
KORVALEN_VECTOR_BODY void waveColumnsBody(const ScreenRow& row,
                                          std::array<int32_t, ScreenRow::width>& index) noexcept
{
    const int first = row.first, end = row.end;
    const float* const xf = row.xf.data();
    int32_t* const out = index.data();
    for (int c = first; c < end; ++c)
        out[c] = columnAt(xf[c]);
}
KORVALEN_WITH_AVX2(void, waveColumns,
                   (const ScreenRow& row, std::array<int32_t, ScreenRow::width>& index) noexcept,
                   (row, index))

KORVALEN_VECTOR_BODY void waveColoursBody(ScreenRow& row,
                                          const std::array<float, ScreenRow::width>& level) noexcept
{
    const int first = row.first, end = row.end;
    const float* const V = row.V.data();
    const float* const a = level.data();
    float* __restrict const red = row.red.data();
    float* __restrict const green = row.green.data();
    float* __restrict const blue = row.blue.data();
    for (int c = first; c < end; ++c)
    {
        // The envelope is mirrored about the middle line, so one level per column gives the upper
        // and the lower half.
        const float m = std::abs(V[c]);
        const bool inside = a[c] >= m, rim = a[c] + 0.012f > m;
        // Shades from 0.55 on the middle line to 1 at the envelope's edge: a level of 0.5 with m =
        // 0.25 gives 0.775. Levels up to 0.004 take 0 for the quotient, which rules out a division
        // by zero reaching the colour.
        const float f = 0.55f + 0.45f * pick(a[c] > 0.004f, m / a[c], 0.0f);
        // Inside comes before the rim, as a pixel inside satisfies both. Beyond the rim the row
        // keeps its former colour, unlike in the other two views, which overwrite each pixel.
        red[c] = pick(inside, 118.0f * f, pick(rim, 165.0f, red[c]));
        green[c] = pick(inside, 208.0f * f, pick(rim, 238.0f, green[c]));
        blue[c] = pick(inside, 152.0f * f, pick(rim, 185.0f, blue[c]));
    }
}
KORVALEN_WITH_AVX2(void, waveColours,
                   (ScreenRow & row, const std::array<float, ScreenRow::width>& level) noexcept, (row, level))

KORVALEN_VECTOR_BODY void beamPlacesBody(const ScreenRow& row,
                                         std::array<int32_t, ScreenRow::width>& index) noexcept
{
    const int first = row.first, end = row.end;
    const float* const xf = row.xf.data();
    const float* const T = row.T.data();
    int32_t* const out = index.data();
    // The table is stored row after row: T = 0.5 and xf = 0.5 give row 123 and column 175, so the
    // place is 123 * pictureWidth + 175.
    for (int c = first; c < end; ++c)
        out[c] = rowAt(T[c]) * VekScreen::pictureWidth + columnAt(xf[c]);
}
KORVALEN_WITH_AVX2(void, beamPlaces,
                   (const ScreenRow& row, std::array<int32_t, ScreenRow::width>& index) noexcept,
                   (row, index))

KORVALEN_VECTOR_BODY void beamColoursBody(ScreenRow& row,
                                          const std::array<float, ScreenRow::width>& energy) noexcept
{
    const int first = row.first, end = row.end;
    const float* const e = energy.data();
    float* __restrict const red = row.red.data();
    float* __restrict const green = row.green.data();
    float* __restrict const blue = row.blue.data();
    for (int c = first; c < end; ++c)
    {
        const float lo = pick(1.0f < e[c], 1.0f, e[c]), hi = clamp01(e[c] - 1.0f); // std::min's choice
        // The first unit of energy brings up the beam's green and the second washes it towards
        // white: 0 gives 4, 4, 6, an energy of 1 gives 154, 248, 66, and 2 gives 246, 259, 236.
        red[c] = 4.0f + 150.0f * lo + 92.0f * hi;
        green[c] = 4.0f + 244.0f * lo + 11.0f * hi;
        blue[c] = 6.0f + 60.0f * lo + 170.0f * hi;
    }
}
KORVALEN_WITH_AVX2(void, beamColours,
                   (ScreenRow & row, const std::array<float, ScreenRow::width>& energy) noexcept,
                   (row, energy))

struct RingPlaces
{
    // The distance from the centre, with the width scaled by the aspect so that equal distances
    // form a circle.
    std::array<float, ScreenRow::width> rho;
    std::array<int32_t, ScreenRow::width> column;
};

KORVALEN_VECTOR_BODY void ringPlacesBody(const ScreenRow& row, RingPlaces& places) noexcept
{
    const int first = row.first, end = row.end;
    const float* const U = row.U.data();
    const float* const V = row.V.data();
    float* const rho = places.rho.data();
    int32_t* const column = places.column.data();
    for (int c = first; c < end; ++c)
    {
        const float x = aspect * U[c], v = V[c];
        rho[c] = rootOf(x * x + v * v);
        // Spreads the full turn over the 352 columns of the trace. An angle of 0, to the right,
        // gives column 175 and straight down gives 263. The first and last columns meet on the
        // left.
        const float at = (angleOf(v, x) / 6.2831855f + 0.5f) * 351.0f;
        // The angle is an approximation and may fall just outside the turn, so the place is
        // limited before it becomes an index.
        column[c] = (int32_t)std::min(std::max(at, 0.0f), 351.0f);
    }
}
KORVALEN_WITH_AVX2(void, ringPlaces, (const ScreenRow& row, RingPlaces& places) noexcept, (row, places))

KORVALEN_VECTOR_BODY void ringColoursBody(ScreenRow& row, const RingPlaces& places,
                                          const std::array<float, ScreenRow::width>& trace, float inner,
                                          float outer) noexcept
{
    const int first = row.first, end = row.end;
    const float* const rho = places.rho.data();
    const float* const t = trace.data();
    float* __restrict const red = row.red.data();
    float* __restrict const green = row.green.data();
    float* __restrict const blue = row.blue.data();
    for (int c = first; c < end; ++c)
    {
        // The trace bends a circle of radius 0.52, and d is the scaled distance from that curve. A
        // pixel 0.02 away has d = 1.1 and keeps e^-0.36, about 70 % of the light.
        const float d = 55.0f * (rho[c] - (0.52f + 0.26f * t[c]));
        const float q = pick((rho[c] > inner) & (rho[c] < outer), expNonPositive(-(d * d) / 3.4f), 0.0f);
        red[c] = 4.0f + 118.0f * q;
        green[c] = 4.0f + 225.0f * q;
        blue[c] = 6.0f + 165.0f * q;
    }
}
KORVALEN_WITH_AVX2(void, ringColours,
                   (ScreenRow & row, const RingPlaces& places,
                    const std::array<float, ScreenRow::width>& trace, float inner, float outer) noexcept,
                   (row, places, trace, inner, outer))
} // namespace

void VekScreen::drawScopePicture(ScreenRow& row) const
{
    // Filled and read from first to end only; the rest stays uninitialised.
    std::array<int32_t, ScreenRow::width> index;
    std::array<float, ScreenRow::width> looked;
    if (scopeMode == waveView)
    {
        waveColumns(row, index);
        lookUp(scopeEnvelope.data(), index, row.first, row.end, looked);
        waveColours(row, looked);
    }
    else if (scopeMode == oscilloscopeView)
    {
        // Without a persistence buffer there is nothing to look up, and the row stays as it came.
        if (persistence.empty())
            return;
        beamPlaces(row, index);
        lookUp(persistence.data(), index, row.first, row.end, looked);
        beamColours(row, looked);
    }
    else
    {
        // The trace bends the circle by 0.26 at most; 0.2 beyond its reach the glow is nil.
        const auto [lowest, highest] = std::minmax_element(scopeTrace.begin(), scopeTrace.end());
        // A trace running from -0.5 to 0.5 gives 0.19 and 0.85. Both limits follow the whole
        // trace, not just the columns this row meets.
        const float inner = 0.52f + 0.26f * *lowest - 0.2f, outer = 0.52f + 0.26f * *highest + 0.2f;
        RingPlaces places;
        ringPlaces(row, places);
        lookUp(scopeTrace.data(), places.column, row.first, row.end, looked);
        ringColours(row, places, looked, inner, outer);
    }
}

namespace
{
// The TWEAK page's bar: a frame, the filled part up to the value, the rest dark.
KORVALEN_VECTOR_BODY void tweakBarBody(int first, int end, const float* __restrict U,
                                       const float* __restrict V, float* __restrict red,
                                       float* __restrict green, float* __restrict blue, float tv) noexcept
{
    for (int c = first; c < end; ++c)
    {
        const float u = U[c], v = V[c];
        const bool bar = (v > -0.1f) & (v < 0.14f) & (std::abs(u) < sc::tweakBarHalfWidth);
        // Also true far outside the bar, which does no harm, because the bar test decides at the
        // end whether a pixel is written at all.
        const bool frame = (v < -0.075f) | (v > 0.115f) | (std::abs(u) > 0.775f);
        const bool filled = sc::tweakBarFilledAt(u, tv);
        // Shades the fill from 1 at the bar's middle, v = 0.02, down to 0.62 where the frame
        // begins.
        const float b = 1.0f - 4.0f * std::abs(v - 0.02f);
        const float r = pick(frame, 90.0f, pick(filled, 52.0f + 30.0f * b, 10.0f));
        const float g = pick(frame, 150.0f, pick(filled, 190.0f + 45.0f * b, 22.0f));
        const float bl = pick(frame, 108.0f, pick(filled, 110.0f + 35.0f * b, 15.0f));
        // The bar replaces what lies under it; the other pixels keep their colour.
        red[c] = pick(bar, r, red[c]);
        green[c] = pick(bar, g, green[c]);
        blue[c] = pick(bar, bl, blue[c]);
    }
}
KORVALEN_WITH_AVX2(void, tweakBar,
                   (int first, int end, const float* __restrict U, const float* __restrict V,
                    float* __restrict red, float* __restrict green, float* __restrict blue,
                    float tv) noexcept,
                   (first, end, U, V, red, green, blue, tv))
} // namespace

void VekScreen::drawTweakPicture(ScreenRow& row) const
{
    tweakBar(row.first, row.end, row.U.data(), row.V.data(), row.red.data(), row.green.data(),
             row.blue.data(), frame.tv);
}

namespace
{
// A line through per-column values, as drawLine draws it, as an amount to add.
KORVALEN_ALWAYS_INLINE float lineAmount(float a0, float a1, float v, float h, float k) noexcept
{
    // How far v lies inside a band reaching from the lower to the higher of two neighbouring
    // values, widened by h. Spanning both values keeps a steep curve free of gaps. For 0.1 and 0.3
    // with h = 0.007 the band ends at 0.307, so v = 0.305 gives 0.002, and with k = 166.667 a
    // third of the colour.
    const float w = std::min(std::max(a0, a1) + h - v, v - (std::min(a0, a1) - h));
    return pick(w > 0.0f, std::min(w * k, 1.0f), 0.0f);
}

// Each pixel's column of the per-column values and the one after it.
KORVALEN_VECTOR_BODY void columnsOfBody(const ScreenRow& row, std::array<int32_t, ScreenRow::width>& here,
                                        std::array<int32_t, ScreenRow::width>& next) noexcept
{
    const int first = row.first, end = row.end;
    const float* const xf = row.xf.data();
    int32_t* const h = here.data();
    int32_t* const n = next.data();
    for (int c = first; c < end; ++c)
    {
        h[c] = columnAt(xf[c]);
        // The last column is its own neighbour, so the look-up does not read past the table and
        // the curve ends level.
        n[c] = std::min(h[c] + 1, lastColumn);
    }
}
KORVALEN_WITH_AVX2(void, columnsOf,
                   (const ScreenRow& row, std::array<int32_t, ScreenRow::width>& here,
                    std::array<int32_t, ScreenRow::width>& next) noexcept,
                   (row, here, next))

using RowValues = std::array<float, ScreenRow::width>;

// The EQ page's row, pixel for pixel what the branches of the plain drawing
// give: a colour is added where its condition holds, 0 elsewhere (adding 0
// leaves a channel as it was). The per-column values come looked up per pixel.
struct EqValues
{
    // The names ending in 0 belong to the pixel's own column, those ending in 1 to the next, as
    // lineAmount needs both. The set curve is drawn as a glow around a single value and has no
    // pair. The shown and peak values are filled only while the spectrum is valid.
    RowValues shown0, shown1, peak0, peak1, live0, live1, set0;
};

// Every array a parameter of its own, marked as not overlapping any other:
// the loop then vectorises without checks of where they lie.
template<bool Spectrum>
KORVALEN_ALWAYS_INLINE void
eqPixels(int first, int end, const float* __restrict XF, const float* __restrict V, float* __restrict red,
         float* __restrict green, float* __restrict blue, const float* __restrict shown0,
         const float* __restrict shown1, const float* __restrict peak0, const float* __restrict peak1,
         const float* __restrict live0, const float* __restrict live1, const float* __restrict set0,
         float lowCutU, float highCutU) noexcept
{
    for (int c = first; c < end; ++c)
    {
        const float xf = XF[c], v = V[c];
        float r = red[c], g = green[c], b = blue[c];
        // V grows downwards. The main line lies at -0.08, and the two fainter ones below it in the
        // code lie half a unit to either side.
        addWhere(r, g, b, std::abs(v + 0.08f) < 0.005f, 1.0f, {24.0f, 32.0f, 40.0f});
        addWhere(r, g, b, (std::abs(v + 0.58f) < 0.004f) | (std::abs(v - 0.42f) < 0.004f), 1.0f,
                 {10.0f, 14.0f, 18.0f});
        const bool dash = dashOn(v);
        addWhere(r, g, b, dash & (std::abs(xf - lowCutU) < 0.0022f), 1.0f, dashedMarker);
        addWhere(r, g, b, dash & (std::abs(xf - highCutU) < 0.0022f), 1.0f, dashedMarker);

        if constexpr (Spectrum)
        {
            const float s0 = shown0[c], s1 = shown1[c];
            // Values from 0.92 down count as the floor, where nothing is drawn. One of the two
            // columns above it is enough, so that the line still shows where it climbs out of the
            // floor.
            const bool showsSpectrum = (s0 < 0.92f) | (s1 < 0.92f);
            addWhere(r, g, b, showsSpectrum & (v > s0), 1.0f, {9.0f, 10.0f, 11.0f});
            const float spectrumLine = lineAmount(s0, s1, v, 0.008f, 142.857f);
            addWhere(r, g, b, showsSpectrum & (spectrumLine > 0.0f), spectrumLine, {150.0f, 155.0f, 162.0f});
            const float p0 = peak0[c], p1 = peak1[c];
            const float peakLine = lineAmount(p0, p1, v, 0.006f, 166.667f);
            addWhere(r, g, b, ((p0 < 0.92f) | (p1 < 0.92f)) & (peakLine > 0.0f), peakLine,
                     {70.0f, 72.0f, 78.0f});
        }

        const float cl = live0[c], cs = set0[c];
        // The fill between the curves and the glow along the set one appear only where the two
        // differ visibly; elsewhere the live line stands alone.
        const bool apart = std::abs(cs - cl) > 0.006f;
        addWhere(r, g, b, apart & (v > std::min(cs, cl)) & (v < std::max(cs, cl)), 1.0f,
                 {16.0f, 34.0f, 19.0f});
        // The glow fades quickly: 0.01 from the curve e^-1.1 leaves a third, and at the cut of
        // 0.03 almost nothing is left to cut.
        const float dv = v - cs;
        addWhere(r, g, b, apart & (dv > -0.03f) & (dv < 0.03f), expNonPositive(-(dv * dv) * 11000.0f),
                 {55.0f, 115.0f, 75.0f});
        const float liveLine = lineAmount(cl, live1[c], v, 0.007f, 166.667f);
        addWhere(r, g, b, liveLine > 0.0f, liveLine, {110.0f, 235.0f, 160.0f});

        red[c] = r;
        green[c] = g;
        blue[c] = b;
    }
}

KORVALEN_VECTOR_BODY void eqRowBody(ScreenRow& row, const EqValues& in, float lowCutU, float highCutU,
                                    bool spectrum) noexcept
{
    // Chosen once per row. The version without the spectrum never reads the shown and peak arrays,
    // which are uninitialised then.
    if (spectrum)
        eqPixels<true>(row.first, row.end, row.xf.data(), row.V.data(), row.red.data(), row.green.data(),
                       row.blue.data(), in.shown0.data(), in.shown1.data(), in.peak0.data(), in.peak1.data(),
                       in.live0.data(), in.live1.data(), in.set0.data(), lowCutU, highCutU);
    else
        eqPixels<false>(row.first, row.end, row.xf.data(), row.V.data(), row.red.data(), row.green.data(),
                        row.blue.data(), in.shown0.data(), in.shown1.data(), in.peak0.data(), in.peak1.data(),
                        in.live0.data(), in.live1.data(), in.set0.data(), lowCutU, highCutU);
}
KORVALEN_WITH_AVX2(void, eqRow,
                   (ScreenRow & row, const EqValues& in, float lowCutU, float highCutU,
                    bool spectrum) noexcept,
                   (row, in, lowCutU, highCutU, spectrum))
} // namespace

void VekScreen::drawEqPicture(ScreenRow& row) const
{
    // The grid goes first: the curves add their light to it, and the nodes further down replace
    // both.
    drawGrid(row, gridMajor, gridMinor);
    const RowSpan span = spanOf(row);
    std::array<int32_t, ScreenRow::width> here, next;
    columnsOf(row, here, next);
    EqValues values;
    if (spectrumValid)
    {
        lookUp(spectrumShown.data(), here, row.first, row.end, values.shown0);
        lookUp(spectrumShown.data(), next, row.first, row.end, values.shown1);
        lookUp(spectrumPeak.data(), here, row.first, row.end, values.peak0);
        lookUp(spectrumPeak.data(), next, row.first, row.end, values.peak1);
    }
    lookUp(curveLive.data(), here, row.first, row.end, values.live0);
    lookUp(curveLive.data(), next, row.first, row.end, values.live1);
    lookUp(curveSet.data(), here, row.first, row.end, values.set0);
    // The first and the last node also mark the two cuts, so their places serve as the dashed
    // lines.
    eqRow(row, values, eqNodeU[0], eqNodeU[9], spectrumValid);

    for (int i = 0; i < 10; ++i)
    {
        // The same 0.075 as the box test in the loop below; a smaller reach here would cut nodes
        // off. Neighbouring nodes that overlap are drawn in index order, the higher one on top.
        if (!eqNodeShown[(size_t)i] || !span.near(eqNodeV[(size_t)i], 0.075f))
            continue;
        const bool dragged = i == eqDragNode;
        // Squared radii again. A dragged node is larger and swaps its dark rim for a light one.
        const float r1 = dragged ? 0.00135f : 0.0008f, r2 = dragged ? 0.002f : 0.00125f;
        const Rgb rim = dragged ? Rgb{230.0f, 240.0f, 235.0f} : darkRim;
        for (int c = row.first; c < row.end; ++c)
        {
            const float dx = 2.0f * (row.xf[(size_t)c] - eqNodeU[(size_t)i]) * aspect;
            const float dy = row.V[(size_t)c] - eqNodeV[(size_t)i];
            if (std::abs(dx) > 0.075f || std::abs(dy) > 0.075f)
                continue;
            const float d2 = dx * dx + dy * dy;
            // A dynamic node gets a dark centre: 0.3 of the squared radius is about 0.55 of the
            // radius.
            if (d2 < r1)
                set(row, c,
                    eqNodeDynamic[(size_t)i] && d2 < 0.3f * r1 ? Rgb{8.0f, 10.0f, 9.0f} : nodeColours[i]);
            else if (d2 < r2)
                set(row, c, rim);
        }
    }
}

namespace
{
struct DelayTaps
{
    // Either default alone keeps a tap invisible: -10 is far from any column on the screen, and no
    // v lies both below a top of 1 and above a bottom of 0.
    std::array<float, 6> x{-10.0f, -10.0f, -10.0f, -10.0f, -10.0f, -10.0f};
    std::array<float, 6> top{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, bottom{};
};

// The echo line and its taps under the DELAY page's controls.
KORVALEN_VECTOR_BODY void delayTapsRowBody(ScreenRow& row, const DelayTaps& taps) noexcept
{
    const int first = row.first, end = row.end;
    // Copies, so that the stores to the row cannot be taken for changes to the taps.
    const auto tapX = taps.x, tapTop = taps.top, tapBottom = taps.bottom;
    const float* const XF = row.xf.data();
    const float* const V = row.V.data();
    float* __restrict const red = row.red.data();
    float* __restrict const green = row.green.data();
    float* __restrict const blue = row.blue.data();
    for (int c = first; c < end; ++c)
    {
        const float xf = XF[c], v = V[c];
        float r = red[c], g = green[c], b = blue[c];
        addWhere(r, g, b, (std::abs(v - 0.82f) < 0.004f) & (xf >= 0.16f) & (xf <= 0.86f), 1.0f,
                 {16.0f, 30.0f, 21.0f});
        // All six are tested for each pixel, the empty ones too; a fixed count lets the compiler
        // unroll the loop.
        for (size_t k = 0; k < 6; ++k)
            addWhere(r, g, b, (std::abs(xf - tapX[k]) < 0.005f) & (v >= tapTop[k]) & (v <= tapBottom[k]),
                     1.0f, {80.0f, 170.0f, 115.0f});
        red[c] = r;
        green[c] = g;
        blue[c] = b;
    }
}
KORVALEN_WITH_AVX2(void, delayTapsRow, (ScreenRow & row, const DelayTaps& taps) noexcept, (row, taps))
} // namespace

void VekScreen::drawDelayPicture(ScreenRow& row) const
{
    const auto& f = frame;
    const RowSpan span = spanOf(row);

    // The strip is drawn pixel by pixel with branches, so rows that miss it skip the loop
    // altogether.
    if (span.near(sc::divisionStripV, sc::divisionStripReach))
    {
        const float cellWidth = sc::divisionCellWidth;
        for (int c = row.first; c < row.end; ++c)
        {
            const float xf = row.xf[(size_t)c], off = std::abs(row.V[(size_t)c] - sc::divisionStripV);
            if (!(off < sc::divisionStripReach && xf >= sc::trackLeft && xf < sc::trackRight))
                continue;
            const int cell = sc::divisionAt(xf);
            // The distance from the left edge of the pixel's own cell, which the border test below
            // compares with both sides.
            const float rest = (xf - sc::trackLeft) - (float)cell * cellWidth;
            // The fill replaces and the border then adds to it; the other way round, the chosen
            // cell would lose its border.
            if (cell == f.division)
                set(row, c, {24.0f, 58.0f, 40.0f});
            if (rest < 0.005f || rest > cellWidth - 0.005f || off > sc::divisionStripInner)
                add(row, c, {42.0f, 88.0f, 58.0f});
        }
    }

    if (span.near(sc::echoSliderV, 0.075f))
        drawSlider(row, sc::echoSliderV, f.echo, fxDragControl == echoControl);
    if (span.near(sc::pingPongSliderV, 0.075f))
        drawSlider(row, sc::pingPongSliderV, f.dlypp, fxDragControl == pingPongControl);

    // Six taps at most; those past the end stay empty (top above bottom).
    DelayTaps taps;
    // A delay of 500 ms gives 0.75 * 0.25 = 0.1875. The limits keep the taps between 0.0225 and
    // 0.45 apart, so a very short delay does not stack them on one column.
    const float spacing = 0.75f * std::min(std::max(f.echoDelayMs / 2000.0f, 0.03f), 0.6f);
    const float decay = 0.38f * f.echo + 0.42f;
    float height = 0.85f * f.echo + 0.1f;
    for (int k = 1; k <= 6; ++k)
    {
        // Shrinks before the first tap is drawn, so that tap is already one step down: with echo
        // at 0.5 the height goes from 0.525 to 0.320, and hh is 0.136.
        height *= decay;
        const float tx = sc::trackLeft + (float)k * spacing;
        // The places grow with k, so the later taps would lie beyond the track too.
        if (tx > sc::trackRight)
            break;
        const float hh = 0.3f * height + 0.04f;
        const auto i = (size_t)(k - 1);
        taps.x[i] = tx;
        // With ping-pong on, the odd taps hang below the line and the even ones stand above it.
        // The lower ones grow with the setting, from about a third of hh to all of it.
        if (f.dlypp > 0.02f && (k & 1) == 1)
        {
            taps.top[i] = 0.82f;
            taps.bottom[i] = 0.82f + hh * (0.35f + 0.65f * f.dlypp);
        }
        else
        {
            taps.top[i] = 0.82f - hh;
            taps.bottom[i] = 0.82f;
        }
    }
    delayTapsRow(row, taps);
}

namespace
{
template<bool Trace>
KORVALEN_ALWAYS_INLINE void stereoPixels(int first, int end, const float* __restrict U,
                                         const float* __restrict V, const float* __restrict radius,
                                         const float* __restrict trace, float* __restrict red,
                                         float* __restrict green, float* __restrict blue) noexcept
{
    for (int c = first; c < end; ++c)
    {
        // The same centre as in stereoCircleBody, which works out the radius; the two have to move
        // together.
        const float x = aspect * U[c], y = V[c] - 0.02f;
        const float rho = radius[c];
        const bool outline = std::abs(rho - 0.52f) < 0.008f, inside = rho < 0.52f;
        // The outline replaces what is there, while the diagonals and the trace are added and stay
        // inside the circle.
        float r = pick(outline, 26.0f, red[c]), g = pick(outline, 46.0f, green[c]),
              b = pick(outline, 37.0f, blue[c]);
        addWhere(r, g, b, inside & ((std::abs(x - y) < 0.005f) | (std::abs(x + y) < 0.005f)), 1.0f,
                 {8.0f, 15.0f, 11.0f});
        if constexpr (Trace)
        {
            const float e = trace[c];
            const float lo = pick(1.0f < e, 1.0f, e), hi = clamp01(e - 1.0f); // std::min's choice
            addWhere(r, g, b, inside, 1.0f,
                     {110.0f * lo + 90.0f * hi, 225.0f * lo + 20.0f * hi, 150.0f * lo + 90.0f * hi});
        }
        red[c] = r;
        green[c] = g;
        blue[c] = b;
    }
}

// The stereo picture's circle: its outline, the diagonals and the beam's trace inside it.
KORVALEN_VECTOR_BODY void stereoCircleBody(ScreenRow& row, const float* trace) noexcept
{
    const int first = row.first, end = row.end;
    const float* const U = row.U.data();
    const float* const V = row.V.data();
    std::array<float, ScreenRow::width> radius;
    for (int c = first; c < end; ++c)
    {
        const float x = aspect * U[c], y = V[c] - 0.02f;
        // Holds the square for now; the second loop turns it into the radius in place.
        radius[(size_t)c] = x * x + y * y;
    }
    // A loop of its own: the library's root may report errors, which keeps
    // the loops around it from vectorising.
    for (int c = first; c < end; ++c)
        radius[(size_t)c] = std::sqrt(radius[(size_t)c]);
    // Without a trace the other version runs, which never reads the null pointer.
    if (trace != nullptr)
        stereoPixels<true>(first, end, U, V, radius.data(), trace, row.red.data(), row.green.data(),
                           row.blue.data());
    else
        stereoPixels<false>(first, end, U, V, radius.data(), trace, row.red.data(), row.green.data(),
                            row.blue.data());
}
KORVALEN_WITH_AVX2(void, stereoCircle, (ScreenRow & row, const float* trace) noexcept, (row, trace))
} // namespace

void VekScreen::drawStereoPicture(ScreenRow& row) const
{
    const auto& f = frame;
    if (persistence.empty())
    {
        // The circle and its diagonals are drawn even before there is a beam to show.
        stereoCircle(row, nullptr);
    }
    else
    {
        std::array<int32_t, ScreenRow::width> index;
        std::array<float, ScreenRow::width> energy;
        beamPlaces(row, index);
        lookUp(persistence.data(), index, row.first, row.end, energy);
        stereoCircle(row, energy.data());
    }

    // A correlation of -1 to 1 moves the end from 0.22 to 0.78, inside the meter's 0.2 to 0.8. At
    // -0.5 the end is 0.36, and the red fill runs from there to the middle.
    const float fillEnd = 0.5f + 0.28f * f.corr;
    const float fillLow = std::min(0.5f, fillEnd), fillHigh = std::max(0.5f, fillEnd);
    const Rgb fill = f.corr >= 0.0f ? Rgb{40.0f, 120.0f, 66.0f} : Rgb{150.0f, 36.0f, 36.0f};
    for (int c = row.first; c < row.end; ++c)
    {
        const float xf = row.xf[(size_t)c], off = std::abs(row.V[(size_t)c] + 0.7f);
        if (!(off < 0.026f && xf > 0.2f && xf < 0.8f))
            continue;
        // The strips at the top and bottom edge belong to the frame, so the fill stays between
        // them.
        if (off > 0.019f)
            add(row, c, {16.0f, 28.0f, 20.0f});
        else if (f.corr != 0.0f && xf >= fillLow && xf <= fillHigh)
            add(row, c, fill);
        // Comes on top of frame and fill alike, so the middle stays visible whatever the value.
        if (std::abs(xf - 0.5f) < 0.0022f)
            add(row, c, {55.0f, 90.0f, 66.0f});
    }

    drawSlider(row, sc::widthSliderV, f.width, fxDragControl == widthControl);
}

namespace
{
struct ImagerInputs
{
    // Read only when spectrum is set, but imagerRowBody takes their data either way, so they must
    // never be null.
    const RowValues *shown0, *shown1;
    bool spectrum;
    float imager, crossoverX, top;
    bool crossoverDragged, amountDragged;
};

template<bool Spectrum>
KORVALEN_ALWAYS_INLINE void
imagerPixels(int first, int end, const float* __restrict XF, const float* __restrict V, float* __restrict red,
             float* __restrict green, float* __restrict blue, const float* __restrict shown0,
             const float* __restrict shown1, const ImagerInputs& in) noexcept
{
    const float imager = in.imager, crossoverX = in.crossoverX, top = in.top;
    // Below this the page leaves out the tints; above it their strength follows the amount.
    const bool bands = imager > 0.01f, crossoverDragged = in.crossoverDragged,
               amountDragged = in.amountDragged;
    for (int c = first; c < end; ++c)
    {
        const float xf = XF[c], v = V[c];
        float r = red[c], g = green[c], b = blue[c];
        if constexpr (Spectrum)
        {
            const float s0 = shown0[c], s1 = shown1[c];
            const bool showsSpectrum = (s0 < 0.92f) | (s1 < 0.92f);
            addWhere(r, g, b, showsSpectrum & (v > s0), 1.0f, {7.0f, 8.0f, 9.0f});
            const float line = lineAmount(s0, s1, v, 0.008f, 142.857f);
            addWhere(r, g, b, showsSpectrum & (line > 0.0f), line, {95.0f, 99.0f, 104.0f});
        }
        // Left of the crossover the tint lies in the lower part, right of it in the upper part, as
        // V grows downwards.
        addWhere(r, g, b, bands & (xf < crossoverX) & (v > 0.28f), imager, {22.0f, 9.0f, 28.0f});
        addWhere(r, g, b, bands & (xf > crossoverX) & (v < -0.28f), imager, {7.0f, 26.0f, 14.0f});
        addWhere(r, g, b, (std::abs(xf - crossoverX) < 0.0022f) & dashOn(v), 1.0f, dashedMarker);
        knobOver(r, g, b, xf, v, crossoverX, sc::crossoverKnobV, crossoverDragged, {255.0f, 150.0f, 40.0f});
        const float dx = std::abs(xf - sc::imagerFaderU);
        addWhere(r, g, b, (dx < 0.0035f) & (v > -0.66f) & (v < 0.66f), 1.0f, trackColour);
        // Filled from the knob down to the fader's bottom end. The knob comes after it and covers
        // the joint.
        addWhere(r, g, b, (dx < 0.0025f) & (v > top) & (v < sc::imagerFaderBottom), 1.0f, trackFilled);
        knobOver(r, g, b, xf, v, sc::imagerFaderU, top, amountDragged, sliderFill);
        red[c] = r;
        green[c] = g;
        blue[c] = b;
    }
}

KORVALEN_VECTOR_BODY void imagerRowBody(ScreenRow& row, const ImagerInputs& in) noexcept
{
    if (in.spectrum)
        imagerPixels<true>(row.first, row.end, row.xf.data(), row.V.data(), row.red.data(), row.green.data(),
                           row.blue.data(), in.shown0->data(), in.shown1->data(), in);
    else
        imagerPixels<false>(row.first, row.end, row.xf.data(), row.V.data(), row.red.data(), row.green.data(),
                            row.blue.data(), in.shown0->data(), in.shown1->data(), in);
}
KORVALEN_WITH_AVX2(void, imagerRow, (ScreenRow & row, const ImagerInputs& in) noexcept, (row, in))
} // namespace

void VekScreen::drawImagerPicture(ScreenRow& row) const
{
    const auto& f = frame;
    drawGrid(row, gridMajor, gridMinor);
    // Stay uninitialised while there is no valid spectrum; imagerRow receives the same flag and
    // then leaves them unread.
    RowValues shown0, shown1;
    if (spectrumValid)
    {
        std::array<int32_t, ScreenRow::width> here, next;
        columnsOf(row, here, next);
        lookUp(spectrumShown.data(), here, row.first, row.end, shown0);
        lookUp(spectrumShown.data(), next, row.first, row.end, shown1);
    }
    // Filled by position, so the order must match the fields of ImagerInputs.
    imagerRow(row, {&shown0, &shown1, spectrumValid, f.imager, f.crossoverX, sc::imagerFaderKnobV(f.imager),
                    fxDragControl == crossoverControl, fxDragControl == imagerControl});
}

void VekScreen::drawListenProgressOverlay(ScreenRow& row) const
{
    if (!frame.screenOn || frame.matchState == (int)MatchState::idle)
        return;
    // Runs from -0.672 at no progress to 0.672 at full, with the middle at 0.5. The inner edge of
    // the frame is at 0.684, so a dark gap of 0.012 remains on the right even when full.
    const float filledTo = 1.344f * frame.matchProgress - 0.672f;
    for (int c = row.first; c < row.end; ++c)
    {
        const float au = std::abs(row.U[(size_t)c]), av = std::abs(row.V[(size_t)c]);
        if (!(av < 0.075f && au < 0.7f))
            continue;
        // The frame is tested first, since its left side would pass the fill's test as well.
        if (av > 0.058f || au > 0.684f)
            set(row, c, {238.0f, 241.0f, 247.0f});
        else if (row.U[(size_t)c] <= filledTo)
            set(row, c, {228.0f, 232.0f, 240.0f});
        else
            set(row, c, {13.0f, 15.0f, 19.0f});
    }
}

void VekScreen::drawPointerOverlay(ScreenRow& row) const
{
    const auto& f = frame;
    // The quick pass spares the rows the pointer misses from the branching loop below.
    if (!f.pointerValid || !spriteOnRow(row, f))
        return;
    for (int c = row.first; c < row.end; ++c)
    {
        const float sy = spriteRow(row, c, f), sx = spriteColumn(row, c, f);
        if (!onSprite(sx, sy))
            continue;
        // The indices are in range only because onSprite has just accepted the place.
        const char pixel = pointerSprite[(int)sy][(int)sx];
        if (pixel == '#')
            set(row, c, {252.0f, 252.0f, 255.0f});
        else if (pixel == 'X')
            set(row, c, {2.0f, 2.0f, 4.0f});
    }
}
