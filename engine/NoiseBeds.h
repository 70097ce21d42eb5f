#pragma once
#include <cstdint>
namespace noisebeds
{
struct Recording
{
    const unsigned char* bytes;
    int numSamples;
};
// index: 0 standard, 1 radio, 2 lamp; any other value gives the standard one.
Recording get(int noiseType) noexcept;
inline float sampleAt(const Recording& r, int i) noexcept
{
    int v = (int16_t)(uint16_t)(r.bytes[2 * i] | (r.bytes[2 * i + 1] << 8));
    return (float)v / 32768.0f;
}
} // namespace noisebeds
