#pragma once

#include "engine/dsp/Lanes.h"

#include <cmath>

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
