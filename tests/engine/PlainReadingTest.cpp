// The faster forms of the chain's steps against their plain readings. Each
// changed stage and its plain reading run the same long, varied signal with
// moving controls at every host rate from 8 to 192 kHz, mono and stereo; the
// outputs stay within 1e-6 of full scale of each other, finite and without
// denormals.
#include "StageRig.h"
#include "support/CaseNames.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
constexpr double fullScaleBound = 1.0e-6;

namespace plain
{
// The TV set as first written: channel by channel, the scalar tanh.
struct TvSet
{
    BiquadCoefficients tvFilter[4]{};
    float tvLevel = 0.0f;

    void prepare(const StagePreparation& p) noexcept
    {
        TvSetStage designs;
        designs.prepare(p);
        for (int k = 0; k < 4; ++k)
            tvFilter[k] = designs.tvFilter[k];
        tvLevel = 0.0f;
    }

    void beginBlock(const BlockControls&) noexcept {}

    template<int numChannels> void step(const SampleControls& c, ChannelState* channels, float* y) noexcept
    {
        const float tv = c[param::tvset];
        if (!stageIsOn(tv))
            return;
        const float in[2]{y[0], y[numChannels - 1]};
        float u[2]{in[0], in[1]}, sat[2]{};
        for (int k = 0; k < 4; ++k)
            for (int ch = 0; ch < numChannels; ++ch)
            {
                float* z = channels[ch].tvState;
                u[ch] = processBiquad(tvFilter[k], u[ch], z[2 * k], z[2 * k + 1]);
            }
        for (int ch = 0; ch < numChannels; ++ch)
            sat[ch] = fastTanh(u[ch] * (1.0f + 1.5f * tv)) * (1.0f / (1.0f + 0.55f * tv));
        const float m = std::abs(numChannels > 1 ? (sat[0] + sat[1]) * 0.5f : sat[0]);
        follow(tvLevel, m, TvSetStage::tvAttack, TvSetStage::tvRelease);
        const float duck = 1.0f - tvLevel / (tvLevel + TvSetStage::tvDuckKnee) * tv * TvSetStage::tvDuckDepth;
        for (int ch = 0; ch < numChannels; ++ch)
            y[ch] = (in[ch] + (sat[ch] - in[ch]) * tv) * duck;
    }
};
} // namespace plain

// Tones sweeping over the band, noise bursts, stretches driven far into the
// saturators and silence, four seconds of it.
juce::AudioBuffer<float> variedSignal(double rate, int numChannels)
{
    const int n = (int)(4.0 * rate);
    juce::AudioBuffer<float> b(numChannels, n);
    juce::Random r(29);
    double phase = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        const double sweep = 40.0 * std::pow(500.0, std::fmod(t, 1.0));
        phase += juce::MathConstants<double>::twoPi * std::min(sweep, 0.45 * rate) / rate;
        const double seg = std::fmod(t, 0.5);
        float x = (float)(0.4 * std::sin(phase));
        if (seg < 0.04)
            x += 0.6f * (2.0f * r.nextFloat() - 1.0f);
        if (seg > 0.25 && seg < 0.32)
            x *= 4.0f;
        if (seg > 0.42)
            x = 0.0f;
        for (int ch = 0; ch < numChannels; ++ch)
            b.setSample(ch, i, ch == 0 ? x : 0.8f * x - 0.1f * (float)std::sin(0.3 * phase));
    }
    return b;
}

// The control rises from rest to full and falls back, ramping and holding in turns.
float movingControl(int i, double rate)
{
    const double t = std::fmod(i / rate, 1.3) / 1.3;
    return (float)std::clamp(t < 0.5 ? 2.4 * t - 0.1 : 2.3 - 2.4 * t, 0.0, 1.0);
}

struct Comparison
{
    double largest = 0.0;
    bool finite = true, normal = true;
};

// Runs the fast stage and the plain reading side by side over the signal.
template<typename Fast, typename Plain>
Comparison compareStages(double rate, int numChannels, param::Index control)
{
    const juce::ScopedNoDenormals noDenormals; // as the processor runs
    StageDriver<Fast> fast(rate);
    StageDriver<Plain> reference(rate);
    const auto input = variedSignal(rate, numChannels);
    auto a = input, b = input;
    int i = 0, j = 0;
    fast.run(a, [&](SampleControls& c) { c.set(control, movingControl(i++, rate)); });
    reference.run(b, [&](SampleControls& c) { c.set(control, movingControl(j++, rate)); });

    Comparison result;
    for (int ch = 0; ch < numChannels; ++ch)
        for (int k = 0; k < a.getNumSamples(); ++k)
        {
            const float x = a.getSample(ch, k);
            result.finite = result.finite && std::isfinite(x);
            result.normal = result.normal && (x == 0.0f || std::abs(x) >= FLT_MIN);
            result.largest = std::max(result.largest, std::abs((double)x - (double)b.getSample(ch, k)));
        }
    return result;
}

struct RateCase
{
    double rate;
    int numChannels;
};

std::string rateCaseName(const ::testing::TestParamInfo<RateCase>& info)
{
    return casenames::number(info.param.rate) + "Hz_" + (info.param.numChannels > 1 ? "Stereo" : "Mono");
}

class PlainReading : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(PlainReading, TvSetStaysWithinTheBound)
{
    const auto c = GetParam();
    const auto r = compareStages<TvSetStage, plain::TvSet>(c.rate, c.numChannels, param::tvset);
    EXPECT_LE(r.largest, fullScaleBound);
    EXPECT_TRUE(r.finite);
    EXPECT_TRUE(r.normal);
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", r.largest);
    RecordProperty("largestDifference", text);
}

std::vector<RateCase> everyRate()
{
    std::vector<RateCase> cases;
    for (double rate :
         {8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0})
        for (int numChannels : {1, 2})
            cases.push_back({rate, numChannels});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Rates, PlainReading, ::testing::ValuesIn(everyRate()), rateCaseName);

TEST(PlainReading, VectorTanhFollowsTheScalarOne)
{
    double largest = 0.0;
    for (double v = -12.0; v <= 12.0; v += 1.0e-4)
    {
        const auto x = (float)v;
        const Lanes t = fastTanh(Lanes{x, -x, 0.5f * x, 2.0f * x});
        largest = std::max(largest, std::abs((double)t[0] - (double)fastTanh(x)));
        ASSERT_EQ(t[1], -t[0]) << x;
        largest = std::max(largest, std::abs((double)t[2] - (double)fastTanh(0.5f * x)));
        largest = std::max(largest, std::abs((double)t[3] - (double)fastTanh(2.0f * x)));
    }
    EXPECT_LE(largest, 3.0e-7);
    const Lanes far = fastTanh(Lanes{1.0e30f, -FLT_MAX, 9.5f, -0.0f});
    EXPECT_EQ(far[0], 1.0f);
    EXPECT_EQ(far[1], -1.0f);
    EXPECT_EQ(far[2], 1.0f);
    EXPECT_EQ(far[3], 0.0f);
}
} // namespace
