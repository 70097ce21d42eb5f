#pragma once

#include <cmath>
#include <cstdint>
#include <emmintrin.h>

// std::floor for the read positions, exactly: without SSE4.1 the library's
// floor expands into a long sequence, and every tap of the chain takes one.
// Truncation and one subtraction, with no branch for the taps to mispredict;
// the floor has the sign of its argument, -0 included.
inline double floorPosition(double x) noexcept
{
    if (!(std::abs(x) < 2.0e9)) // beyond every line, and NaN
        return std::floor(x);
    const double t = (double)(int)x;
    return std::copysign(t - (t > x ? 1.0 : 0.0), x);
}

// A linear-interpolated read of a power-of-two line at a fractional position
// (negative positions wrap through the mask). The position is in double
// precision: near the end of a long line a float keeps only a few bits of
// the fraction.
inline float readFractional(const float* line, uint32_t mask, double position) noexcept
{
    const double whole = floorPosition(position);
    const auto i = (uint32_t)(int)whole;
    const auto f = (float)(position - whole);
    return (1.0f - f) * line[i & mask] + f * line[(i + 1u) & mask];
}

// Two such reads side by side (of one line or of two), the position
// arithmetic of both in one vector of doubles; each gives exactly what
// readFractional gives.
inline void readFractionalPair(const float* line0, uint32_t mask0, double position0, const float* line1,
                               uint32_t mask1, double position1, float& out0, float& out1) noexcept
{
    if (!(std::abs(position0) < 2.0e9 && std::abs(position1) < 2.0e9))
    {
        out0 = readFractional(line0, mask0, position0);
        out1 = readFractional(line1, mask1, position1);
        return;
    }
    const __m128d x = _mm_set_pd(position1, position0);
    const __m128d t = _mm_cvtepi32_pd(_mm_cvttpd_epi32(x));
    const __m128d below = _mm_and_pd(_mm_cmpgt_pd(t, x), _mm_set1_pd(1.0));
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d whole = _mm_or_pd(_mm_andnot_pd(sign, _mm_sub_pd(t, below)), _mm_and_pd(sign, x));
    alignas(16) int index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_cvttpd_epi32(whole));
    alignas(16) float fraction[4];
    _mm_store_ps(fraction, _mm_cvtpd_ps(_mm_sub_pd(x, whole)));
    const auto i0 = (uint32_t)index[0], i1 = (uint32_t)index[1];
    out0 = (1.0f - fraction[0]) * line0[i0 & mask0] + fraction[0] * line0[(i0 + 1u) & mask0];
    out1 = (1.0f - fraction[1]) * line1[i1 & mask1] + fraction[1] * line1[(i1 + 1u) & mask1];
}
