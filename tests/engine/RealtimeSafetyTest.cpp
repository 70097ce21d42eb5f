/*
 * Checks that processing, once warmed up, neither allocates nor takes locks. The helper
 * whileProcessing runs noise through the processor under a probe and returns what was counted; the
 * tests drop its first result, which absorbs one-time work, and require zero allocations from a
 * later one. A separate test checks that the probe counts at all, since a probe that records
 * nothing would also report zero.
 */
#include <gtest/gtest.h>

#include "support/ProcessorHarness.h"
#include "support/RealtimeProbe.h"

namespace
{
void setEveryStageOn(ProcessorHarness& h)
{
    for (const char* id : {"amount", "rate", "crush", "noise", "mix", "locut", "drive", "wear", "reverse",
                           "echo", "verb", "imager", "dlypp", "adpcm", "hall", "tvset", "skip", "slam"})
        h.set(id, 1.0f);
    h.set("pitch", 1.0f);
    h.set("width", 1.0f);
    h.set("srate", 2.0f);
    h.set("dlydiv", 3.0f);
    h.set("nspu", 1.0f);
    h.set("aux", 2.0f);
    // The bands get differing settings: band 6, for example, gets +6 gain, dyn on, t 2 and ch 0,
    // while band 1 gets -6, dyn off, t 1 and ch 1.
    for (int n = 1; n <= 8; ++n)
    {
        const juce::String band = "eq" + juce::String(n);
        h.set(band + "on", 1.0f);
        h.set(band + "g", n % 2 == 0 ? 6.0f : -6.0f);
        h.set(band + "dyn", n % 3 == 0 ? 1.0f : 0.0f);
        h.set(band + "t", (float)(n % 4));
        h.set(band + "ch", (float)(n % 3));
    }
}

korvalen::realtime::ProbeCounts whileProcessing(ProcessorHarness& h, int blocks, int blockSize)
{
    const auto input = signals::noise(blockSize, 0.5f, 13);
    juce::AudioBuffer<float> b(2, blockSize);
    juce::MidiBuffer midi;
    // Starts only after the buffers exist, so their own allocations are not counted.
    korvalen::realtime::ScopedProbe probe;
    for (int k = 0; k < blocks; ++k)
    {
        // processBlock overwrites b with its output, so the input is copied in afresh for each
        // block.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::copy(b.getWritePointer(ch), input.getReadPointer(ch), blockSize);
        h.proc.processBlock(b, midi);
    }
    return probe.counts();
}

TEST(RealtimeSafety, TheProbeSeesAllocationsAndLocks)
{
    // A sanitizer owns the allocator then, and nothing can be counted.
    if (!korvalen::realtime::probeIsActive())
        GTEST_SKIP();
    korvalen::realtime::ScopedProbe probe;
    auto* viaNew = new std::vector<float>(16);
    juce::HeapBlock<float> viaMalloc(64);
    EXPECT_GE(probe.counts().allocations, 2u);
    delete viaNew;

    juce::CriticalSection lock;
    {
        const juce::ScopedLock held(lock);
    }
    EXPECT_GE(probe.counts().locks, 1u);
}

TEST(RealtimeSafety, SteadyProcessingAllocatesNothing)
{
    for (bool everyStage : {false, true})
    {
        ProcessorHarness h(48000.0, 512);
        h.playHead.setTempo(120.0);
        h.playHead.setPlaying(0.0, 0.0);
        h.attachPlayHead();
        if (everyStage)
            setEveryStageOn(h);
        h.prepare();
        whileProcessing(h, 4, 512); // the first block copies the bank
        const auto steady = whileProcessing(h, 200, 512);
        EXPECT_EQ(steady.allocations, 0u) << everyStage;
        // Attempts that do not wait count too, so even a try-lock in the steady state fails the
        // test.
        EXPECT_EQ(steady.locks + steady.tryLocks, 0u) << everyStage;

        // While listening (the dry copy and the capture are preallocated).
        h.proc.startListening();
        const auto listening = whileProcessing(h, 200, 512);
        EXPECT_EQ(listening.allocations, 0u) << everyStage;
        EXPECT_EQ(listening.locks + listening.tryLocks, 0u) << everyStage;
    }
}

TEST(RealtimeSafety, OnlyABankChangeOrALongerBlockMayAllocate)
{
    ProcessorHarness h(48000.0, 256);
    h.prepare();
    whileProcessing(h, 2, 256);

    // New bank content may cost the next block an allocation, so that block's counts are dropped
    // and the 20 after it must show none.
    PresetSnapshot s;
    s.presets.add(PresetRecord{});
    h.proc.presetBank.setContent(s);
    whileProcessing(h, 1, 256);
    EXPECT_EQ(whileProcessing(h, 20, 256).allocations, 0u);

    // A block longer than announced grows the dry copy once, while listening.
    h.proc.startListening();
    whileProcessing(h, 1, 1024);
    EXPECT_EQ(whileProcessing(h, 20, 1024).allocations, 0u);
}
} // namespace
