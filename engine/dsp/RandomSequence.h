#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <limits>

// The framework's random sequence (the same 48-bit generator and the same
// conversions, so a seed gives the same numbers), written inline: the
// framework's own is a call, and a call in a per-sample loop makes the
// compiler store and reload every value the loop holds in registers.
struct RandomSequence
{
    // Seeded as the framework's default-constructed generator is, from the clock.
    RandomSequence() : seed(juce::Random().getSeed()) {}

    void setSeed(juce::int64 newSeed) noexcept { seed = newSeed; }

    int nextInt() noexcept
    {
        seed = (juce::int64)((((uint64_t)seed) * 0x5deece66dLL + 11) & 0xffffffffffffLL);
        return (int)(seed >> 16);
    }

    float nextFloat() noexcept
    {
        const auto result = static_cast<float>(static_cast<uint32_t>(nextInt())) /
                            (static_cast<float>(std::numeric_limits<uint32_t>::max()) + 1.0f);
        return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
    }

    bool nextBool() noexcept { return (nextInt() & 0x40000000) != 0; }

private:
    juce::int64 seed;
};
