#include "LiveEditorSupport.h"
#include "support/ProcessorHarness.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
// The window comes and goes while the processor lives on in the host: a
// listen, a capture, a bank change or a preparation may fall into the gap,
// and several instances may each have a window open.
class ScreenLifetime : public ::testing::Test
{
protected:
    void SetUp() override { harness.prepare(); }

    std::unique_ptr<VekScreen> openScreen(VekAudioProcessor& processor)
    {
        auto s = std::make_unique<VekScreen>(processor);
        s->setSize(522, 358);
        s->seedRandomForTesting(5);
        s->setClockForTesting([this] { return clock; });
        return s;
    }

    static void settle(VekScreen& s)
    {
        s.setPower(true);
        for (int i = 0; i < 40; ++i)
            s.tickForTesting();
    }

    // Runs the audio thread until the processor's capture state reaches the wanted one.
    static bool runUntil(live::AudioThread& audio, VekAudioProcessor& p, MatchState wanted)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (p.matchState.load() != (int)wanted)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            audio.waitForBlocks(8);
        }
        return true;
    }

    juce::MouseEvent event(VekScreen& s, float x, float y, bool right = false)
    {
        return live::mouseEvent(s, {x, y},
                                juce::ModifierKeys(right ? juce::ModifierKeys::rightButtonModifier
                                                         : juce::ModifierKeys::leftButtonModifier));
    }

    ProcessorHarness harness{48000.0, 512};
    juce::uint32 clock = 400000;
};

TEST_F(ScreenLifetime, AListenLeftRunningWhenTheWindowClosesIsMatchedByTheNextWindow)
{
    auto screen = openScreen(harness.proc);
    settle(*screen);
    harness.proc.startListening();
    ASSERT_EQ(harness.proc.matchState.load(), (int)MatchState::listening);
    screen.reset();

    live::AudioThread audio(harness.proc);
    audio.start();
    ASSERT_TRUE(runUntil(audio, harness.proc, MatchState::captured));
    audio.stop();
    // Nobody is there to analyse it: the capture waits.
    EXPECT_EQ(harness.proc.matchState.load(), (int)MatchState::captured);

    screen = openScreen(harness.proc);
    GestureRecorder recorder(harness.proc);
    screen->tickForTesting();
    EXPECT_EQ(harness.proc.matchState.load(), (int)MatchState::idle);
    EXPECT_EQ(screen->toastText, "AI MATCHED");
    EXPECT_EQ(screen->page, VekScreen::eqPage);
    EXPECT_FALSE(screen->matchLines.isEmpty());
    EXPECT_TRUE(live::gesturesClosed(recorder));
    EXPECT_TRUE(live::parametersInRange(harness.proc));
}

TEST_F(ScreenLifetime, AWindowClosedWithTheMatchDueLeavesItToTheNextEvenWhileSwitchedOff)
{
    auto screen = openScreen(harness.proc);
    settle(*screen);
    harness.proc.startListening();
    live::AudioThread audio(harness.proc);
    audio.start();
    ASSERT_TRUE(runUntil(audio, harness.proc, MatchState::captured));
    audio.stop();
    screen.reset(); // closed before its timer came round

    // The next window opens with the power off: the match waits for it to come on.
    harness.set("power", 0.0f);
    screen = openScreen(harness.proc);
    ASSERT_EQ(screen->powerState, VekScreen::offState);
    for (int i = 0; i < 5; ++i)
        screen->tickForTesting();
    EXPECT_EQ(harness.proc.matchState.load(), (int)MatchState::captured);
    screen->setPower(true);
    screen->tickForTesting();
    EXPECT_EQ(harness.proc.matchState.load(), (int)MatchState::idle);
    EXPECT_EQ(screen->toastText, "AI MATCHED");
}

// Closing the window in the middle of a drag: the release never comes, and
// the host must still see the gesture end, or it keeps the parameter touched.
struct DragClose
{
    const char* name;
    int page;
    float x, y;
};

std::ostream& operator<<(std::ostream& out, const DragClose& c)
{
    return out << c.name;
}

class ScreenClosedMidDrag : public ScreenLifetime, public ::testing::WithParamInterface<DragClose>
{
};

TEST_P(ScreenClosedMidDrag, EndsTheGesture)
{
    auto screen = openScreen(harness.proc);
    settle(*screen);
    screen->setPage(GetParam().page);
    screen->tickForTesting();
    GestureRecorder recorder(harness.proc);
    screen->mouseDown(event(*screen, GetParam().x, GetParam().y));
    screen->mouseDrag(event(*screen, GetParam().x + 30.0f, GetParam().y - 5.0f));
    ASSERT_GT(recorder.count(GestureRecorder::Kind::begin), 0) << "no drag began";

    screen.reset();

    EXPECT_TRUE(live::gesturesClosed(recorder));
}

INSTANTIATE_TEST_SUITE_P(Pages, ScreenClosedMidDrag,
                         ::testing::Values(DragClose{"PlayPad", VekScreen::playPage, 261.0f, 179.0f},
                                           DragClose{"SetupBar", VekScreen::setupPage, 300.0f, 90.0f},
                                           DragClose{"TweakBar", VekScreen::tweakPage, 261.0f, 179.0f},
                                           DragClose{"DelayEcho", VekScreen::delayPage, 261.0f, 182.6f},
                                           DragClose{"ImagerFader", VekScreen::imagerPage, 500.0f, 179.0f}),
                         [](const ::testing::TestParamInfo<DragClose>& p)
                         { return std::string(p.param.name); });

