#pragma once

#include <cmath>
#include <cstdint>

// A linear-interpolated read of a power-of-two line at a fractional position
// (negative positions wrap through the mask). The position is in double
// precision: near the end of a long line a float keeps only a few bits of
// the fraction.
inline float readFractional(const float* line, uint32_t mask, double position) noexcept
{
    const double whole = std::floor(position);
    const auto i = (uint32_t)(int)whole;
    const auto f = (float)(position - whole);
    return (1.0f - f) * line[i & mask] + f * line[(i + 1u) & mask];
}
