/*
 * Runs the whole processor block by block and checks what holds around its stages: when the signal
 * passes unchanged, what the scope and analyser rings and the correlation meter receive, when the
 * preset bank is copied, and how the chain recovers from bad input. Most tests set parameters on a
 * ProcessorHarness, prepare it, process a buffer and then read the output or the processor's
 * state. A new character or bank shows in that state only once a block has been processed.
 */
#include <gtest/gtest.h>

#include "support/ProcessorHarness.h"

namespace
{
PresetSnapshot bankOf(int records, float driveVoicing = 2.0f, int noiseType = 1)
{
    PresetSnapshot s;
    for (int i = 0; i < records; ++i)
    {
        PresetRecord r;
        r.name = "REC " + juce::String(i);
        // The records differ only in name, so a test can tell the bank's values from the fallback
        // but not one record's voicing from another's.
        r.voicing[voicingDrive] = driveVoicing;
        r.noiseType = noiseType;
        s.presets.add(r);
    }
    return s;
}

TEST(BlockFrame, EveryStageAtRestPassesTheInputThrough)
{
    for (int channels : {1, 2})
    {
        ProcessorHarness h(48000.0, 512, channels);
        h.setAllStagesAtRest();
        h.prepare();
        const auto input = signals::noise(48000, 0.5f, 3, channels);
        const auto out = h.processCopy(input, 300);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR(out.getSample(ch, i), input.getSample(ch, i), 1e-6f) << ch << " " << i;
    }
}

TEST(BlockFrame, BlocksBeforeAnyPreparationPassThroughUntouched)
{
    ProcessorHarness h(48000.0, 512);
    // With these turned up, an exact match shows that the chain was skipped, not merely at rest.
    h.set("hall", 1.0f);
    h.set("aux", 2.0f);
    h.set("echo", 1.0f);
    auto b = signals::noise(512, 0.5f, 6);
    const auto original = b;
    juce::MidiBuffer midi;
    h.proc.processBlock(b, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(b.getSample(ch, i), original.getSample(ch, i));
}

TEST(BlockFrame, RingsTakeOneSampleInFourTwoAndOne)
{
    ProcessorHarness h(48000.0, 256);
    h.setAllStagesAtRest();
    h.prepare();
    auto input = signals::noise(256, 0.5f, 5);
    // The mean is then 0.25 x left, different from both channels, so a ring fed from the wrong
    // source fails.
    for (int i = 0; i < 256; ++i)
        input.setSample(1, i, -0.5f * input.getSample(0, i));
    const auto out = h.processCopy(input);

    auto& p = h.proc;
    ASSERT_EQ(p.scopeMonoWriteCount.load(), 64u);
    ASSERT_EQ(p.scopeStereoWriteCount.load(), 128u);
    ASSERT_EQ(p.analyserWriteCount.load(), 256u);
    // Each ring keeps the first sample of its group: mono entry 1 is output sample 4, stereo entry
    // 1 is sample 2.
    for (uint32_t k = 0; k < 64; ++k)
        EXPECT_FLOAT_EQ(p.scopeMonoRing.at(k),
                        (out.getSample(0, (int)k * 4) + out.getSample(1, (int)k * 4)) * 0.5f);
    for (uint32_t k = 0; k < 128; ++k)
    {
        EXPECT_FLOAT_EQ(p.scopeLeftRing.at(k), out.getSample(0, (int)k * 2));
        EXPECT_FLOAT_EQ(p.scopeRightRing.at(k), out.getSample(1, (int)k * 2));
    }
    for (uint32_t k = 0; k < 256; ++k)
        EXPECT_FLOAT_EQ(p.analyserRing.at(k), (out.getSample(0, (int)k) + out.getSample(1, (int)k)) * 0.5f);

    // The decimators run on across blocks: a 3-sample block then shifts the phase.
    juce::AudioBuffer<float> odd(2, 3);
    odd.clear();
    // 256 divides by 4 and by 2, so both decimators start on a kept sample: of samples 0 to 2 the
    // mono ring takes 0, giving 65, and the stereo rings take 0 and 2, giving 130.
    h.process(odd);
    EXPECT_EQ(p.scopeMonoWriteCount.load(), 65u);
    EXPECT_EQ(p.scopeStereoWriteCount.load(), 130u);
}

TEST(BlockFrame, MonoWritesTheLeftChannelIntoBothScopeRings)
{
    ProcessorHarness h(48000.0, 64, 1);
    h.setAllStagesAtRest();
    h.prepare();
    const auto out = h.processCopy(signals::noise(64, 0.5f, 9, 1));
    for (uint32_t k = 0; k < 32; ++k)
        EXPECT_EQ(h.proc.scopeRightRing.at(k), out.getSample(0, (int)k * 2));
    EXPECT_EQ(h.proc.stereoCorrelation.load(), 1.0f);
}

TEST(BlockFrame, CorrelationMovesAFifthOfTheWayPerBlock)
{
    ProcessorHarness h(48000.0, 128);
    h.setAllStagesAtRest();
    h.prepare();
    auto input = signals::noise(128, 0.5f, 2);
    for (int i = 0; i < 128; ++i)
        input.setSample(1, i, -input.getSample(0, i));
    for (int k = 1; k <= 6; ++k)
    {
        auto b = input;
        h.process(b);
        // The meter starts at 1 and heads for -1, covering a fifth of the remaining gap per block:
        // 0.6 after the first, 0.28 after the second.
        EXPECT_NEAR(h.proc.stereoCorrelation.load(), -1.0 + 2.0 * std::pow(0.8, k), 1e-5) << k;
    }
}

TEST(BlockFrame, EmptyAndNonFiniteBlocksLeaveTheMeterAndStateSound)
{
    ProcessorHarness h(48000.0, 512);
    h.set("mix", 1.0f);
    h.set("echo", 1.0f);
    h.set("verb", 1.0f);
    h.set("hall", 1.0f);
    h.set("tvset", 1.0f);
    h.prepare();
    auto warm = signals::sine(300.0, 0.3f, 48000.0, 4096);
    h.process(warm);
    const float meter = h.proc.stereoCorrelation.load();

    juce::AudioBuffer<float> empty(2, 0);
    juce::MidiBuffer midi;
    h.proc.processBlock(empty, midi);
    // An empty block offers nothing to measure, so the meter keeps its exact value.
    EXPECT_EQ(h.proc.stereoCorrelation.load(), meter);

    auto poisoned = signals::sine(300.0, 0.3f, 48000.0, 512);
    poisoned.setSample(0, 10, std::numeric_limits<float>::quiet_NaN());
    poisoned.setSample(1, 20, std::numeric_limits<float>::infinity());
    poisoned.setSample(0, 30, -std::numeric_limits<float>::infinity());
    h.process(poisoned);
    EXPECT_TRUE(signals::allFinite(poisoned));
    EXPECT_TRUE(std::isfinite(h.proc.stereoCorrelation.load()));

    auto after = signals::sine(300.0, 0.3f, 48000.0, 48000);
    h.process(after);
    EXPECT_TRUE(signals::allFinite(after));
    // Silence would also be finite, so the last half second must still carry signal.
    EXPECT_GT(signals::rms(after, 0, 24000), 1e-4);
}

// Input near the float limit, amplified by a band or any feedback path, must
// not leave a non-finite value in the chain: once the input is sane again,
// the output is as if the burst had been merely loud.
TEST(BlockFrame, HugeFiniteInputLeavesNoNonFiniteState)
{
    for (const bool everyStage : {false, true})
    {
        ProcessorHarness h(48000.0, 512);
        h.setAllStagesAtRest();
        if (everyStage)
        {
            for (const char* id :
                 {"amount", "rate", "crush", "noise",  "mix",   "locut", "drive", "wear",  "pitch", "reverse",
                  "echo",   "verb", "width", "imager", "dlypp", "adpcm", "hall",  "tvset", "skip",  "slam"})
                h.set(id, 1.0f);
            h.set("srate", 2.0f);
            h.set("aux", 2.0f);
        }
        h.set("eq1on", 1.0f);
        // 12 dB is a gain of about 4, which lifts 3.0e38 past the float limit of about 3.4e38.
        h.set("eq1g", 12.0f);
        h.prepare();

        // 1.0e30 survives a gain of 4, yet its square overflows a float.
        for (const float huge : {3.0e38f, -3.4e38f, 1.0e30f})
        {
            auto burst = signals::sine(440.0, 0.3f, 48000.0, 512);
            burst.setSample(0, 100, huge);
            burst.setSample(1, 101, huge);
            h.process(burst);
        }
        auto after = signals::sine(440.0, 0.3f, 48000.0, 5 * 48000);
        h.process(after);
        // Every line has passed its longest delay and every follower has settled.
        const int tail = 4 * 48000;
        EXPECT_TRUE(signals::allFinite(after)) << everyStage;
        // Finite output could still be mute or running away, so the last second is held between an
        // RMS of 1e-3 and a peak of 10.
        EXPECT_GT(signals::rms(after, 0, tail), 1e-3) << everyStage;
        EXPECT_LT(signals::peak(after, 0, tail), 10.0) << everyStage;
    }
}

TEST(BlockFrame, ChannelsBeyondTheSecondAreUntouched)
{
    ProcessorHarness h(48000.0, 256);
    h.set("tvset", 1.0f);
    h.prepare();
    // The third channel carries noise, so both a write to it and a clear would show.
    auto b = signals::noise(256, 0.5f, 4, 3);
    const auto original = b;
    juce::MidiBuffer midi;
    h.proc.processBlock(b, midi);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(b.getSample(2, i), original.getSample(2, i));
}

TEST(BlockFrame, CharacterVoicingComesFromTheSelectedRecord)
{
    ProcessorHarness h(48000.0, 64);
    h.proc.presetBank.setContent(bankOf(12));
    // Twelve records are numbered 0 to 11, so this selects the last one.
    h.set("city", 11.0f);
    h.prepare();
    juce::AudioBuffer<float> b(2, 64);
    b.clear();
    h.process(b);
    EXPECT_EQ(h.proc.characterVoicing().driveFactor, 2.0f);
    EXPECT_EQ(h.proc.characterVoicing().noiseBed, 1);

    // One past the last record: the values no longer come from the bank, and a fallback voicing
    // applies with drive 1.15 and noise bed 0.
    h.set("city", 12.0f);
    h.process(b);
    EXPECT_EQ(h.proc.characterVoicing().driveFactor, 1.15f);
    EXPECT_EQ(h.proc.characterVoicing().rateFactor, 1.0f);
    EXPECT_EQ(h.proc.characterVoicing().noiseBed, 0);
}

TEST(BlockFrame, SnapshotIsCopiedOnTheFirstBlockAndAfterChangesOnly)
{
    ProcessorHarness h(48000.0, 64);
    // -1 marks that no copy has been made yet; the first processed block makes one.
    EXPECT_EQ(h.proc.presetSnapshotVersionInUse(), -1);
    h.prepare();
    juce::AudioBuffer<float> b(2, 64);
    b.clear();
    h.process(b);
    EXPECT_EQ(h.proc.presetSnapshotVersionInUse(), h.proc.presetBank.getVersion());
    const int copied = h.proc.presetSnapshotInUse().presets.size();
    EXPECT_EQ(copied, h.proc.presetBank.getSnapshot().presets.size());

    h.prepare(); // a preparation does not force a copy
    EXPECT_EQ(h.proc.presetSnapshotVersionInUse(), h.proc.presetBank.getVersion());

    h.proc.presetBank.setContent(bankOf(3));
    // setContent gives the bank a new version at once, while the processor keeps its old copy
    // until the next block.
    EXPECT_NE(h.proc.presetSnapshotVersionInUse(), h.proc.presetBank.getVersion());
    h.process(b);
    EXPECT_EQ(h.proc.presetSnapshotInUse().presets.size(), 3);
    EXPECT_EQ(h.proc.presetSnapshotVersionInUse(), h.proc.presetBank.getVersion());
}

TEST(BlockFrame, PowerOffLeavesOnlyThePostChainStages)
{
    ProcessorHarness h(48000.0, 512);
    h.setAllStagesAtRest();
    // These settings would change the signal in a running chain. With the power off they do
    // nothing, and since the post-chain stages are at rest, the input comes through.
    h.set("mix", 1.0f);
    h.set("crush", 1.0f);
    h.set("filter", 0.0f);
    h.set("power", 0.0f);
    h.prepare();
    const auto input = signals::sine(1000.0, 0.4f, 48000.0, 8192);
    const auto out = h.processCopy(input);
    for (int i = 0; i < input.getNumSamples(); ++i)
        ASSERT_NEAR(out.getSample(0, i), input.getSample(0, i), 1e-6f);
}

TEST(BlockFrame, ListenFadeReachesTheDryInputWithin83ms)
{
    for (double rate : {44100.0, 96000.0})
    {
        ProcessorHarness h(rate, 512);
        h.setAllStagesAtRest();
        h.set("tvset", 1.0f);
        h.set("slam", 1.0f);
        h.prepare();
        const auto input = signals::sine(500.0, 0.5f, rate, (int)(rate * 0.3));
        h.proc.startListening();
        const auto out = h.processCopy(input, 256);
        // At 44.1 kHz this is 3682.35 rounded up, sample 3683; from there on about 0.1 % of the
        // 0.5 peak may remain.
        const int settled = (int)std::ceil(rate * 0.0835);
        for (int i = settled; i < input.getNumSamples(); ++i)
            ASSERT_NEAR(out.getSample(0, i), input.getSample(0, i), 0.001 * 0.5 + 1e-6) << rate << " " << i;
        // Sample 40 must still differ: the change is a fade, not a jump, and the stages were at
        // work before it.
        EXPECT_GT(std::abs(out.getSample(0, 40) - input.getSample(0, 40)), 1e-6f);
    }
}
} // namespace