TEST_F(ScreenLifetime, ABankChangedWhileTheWindowIsClosedShowsInTheNextOne)
{
    {
        auto screen = openScreen(harness.proc);
        settle(*screen);
    }
    // The character "city" selects, renamed from the message thread and from
    // another one, as a host's loader might.
    const int selected = (int)std::lround(harness.get("city"));
    auto bank = harness.proc.presetBank.getSnapshot();
    ASSERT_GT(bank.presets.size(), selected);
    bank.presets.getReference(selected).name = "FIRST";
    harness.proc.presetBank.setContent(bank);
    bank.presets.getReference(selected).name = "SECOND";
    std::thread([&] { harness.proc.presetBank.setContent(bank); }).join();
    // The change from the other thread is announced later, to no window.

    // The SETUP page of the next window shows the row of "city" with the new name.
    auto screen = openScreen(harness.proc);
    settle(*screen);
    int cityRow = 0;
    while (juce::String(VekScreen::setupRows[(size_t)cityRow].parameterId) != "city")
        ++cityRow;
    screen->setupScroll = std::min(cityRow, VekScreen::maxSetupScroll);
    screen->drawSetupLayer();
    const auto showingSecond = screen->setupLayer;
    bank.presets.getReference(selected).name = "SECOND";
    harness.proc.presetBank.setContent(bank);
    EXPECT_EQ(screen->setupLayer, showingSecond) << "the same content drew another picture";

    // A later change reaches the open window at once.
    bank.presets.getReference(selected).name = "THIRD";
    harness.proc.presetBank.setContent(bank);
    EXPECT_NE(screen->setupLayer, showingSecond);
    saveTestPicture(live::paintComponent(*screen), "lifetime-setup-after-bank-change");
}

TEST_F(ScreenLifetime, TwoInstancesEachWithItsWindowStayApart)
{
    ProcessorHarness second{44100.0, 256};
    second.prepare();
    auto screenA = openScreen(harness.proc);
    auto screenB = openScreen(second.proc);
    settle(*screenA);
    settle(*screenB);
    live::AudioThread audioA(harness.proc), audioB(second.proc, 256, 44100.0);
    audioA.start();
    audioB.start();

    harness.proc.startListening();
    ASSERT_TRUE(runUntil(audioA, harness.proc, MatchState::captured));
    const float widthB = second.get("width");
    screenB->tickForTesting();
    EXPECT_EQ(screenB->page, VekScreen::setupPage);
    EXPECT_EQ(harness.proc.matchState.load(), (int)MatchState::captured)
        << "the other window took the capture";
    screenA->tickForTesting();
    EXPECT_EQ(screenA->toastText, "AI MATCHED");
    EXPECT_EQ(screenB->page, VekScreen::setupPage);
    EXPECT_EQ(second.get("width"), widthB);

    // Closing one window leaves the other's bank notifications alone.
    screenA.reset();
    auto bank = second.proc.presetBank.getSnapshot();
    second.proc.presetBank.setContent(bank);
    for (int i = 0; i < 5; ++i)
        screenB->tickForTesting();
    audioA.stop();
    audioB.stop();
    EXPECT_TRUE(live::parametersInRange(harness.proc));
    EXPECT_TRUE(live::parametersInRange(second.proc));
}

TEST_F(ScreenLifetime, PreparedAgainWithTheWindowOpenDropsTheListenAndKeepsDrawing)
{
    auto screen = openScreen(harness.proc);
    settle(*screen);
    live::AudioThread audio(harness.proc);
    audio.start();
    harness.proc.startListening();
    audio.waitForBlocks(50);
    audio.stop();

    // Released and prepared at another rate and block size, as a host changing its device does.
    harness.proc.releaseResources();
    harness.prepare(96000.0, 1024);
    for (int i = 0; i < 5; ++i)
        screen->tickForTesting();
    EXPECT_EQ(harness.proc.matchState.load(), (int)MatchState::idle);

    live::AudioThread audio96(harness.proc, 1024, 96000.0);
    audio96.start();
    for (int page = 0; page < VekScreen::numPages; ++page)
    {
        screen->setPage(page);
        for (int i = 0; i < 3; ++i)
            screen->tickForTesting();
        live::paintComponent(*screen);
    }
    // A listen at the new rate runs through to its match.
    screen->setPage(VekScreen::setupPage);
    harness.proc.startListening();
    ASSERT_TRUE(runUntil(audio96, harness.proc, MatchState::captured));
    audio96.stop();
    screen->tickForTesting();
    EXPECT_EQ(screen->toastText, "AI MATCHED");
    EXPECT_TRUE(live::parametersInRange(harness.proc));
}

TEST_F(ScreenLifetime, PreparedAgainWithACaptureWaitingDropsIt)
{
    auto screen = openScreen(harness.proc);
    settle(*screen);
    live::AudioThread audio(harness.proc);
    audio.start();
    harness.proc.startListening();
    ASSERT_TRUE(runUntil(audio, harness.proc, MatchState::captured));
    audio.stop();

    harness.prepare(22050.0, 64);
    const auto before = harness.proc.parameters.copyState().toXmlString();
    screen->tickForTesting();
    EXPECT_EQ(harness.proc.matchState.load(), (int)MatchState::idle);
    EXPECT_NE(screen->toastText, "AI MATCHED");
    EXPECT_EQ(harness.proc.parameters.copyState().toXmlString(), before);
}
} // namespace
