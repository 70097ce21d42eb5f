#include "StageRig.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
using Settings = std::initializer_list<std::pair<const char*, float>>;

// A one-character bank, so the voicing factors are known whatever the
// factory set holds.
void useVoicing(ProcessorHarness& h, float crushFactor, float driveFactor)
{
    PresetRecord record;
    record.name = "TEST";
    record.voicing[voicingCrush] = crushFactor;
    record.voicing[voicingDrive] = driveFactor;
    PresetSnapshot bank;
    bank.presets.add(record);
    h.proc.presetBank.setContent(bank);
    h.set("city", 0.0f);
}

// Everything else at rest and the low-pass wide open, so the stages under
// test decide what changes between two runs.
std::unique_ptr<ProcessorHarness> makeChain(Settings settings, float crushFactor = 1.0f,
                                            float driveFactor = 1.0f)
{
    auto h = std::make_unique<ProcessorHarness>(rate, 512);
    h->setOpenChain();
    useVoicing(*h, crushFactor, driveFactor);
    for (const auto& [id, value] : settings)
        h->set(id, value);
    h->prepare();
    return h;
}

juce::AudioBuffer<float> render(Settings settings, const juce::AudioBuffer<float>& input,
                                float crushFactor = 1.0f, float driveFactor = 1.0f)
{
    auto h = makeChain(settings, crushFactor, driveFactor);
    return h->processCopy(input);
}

double toneDb(const juce::AudioBuffer<float>& b, double freq, int start)
{
    return signals::toDb(signals::toneAmplitude(b, 0, freq, rate, start));
}

double smallSignalGain(double g)
{
    return g / std::tanh(g);
}

// The stage on channel state of its own, its controls held: per block its
// set-up, per sample its step and then each channel's low cut, drive and crush.
struct StageRig
{
    float crush = 0.0f, locut = 0.0f, drive = 0.0f, filter = 1.0f, crushFactor = 1.0f, driveFactor = 1.0f;
    StageDriver<LowCutDriveCrushStage> driver{rate};
    LowCutDriveCrushStage& stage = driver.stage;
    ChannelState (&channels)[numChainChannels] = driver.channels;

    void run(const juce::AudioBuffer<float>& input)
    {
        driver.block.voicing.crushFactor = crushFactor;
        driver.block.voicing.driveFactor = driveFactor;
        driver.controls = controlsWith(
            {{param::crush, crush}, {param::locut, locut}, {param::drive, drive}, {param::filter, filter}});
        juce::AudioBuffer<float> out(input);
        driver.run(out);
    }
};
} // namespace

TEST(LowCutDriveCrush, LowCutCornerFollowsTheControl)
{
    // Quiet enough for the drive to act as a constant gain.
    const auto input = [](double freq) { return signals::sine(freq, 0.01f, rate, 72000); };
    const int settled = 24000;

    // "Low Cut" at 1 against 0 at the same frequency cancels everything after the stage.
    struct Case
    {
        double freq;
        double expectedDb;
    };
    for (const Case c : {Case{530.0, -2.997}, Case{100.0, -14.3}})
    {
        SCOPED_TRACE(c.freq);
        const auto open = render({{"locut", 0.0f}}, input(c.freq));
        const auto closed = render({{"locut", 1.0f}}, input(c.freq));
        EXPECT_NEAR(toneDb(closed, c.freq, settled) - toneDb(open, c.freq, settled), c.expectedDb, 0.15);
    }

    // At 0 the corner sits at 30 Hz: -3 dB against a tone well above it.
    const auto low = render({{"locut", 0.0f}}, input(30.0));
    const auto high = render({{"locut", 0.0f}}, input(1000.0));
    EXPECT_NEAR(toneDb(low, 30.0, settled) - toneDb(high, 1000.0, settled), -3.01, 0.15);
}

TEST(LowCutDriveCrush, LowCutRemovesDc)
{
    for (float locut : {0.0f, 0.41f, 1.0f})
    {
        SCOPED_TRACE(locut);
        const auto out = render({{"locut", locut}}, signals::constant(0.5f, 9600));
        EXPECT_GT(signals::peak(out, 0, 0, 64), 0.1); // the step itself passes
        EXPECT_LT(signals::peak(out, 0, 9000), 1.0e-3);
    }
}

