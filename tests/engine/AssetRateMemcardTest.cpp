/*
 * Checks the stage that lowers the sample rate and codes the signal as ADPCM, at three depths.
 * Tests of the whole chain render the same input with different settings and compare the outputs;
 * tests of the stage prepare it, begin a block and then read its design or step it by hand; tests
 * of the coder feed a ChannelState directly. A stage is prepared at a host rate before beginBlock,
 * which designs the filter for the chosen rate, and samples are stepped only after that.
 */
#include "StageRig.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <initializer_list>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
using Settings = std::initializer_list<std::pair<const char*, float>>;
constexpr float minimalStep = 0.00006103515625f; // 2^-14

enum AssetRate : int
{
    off = 0,
    rate32k = 1,
    rate24k = 2,
    rate22k = 3
};

// Everything else at rest and the low-pass wide open, so the asset rate and
// Memcard decide what changes between two runs.
std::unique_ptr<ProcessorHarness> makeChain(double rate, Settings settings)
{
    auto h = std::make_unique<ProcessorHarness>(rate, 512);
    h->setOpenChain();
    for (const auto& [id, value] : settings)
        h->set(id, value);
    h->prepare();
    return h;
}

juce::AudioBuffer<float> render(double rate, Settings settings, const juce::AudioBuffer<float>& input)
{
    // Builds a new chain for the call, so no filter or coder state carries over from an earlier
    // render and two results can be compared sample by sample.
    return makeChain(rate, settings)->processCopy(input);
}

bool identical(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Compares without tolerance over a's size, so b must be at least as large; a NaN makes the
    // result false.
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample(ch, i) != b.getSample(ch, i))
                return false;
    return true;
}

// The stage after preparation and one block's set-up.
BlockControls assetRate(int choice)
{
    BlockControls block;
    block.assetRateIndex = choice;
    return block;
}

AssetRateMemcardStage preparedStage(int choice, double hostRate)
{
    AssetRateMemcardStage stage;
    prepareAt(stage, hostRate);
    stage.beginBlock(assetRate(choice));
    return stage;
}

// Runs the stage on channel state of its own, with the amount held.
void runCoder(AssetRateMemcardStage& stage, ChannelState& cs, const juce::AudioBuffer<float>& input,
              float amount)
{
    const auto controls = controlsWith({{param::adpcm, amount}});
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        float y = input.getSample(0, i);
        stage.step<1>(controls, &cs, &y);
    }
}

// Magnitude in dB of the anti-alias filter (both sections) the stage designed.
double antiAliasDb(const AssetRateMemcardStage& s, double freq, double rate)
{
    const std::complex<double> z1 = std::polar(1.0, -juce::MathConstants<double>::twoPi * freq / rate);
    const std::complex<double> z2 = z1 * z1;
    const auto h = ((double)s.aaB0 + (double)s.aaB1 * z1 + (double)s.aaB2 * z2) /
                   (1.0 + (double)s.aaA1 * z1 + (double)s.aaA2 * z2);
    // The two sections share one set of coefficients, so their gains multiply and the dB value
    // doubles.
    return 2.0 * signals::toDb(std::abs(h));
}
} // namespace

TEST(AssetRate, ResamplesOnlyBelowTheHostRate)
{
    struct Case
    {
        double hostRate;
        int choice;
        bool on;
    };
    // A target just under the host rate counts as equal to it: 22050 / 22400 is 0.984 and stays
    // off, while 22050 / 22600 is 0.976 and resamples.
    const Case cases[]{{48000.0, off, false},     {48000.0, rate32k, true},  {48000.0, rate24k, true},
                       {48000.0, rate22k, true},  {44100.0, rate32k, true},  {44100.0, rate24k, true},
                       {44100.0, rate22k, true},  {32000.0, rate32k, false}, {32000.0, rate24k, true},
                       {32000.0, rate22k, true},  {22050.0, rate32k, false}, {22050.0, rate24k, false},
                       {22050.0, rate22k, false}, {22400.0, rate22k, false}, {22600.0, rate22k, true}};
    const double target[]{0.0, 32000.0, 24000.0, 22050.0};
    for (const Case c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.hostRate << " Hz, choice " << c.choice);
        const auto stage = preparedStage(c.choice, c.hostRate);
        EXPECT_EQ(stage.resampleOn, c.on);
        // Without resampling the ratio is 1, not target / host: 32K on a 22.05 kHz host gives 1,
        // while 24K on a 48 kHz host gives 0.5.
        EXPECT_FLOAT_EQ(stage.resampleRatio, c.on ? (float)(target[c.choice] / c.hostRate) : 1.0f);
        EXPECT_EQ(stage.assetRateIndex, c.choice);
    }
}

