/*
 * Compares the recordings returned by noisebeds::get with fixed figures and checks how sampleAt
 * turns their bytes into floats. The parameterised suite runs once per row of the table: it
 * measures a whole recording, compares the results, then judges the loop point against that
 * recording's own average step. The plain tests cover the silent edges of type 0, the fallback for
 * unknown types and the byte order of a small hand-made recording.
 */
#include "engine/NoiseBeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <ostream>
#include <string>

namespace
{

struct BedFigures
{
    int noiseType;
    const char* name;
    int samples;
    double rmsDb, peak, zeroCrossingsPerSecond;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing case prints the bed's
// name and not the raw bytes of the struct.
void PrintTo(const BedFigures& b, std::ostream* os)
{
    *os << b.name;
}

const BedFigures beds[] = {
    {0, "standard", 792065, -24.9, 0.712, 1700.0},
    {1, "radio", 793800, -20.1, 0.893, 6300.0},
    {2, "lamp", 793800, -18.2, 0.708, 4200.0},
};

struct Measured
{
    double rmsDb = 0, peak = 0, zeroCrossingsPerSecond = 0, meanStep = 0;
};

// Needs at least two samples, because the mean step divides by numSamples - 1; both callers assert
// the length first.
Measured measure(const noisebeds::Recording& r)
{
    double sumSquares = 0, sumSteps = 0, peak = 0;
    long crossings = 0;
    for (int i = 0; i < r.numSamples; ++i)
    {
        double v = noisebeds::sampleAt(r, i);
        sumSquares += v * v;
        peak = std::max(peak, std::abs(v));
        if (i > 0)
        {
            double prev = noisebeds::sampleAt(r, i - 1);
            // Zero counts as non-negative, so 0.1, 0, 0.1 holds no crossing and 0.1, 0, -0.1 holds
            // one.
            crossings += (prev < 0) != (v < 0) ? 1 : 0;
            sumSteps += std::abs(v - prev);
        }
    }
    Measured m;
    // Decibels relative to an rms of 1.0: an rms of 0.1 gives -20 dB.
    m.rmsDb = 20.0 * std::log10(std::sqrt(sumSquares / r.numSamples));
    m.peak = peak;
    // Takes the recording to run at 44100 samples per second, at which 793800 samples last 18
    // seconds.
    m.zeroCrossingsPerSecond = crossings * 44100.0 / r.numSamples;
    m.meanStep = sumSteps / (r.numSamples - 1);
    return m;
}

class NoiseBedFigures : public ::testing::TestWithParam<BedFigures>
{
};

TEST_P(NoiseBedFigures, LengthLevelPeakAndBrightnessMatchTheTable)
{
    const auto& want = GetParam();
    const auto bed = noisebeds::get(want.noiseType);
    ASSERT_NE(bed.bytes, nullptr);
    ASSERT_EQ(bed.numSamples, want.samples);

    const auto m = measure(bed);
    EXPECT_NEAR(m.rmsDb, want.rmsDb, 0.5);
    EXPECT_NEAR(m.peak, want.peak, 0.05);
    // The allowance is relative, 170 crossings per second around 1700 but 630 around 6300.
    EXPECT_NEAR(m.zeroCrossingsPerSecond, want.zeroCrossingsPerSecond, 0.1 * want.zeroCrossingsPerSecond);
}

// Playback runs s[N-2] -> s[N-1] and then jumps to s[0], so the last sample
// must stand in for the first and the wrap must be an ordinary step.
TEST_P(NoiseBedFigures, LoopSeamIsContinuous)
{
    const auto bed = noisebeds::get(GetParam().noiseType);
    const int n = bed.numSamples;
    ASSERT_GT(n, 2);
    const double typicalStep = measure(bed).meanStep;
    ASSERT_GT(typicalStep, 0.0);

    const double first = noisebeds::sampleAt(bed, 0);
    EXPECT_LE(std::abs(noisebeds::sampleAt(bed, n - 1) - first), 0.1 * typicalStep);
    EXPECT_LE(std::abs(noisebeds::sampleAt(bed, n - 2) - first), 4.0 * typicalStep);
}

INSTANTIATE_TEST_SUITE_P(AllBeds, NoiseBedFigures, ::testing::ValuesIn(beds),
                         [](const auto& bedInfo) { return std::string(bedInfo.param.name); });

TEST(NoiseBeds, StandardBedStartsAndEndsInSilenceAndIsNotSilentOtherwise)
{
    const auto bed = noisebeds::get(0);
    const int edge = 64;
    for (int i = 0; i < edge; ++i)
    {
        EXPECT_EQ(noisebeds::sampleAt(bed, i), 0.0f) << "head sample " << i;
        EXPECT_EQ(noisebeds::sampleAt(bed, bed.numSamples - 1 - i), 0.0f) << "tail sample " << i;
    }
    int loud = 0;
    // Looks at the second second only, well clear of the silent head, and wants more than half of
    // its samples above 0.01.
    for (int i = 44100; i < 2 * 44100; ++i)
        loud += std::abs(noisebeds::sampleAt(bed, i)) > 0.01f ? 1 : 0;
    EXPECT_GT(loud, 22050);
}

TEST(NoiseBeds, EachTypeHasItsOwnRecordingAndOthersFallBackToStandard)
{
    const auto standard = noisebeds::get(0);
    EXPECT_NE(noisebeds::get(1).bytes, standard.bytes);
    EXPECT_NE(noisebeds::get(2).bytes, standard.bytes);
    EXPECT_NE(noisebeds::get(1).bytes, noisebeds::get(2).bytes);

    for (int type : {-1, 3, 4, 100, INT_MIN, INT_MAX})
    {
        const auto bed = noisebeds::get(type);
        EXPECT_EQ(bed.bytes, standard.bytes) << "noiseType " << type;
        EXPECT_EQ(bed.numSamples, standard.numSamples) << "noiseType " << type;
    }
}

TEST(NoiseBeds, SamplesDecodeAsLittleEndianSigned16Bit)
{
    // The first pair, 0x34 0x12, must read as 0x1234 = 4660; swapped bytes would give 13330. 0x00
    // 0x80 is the lowest value, -32768, hence exactly -1. The last pair is 0xC001 = -16383, hence
    // -0.49996948.
    const unsigned char bytes[] = {0x34, 0x12, 0xFF, 0x7F, 0x00, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0xC0};
    const noisebeds::Recording r{bytes, 6};
    const float expected[] = {4660.0f / 32768.0f, 32767.0f / 32768.0f, -1.0f, -1.0f / 32768.0f, 0.0f,
                              -0.49996948f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(noisebeds::sampleAt(r, i), expected[i]) << "sample " << i;
}

} // namespace
