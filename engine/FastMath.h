#pragma once

#include "engine/dsp/Lanes.h"

#include <cmath>
#include <cstdint>

// The per-sample saturators run tanh on every channel sample. The C
// library's tanhf goes through expm1f and costs several times an expf; this
// one agrees with it to a few parts in ten million, far below what any
// stage's output can show, and takes one expf.
inline float fastTanh(float x) noexcept
{
    const float a = std::abs(x);
    if (a < 0.125f)
    {
        // Odd series; the next term is below 1e-10 of x here.
        const float x2 = x * x;
        return x * (1.0f + x2 * (-1.0f / 3.0f + x2 * (2.0f / 15.0f + x2 * (-17.0f / 315.0f))));
    }
    if (a > 9.0f)
        return std::copysign(1.0f, x); // tanh rounds to 1 in single precision from about 9
    const float e = std::exp(2.0f * a);
    return std::copysign((e - 1.0f) / (e + 1.0f), x);
}

// sin(pi x) for four x in [0, 1] side by side, as the window fades use it every sample. The
// odd series to x^11 on the half interval is within a few parts in 1e8.
inline Lanes fastSinPi(Lanes x) noexcept
{
    const Lanes h = x <= 0.5f ? x : 1.0f - x;
    const Lanes t = 3.14159265358979f * h;
    const Lanes t2 = t * t;
    return t * (1.0f +
                t2 * (-1.0f / 6.0f +
                      t2 * (1.0f / 120.0f +
                            t2 * (-1.0f / 5040.0f + t2 * (1.0f / 362880.0f + t2 * (-1.0f / 39916800.0f))))));
}

// tanh of four values side by side: the odd series near zero, as the scalar
// form, and elsewhere (e - 1) / (e + 1) with e = exp(2 |x|) from the classic
// single-precision polynomial on the reduced argument, scaled by a power of
// two built in the exponent bits; one division for all four. Within a few
// parts in ten million of the scalar form, odd, and finite for every finite
// input.
inline Lanes fastTanh(Lanes x) noexcept
{
    const Lanes a = absLanes(x);
    const Lanes x2 = x * x;
    const Lanes series = x * (1.0f + x2 * (-1.0f / 3.0f + x2 * (2.0f / 15.0f + x2 * (-17.0f / 315.0f))));

    // 2 |x| = n ln 2 + r with |r| <= ln 2 / 2; beyond 9 the result is 1.
    const Lanes z = (a < 9.0f ? a : 9.0f) * 2.0f;
    const LaneMask n = __builtin_convertvector(z * 1.44269504088896341f + 0.5f, LaneMask);
    const Lanes fn = __builtin_convertvector(n, Lanes);
    const Lanes r = (z - fn * 0.693359375f) - fn * -2.12194440e-4f;
    const Lanes p =
        ((((((1.9875691500e-4f * r + 1.3981999507e-3f) * r + 8.3334519073e-3f) * r + 4.1665795894e-2f) * r +
           1.6666665459e-1f) *
              r +
          5.0000001201e-1f) *
             (r * r) +
         r) +
        1.0f;
    const Lanes e = p * (Lanes)((n + 127) << 23);
    const Lanes t = (e - 1.0f) / (e + 1.0f);
    const Lanes signedT = (Lanes)(((LaneMask)t) | ((LaneMask)x & (int)0x80000000u));
    return a < 0.125f ? series
                      : (a > 9.0f ? (Lanes)(((LaneMask)allLanes(1.0f)) | ((LaneMask)x & (int)0x80000000u))
                                  : signedT);
}

// The library's sine and tangent in double precision set and restore the
// rounding mode around every call, which stalls the pipeline for longer than
// the rest of a sample takes. Where the chain rounds them to float, these
// give the same float at a fraction of the cost: the classic minimax kernels
// on the argument reduced by a two-part pi / 2 (within a few units in the last
// place of the library's results), and the library itself for the rare value
// whose rounding to float those few units could change.
namespace fastmath
{
using Doubles = double __attribute__((vector_size(16)));

constexpr double pio2Hi = 1.57079632673412561417e+00; // the first 33 bits of pi / 2
constexpr double pio2Lo = 6.07710050650619224932e-11; // pi / 2 - pio2Hi
constexpr double twoOverPi = 6.36619772367581382433e-01;

// sin and cos on [-pi / 4, pi / 4].
template<typename T> inline T kernelSin(T x) noexcept
{
    const T z = x * x, v = z * x;
    return x + v * (-1.66666666666666324348e-01 +
                    z * (8.33333333332248946124e-03 +
                         z * (-1.98412698298579493134e-04 +
                              z * (2.75573137070700676789e-06 +
                                   z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)))));
}

template<typename T> inline T kernelCos(T x) noexcept
{
    const T z = x * x;
    const T r = z * (4.16666666666666019037e-02 +
                     z * (-1.38888888888741095749e-03 +
                          z * (2.48015872894767294178e-05 +
                               z * (-2.75573143513906633035e-07 +
                                    z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))));
    const T hz = 0.5 * z, w = 1.0 - hz;
    return w + (((1.0 - w) - hz) + z * r);
}

// Whether every value within the kernels' error of y (and of the library's
// result, which lies as close) rounds to the same float.
inline bool roundsAlike(double y) noexcept
{
    const double e = std::abs(y) * 0x1p-48;
    return (float)(y - e) == (float)(y + e);
}
} // namespace fastmath

// (float)std::sin(x), for 0 <= x <= 8.
inline float sinToFloat(double x) noexcept
{
    using namespace fastmath;
    if (!(x >= 0.0 && x <= 8.0))
        return (float)std::sin(x);
    const int n = (int)(x * twoOverPi + 0.5);
    const double r = (x - n * pio2Hi) - n * pio2Lo;
    const double k = (n & 1) != 0 ? kernelCos(r) : kernelSin(r);
    const double y = (n & 2) != 0 ? -k : k;
    return roundsAlike(y) ? (float)y : (float)std::sin(x);
}

// (float)std::tan(x) of two values side by side, for 0 < x < pi / 2.
inline void tanToFloat(double x0, double x1, float& t0, float& t1) noexcept
{
    using namespace fastmath;
    if (!(x0 > 0.0 && x0 < 1.57 && x1 > 0.0 && x1 < 1.57))
    {
        t0 = (float)std::tan(x0);
        t1 = (float)std::tan(x1);
        return;
    }
    const Doubles x{x0, x1};
    // Beyond pi / 4, tan x = -cos r / sin r with r = x - pi / 2.
    const auto beyond = x * twoOverPi >= 0.5;
    const Doubles n = beyond ? Doubles{1.0, 1.0} : Doubles{0.0, 0.0};
    const Doubles r = (x - n * pio2Hi) - n * pio2Lo;
    const Doubles s = kernelSin(r), c = kernelCos(r);
    const Doubles y = (beyond ? -c : s) / (beyond ? s : c);
    t0 = roundsAlike(y[0]) ? (float)y[0] : (float)std::tan(x0);
    t1 = roundsAlike(y[1]) ? (float)y[1] : (float)std::tan(x1);
}
