/*
 * Transforms split complex arrays in place from a plan that is built once per size and then
 * shared. The plan holds the bit-reversal swaps and the twiddles; fftInPlace applies the swaps,
 * joins groups of four, runs radix-4 passes over ever longer blocks and ends with a radix-2 stage
 * when one doubling is left. The plan's constructor and fftInPlace must step h in the same way,
 * because the twiddle offsets are found by pass number alone. Small vector wrappers let one pass
 * body serve both SSE2 and plain floats.
 */
#include "engine/dsp/FftInPlace.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace
{
// Radix-4 passes (two radix-2 stages each) halve the trips through memory; a
// last radix-2 stage covers odd powers of two. Twiddles are exact values from
// double precision, laid out so that each pass reads them in one stream.
struct FftPlan
{
    explicit FftPlan(int size) : n(size)
    {
        int bits = 0;
        while ((1 << bits) < n)
            ++bits;
        for (uint32_t i = 1; i < (uint32_t)n; ++i)
        {
            // j is i with its bits mirrored: for n = 8, index 1 (001) pairs with 4 (100) and 3
            // (011) with 6 (110).
            uint32_t j = 0;
            for (int b = 0; b < bits; ++b)
                if (i & (1u << b))
                    j |= 1u << (bits - 1 - b);
            // Each pair is kept once; listing it from both ends would swap it back, and an index
            // that mirrors to itself needs no move.
            if (i < j)
                swaps.emplace_back(i, j);
        }

        const double twoPi = 6.283185307179586;
        int h = 4;
        // h is the length of the sub-transforms already finished, 4 after the first pass, and each
        // pass joins four of them. For n = 64 passes run at h = 4 and 16; for n = 32 only at h =
        // 4, which leaves h = 16 and one doubling to do.
        for (; 4 * h <= n; h *= 4)
        {
            passOffset.push_back(twiddles.size());
            const double step = -twoPi / (4.0 * h);
            // Each pass stores six runs of h floats, cosines then sines for W^k, W^2k and W^3k;
            // radix4Pass finds them by these offsets, so the order must match.
            for (int m = 1; m <= 3; ++m)
            {
                for (int k = 0; k < h; ++k)
                    twiddles.push_back((float)std::cos(step * m * k));
                for (int k = 0; k < h; ++k)
                    twiddles.push_back((float)std::sin(step * m * k));
            }
        }
        lastRadix2Half = (2 * h == n && n >= 2) ? h : 0;
        // Size 2 is too short for the radix-4 first pass, so its whole transform is one radix-2
        // stage with half length 1.
        if (n == 2)
            lastRadix2Half = 1;
        if (lastRadix2Half > 0)
        {
            radix2Offset = twiddles.size();
            const double step = -twoPi / (2.0 * lastRadix2Half);
            for (int k = 0; k < lastRadix2Half; ++k)
                twiddles.push_back((float)std::cos(step * k));
            for (int k = 0; k < lastRadix2Half; ++k)
                twiddles.push_back((float)std::sin(step * k));
        }
    }

    int n;
    std::vector<std::pair<uint32_t, uint32_t>> swaps;
    std::vector<float> twiddles;
    std::vector<size_t> passOffset; // one per radix-4 pass from h = 4 upwards
    size_t radix2Offset = 0;
    int lastRadix2Half = 0;
};

const FftPlan& planFor(int log2n)
{
    // Indices 0 to 30 cover the powers of two a positive int can hold. call_once lets threads that
    // meet on a new size build it once, and the others wait; the plan is then only read, so the
    // returned reference can be shared.
    static std::unique_ptr<FftPlan> plans[31];
    static std::once_flag built[31];
    std::call_once(built[log2n], [log2n] { plans[log2n] = std::make_unique<FftPlan>(1 << log2n); });
    return *plans[log2n];
}

// The first two stages together: all their twiddles are 1 and -i.
void firstRadix4Pass(float* re, float* im, int n) noexcept
{
    for (int i = 0; i < n; i += 4)
    {
        // Input is in bit-reversed order: the real signal 1, 2, 3, 4 arrives as 1, 3, 2, 4, giving
        // sums 4 and 6 and differences -2 and -2, hence the outputs 10, -2+2i, -2 and -2-2i.
        const float s0r = re[i] + re[i + 1], s0i = im[i] + im[i + 1];
        const float d0r = re[i] - re[i + 1], d0i = im[i] - im[i + 1];
        const float s1r = re[i + 2] + re[i + 3], s1i = im[i + 2] + im[i + 3];
        const float d1r = re[i + 2] - re[i + 3], d1i = im[i + 2] - im[i + 3];
        re[i] = s0r + s1r;
        im[i] = s0i + s1i;
        re[i + 2] = s0r - s1r;
        im[i + 2] = s0i - s1i;
        // (d0 - i d1) and (d0 + i d1)
        re[i + 1] = d0r + d1i;
        im[i + 1] = d0i - d1r;
        re[i + 3] = d0r - d1i;
        im[i + 3] = d0i + d1r;
    }
}

#if defined(__SSE2__) || defined(_M_X64)
using Vec = __m128;
// The unaligned forms are needed because the caller's arrays and the twiddle offsets promise no
// 16-byte alignment.
inline Vec load(const float* p) noexcept
{
    return _mm_loadu_ps(p);
}
inline void store(float* p, Vec v) noexcept
{
    _mm_storeu_ps(p, v);
}
inline Vec add(Vec a, Vec b) noexcept
{
    return _mm_add_ps(a, b);
}
inline Vec sub(Vec a, Vec b) noexcept
{
    return _mm_sub_ps(a, b);
}
inline Vec mul(Vec a, Vec b) noexcept
{
    return _mm_mul_ps(a, b);
}
constexpr int lanes = 4;
#else
using Vec = float;
inline Vec load(const float* p) noexcept
{
    return *p;
}
inline void store(float* p, Vec v) noexcept
{
    *p = v;
}
inline Vec add(Vec a, Vec b) noexcept
{
    return a + b;
}
inline Vec sub(Vec a, Vec b) noexcept
{
    return a - b;
}
inline Vec mul(Vec a, Vec b) noexcept
{
    return a * b;
}
constexpr int lanes = 1;
#endif

// h is a multiple of the vector width here (h >= 4).
void radix4Pass(float* re, float* im, int n, int h, const float* tw) noexcept
{
    const float* w1r = tw;
    const float* w1i = tw + h;
    const float* w2r = tw + 2 * h;
    const float* w2i = tw + 3 * h;
    const float* w3r = tw + 4 * h;
    const float* w3i = tw + 5 * h;
    for (int i = 0; i < n; i += 4 * h)
    {
        float* r0 = re + i;
        float* r1 = r0 + h;
        float* r2 = r1 + h;
        float* r3 = r2 + h;
        float* i0 = im + i;
        float* i1 = i0 + h;
        float* i2 = i1 + h;
        float* i3 = i2 + h;
        for (int k = 0; k < h; k += lanes)
        {
            // In bit-reversed order the quarter at +h pairs with twiddle W^2k,
            // the one at +2h with W^k and the one at +3h with W^3k.
            const Vec x1r = load(r1 + k), x1i = load(i1 + k);
            const Vec x2r = load(r2 + k), x2i = load(i2 + k);
            const Vec x3r = load(r3 + k), x3i = load(i3 + k);
            const Vec a1r = load(w2r + k), a1i = load(w2i + k);
            const Vec a2r = load(w1r + k), a2i = load(w1i + k);
            const Vec a3r = load(w3r + k), a3i = load(w3i + k);
            const Vec b1r = sub(mul(x1r, a1r), mul(x1i, a1i));
            const Vec b1i = add(mul(x1r, a1i), mul(x1i, a1r));
            const Vec b2r = sub(mul(x2r, a2r), mul(x2i, a2i));
            const Vec b2i = add(mul(x2r, a2i), mul(x2i, a2r));
            const Vec b3r = sub(mul(x3r, a3r), mul(x3i, a3i));
            const Vec b3i = add(mul(x3r, a3i), mul(x3i, a3r));
            // All four quarters are in registers before the first store, which is what allows the
            // results to overwrite their inputs.
            const Vec x0r = load(r0 + k), x0i = load(i0 + k);
            const Vec s01r = add(x0r, b1r), s01i = add(x0i, b1i);
            const Vec d01r = sub(x0r, b1r), d01i = sub(x0i, b1i);
            const Vec s23r = add(b2r, b3r), s23i = add(b2i, b3i);
            const Vec d23r = sub(b2r, b3r), d23i = sub(b2i, b3i);
            store(r0 + k, add(s01r, s23r));
            store(i0 + k, add(s01i, s23i));
            store(r2 + k, sub(s01r, s23r));
            store(i2 + k, sub(s01i, s23i));
            // Multiplying by -i turns (r, i) into (i, -r), so d01 - i d23 needs only an addition
            // and a subtraction with the parts crossed over; the quarter at +3h takes the opposite
            // signs.
            store(r1 + k, add(d01r, d23i));
            store(i1 + k, sub(d01i, d23r));
            store(r3 + k, sub(d01r, d23i));
            store(i3 + k, add(d01i, d23r));
        }
    }
}

void radix2Stage(float* re, float* im, int n, int h, const float* tw) noexcept
{
    const float* wr = tw;
    const float* wi = tw + h;
    // Half lengths here are 1 or a power of four from 4 upwards, so with four lanes only n = 2
    // falls through to the scalar loop; with one lane the first loop takes every size.
    const int step = (h % lanes == 0) ? lanes : 1;
    for (int i = 0; i < n; i += 2 * h)
    {
        float* ra = re + i;
        float* rb = ra + h;
        float* ia = im + i;
        float* ib = ia + h;
        if (step == lanes)
        {
            for (int k = 0; k < h; k += lanes)
            {
                const Vec xr = load(rb + k), xi = load(ib + k);
                const Vec cr = load(wr + k), ci = load(wi + k);
                const Vec tr = sub(mul(xr, cr), mul(xi, ci));
                const Vec ti = add(mul(xr, ci), mul(xi, cr));
                const Vec ar = load(ra + k), ai = load(ia + k);
                store(rb + k, sub(ar, tr));
                store(ib + k, sub(ai, ti));
                store(ra + k, add(ar, tr));
                store(ia + k, add(ai, ti));
            }
            continue;
        }
        for (int k = 0; k < h; ++k)
        {
            const float tr = rb[k] * wr[k] - ib[k] * wi[k];
            const float ti = rb[k] * wi[k] + ib[k] * wr[k];
            // The lower half is written first because it still needs the old upper value, which
            // the next two lines replace.
            rb[k] = ra[k] - tr;
            ib[k] = ia[k] - ti;
            ra[k] = ra[k] + tr;
            ia[k] = ia[k] + ti;
        }
    }
}
} // namespace

