#include "LiveEditorSupport.h"
#include "editor/KorvalenPluginProcessor.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// The window at work while the host runs: a processing thread runs blocks,
// another thread sets parameters as a host's automation does, and the
// message thread ticks the screen, paints it, drags its controls, listens
// and matches. Meant for the thread sanitizer, which sees every shared
// access; in a plain build it checks only that all of it ends well.

// A host's automation: values set from a thread of its own, as the plug-in
// wrapper applies them, with the listeners told on that thread.
class AutomationThread
{
public:
    explicit AutomationThread(VekAudioProcessor& p) : processor(p) {}
    ~AutomationThread() { stop(); }

    void start()
    {
        running.store(true);
        worker = std::thread(
            [this]
            {
                std::mt19937 rng(99);
                std::uniform_real_distribution<float> value(0.0f, 1.0f);
                const auto& all = processor.getParameters();
                while (running.load())
                {
                    auto* parameter = all[(int)(rng() % (unsigned)all.size())];
                    // The power switch stays on, or the screen has nothing to draw.
                    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
                        ranged != nullptr && ranged->paramID == "power")
                        continue;
                    const float v = value(rng);
                    parameter->setValue(v);
                    parameter->sendValueChangedMessageToListeners(v);
                    changes.fetch_add(1);
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            });
    }

    void stop()
    {
        running.store(false);
        if (worker.joinable())
            worker.join();
    }

    std::atomic<int> changes{0};

private:
    VekAudioProcessor& processor;
    std::atomic<bool> running{false};
    std::thread worker;
};

class ThreadSafetyEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        harness.prepare();
        screen = std::make_unique<VekScreen>(harness.proc);
        screen->setSize(522, 358);
        screen->seedRandomForTesting(17);
        screen->setPower(true);
        for (int i = 0; i < 40; ++i)
            screen->tickForTesting();
    }

    void TearDown() override
    {
        automation.stop();
        audio.stop();
        screen.reset();
    }

    juce::MouseEvent event(float x, float y, int clicks = 1)
    {
        return live::mouseEvent(*screen, {x, y}, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                                clicks);
    }

    // One round of the message thread's work on a page.
    void workOn(int page, int round)
    {
        screen->setPage(page);
        const float x = 60.0f + (float)((round * 37) % 400), y = 40.0f + (float)((round * 53) % 280);
        screen->mouseDown(event(x, y));
        screen->mouseDrag(event(x + 15.0f, y - 10.0f));
        screen->tickForTesting();
        screen->mouseUp(event(x + 15.0f, y - 10.0f));
        screen->tickForTesting();
        live::paintComponent(*screen);
    }

    ProcessorHarness harness{48000.0, 256};
    std::unique_ptr<VekScreen> screen;
    live::AudioThread audio{harness.proc, 256};
    AutomationThread automation{harness.proc};
};

TEST_F(ThreadSafetyEditor, ScreenTicksPaintsAndDragsWhileAudioAndAutomationRun)
{
    audio.start();
    automation.start();
    for (int round = 0; round < 4; ++round)
        for (int page = 0; page < VekScreen::numPages; ++page)
            workOn(page, round);
    automation.stop();
    audio.stop();
    EXPECT_GT(audio.blocks.load(), 0);
    EXPECT_GT(automation.changes.load(), 0);
    EXPECT_TRUE(live::screenIndicesInRange(*screen));
}

TEST_F(ThreadSafetyEditor, AListenIsCapturedAndMatchedWhileAutomationRuns)
{
    audio.start();
    automation.start();
    screen->setPage(VekScreen::setupPage);
    harness.proc.startListening();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool matched = false;
    int round = 0;
    // The result may arrive on any tick, those of the page work included, and a
    // press there may clear it again at once: any change of the lines counts.
    const int version = screen->matchLinesVersion;
    while (!matched && std::chrono::steady_clock::now() < deadline)
    {
        screen->tickForTesting();
        matched = screen->matchLinesVersion != version;
        // The spectrum pages read the audio thread's analysis buffers.
        if (!matched)
        {
            workOn(round % 2 == 0 ? VekScreen::eqPage : VekScreen::imagerPage, round);
            ++round;
        }
        if (!matched && harness.proc.matchState.load() == (int)MatchState::idle)
            harness.proc.startListening(); // a capture whose match failed: listen again
    }
    automation.stop();
    audio.stop();
    EXPECT_TRUE(matched);
}

TEST_F(ThreadSafetyEditor, TheWindowClosesAndOpensWhileAudioAndAutomationRun)
{
    audio.start();
    automation.start();
    for (int round = 0; round < 6; ++round)
    {
        screen.reset();
        screen = std::make_unique<VekScreen>(harness.proc);
        screen->setSize(522, 358);
        screen->setPower(true);
        for (int i = 0; i < 3; ++i)
            screen->tickForTesting();
        workOn(round % VekScreen::numPages, round);
    }
    automation.stop();
    audio.stop();
    EXPECT_TRUE(live::parametersInRange(harness.proc));
}
// The whole window as the bundle makes it: its knobs, lamps and character
// display follow the automation through the framework's attachments while
// the screen is dragged and the host's thread sets values.
TEST(ThreadSafetyEditorWindow, TheWholeWindowTicksAndPaintsWhileAudioAndAutomationRun)
{
    KorvalenPluginProcessor processor;
    processor.prepareToPlay(48000.0, 256);
    live::AudioThread audio(processor, 256);
    AutomationThread automation(processor);
    audio.start();
    automation.start();
    for (int opening = 0; opening < 3; ++opening)
    {
        auto* editor = dynamic_cast<VekEditor*>(processor.createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        auto& screen = editor->getScreen();
        screen.setPower(true);
        for (int round = 0; round < 24; ++round)
        {
            editor->tickForTesting();
            screen.tickForTesting();
            screen.setPage(round % VekScreen::numPages);
            const juce::Point<float> at{100.0f + (float)(round * 13 % 300),
                                        60.0f + (float)(round * 29 % 240)};
            const auto mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
            screen.mouseDown(live::mouseEvent(screen, at, mods));
            screen.mouseDrag(live::mouseEvent(screen, at.translated(12.0f, 8.0f), mods));
            screen.mouseUp(live::mouseEvent(screen, at.translated(12.0f, 8.0f), mods));
            if (round % 6 == 0)
                live::paintComponent(*editor);
        }
        processor.editorBeingDeleted(editor);
        delete editor;
    }
    automation.stop();
    audio.stop();
    EXPECT_GT(audio.blocks.load(), 0);
    EXPECT_TRUE(live::parametersInRange(processor));
}
} // namespace
