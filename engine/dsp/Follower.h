#pragma once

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