TEST(LowCutDriveCrush, DriveGainFollowsDriveFilterAndCharacter)
{
    struct Case
    {
        float drive, filter, factor, expectedGain;
    };
    for (const Case c : {Case{0.0f, 1.0f, 1.15f, 0.46f}, Case{1.0f, 0.0f, 1.0f, 3.04f},
                         Case{1.0f, 1.0f, 1.15f, 1.84f}, Case{0.5f, 0.5f, 2.0f, 2.90f}})
    {
        SCOPED_TRACE(testing::Message() << c.drive << " " << c.filter << " " << c.factor);
        auto h = makeChain({{"drive", c.drive}, {"filter", c.filter}}, 1.0f, c.factor);
        h->processCopy(signals::sine(1000.0, 0.1f, rate, 512));
        EXPECT_FLOAT_EQ(h->proc.characterVoicing().driveFactor, c.factor);

        StageRig rig;
        rig.drive = c.drive;
        rig.filter = c.filter;
        rig.driveFactor = h->proc.characterVoicing().driveFactor;
        rig.run(signals::sine(1000.0, 0.1f, rate, 512));
        EXPECT_NEAR(rig.stage.driveGain, c.expectedGain, 1.0e-5);
        EXPECT_NEAR(rig.stage.driveNorm, std::tanh(c.expectedGain), 1.0e-5);
    }
}

TEST(LowCutDriveCrush, DriveRaisesQuietSignalsButKeepsFullScale)
{
    const int settled = 4800;
    // Quiet: the gain is g / tanh(g); with "Filter" at 1, g is 1.6 at drive 1 and 0.4 at drive 0.
    const auto quiet = signals::sine(1000.0, 0.001f, rate, 24000);
    const auto driven = render({{"drive", 1.0f}}, quiet);
    const auto clean = render({{"drive", 0.0f}}, quiet);
    const double expectedDb = signals::toDb(smallSignalGain(1.6) / smallSignalGain(0.4));
    EXPECT_NEAR(toneDb(driven, 1000.0, settled) - toneDb(clean, 1000.0, settled), expectedDb, 0.05);

    // Full scale: the normalisation keeps the peak where it was, whatever the drive.
    const auto loud = signals::sine(1000.0, 1.0f, rate, 24000);
    const double peakDriven = signals::peak(render({{"drive", 1.0f}}, loud), 0, settled);
    const double peakClean = signals::peak(render({{"drive", 0.0f}}, loud), 0, settled);
    EXPECT_NEAR(peakDriven / peakClean, 1.0, 0.02);
}

TEST(LowCutDriveCrush, ZeroDriveFactorStaysFinite)
{
    // A character may carry a drive factor of 0; the saturation then passes the low cut's output.
    const auto input = signals::sine(1000.0, 0.01f, rate, 24000);
    const auto silentDrive = render({{"drive", 1.0f}}, input, 1.0f, 0.0f);
    ASSERT_TRUE(signals::allFinite(silentDrive));
    // Just above the linear range, tanh(x g) / tanh(g) is x to within 1e-5.
    const auto unity = render({{"drive", 0.0f}}, input, 1.0f, 0.01f);
    EXPECT_NEAR(toneDb(silentDrive, 1000.0, 4800), toneDb(unity, 1000.0, 4800), 0.01);
}

