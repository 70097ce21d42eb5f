/*
 * Checks what preparing the processor and its stages leaves behind: line sizes and delay lengths
 * at three host rates, filter coefficients, the fallbacks for unusable rates and block sizes,
 * reset state and parameter ramps. The whole processor is prepared directly or through
 * ProcessorHarness, single stages through prepareAt, and the tests then mostly read members
 * instead of judging sound. Each test builds its own objects, so the tests can run in any order.
 * Within the reset test the order matters: state is disturbed first, prepared again, and read
 * last.
 */
#include <gtest/gtest.h>

#include "StageRig.h"
#include "support/CaseNames.h"
#include "support/ProcessorHarness.h"

namespace
{
// One host rate with the lengths expected at it. The Values lists below fill the fields by
// position and nearly all of them are whole numbers, so a field added or moved here shifts the
// later figures without a compile error unless the lists change with it.
struct RateCase
{
    double rate;
    size_t capture, envelope;
    int hop;
    size_t tape, pitch, echo, skip, room;
    // Delays in samples, not buffer sizes: the buffers checked against them are longer, by 64
    // samples for the combs, 32 for the allpass, 8 for the first hall line and 4 for the
    // pre-delay.
    int comb0, comb1, comb2, allpass;
    int echoDelay;
    int hall[4], hallAllpass[2], preDelay;
};

class PreparationAtRate : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(PreparationAtRate, SizesEveryLineFromTheRate)
{
    const auto& c = GetParam();
    VekAudioProcessor p;
    p.prepareToPlay(c.rate, 512);

    EXPECT_EQ(p.sampleRate, c.rate);
    EXPECT_EQ(p.captureLeft.size(), c.capture);
    EXPECT_EQ(p.captureRight.size(), c.capture);
    EXPECT_EQ(p.listenSetUp().captureHop, c.hop);
    EXPECT_EQ(p.listenSetUp().envelopeSize, c.envelope);
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& cs = p.channelState(ch);
        EXPECT_EQ(cs.tapeLine.size(), c.tape);
        EXPECT_EQ(cs.pitchLine.size(), c.pitch);
        EXPECT_EQ(cs.echoLine.size(), c.echo);
        EXPECT_EQ(cs.skipLine.size(), c.skip);
        EXPECT_EQ(cs.combLines[0].size(), (size_t)c.comb0 + 64);
        EXPECT_EQ(cs.combLines[1].size(), (size_t)c.comb1 + 64);
        EXPECT_EQ(cs.combLines[2].size(), (size_t)c.comb2 + 64);
        EXPECT_EQ(cs.allpassLine.size(), (size_t)c.allpass + 32);
        // This is 1/16384, a power of two that a float holds exactly, so plain equality is enough.
        EXPECT_EQ(cs.adpcmStep, 0.00006103515625f);
        EXPECT_EQ(cs.resamplePhase, 1.0);
    }
}

TEST_P(PreparationAtRate, SizesEachStageFromTheRate)
{
    const auto& c = GetParam();
    AuxOutputsStage aux;
    prepareAt(aux, c.rate);
    EXPECT_EQ(aux.roomLine.size(), c.room);

    EchoReverbStage echo;
    prepareAt(echo, c.rate);
    // The expected delay is 0.34 s in samples, for example 0.34 × 44100 = 14994. Current value and
    // target must agree right after preparing.
    EXPECT_EQ(echo.echoDelay, (float)c.echoDelay);
    EXPECT_EQ(echo.echoTarget, (float)c.echoDelay);
    const int combs[3]{c.comb0, c.comb1, c.comb2};
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(echo.combLength[k], combs[k]) << k;
    // The three expected lengths fit 12.6 ms with the fraction dropped, not rounded: 555.66, 604.8
    // and 100.8 samples become 555, 604 and 100.
    EXPECT_EQ(echo.allpassLength, c.allpass);

    ConsoleHallStage hall;
    prepareAt(hall, c.rate);
    // The stage keeps its lines in separate members; gathered here they can be compared by index,
    // in the order of the table's hall entries.
    const int lines[4]{hall.hallLine1Length, hall.hallLine2Length, hall.hallLine3Length,
                       hall.hallLine4Length};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(lines[k], c.hall[k]) << k;
    EXPECT_EQ(hall.hallAllpass1Length, c.hallAllpass[0]);
    EXPECT_EQ(hall.hallAllpass2Length, c.hallAllpass[1]);
    EXPECT_EQ(hall.hallPreDelayLength, c.preDelay);
    EXPECT_EQ(hall.hallLine1.size(), (size_t)c.hall[0] + 8);
    EXPECT_EQ(hall.hallPreDelay.size(), (size_t)c.preDelay + 4);
}

