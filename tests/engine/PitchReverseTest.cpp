#include "StageRig.h"
#include "support/CaseNames.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>

namespace
{
constexpr double rate = 48000.0;
using Settings = std::initializer_list<std::pair<const char*, float>>;

// Everything else at rest, the low-pass wide open and the drive nearly
// linear, so that what changes between runs is the shifter and the reverse.
std::unique_ptr<ProcessorHarness> makeChain(Settings settings)
{
    auto h = std::make_unique<ProcessorHarness>(rate, 512);
    h->setOpenChain();
    h->set("pitch", 0.5f);
    for (const auto& [id, value] : settings)
        h->set(id, value);
    h->prepare();
    return h;
}

juce::AudioBuffer<float> render(Settings settings, const juce::AudioBuffer<float>& input)
{
    return makeChain(settings)->processCopy(input);
}

// The strongest line between lo and hi Hz over [start, end): a coarse scan,
// then a fine one around its best.
double dominantFrequency(const juce::AudioBuffer<float>& b, double lo, double hi, int start, int end)
{
    auto best = [&](double from, double to, double step)
    {
        double bestF = from, bestA = -1.0;
        for (double f = from; f <= to; f += step)
        {
            const double a = signals::toneAmplitude(b, 0, f, rate, start, end);
            if (a > bestA)
            {
                bestA = a;
                bestF = f;
            }
        }
        return bestF;
    };
    const double coarse = best(lo, hi, 4.0);
    return best(coarse - 4.0, coarse + 4.0, 0.25);
}

// Sum of the samples within +-30 of i: the level of a (filtered) impulse,
// whatever the interpolation did to its shape.
double areaAround(const juce::AudioBuffer<float>& b, int i)
{
    double sum = 0.0;
    for (int n = std::max(0, i - 30); n <= std::min(b.getNumSamples() - 1, i + 30); ++n)
        sum += b.getSample(0, n);
    return sum;
}

juce::AudioBuffer<float> risingSaw(double freq, float amplitude, int numSamples)
{
    juce::AudioBuffer<float> b(2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const double phase = std::fmod(freq * i / rate, 1.0);
        const auto v = (float)(amplitude * (2.0 * phase - 1.0));
        b.setSample(0, i, v);
        b.setSample(1, i, v);
    }
    return b;
}

double risingFraction(const juce::AudioBuffer<float>& b, int start, int end)
{
    int rising = 0;
    for (int i = start; i < end - 1; ++i)
        rising += b.getSample(0, i + 1) > b.getSample(0, i) ? 1 : 0;
    return (double)rising / (end - 1 - start);
}
} // namespace

struct PitchCase
{
    float pitch;
    float reverse;
    double expectedHz;
};

class PitchShiftFrequency : public ::testing::TestWithParam<PitchCase>
{
};

// After the glide has settled (1.5 s) a 1 kHz tone comes out transposed by
// whole semitones; the reverse voice reads at the same speed.
TEST_P(PitchShiftFrequency, OneKilohertzMovesByTheSemitones)
{
    const auto c = GetParam();
    const auto out = render({{"pitch", c.pitch}, {"reverse", c.reverse}},
                            signals::sine(1000.0, 0.2f, rate, (int)(2.5 * rate)));
    const double f = dominantFrequency(out, 700.0, 1400.0, (int)(1.5 * rate), (int)(2.5 * rate));
    EXPECT_NEAR(f, c.expectedHz, 1.0) << "pitch " << c.pitch << " reverse " << c.reverse;
}

static std::string pitchName(const ::testing::TestParamInfo<PitchCase>& testCase)
{
    return "Pitch" + casenames::number(testCase.param.pitch) +
           (testCase.param.reverse > 0.5f ? "Reversed" : "");
}

INSTANTIATE_TEST_SUITE_P(PitchReverse, PitchShiftFrequency,
                         ::testing::Values(PitchCase{1.0f, 0.0f, 1189.21}, PitchCase{0.0f, 0.0f, 840.90},
                                           PitchCase{0.25f, 0.0f, 890.90}, PitchCase{0.59f, 0.0f, 1059.46},
                                           PitchCase{0.5f, 0.0f, 1000.0}, PitchCase{1.0f, 1.0f, 1189.21},
                                           PitchCase{0.0f, 1.0f, 840.90}),
                         pitchName);

