#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// Next power of two not below n; at least 1, so every line keeps a sample.
inline size_t nextPowerOfTwo(size_t n) noexcept
{
    size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// Sizes a delay line at preparation and clears it; a line keeps at least one sample.
inline void sizeLine(std::vector<float>& line, size_t length)
{
    line.assign(std::max<size_t>(length, 1), 0.0f);
}
