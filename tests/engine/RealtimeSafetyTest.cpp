#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"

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

size_t allocationsWhileProcessing(ProcessorHarness& h, int blocks, int blockSize)
{
    const auto input = signals::noise(blockSize, 0.5f, 13);
    juce::AudioBuffer<float> b(2, blockSize);
    juce::MidiBuffer midi;
    ScopedAllocationCounter counter;
    for (int k = 0; k < blocks; ++k)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::copy(b.getWritePointer(ch), input.getReadPointer(ch), blockSize);
        h.proc.processBlock(b, midi);
    }
    return counter.count();
}

TEST(RealtimeSafety, TheCounterSeesBothKindsOfAllocation)
{
    ScopedAllocationCounter counter;
    auto* viaNew = new std::vector<float>(16);
    juce::HeapBlock<float> viaMalloc(64);
    EXPECT_GE(counter.count(), 2u);
    delete viaNew;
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
        allocationsWhileProcessing(h, 4, 512); // the first block copies the bank
        EXPECT_EQ(allocationsWhileProcessing(h, 200, 512), 0u) << everyStage;

        // While listening (the dry copy and the capture are preallocated).
        h.proc.startListening();
        EXPECT_EQ(allocationsWhileProcessing(h, 200, 512), 0u) << everyStage;
    }
}

TEST(RealtimeSafety, OnlyABankChangeOrALongerBlockMayAllocate)
{
    ProcessorHarness h(48000.0, 256);
    h.prepare();
    allocationsWhileProcessing(h, 2, 256);

    PresetSnapshot s;
    s.presets.add(PresetRecord{});
    h.proc.presetBank.setContent(s);
    allocationsWhileProcessing(h, 1, 256);
    EXPECT_EQ(allocationsWhileProcessing(h, 20, 256), 0u);

    // A block longer than announced grows the dry copy once, while listening.
    h.proc.startListening();
    allocationsWhileProcessing(h, 1, 1024);
    EXPECT_EQ(allocationsWhileProcessing(h, 20, 1024), 0u);
}
} // namespace