TEST(AssetRate, ASettingAtTheHostRateChangesNothing)
{
    const auto input = signals::sine(5000.0, 0.1f, 32000.0, 8192);
    EXPECT_TRUE(identical(render(32000.0, {{"srate", rate32k}}, input), render(32000.0, {}, input)));
    // Shows that srate does reach this chain, so the equality above does not come from an ignored
    // setting.
    EXPECT_FALSE(identical(render(32000.0, {{"srate", rate24k}}, input), render(32000.0, {}, input)));
}

TEST(AssetRate, AntiAliasDesignSitsAt042OfTheAssetRate)
{
    // Two second-order sections at Q 0.707 are -6 dB at their corner.
    struct Case
    {
        double hostRate;
        int choice;
        double corner;
    };
    // 0.42 x 24000 = 10080, 0.42 x 32000 = 13440 and 0.42 x 22050 = 9261; the last case shows that
    // the corner does not move with the host rate.
    for (const Case c : {Case{48000.0, rate24k, 10080.0}, Case{48000.0, rate32k, 13440.0},
                         Case{44100.0, rate22k, 9261.0}, Case{96000.0, rate24k, 10080.0}})
    {
        SCOPED_TRACE(testing::Message() << c.hostRate << " Hz, choice " << c.choice);
        const auto stage = preparedStage(c.choice, c.hostRate);
        EXPECT_NEAR(antiAliasDb(stage, c.corner, c.hostRate), -6.02, 0.05);
        EXPECT_NEAR(antiAliasDb(stage, 0.0, c.hostRate), 0.0, 1.0e-4);
        // For 32K at 48 kHz the octave above is 26880 Hz, past half the host rate, where the
        // response mirrors the one at 48000 - 26880 = 21120 Hz.
        EXPECT_LT(antiAliasDb(stage, 2.0 * c.corner, c.hostRate), -20.0);
    }
}

TEST(AssetRate, At24kHighTonesFallAndLowTonesPass)
{
    constexpr double rate = 48000.0;
    const int settled = 4800;
    for (const auto& [freq, lowDb, highDb] : {std::tuple{1000.0, -0.3, 0.1}, std::tuple{9000.0, -16.0, -9.0}})
    {
        SCOPED_TRACE(freq);
        const auto input = signals::sine(freq, 0.01f, rate, 24000);
        const auto reduced = render(rate, {{"srate", rate24k}}, input);
        const auto full = render(rate, {{"srate", off}}, input);
        // Divides by the same chain with the asset rate off, so that whatever else the chain does
        // to the tone cancels out.
        const double db = signals::toDb(signals::toneAmplitude(reduced, 0, freq, rate, settled) /
                                        signals::toneAmplitude(full, 0, freq, rate, settled));
        EXPECT_GT(db, lowDb);
        EXPECT_LT(db, highDb);
    }
}

TEST(AssetRate, RedesignsAfterPreparationAndOnChange)
{
    const auto expectSameDesign = [](const AssetRateMemcardStage& a, const AssetRateMemcardStage& b)
    {
        EXPECT_EQ(a.aaB0, b.aaB0);
        EXPECT_EQ(a.aaB1, b.aaB1);
        EXPECT_EQ(a.aaB2, b.aaB2);
        EXPECT_EQ(a.aaA1, b.aaA1);
        EXPECT_EQ(a.aaA2, b.aaA2);
    };

    // Same choice, new host rate: preparation forces a new design.
    auto moved = preparedStage(rate24k, 48000.0);
    prepareAt(moved, 44100.0);
    // No choice is -1, so the next beginBlock sees a change and designs again; with the old index
    // kept, the 48 kHz coefficients would stay in use at 44.1 kHz.
    EXPECT_EQ(moved.assetRateIndex, -1);
    moved.beginBlock(assetRate(rate24k));
    expectSameDesign(moved, preparedStage(rate24k, 44100.0));

    // Changing the choice redesigns from the next block on.
    moved.beginBlock(assetRate(rate32k));
    expectSameDesign(moved, preparedStage(rate32k, 44100.0));
}

