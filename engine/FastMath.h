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

// sin(pi x) for x in [0, 1], as the window fades use it every sample. The
// odd series to x^11 on the half interval is within a few parts in 1e8.
inline float fastSinPi(float x) noexcept
{
    const float h = x <= 0.5f ? x : 1.0f - x;
    const float t = 3.14159265358979f * h;
    const float t2 = t * t;
    return t * (1.0f +
                t2 * (-1.0f / 6.0f +
                      t2 * (1.0f / 120.0f +
                            t2 * (-1.0f / 5040.0f + t2 * (1.0f / 362880.0f + t2 * (-1.0f / 39916800.0f))))));
}

// The same for four values side by side, lane by lane the same arithmetic.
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
