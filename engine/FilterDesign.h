#pragma once

#include "engine/dsp/Lanes.h"

#include <algorithm>
#include <cmath>

// The filter designs the stages share: the Audio EQ Cookbook forms in double
// precision, normalised by a0 and stored in single precision, and the
// matching one-pole coefficient.
struct BiquadCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

// One sample through a transposed direct form II section with states z1, z2.
inline float processBiquad(const BiquadCoefficients& c, float x, float& z1, float& z2) noexcept
{
    const float y = c.b0 * x + z1;
    z1 = c.b1 * x - c.a1 * y + z2;
    z2 = c.b2 * x - c.a2 * y;
    return y;
}

// Sections side by side in one vector: each lane has its own coefficients
// and states, and the same arithmetic as processBiquad.
struct BiquadLanes
{
    Lanes b0{}, b1{}, b2{}, a1{}, a2{};

    void setLane(int lane, const BiquadCoefficients& c) noexcept
    {
        b0[lane] = c.b0;
        b1[lane] = c.b1;
        b2[lane] = c.b2;
        a1[lane] = c.a1;
        a2[lane] = c.a2;
    }
};

// One section for every lane, such as a channel's.
inline BiquadLanes inEveryLane(const BiquadCoefficients& c) noexcept
{
    return {allLanes(c.b0), allLanes(c.b1), allLanes(c.b2), allLanes(c.a1), allLanes(c.a2)};
}

inline Lanes processBiquad(const BiquadLanes& c, Lanes x, Lanes& z1, Lanes& z2) noexcept
{
    const Lanes y = c.b0 * x + z1;
    z1 = c.b1 * x - c.a1 * y + z2;
    z2 = c.b2 * x - c.a2 * y;
    return y;
}

namespace cookbook
{
struct Prototype
{
    double cosW, alpha;
};

// Designs at or above Nyquist are unstable; a fixed corner (such as the TV
// set's 7200 Hz low-pass) stays below it at low rates, as the bands do.
inline double belowNyquist(double hz, double sampleRate) noexcept
{
    return std::min(hz, 0.45 * sampleRate);
}

inline Prototype prototype(double hz, double q, double sampleRate) noexcept
{
    const double w = 6.283185307179586476925 * belowNyquist(hz, sampleRate) / sampleRate;
    return {std::cos(w), std::sin(w) / (2.0 * q)};
}

inline BiquadCoefficients normalise(double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    return {(float)(b0 / a0), (float)(b1 / a0), (float)(b2 / a0), (float)(a1 / a0), (float)(a2 / a0)};
}

inline BiquadCoefficients lowPass(double hz, double q, double sampleRate) noexcept
{
    const auto [c, alpha] = prototype(hz, q, sampleRate);
    return normalise((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

inline BiquadCoefficients highPass(double hz, double q, double sampleRate) noexcept
{
    const auto [c, alpha] = prototype(hz, q, sampleRate);
    return normalise((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

// Band-pass with 0 dB peak gain.
inline BiquadCoefficients bandPass(double hz, double q, double sampleRate) noexcept
{
    const auto [c, alpha] = prototype(hz, q, sampleRate);
    return normalise(alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

inline BiquadCoefficients notch(double hz, double q, double sampleRate) noexcept
{
    const auto [c, alpha] = prototype(hz, q, sampleRate);
    return normalise(1.0, -2.0 * c, 1.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

inline BiquadCoefficients peak(double hz, double q, double gainDb, double sampleRate) noexcept
{
    const auto [c, alpha] = prototype(hz, q, sampleRate);
    const double a = std::pow(10.0, gainDb / 40.0);
    return normalise(1.0 + alpha * a, -2.0 * c, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * c, 1.0 - alpha / a);
}

inline BiquadCoefficients shelf(bool low, double hz, double q, double gainDb, double sampleRate) noexcept
{
    const auto [c, alpha] = prototype(hz, q, sampleRate);
    const double a = std::pow(10.0, gainDb / 40.0);
    const double s = low ? 1.0 : -1.0;
    const double r = 2.0 * std::sqrt(a) * alpha;
    return normalise(a * ((a + 1.0) - s * (a - 1.0) * c + r), 2.0 * a * (s * (a - 1.0) - (a + 1.0) * c),
                     a * ((a + 1.0) - s * (a - 1.0) * c - r), (a + 1.0) + s * (a - 1.0) * c + r,
                     -2.0 * (s * (a - 1.0) + (a + 1.0) * c), (a + 1.0) + s * (a - 1.0) * c - r);
}
} // namespace cookbook

// Coefficient of a one-pole smoother y += (x - y) c with its corner at hz.
inline float onePoleCoefficient(float hz, double sampleRate) noexcept
{
    return 1.0f - std::exp(-6.28318530718f * hz / (float)sampleRate);
}