// googletest wants parameter names that are unique and free of spaces and punctuation; without
// this function the cases would be named by their index.
static std::string rateName(const ::testing::TestParamInfo<RateCase>& testCase)
{
    return "At" + casenames::number(testCase.param.rate) + "Hz";
}

// The capture length is 16 s of samples (16 × 44100 = 705600) and the hop a hundredth of the rate,
// while the tape, pitch, echo, skip and room sizes are powers of two, which is why 44.1 and 48 kHz
// share them. The hall lengths are odd at all three rates and do not scale exactly: 1523 × 48000 /
// 44100 is about 1657.7, yet the second row has 1659. A new row therefore can't be filled in by
// scaling another one.
INSTANTIATE_TEST_SUITE_P(CommonRates, PreparationAtRate,
                         ::testing::Values(RateCase{44100.0,
                                                    705600,
                                                    1608,
                                                    441,
                                                    4096,
                                                    65536,
                                                    131072,
                                                    32768,
                                                    8192,
                                                    1115,
                                                    1186,
                                                    1278,
                                                    555,
                                                    14994,
                                                    {1187, 1409, 1277, 1523},
                                                    {331, 439},
                                                    661},
                                           RateCase{48000.0,
                                                    768000,
                                                    1608,
                                                    480,
                                                    4096,
                                                    65536,
                                                    131072,
                                                    32768,
                                                    8192,
                                                    1214,
                                                    1291,
                                                    1392,
                                                    604,
                                                    16320,
                                                    {1291, 1533, 1389, 1659},
                                                    {361, 477},
                                                    720},
                                           RateCase{8000.0,
                                                    128000,
                                                    1608,
                                                    80,
                                                    1024,
                                                    8192,
                                                    32768,
                                                    8192,
                                                    1024,
                                                    202,
                                                    215,
                                                    232,
                                                    100,
                                                    2720,
                                                    {215, 255, 231, 277},
                                                    {61, 79},
                                                    120}),
                         rateName);

TEST(Preparation, TvSetCoefficientsAt48k)
{
    TvSetStage tv;
    prepareAt(tv, 48000.0);
    // Each row is b0, b1, b2, a1, a2, with a1 and a2 signed for a denominator of 1 + a1 + a2 at
    // zero frequency. The last row shows it: its b values add up to 0.5355718, and 1 - 0.7636824 +
    // 0.2992542 gives the same, so that filter passes a constant signal at gain 1.
    const float expected[4][5]{{0.99102986f, -1.98205972f, 0.99102986f, -1.98195696f, 0.98216242f},
                               {1.00655901f, -1.97659636f, 0.97101319f, -1.97659636f, 0.97757214f},
                               {1.05025423f, -1.67807186f, 0.74720401f, -1.67807186f, 0.79745823f},
                               {0.13389294f, 0.26778588f, 0.13389294f, -0.76368243f, 0.29925418f}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(tv.tvFilter[k].b0, expected[k][0], 1e-6f) << k;
        EXPECT_NEAR(tv.tvFilter[k].b1, expected[k][1], 1e-6f) << k;
        EXPECT_NEAR(tv.tvFilter[k].b2, expected[k][2], 1e-6f) << k;
        EXPECT_NEAR(tv.tvFilter[k].a1, expected[k][3], 1e-6f) << k;
        EXPECT_NEAR(tv.tvFilter[k].a2, expected[k][4], 1e-6f) << k;
    }
}

// Before the first prepare the copy has no channels. A block of 32 is raised to the floor of 64,
// while 512 is above it and taken as it is; the second prepare also shows that the buffer grows.
TEST(Preparation, DryCopyHoldsAtLeast64Samples)
{
    VekAudioProcessor p;
    EXPECT_EQ(p.dryCopy().getNumChannels(), 0);
    p.prepareToPlay(48000.0, 32);
    EXPECT_EQ(p.dryCopy().getNumChannels(), 2);
    EXPECT_EQ(p.dryCopy().getNumSamples(), 64);
    p.prepareToPlay(48000.0, 512);
    EXPECT_EQ(p.dryCopy().getNumSamples(), 512);
}

