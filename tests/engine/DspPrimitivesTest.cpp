/*
 * Tests the engine's small numeric helpers one at a time, on state that each test owns, such as a
 * delay line or a follower value. The fast floor, sine and tangent must match the standard library
 * bit for bit, first on picked edge values and then on seeded random ones. The other tests compare
 * against results that can be worked out by hand.
 */
#include <gtest/gtest.h>

#include "engine/FastMath.h"
#include "engine/ValueMappings.h"
#include "engine/dsp/Allpass.h"
#include "engine/dsp/Follower.h"
#include "engine/dsp/FractionalDelay.h"
#include "engine/dsp/HostTempo.h"
#include "support/ProcessorHarness.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
TEST(FractionalDelay, PositionFloorIsTheLibrarysBitForBit)
{
    // Compares bytes because == would take 0.0 for -0.0, and std::floor keeps the sign of a
    // negative zero.
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    const double inf = std::numeric_limits<double>::infinity();
    // 4.0e15 + 0.5 still has a fraction to drop, as doubles hold halves up to 2^52, about 4.5e15;
    // 1e300 is whole already and must come back unchanged.
    for (double x : {0.0,
                     -0.0,
                     0.5,
                     -0.5,
                     1.0,
                     -1.0,
                     2.9999999999,
                     -2.0000000001,
                     131071.75,
                     -131072.25,
                     std::nextafter(1.0, 0.0),
                     std::nextafter(-1.0, 0.0),
                     3.9e15,
                     -3.9e15,
                     4.0e15 + 0.5,
                     1e300,
                     -1e300,
                     inf,
                     -inf,
                     std::numeric_limits<double>::denorm_min()})
        EXPECT_TRUE(same(floorPosition(x), std::floor(x))) << x;
    EXPECT_TRUE(std::isnan(floorPosition(std::numeric_limits<double>::quiet_NaN())));

    juce::Random random(11);
    for (int i = 0; i < 200000; ++i)
    {
        // The exponent runs from -8 to 51, so magnitudes stay below 2^51, where doubles are at
        // most 0.25 apart and can still carry a fraction.
        const double x = (random.nextDouble() * 2.0 - 1.0) * std::exp2(random.nextInt(60) - 8);
        ASSERT_TRUE(same(floorPosition(x), std::floor(x))) << x;
    }
}

// The low-pass rounds its sweep's sine and its corners' tangents to float;
// the fast forms must give the library's float for every argument.
TEST(FastMath, SineAndTangentRoundToTheLibrarysFloat)
{
    const auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    const double pi = juce::MathConstants<double>::pi;
    for (double x : {0.0, 1.0e-300, 0.25 * pi, 0.5 * pi, pi, 1.5 * pi, 2.0 * pi, 8.0, 9.0, -1.0, 1.0e6})
        EXPECT_TRUE(same(sinToFloat(x), (float)std::sin(x))) << x;
    for (double x : {1.0e-9, 1.0e-3, 0.25 * pi, std::nextafter(0.25 * pi, 0.0), 0.45 * pi, 1.5699, 1.6, -0.5})
    {
        float t0, t1;
        // One call yields both tangents; holding the second angle at 0.3 shows that an extreme
        // first angle does not disturb the other result.
        tanToFloat(x, 0.3, t0, t1);
        EXPECT_TRUE(same(t0, (float)std::tan(x))) << x;
        EXPECT_TRUE(same(t1, (float)std::tan(0.3))) << x;
    }

    juce::Random random(12);
    for (int i = 0; i < 2000000; ++i)
    {
        const double s = random.nextDouble() * 2.0 * pi;
        ASSERT_TRUE(same(sinToFloat(s), (float)std::sin(s))) << s;
        const double a = random.nextDouble() * 1.45 + 1.0e-4, b = random.nextDouble() * 1.45 + 1.0e-4;
        float ta, tb;
        tanToFloat(a, b, ta, tb);
        ASSERT_TRUE(same(ta, (float)std::tan(a))) << a;
        ASSERT_TRUE(same(tb, (float)std::tan(b))) << b;
    }
}

