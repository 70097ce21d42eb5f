#include "editor/KorvalenPluginProcessor.h"

#include "support/GestureRecorder.h"
#include "support/PostedMessages.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
constexpr int blockSize = 256;
constexpr int cycles = 50;

} // namespace

// A host opens and closes the window again and again while its audio thread
// keeps processing; the sanitizer runs of this test check that nothing of a
// closed window is touched afterwards and that the handover is race free.
TEST(EditorReliability, OpenAndCloseFiftyTimesWhileBlocksAreProcessed)
{
    // The processor the bundle ships, so that the window is made as a host makes it.
    KorvalenPluginProcessor proc;
    proc.prepareToPlay(48000.0, blockSize);

    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::atomic<int> nonFiniteBlocks{0};

    std::thread audio(
        [&]
        {
            const auto input = signals::noise(blockSize, 0.5f, 11);
            juce::AudioBuffer<float> buffer(2, blockSize);
            juce::MidiBuffer midi;
            while (running)
            {
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom(ch, 0, input, ch, 0, blockSize);
                proc.processBlock(buffer, midi);
                if (!signals::allFinite(buffer))
                    ++nonFiniteBlocks;
                ++blocks;
            }
        });

    GestureRecorder recorder(proc);
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        auto* editor = dynamic_cast<VekEditor*>(proc.createEditorIfNeeded());
        ASSERT_NE(editor, nullptr) << "cycle " << cycle;
        EXPECT_EQ(proc.getActiveEditor(), editor);

        editor->tickForTesting();
        editor->getScreen().tickForTesting();
        if (cycle % 5 == 0)
            (void)editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);

        // A jack click now and then: the processor keeps the value after the window goes.
        if (cycle % 10 == 3)
        {
            const auto at = juce::Point<float>(575.0f, 599.0f);
            const auto now = juce::Time::getCurrentTime();
            editor->mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                               juce::ModifierKeys::leftButtonModifier,
                                               juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f,
                                               0.0f, editor, editor, now, at, now, 1, false));
        }

        // As the plug-in's wrapper does when the host closes the view.
        proc.editorBeingDeleted(editor);
        delete editor;
        EXPECT_EQ(proc.getActiveEditor(), nullptr);
        deliverPostedMessages();
    }

    // Let the audio thread run on a little after the last window has gone.
    const int before = blocks.load();
    while (blocks.load() < before + 4)
        std::this_thread::yield();
    running = false;
    audio.join();

    EXPECT_EQ(nonFiniteBlocks.load(), 0);
    EXPECT_GT(blocks.load(), cycles);
    EXPECT_TRUE(recorder.balanced());
    EXPECT_EQ(recorder.count(GestureRecorder::Kind::begin, "aux"), 5);
    // Five clicks on the headphones jack, each toggling: plugged in at the end.
    EXPECT_NEAR(proc.parameters.getParameter("aux")->getValue(), 0.5f, 1e-6);
}