// The rounding band around the centre gives no shift at all: the output is the
// same, sample for sample, as at 0.5.
TEST(PitchReverse, RoundingBandAroundTheCentreLeavesTheSignalAlone)
{
    const auto input = signals::sine(1000.0, 0.2f, rate, 24000);
    const auto centre = render({{"pitch", 0.5f}}, input);
    for (float pitch : {0.42f, 0.45f, 0.55f, 0.58f})
    {
        const auto out = render({{"pitch", pitch}}, input);
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_EQ(out.getSample(0, i), centre.getSample(0, i)) << "pitch " << pitch << " sample " << i;
    }
}

// The ratio follows 2^(s/12) with a time constant of 1/8.5 s.
TEST(PitchReverse, RatioGlides)
{
    StageDriver<PitchReverseStage> driver{rate};
    const PitchReverseStage& stage = driver.stage;
    EXPECT_FLOAT_EQ(stage.pitchRatio, 1.0f);
    const double target = std::pow(2.0, 3.0 / 12.0);
    const double step = 8.5 / rate;
    driver.controls = controlsWith({{param::pitch, 1.0f}, {param::reverse, 0.0f}});

    int done = 0;
    for (int n : {1, 480, 5647, 24000})
    {
        auto silence = signals::constant(0.0f, n - done);
        driver.run(silence);
        done = n;
        const double expected = target + (1.0 - target) * std::pow(1.0 - step, n);
        EXPECT_NEAR(stage.pitchRatio, expected, 2e-4) << "after " << n << " samples";
    }
}

// A new preparation keeps the glide where it was: right after it a tone is
// shifted the whole three semitones, where a fresh processor has only begun
// to glide.
TEST(PitchReverse, RatioSurvivesPreparation)
{
    auto settled = makeChain({{"pitch", 1.0f}});
    auto silence = signals::constant(0.0f, 48000);
    settled->process(silence);
    settled->prepare();
    const auto tone = signals::sine(1000.0, 0.2f, rate, 9600);
    const auto kept = settled->processCopy(tone);
    const auto fresh = render({{"pitch", 1.0f}}, tone);
    const double shifted = 1000.0 * std::pow(2.0, 3.0 / 12.0);
    EXPECT_NEAR(dominantFrequency(kept, 700.0, 1400.0, 4800, 9600), shifted, 5.0);
    EXPECT_LT(dominantFrequency(fresh, 700.0, 1400.0, 4800, 9600), shifted - 40.0);
}

// Through the shifter an impulse comes back once from each tap: the delay of
// a tap shrinks by 0.189 samples per sample from at most 64 ms, so both
// copies arrive within 64 ms / 1.189, half a window / 1.189 apart.
TEST(PitchReverse, ShifterTapsSpanTheSixtyFourMillisecondWindow)
{
    const int window = (int)(0.064 * rate);
    const double ratio = std::pow(2.0, 3.0 / 12.0);
    for (int at : {72000, 72500, 73100})
    {
        const auto out = render({{"pitch", 1.0f}}, signals::impulse(at + 6000, at, 0.1f));
        const int first = signals::peakIndex(out, 0, at, at + 6000);
        const double firstPeak = std::abs(out.getSample(0, first));
        // The other copy, outside the first one's filter ringing.
        int second = -1;
        double secondPeak = 0.0;
        for (int i = at; i < at + 6000; ++i)
            if (std::abs(i - first) > 100 && std::abs(out.getSample(0, i)) > secondPeak)
            {
                secondPeak = std::abs(out.getSample(0, i));
                second = i;
            }
        ASSERT_GT(secondPeak, 0.05 * firstPeak) << "impulse at " << at;
        EXPECT_NEAR(std::abs(second - first), 0.5 * window / ratio, 4.0) << "impulse at " << at;
        EXPECT_LT(std::max(first, second) - at, window / ratio + 20) << "impulse at " << at;
        // Only the low cut's slow tail is left after the window.
        EXPECT_LT(signals::peak(out, 0, at + (int)(window / ratio) + 100, at + 6000), 0.01 * firstPeak)
            << "impulse at " << at;
    }
}

