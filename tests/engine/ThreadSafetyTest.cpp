#include <gtest/gtest.h>

#include "support/ProcessorHarness.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
constexpr int blockSize = 32;
constexpr int blocksToProcess = 500;
} // namespace

// The host's message thread moves every parameter while the audio thread
// runs; the sanitizer run of this test checks the handover is race free.
TEST(ThreadSafety, EveryParameterMovesWhileBlocksAreProcessed)
{
    ProcessorHarness h(48000.0, blockSize);
    h.prepare();

    const auto& params = h.proc.getParameters();
    ASSERT_FALSE(params.isEmpty());

    std::atomic<bool> started{false};
    std::atomic<bool> sweeping{false};
    std::atomic<bool> finished{false};
    std::atomic<int> nonFiniteBlocks{0};

    std::thread audio(
        [&]
        {
            const auto input = signals::noise(blockSize, 0.5f, 7);
            juce::AudioBuffer<float> buffer(2, blockSize);
            juce::MidiBuffer midi;
            started = true;
            // On a loaded machine the blocks could otherwise all run before the first sweep.
            while (!sweeping)
                std::this_thread::yield();
            for (int k = 0; k < blocksToProcess; ++k)
            {
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom(ch, 0, input, ch, 0, blockSize);
                h.proc.processBlock(buffer, midi);
                if (!signals::allFinite(buffer))
                    ++nonFiniteBlocks;
            }
            finished = true;
        });

    while (!started)
        std::this_thread::yield();

    // Sweeps cover both ends of every range, switches and choices included.
    int sweeps = 0;
    juce::Random random(42);
    sweeping = true;
    do
    {
        for (int i = 0; i < params.size(); ++i)
        {
            const float v = (sweeps % 3 == 0) ? 0.0f : (sweeps % 3 == 1) ? 1.0f : random.nextFloat();
            params[i]->setValueNotifyingHost(v);
        }
        ++sweeps;
    } while (!finished);
    audio.join();

    EXPECT_EQ(nonFiniteBlocks.load(), 0);
    EXPECT_GT(sweeps, 0);
    for (auto* p : params)
    {
        const float v = p->getValue();
        EXPECT_TRUE(std::isfinite(v) && v >= 0.0f && v <= 1.0f) << p->getName(64);
    }
}