TEST(LowCutDriveCrush, EnvelopeAttacksIn4msAndReleasesIn150ms)
{
    // A Nyquist-rate square passes the low cut unchanged, so |y| is constant.
    StageRig rig;
    rig.locut = 1.0f;
    juce::AudioBuffer<float> loud(2, 9600);
    for (int i = 0; i < loud.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            loud.setSample(ch, i, (i & 1) ? -0.2f : 0.2f);

    juce::AudioBuffer<float> attack(loud);
    attack.setSize(2, 192, true);
    rig.run(attack);
    const float afterAttack = rig.channels[0].envelope;
    rig.run(loud);
    const float level = rig.channels[0].envelope;
    EXPECT_NEAR(afterAttack / level, 1.0 - std::exp(-1.0), 0.02);

    rig.run(signals::constant(0.0f, 7200));
    EXPECT_NEAR(rig.channels[0].envelope / level, std::exp(-1.0), 0.02);
    EXPECT_FLOAT_EQ(rig.channels[0].envelope, rig.channels[1].envelope);
}

namespace
{
struct CrushTrace
{
    std::vector<int> counter;
    std::vector<float> held;
};

// The crusher's state after every sample.
CrushTrace traceCrusher(float crush, float crushFactor, int numSamples)
{
    StageRig rig;
    rig.crush = crush;
    rig.crushFactor = crushFactor;
    auto input = signals::noise(numSamples, 0.6f, 7);
    CrushTrace trace;
    for (int i = 0; i < numSamples; ++i)
    {
        juce::AudioBuffer<float> one(input.getArrayOfWritePointers(), 2, i, 1);
        rig.run(one);
        trace.counter.push_back(rig.channels[0].crushCounter);
        trace.held.push_back(rig.channels[0].crushHeld);
    }
    return trace;
}
} // namespace

TEST(LowCutDriveCrush, CrushHoldsAndQuantises)
{
    struct Case
    {
        float crush, factor;
        int hold;       // 1 + trunc(28 c²)
        double quantum; // 2^-(11 - 7c)
    };
    for (const Case c : {Case{1.0f, 1.0f, 29, 1.0 / 16.0}, Case{0.5f, 2.0f, 29, 1.0 / 16.0},
                         Case{1.0f, 0.5f, 8, std::exp2(-7.5)}, Case{0.25f, 1.0f, 2, std::exp2(-9.25)}})
    {
        SCOPED_TRACE(testing::Message() << c.crush << " x " << c.factor);
        const auto trace = traceCrusher(c.crush, c.factor, 200);
        std::vector<int> holds;
        for (size_t i = 0; i < trace.counter.size(); ++i)
        {
            const float before = i > 0 ? trace.held[i - 1] : 0.0f;
            if (trace.counter[i] == 0)
                holds.push_back((int)i);
            else
                EXPECT_EQ(trace.held[i], before) << "the held value moved between holds at " << i;
            const double steps = trace.held[i] / c.quantum;
            EXPECT_NEAR(steps, std::round(steps), 1.0e-3) << i;
        }
        ASSERT_GE(holds.size(), 3u);
        for (size_t k = 1; k < holds.size(); ++k)
            EXPECT_EQ(holds[k] - holds[k - 1], c.hold);
    }
}

TEST(LowCutDriveCrush, CrushAtFullAliasesATone)
{
    // Holding every 29th sample resamples at 48000/29 Hz: 1 kHz folds to 655.2 Hz.
    const auto input = signals::sine(1000.0, 0.5f, rate, 48000);
    const double alias = rate / 29.0 - 1000.0;
    const auto crushed = render({{"crush", 1.0f}}, input);
    const auto clean = render({{"crush", 0.0f}}, input);
    EXPECT_GT(toneDb(crushed, alias, 4800), toneDb(crushed, 1000.0, 4800));
    EXPECT_LT(toneDb(clean, alias, 4800), toneDb(clean, 1000.0, 4800) - 50.0);
}

TEST(LowCutDriveCrush, CrushAtOrBelowThresholdRests)
{
    const auto input = signals::noise(4096, 0.5f, 3);
    auto h = makeChain({{"crush", 0.001f}});
    const auto atThreshold = h->processCopy(input);
    StageRig rig;
    rig.crush = 0.001f;
    rig.run(input);
    EXPECT_EQ(rig.channels[0].crushCounter, 0);
    EXPECT_EQ(rig.channels[0].crushHeld, 0.0f);

    const auto off = render({{"crush", 0.0f}}, input);
    for (int i = 0; i < input.getNumSamples(); ++i)
        ASSERT_EQ(atThreshold.getSample(0, i), off.getSample(0, i)) << i;

    const auto justAbove = render({{"crush", 0.01f}}, input);
    EXPECT_GT(signals::rms(justAbove, 0), 0.0);
    bool differs = false;
    for (int i = 0; i < input.getNumSamples() && !differs; ++i)
        differs = justAbove.getSample(0, i) != off.getSample(0, i);
    EXPECT_TRUE(differs);
}
