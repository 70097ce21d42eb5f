#pragma once

#include <vector>

// Reads the oldest value of a circular line of the given length (the line
// may be longer), writes the new one in its place and moves on.
inline float exchangeOldest(std::vector<float>& line, int& index, int length, float value) noexcept
{
    const float oldest = line[(size_t)index];
    line[(size_t)index] = value;
    if (++index >= length)
        index = 0;
    return oldest;
}

// A Schroeder all-pass over such a line: out = delayed - g in, and
// g out + in goes into the line.
inline float allpassStep(std::vector<float>& line, int& index, int length, float input, float gain) noexcept
{
    const float out = line[(size_t)index] - gain * input;
    exchangeOldest(line, index, length, gain * out + input);
    return out;
}
