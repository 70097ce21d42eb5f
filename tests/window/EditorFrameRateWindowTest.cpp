#include "editor/KorvalenPluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace juce
{
// Defined by the Linux message loop: one message, waiting for it when none is pending.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

// The editor in a real window on the display while music runs through the
// processor on a thread of its own, paced by the clock as a host's audio
// thread is: the screen must render every one of its 26 frames a second, each
// painted once, however little the window spends on them.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;

class PacedAudio
{
public:
    explicit PacedAudio(juce::AudioProcessor& p) : processor(p)
    {
        worker = std::thread(
            [this]
            {
                juce::AudioBuffer<float> buffer(2, blockSize);
                juce::MidiBuffer midi;
                auto next = std::chrono::steady_clock::now();
                for (int64_t position = 0; running.load(); position += blockSize)
                {
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const double t = (double)(position + i) / sampleRate;
                        const float v = (float)(0.3 * std::sin(6.283185307 * 220.0 * t) +
                                                0.2 * std::sin(6.283185307 * 55.0 * t));
                        buffer.setSample(0, i, v);
                        buffer.setSample(1, i, 0.8f * v);
                    }
                    processor.processBlock(buffer, midi);
                    next += std::chrono::microseconds(10000);
                    std::this_thread::sleep_until(next);
                }
            });
    }

    ~PacedAudio()
    {
        running.store(false);
        worker.join();
    }

private:
    juce::AudioProcessor& processor;
    std::atomic<bool> running{true};
    std::thread worker;
};

// Keeps the message loop awake while it runs for a while.
class Waker : private juce::Timer
{
public:
    Waker() { startTimer(50); }
    ~Waker() override { stopTimer(); }

    static void runFor(double seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end)
            juce::dispatchNextMessageOnSystemQueue(false);
    }

private:
    void timerCallback() override {}
};

class EditorFrameRateWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs an X display";
        processor.setPlayConfigDetails(2, 2, sampleRate, blockSize);
        processor.prepareToPlay(sampleRate, blockSize);
        editor.reset(dynamic_cast<VekEditor*>(processor.createEditorIfNeeded()));
        ASSERT_NE(editor, nullptr);
        holder.setOpaque(true);
        holder.addAndMakeVisible(*editor);
        holder.setSize(editor->getWidth(), editor->getHeight());
        holder.setTopLeftPosition(40, 40);
        holder.addToDesktop(0);
        holder.setVisible(true);
        audio = std::make_unique<PacedAudio>(processor);
        Waker::runFor(1.5); // the power-on splash passes
    }

    void TearDown() override
    {
        audio.reset();
        if (holder.isOnDesktop())
            holder.removeFromDesktop();
        holder.removeAllChildren();
        editor.reset();
    }

    struct Rates
    {
        double frames, editorPaints;
    };

    Rates ratesOn(int page)
    {
        auto& screen = editor->getScreen();
        screen.setPage(page);
        Waker::runFor(0.5);
        const int frames = screen.renderedFrames, paints = editor->getPaintCount();
        const auto start = std::chrono::steady_clock::now();
        Waker::runFor(3.0);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return {(screen.renderedFrames - frames) / seconds, (editor->getPaintCount() - paints) / seconds};
    }

    KorvalenPluginProcessor processor;
    std::unique_ptr<VekEditor> editor;
    juce::Component holder;
    std::unique_ptr<PacedAudio> audio;
    Waker waker;
};

struct PageCase
{
    const char* name;
    int page;
};

void PrintTo(const PageCase& c, std::ostream* os)
{
    *os << c.name;
}

class EditorFrameRateOnPage : public EditorFrameRateWindow, public ::testing::WithParamInterface<PageCase>
{
};
} // namespace

TEST_P(EditorFrameRateOnPage, RendersTwentySixFramesASecondEachPaintedOnce)
{
    ASSERT_EQ(editor->getScreen().powerState, VekScreen::onState);
    const auto rates = ratesOn(GetParam().page);
    EXPECT_NEAR(rates.frames, 26.0, 2.0);
    // One tick drives the screen and the window: a frame is painted once, not twice.
    EXPECT_LE(rates.editorPaints, rates.frames + 1.0);
    EXPECT_GE(rates.editorPaints, rates.frames - 2.0) << "the spill follows every frame";
}

const PageCase framePages[]{{"Play", VekScreen::playPage}, {"Eq", VekScreen::eqPage}};

INSTANTIATE_TEST_SUITE_P(Pages, EditorFrameRateOnPage, ::testing::ValuesIn(framePages),
                         [](const ::testing::TestParamInfo<PageCase>& c)
                         { return std::string(c.param.name); });