TEST(FractionalDelay, InterpolatesBetweenNeighboursAndWrapsBelowZero)
{
    const float line[8]{0.0f, 10.0f, 20.0f, 30.0f, 40.0f, 50.0f, 60.0f, 70.0f};
    struct Case
    {
        double position;
        float expected;
    };
    // Positions wrap modulo the eight entries: 7.5 and -0.5 both lie halfway between entries 7 and
    // 0, giving (70 + 0) / 2 = 35, while 9.75 becomes 1.75, giving 10 + 0.75 x 10 = 17.5.
    for (const Case c : {Case{2.0, 20.0f}, Case{2.25, 22.5f}, Case{6.5, 65.0f}, Case{7.5, 35.0f},
                         Case{-0.5, 35.0f}, Case{-1.0, 70.0f}, Case{9.75, 17.5f}})
        EXPECT_NEAR(readFractional(line, 7u, c.position), c.expected, 1e-4f) << c.position;
}

TEST(Allpass, ImpulseResponseIsMinusGThenTheDelayedTail)
{
    // h[0] = -g, h[L] = 1 - g^2, h[2L] = g (1 - g^2): the Schroeder all-pass.
    constexpr int length = 5;
    constexpr float g = 0.6f;
    // Three entries longer than the delay, so an index wrapping at the vector's size would bring
    // the tail back at sample 8 instead of 5.
    std::vector<float> line(length + 3, 0.0f);
    int index = 0;
    std::vector<float> out;
    for (int n = 0; n < 3 * length; ++n)
        out.push_back(allpassStep(line, index, length, n == 0 ? 1.0f : 0.0f, g));
    // For g = 0.6 the three taps are -0.6, 0.64 and 0.384; their squares sum to 0.917056, which
    // the energy check below expects.
    EXPECT_FLOAT_EQ(out[0], -g);
    EXPECT_FLOAT_EQ(out[length], 1.0f - g * g);
    EXPECT_FLOAT_EQ(out[2 * length], g * (1.0f - g * g));
    double energy = 0.0;
    for (int n = 0; n < 3 * length; ++n)
    {
        if (n % length != 0)
        {
            EXPECT_EQ(out[(size_t)n], 0.0f) << n;
        }
    }
    for (float v : out)
        energy += (double)v * v;
    // Lossless: the whole response has energy 1, and what is still to come
    // after 2L is g^4 (1 - g^2).
    EXPECT_NEAR(energy, 1.0 - std::pow((double)g, 4.0) * (1.0 - (double)g * g), 1e-6);
}

TEST(Follower, RisesWithTheAttackAndFallsWithTheRelease)
{
    float state = 0.0f;
    // Rising uses the first coefficient, 0 + 0.5 x (1 - 0) = 0.5; falling uses the second, 0.5 +
    // 0.1 x (0 - 0.5) = 0.45.
    follow(state, 1.0f, FollowerCoefficients{0.5f, 0.1f});
    EXPECT_FLOAT_EQ(state, 0.5f);
    follow(state, 0.0f, FollowerCoefficients{0.5f, 0.1f});
    EXPECT_FLOAT_EQ(state, 0.45f);
    follow(state, 0.45f, 0.5f, 0.1f); // equal input: the release side, no move
    EXPECT_FLOAT_EQ(state, 0.45f);
}

TEST(HostTempo, UsableTempoOnlyAndTheSameThresholdEverywhere)
{
    MockPlayHead head;
    // Zero is the one answer for every unusable case: no play head, no position, or a tempo that
    // is negative, zero, NaN or infinite.
    EXPECT_EQ(readHostTempo(nullptr), 0.0);
    head.hasPosition = false;
    EXPECT_EQ(readHostTempo(&head), 0.0);
    head.hasPosition = true;
    for (const double bpm : {-120.0, 0.0, std::nan(""), HUGE_VAL})
    {
        head.setTempo(bpm);
        EXPECT_EQ(readHostTempo(&head), 0.0) << bpm;
    }
    head.setTempo(96.0);
    EXPECT_EQ(readHostTempo(&head), 96.0);
    EXPECT_FALSE(mapping::hasHostTempo(20.0));
    EXPECT_TRUE(mapping::hasHostTempo(20.5));
}
} // namespace