// A rising sawtooth comes out falling when the reverse voice dominates.
TEST(PitchReverse, ReversedContentIsAudible)
{
    const auto input = risingSaw(200.0, 0.2f, (int)(1.5 * rate));
    const int from = (int)(0.7 * rate), to = (int)(1.5 * rate);
    const auto forward = render({{"reverse", 0.0f}}, input);
    const auto reversed = render({{"reverse", 1.0f}}, input);
    EXPECT_GT(risingFraction(forward, from, to), 0.8);
    EXPECT_LT(risingFraction(reversed, from, to), 0.2);
}

// An impulse comes back once from each reverse tap, half a window (0.3 s)
// apart and never later than the 0.6 s window; the two echoes share the 90 %
// between them by their window weights.
TEST(PitchReverse, ImpulseEchoesStayInsideTheWindow)
{
    // The taps start at phases 0 and 0.5 and wrap every 7200 samples between
    // them; 1800 samples before a wrap gives echoes at 3600 and 18000.
    const int at = 5400;
    const auto input = signals::impulse((int)(1.2 * rate), at, 0.1f);
    const auto dry = render({{"reverse", 0.0f}}, input);
    const auto out = render({{"reverse", 1.0f}}, input);

    const int dryPeak = signals::peakIndex(dry, 0, at, at + 100);
    const double dryArea = areaAround(dry, dryPeak);
    ASSERT_GT(dryArea, 0.05);

    EXPECT_NEAR(areaAround(out, dryPeak) / dryArea, 0.1, 0.01);

    const int echo1 = signals::peakIndex(out, 0, at + 100, at + 10000);
    const int echo2 = signals::peakIndex(out, 0, at + 10000, out.getNumSamples());
    EXPECT_NEAR(echo1 - dryPeak, 3600, 4);
    EXPECT_NEAR(echo2 - dryPeak, 18000, 4);
    const double w1 = std::sin(juce::MathConstants<double>::pi * 0.125);
    const double w2 = std::cos(juce::MathConstants<double>::pi * 0.125);
    EXPECT_NEAR(areaAround(out, echo1) / dryArea, 0.9 * w1 / (w1 + w2), 0.02);
    EXPECT_NEAR(areaAround(out, echo2) / dryArea, 0.9 * w2 / (w1 + w2), 0.02);

    const int windowEnd = at + (int)(0.6 * rate) + 2 + 60;
    EXPECT_LT(signals::peak(out, 0, windowEnd, out.getNumSamples()), 1e-6);
}

// The reversed share is min(1.6 x reverse, 1) x 0.9; what is left of the
// impulse in place is the rest.
TEST(PitchReverse, BlendReachesNinetyPercentFromFiveEighths)
{
    const int at = 5400;
    const auto input = signals::impulse(12000, at, 0.1f);
    const auto dry = render({{"reverse", 0.0f}}, input);
    const int dryPeak = signals::peakIndex(dry, 0, at, at + 100);
    const double dryArea = areaAround(dry, dryPeak);

    for (float reverse : {0.2f, 0.5f, 0.625f, 0.8f, 1.0f})
    {
        const auto out = render({{"reverse", reverse}}, input);
        const double m = std::min(1.6 * reverse, 1.0) * 0.9;
        EXPECT_NEAR(areaAround(out, dryPeak) / dryArea, 1.0 - m, 0.01) << "reverse " << reverse;
    }
}

// The line is fed while the reverse is off, so turning it on plays back what
// came before at once.
TEST(PitchReverse, SwitchingReverseOnReadsRecentAudio)
{
    auto h = makeChain({{"reverse", 0.0f}});
    auto tone = signals::sine(1000.0, 0.2f, rate, 24000);
    h->process(tone);

    h->set("reverse", 1.0f);
    auto silence = signals::constant(0.0f, 9600);
    h->process(silence);
    EXPECT_GT(signals::rms(silence, 0, 2400, 9600), 0.02);
}