// The four rates fail in different ways: NaN fails every comparison, and infinity would pass a
// bare test for being positive. All must end at 48000, which the capture size confirms as 16 ×
// 48000 = 768000.
TEST(Preparation, NonsenseRatesAndBlockSizesFallBack)
{
    for (double rate :
         {0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    {
        VekAudioProcessor p;
        p.prepareToPlay(rate, 0);
        EXPECT_EQ(p.sampleRate, 48000.0);
        EXPECT_EQ(p.dryCopy().getNumSamples(), 64);
        EXPECT_EQ(p.captureLeft.size(), 768000u);
    }

    // Absurdly low rates still leave every line at least one sample long.
    VekAudioProcessor p;
    // Five hertz is positive and finite, but a delay of a few milliseconds then comes to less than
    // one sample and is cut to zero.
    p.prepareToPlay(5.0, -7);
    EXPECT_EQ(p.dryCopy().getNumSamples(), 64);
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& cs = p.channelState(ch);
        EXPECT_GE(cs.tapeLine.size(), 1u);
        EXPECT_GE(cs.skipLine.size(), 1u);
        EXPECT_GE(cs.combLines[0].size(), 1u);
    }
    // The block is as long as the 64-sample dry copy checked above. Running it shows that the tiny
    // lines can really be read and written, not just that they have a size.
    juce::AudioBuffer<float> b(2, 64);
    b.clear();
    juce::MidiBuffer midi;
    p.processBlock(b, midi);
    EXPECT_TRUE(signals::allFinite(b));
}

TEST(Preparation, ReseedsTheSkipGeneratorAndResetsTheStages)
{
    DiscSkipStage skip;
    prepareAt(skip, 48000.0);
    // One draw moves the generator on, so the comparison below fails unless preparing seeds it
    // again.
    skip.skipRandom.nextInt(100);
    skip.skipWritePos = 1234;
    prepareAt(skip, 48000.0);
    EXPECT_EQ(skip.skipWritePos, 0u);
    EXPECT_EQ(skip.skipCountdown, 1);
    // A fresh generator with the same seed must give the same first draw. The range of a million
    // makes a match by chance unlikely.
    juce::Random fresh(53596);
    EXPECT_EQ(skip.skipRandom.nextInt(1000000), fresh.nextInt(1000000));

    AssetRateMemcardStage assetRate;
    prepareAt(assetRate, 48000.0);
    BlockControls block;
    // The index goes in through beginBlock, the way a running block sets it, so the reset to -1 is
    // tested against state the stage took up itself.
    block.assetRateIndex = 3;
    assetRate.beginBlock(block);
    prepareAt(assetRate, 48000.0);
    EXPECT_EQ(assetRate.assetRateIndex, -1);

    LowpassNoiseStage noise;
    noise.spuNoiseRegister = 7u;
    prepareAt(noise, 48000.0);
    EXPECT_EQ(noise.spuNoiseRegister, 19029u);
}

TEST(Preparation, SmoothersLandOnTheirValuesAndThenRampOver30ms)
{
    for (double rate : {44100.0, 48000.0})
    {
        ProcessorHarness h(rate, 4096);
        h.set("mix", 0.25f);
        h.set("power", 0.0f);
        h.prepare();
        EXPECT_FLOAT_EQ(h.proc.smoother(param::mix).getCurrentValue(), 0.25f);
        EXPECT_FLOAT_EQ(h.proc.smoother(param::power).getCurrentValue(), 0.0f);

        h.set("mix", 0.75f);
        // The ramp is 1323 samples at 44.1 kHz and 1440 at 48 kHz.
        const int ramp = (int)std::floor(0.03 * rate);
        // One sample short of the ramp. A single step is about 0.0004 there, far more than float
        // rounding, so the value is still clearly below 0.75; the one-sample block after it must
        // land exactly on the target.
        juce::AudioBuffer<float> b(2, ramp - 1);
        b.clear();
        h.process(b, 97); // the ramp does not care about the block length
        EXPECT_LT(h.proc.smoother(param::mix).getCurrentValue(), 0.75f);
        juce::AudioBuffer<float> one(2, 1);
        one.clear();
        h.process(one);
        EXPECT_FLOAT_EQ(h.proc.smoother(param::mix).getCurrentValue(), 0.75f);
        EXPECT_FALSE(h.proc.smoother(param::mix).isSmoothing());
    }
}
} // namespace
