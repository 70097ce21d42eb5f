#pragma once

#include <cmath>

// An attack/release follower: the state moves toward the input by one
// coefficient while the input is above it and by the other while below.
struct FollowerCoefficients
{
    float attack = 0.0f;
    float release = 0.0f;
};

inline void follow(float& state, float input, float attack, float release) noexcept
{
    state += (input - state) * (input > state ? attack : release);
}

inline void follow(float& state, float input, const FollowerCoefficients& c) noexcept
{
    follow(state, input, c.attack, c.release);
}

// The chain's envelope (4 ms up, 150 ms down): the drive's follower, which the
// low-pass and the noise read, and the equaliser's side-chain move with it.
inline FollowerCoefficients chainEnvelopeCoefficients(double sampleRate) noexcept
{
    const float sr = (float)sampleRate;
    return {1.0f - std::exp(-1.0f / (0.004f * sr)), 1.0f - std::exp(-1.0f / (0.15f * sr))};
}