void fftInPlace(float* re, float* im, int n)
{
    // A power of two has a single bit set, so n & (n - 1) gives 0 for 8 but 8 for 12; zero and
    // negative sizes stop at the first test.
    if (n < 2 || (n & (n - 1)) != 0)
        return;
    int log2n = 0;
    while ((1 << log2n) < n)
        ++log2n;
    const FftPlan& plan = planFor(log2n);

    // The reordering must come before any butterfly, since the passes take bit-reversed input and
    // leave the spectrum in natural order.
    for (const auto& [i, j] : plan.swaps)
    {
        std::swap(re[i], re[j]);
        std::swap(im[i], im[j]);
    }

    if (n >= 4)
        firstRadix4Pass(re, im, n);
    int h = 4;
    for (size_t p = 0; p < plan.passOffset.size(); ++p, h *= 4)
        radix4Pass(re, im, n, h, plan.twiddles.data() + plan.passOffset[p]);
    if (plan.lastRadix2Half > 0)
        radix2Stage(re, im, n, plan.lastRadix2Half, plan.twiddles.data() + plan.radix2Offset);
}

void fillHannWindow(float* window, int n)
{
    // A single point would divide by n - 1 = 0 below, so it is set apart; n of 0 or less writes
    // nothing. Five points give about 0, 0.5, 1, 0.5, 0.
    if (n == 1)
        window[0] = 1.0f;
    for (int m = 0; n > 1 && m < n; ++m)
        window[m] = 0.5f - 0.5f * std::cos((float)m * 6.2831855f / (float)(n - 1));
}