TEST(Memcard, CoderAdvancesOnlyOnReducedRateSamples)
{
    // At 48 kHz and 24K the ratio is 0.5: the first two samples and then every second one take a value.
    const auto input = signals::sine(1000.0, 0.3f, 48000.0, 200, 1);
    auto reduced = preparedStage(rate24k, 48000.0);
    ChannelState reducedChannel;
    runCoder(reduced, reducedChannel, input, 1.0f);
    // 101 values are three full blocks of 28 and 17 more.
    EXPECT_EQ(reducedChannel.adpcmCount, (1 + 100) % 28);

    auto full = preparedStage(off, 48000.0);
    ChannelState fullChannel;
    runCoder(full, fullChannel, input, 1.0f);
    // Without resampling each of the 200 samples is coded: seven blocks and 4 more.
    EXPECT_EQ(fullChannel.adpcmCount, 200 % 28);
}

TEST(Memcard, AtOrBelowThresholdIsBypassed)
{
    const auto input = signals::sine(1000.0, 0.3f, 48000.0, 4096);
    for (int choice : {off, rate24k})
    {
        SCOPED_TRACE(choice);
        const auto clean = render(48000.0, {{"srate", (float)choice}, {"adpcm", 0.0f}}, input);
        auto h = makeChain(48000.0, {{"srate", (float)choice}, {"adpcm", 0.001f}});
        EXPECT_TRUE(identical(h->processCopy(input), clean));
        auto stage = preparedStage(choice, 48000.0);
        ChannelState cs;
        runCoder(stage, cs, input, 0.001f);
        // An untouched count and step show that the coder did not run at all, rather than ran with
        // its output discarded.
        EXPECT_EQ(cs.adpcmCount, 0);
        EXPECT_EQ(cs.adpcmStep, minimalStep);

        const auto coded = render(48000.0, {{"srate", (float)choice}, {"adpcm", 1.0f}}, input);
        EXPECT_FALSE(identical(coded, clean));
        // Coarse, but still the same tone.
        const double tone = signals::toneAmplitude(clean, 0, 1000.0, 48000.0, 1024);
        EXPECT_NEAR(signals::toneAmplitude(coded, 0, 1000.0, 48000.0, 1024) / tone, 1.0, 0.1);
    }
}

TEST(Memcard, MemcardGainFollowsTheAmount)
{
    for (const auto& [amount, gain] : {std::pair{0.0f, 1.0f}, std::pair{0.5f, 1.6f}, std::pair{1.0f, 2.2f}})
    {
        auto stage = preparedStage(off, 48000.0);
        ChannelState cs;
        float y = 0.0f;
        stage.step<1>(controlsWith({{param::adpcm, amount}}), &cs, &y);
        // The gain is 1 + 1.2 x amount and is set by the step itself, so one silent sample is
        // enough to read it.
        EXPECT_FLOAT_EQ(stage.memcardGain, gain);
    }
}

TEST(AdpcmCoder, SilenceStaysSilentAtTheMinimalStep)
{
    ChannelState cs;
    // Ten blocks give the coder ten chances to pick a new step; a silent block must end at the
    // minimum, not at 0.
    for (int i = 0; i < 28 * 10; ++i)
        ASSERT_EQ(cs.adpcmProcess(0.0f), 0.0f) << i;
    EXPECT_EQ(cs.adpcmStep, minimalStep);
    EXPECT_EQ(cs.adpcmFilter, 0);
}

