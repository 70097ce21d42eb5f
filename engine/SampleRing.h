#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// A ring of the newest output samples for the editor. One writer (the audio
// thread); readers take the count and read what was written before it.
// Each entry and the count are stored whole, so nothing is ever half-read.
template<int Size> struct SampleRing
{
    static_assert((Size & (Size - 1)) == 0, "ring size must be a power of two");
    static constexpr uint32_t mask = static_cast<uint32_t>(Size - 1);

    // Stores at a write count; the caller publishes the count afterwards,
    // so two rings can share one count.
    void write(uint32_t count, float value) noexcept
    {
        data[count & mask].store(value, std::memory_order_relaxed);
    }

    float at(uint32_t count) const noexcept { return data[count & mask].load(std::memory_order_relaxed); }

    std::array<std::atomic<float>, static_cast<size_t>(Size)> data{};
};
