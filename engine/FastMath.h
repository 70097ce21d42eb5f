#pragma once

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
