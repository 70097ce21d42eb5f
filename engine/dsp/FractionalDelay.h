#pragma once

#include <cmath>
#include <cstdint>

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