TEST(AdpcmCoder, ResidualIsLimitedToMinus8To7Steps)
{
    {
        // The first block codes with filter 0 and the minimal step.
        ChannelState cs;
        EXPECT_FLOAT_EQ(cs.adpcmProcess(1.0f), 7.0f * minimalStep);
        ChannelState other;
        EXPECT_FLOAT_EQ(other.adpcmProcess(-1.0f), -8.0f * minimalStep);
    }
    {
        ChannelState cs;
        cs.adpcmStep = 0.25f;
        // 10 / 0.25 is 40 steps, cut to 7: 7 x 0.25 = 1.75. On the negative side -40 is cut to -8,
        // giving -2.
        EXPECT_FLOAT_EQ(cs.adpcmProcess(10.0f), 1.75f);
        cs.adpcmHistory[0] = cs.adpcmHistory[1] = 0.0f;
        EXPECT_FLOAT_EQ(cs.adpcmProcess(-10.0f), -2.0f);
        cs.adpcmHistory[0] = cs.adpcmHistory[1] = 0.0f;
        EXPECT_FLOAT_EQ(cs.adpcmProcess(0.3f), 0.25f); // rounds to the nearest step
    }
}

TEST(AdpcmCoder, EachBlockChoosesTheNextBlocksFilterAndStep)
{
    ChannelState cs;
    std::vector<float> steps;
    // A constant 0.7 after silence: every filter misses by 0.7 on the first sample, so the tie keeps filter
    // 0.
    for (int i = 0; i < 28; ++i)
    {
        cs.adpcmProcess(0.7f);
        steps.push_back(cs.adpcmStep);
    }
    EXPECT_EQ(cs.adpcmFilter, 0);
    // The largest miss, 0.7, is spread over the 7 positive steps: 0.7 / 7 = 0.1.
    EXPECT_FLOAT_EQ(cs.adpcmStep, 0.1f);
    // Each entry was taken after its sample, so entry 27, after the block's last sample, already
    // holds the new step and is left out.
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(steps[(size_t)i], minimalStep) << "the step changed inside a block at " << i;

    // The second block predicts from the first block's clean inputs: filter 2 misses least (0.7 / 64).
    for (int i = 0; i < 28; ++i)
        cs.adpcmProcess(0.7f);
    EXPECT_EQ(cs.adpcmFilter, 2);
    EXPECT_NEAR(cs.adpcmStep, 0.7 / 64.0 / 7.0, 1.0e-7);
    // The history used for choosing a filter holds inputs, not coded outputs, hence exactly 0.7.
    EXPECT_EQ(cs.adpcmPrevInput[0], 0.7f);
    EXPECT_EQ(cs.adpcmCount, 0);
}

TEST(AdpcmCoder, ReproducesASineWithBoundedError)
{
    ChannelState cs;
    constexpr int length = 28 * 100;
    std::vector<float> stepTrace;
    double errorSquares = 0.0, signalSquares = 0.0;
    double worst = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const float x = 0.5f * (float)std::sin(juce::MathConstants<double>::twoPi * 1000.0 * i / 48000.0);
        const float out = cs.adpcmProcess(x);
        stepTrace.push_back(cs.adpcmStep);
        if (i < 28)
        {
            // Coded with filter 0 and the minimal step: clipped near zero.
            EXPECT_LE(out, 7.0f * minimalStep);
            EXPECT_GE(out, -8.0f * minimalStep);
        }
        else if (i >= 56)
        {
            worst = std::max(worst, (double)std::abs(out - x));
            errorSquares += (double)(out - x) * (out - x);
            signalSquares += (double)x * x;
        }
    }
    // From the third block on, the coder follows within about one step (0.0012 here).
    EXPECT_LT(worst, 0.01);
    EXPECT_GT(10.0 * std::log10(signalSquares / errorSquares), 45.0);

    // The step only changes at block boundaries.
    for (size_t i = 1; i < stepTrace.size(); ++i)
    {
        // stepTrace[27] is read after the sample that ends the first block, so a change may appear
        // only at 27, 55, 83 and so on.
        if ((i + 1) % 28 != 0)
        {
            EXPECT_EQ(stepTrace[i], stepTrace[i - 1]) << i;
        }
    }
    EXPECT_NE(cs.adpcmFilter, 0);
}
