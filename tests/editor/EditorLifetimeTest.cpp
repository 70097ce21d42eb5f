/*
 * Closes, reopens and doubles the editor window around a living processor and checks that listens,
 * drags and bank changes survive it. The processor holds the match state: startListening() sets it
 * to listening, audio blocks bring it to captured, and a tick of a switched-on screen makes the
 * match and returns it to idle. The tests walk this chain by hand, starting and stopping the audio
 * thread and calling the ticks themselves, so that each state can be checked in between. The first
 * tests use a bare screen on a processor harness, the later ones a whole editor created and
 * deleted through the plug-in processor.
 */
#include "LiveEditorSupport.h"
#include "editor/KorvalenPluginProcessor.h"
#include "support/ProcessorHarness.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

namespace
{
// The window comes and goes while the processor lives on in the host: a
// listen, a capture, a bank change or a preparation may fall into the gap,
// and several instances may each have a window open.
class ScreenLifetime : public ::testing::Test
{
protected:
    void SetUp() override { harness.prepare(); }

    // The caller owns the screen, and resetting the pointer is how these tests close the window.
    // Size, random seed and clock are fixed so that runs repeat.
    std::unique_ptr<VekScreen> openScreen(VekAudioProcessor& processor)
    {
        auto s = std::make_unique<VekScreen>(processor);
        s->setSize(522, 358);
        s->seedRandomForTesting(5);
        // The clock stands still, so no toast can run out between ticks. The lambda holds the
        // fixture's pointer, so a screen must not outlive its test.
        s->setClockForTesting([this] { return clock; });
        return s;
    }

    // Tests that listen call this before startListening(), so that none of the forty ticks can use
    // up the capture they are about to wait for.
    static void settle(VekScreen& s)
    {
        s.setPower(true);
        for (int i = 0; i < 40; ++i)
            s.tickForTesting();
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
    // No audio thread exists yet, so the state cannot move past listening before the window is
    // closed.
    harness.proc.startListening();
    ASSERT_EQ(harness.proc.matchState.load(), (int)MatchState::listening);
    screen.reset();

    live::AudioThread audio(harness.proc);
    audio.start();
    ASSERT_TRUE(audio.runUntil(MatchState::captured));
    audio.stop();
    // Nobody is there to analyse it: the capture waits.
    EXPECT_EQ(harness.proc.matchState.load(), (int)MatchState::captured);

    screen = openScreen(harness.proc);
    // Attached before the tick, so that it sees whatever gestures the match makes on the
    // parameters.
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
    // Unlike the test above, the capture completes while the first window is still open; with no
    // tick in between, that window never gets to analyse it.
    harness.proc.startListening();
    live::AudioThread audio(harness.proc);
    audio.start();
    ASSERT_TRUE(audio.runUntil(MatchState::captured));
    audio.stop();
    screen.reset(); // closed before its timer came round

    // The next window opens with the power off: the match waits for it to come on.
    harness.set("power", 0.0f);
    screen = openScreen(harness.proc);
    // A new screen takes its power state from the parameter, so this confirms that the ticks below
    // really run switched off.
    ASSERT_EQ(screen->powerState, VekScreen::offState);
    for (int i = 0; i < 5; ++i)
        screen->tickForTesting();
    EXPECT_EQ(harness.proc.matchState.load(), (int)MatchState::captured);
    screen->setPower(true);
    // One tick after the power comes on is enough: the waiting capture is not lost, and no new
    // listen is needed.
    screen->tickForTesting();
    EXPECT_EQ(harness.proc.matchState.load(), (int)MatchState::idle);
    EXPECT_EQ(screen->toastText, "AI MATCHED");
}

// Closing the window in the middle of a drag: the release never comes, and
// the host must still see the gesture end, or it keeps the parameter touched.
struct DragClose
{
    // Becomes the suffix of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    int page;
    // Where the button is pressed, in the screen's own coordinates; the point must lie on
    // something that can be dragged on that page.
    float x, y;
};

// GoogleTest uses this to print the parameter in its reports instead of dumping the bytes of the
// struct.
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
    // Attached after the page change, so that what it counts comes from the drag and from the
    // closing.
    GestureRecorder recorder(harness.proc);
    screen->mouseDown(event(*screen, GetParam().x, GetParam().y));
    // The drag moves 30 to the right and 5 up. For ImagerFader that ends at x = 530, beyond the
    // 522 wide screen, as a held mouse may.
    screen->mouseDrag(event(*screen, GetParam().x + 30.0f, GetParam().y - 5.0f));
    // If the press missed its control, there would be no gesture to leave open and the check at
    // the end would pass without proving anything.
    ASSERT_GT(recorder.count(GestureRecorder::Kind::begin), 0) << "no drag began";

    // No mouseUp is sent: destroying the screen has to end the gesture by itself.
    screen.reset();

    EXPECT_TRUE(live::gesturesClosed(recorder));
}

// The point 261, 179 is the centre of the 522 by 358 screen. A layout change that moves a control
// away from its point fails at the assertion that a drag began.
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
    // This is a copy to edit; a new name reaches the processor when setContent() is called with
    // it.
    auto bank = harness.proc.presetBank.getSnapshot();
    // The index comes from a parameter value, and getReference() does no range check in a release
    // build.
    ASSERT_GT(bank.presets.size(), selected);
    bank.presets.getReference(selected).name = "FIRST";
    harness.proc.presetBank.setContent(bank);
    bank.presets.getReference(selected).name = "SECOND";
    // Joined at once, so the two threads never use the local bank at the same time.
    std::thread([&] { harness.proc.presetBank.setContent(bank); }).join();
    // The change from the other thread is announced later, to no window.

    // The SETUP page of the next window shows the row of "city" with the new name.
    auto screen = openScreen(harness.proc);
    settle(*screen);
    int cityRow = 0;
    // The loop has no end check, so it relies on "city" having a row in the SETUP table.
    while (VekScreen::setupRows[(size_t)cityRow].parameter != param::city)
        ++cityRow;
    // Scrolls to the row of "city", or as far as the list goes when that row lies past the last
    // scroll position.
    screen->setupScroll = std::min(cityRow, VekScreen::maxSetupScroll);
    screen->drawSetupLayer();
    const auto showingSecond = screen->setupLayer;
    // The bank already holds this name, so setting it again must leave the drawn layer as it is.
    bank.presets.getReference(selected).name = "SECOND";
    harness.proc.presetBank.setContent(bank);
    EXPECT_EQ(screen->setupLayer, showingSecond) << "the same content drew another picture";

    // A later change reaches the open window at once.
    bank.presets.getReference(selected).name = "THIRD";
    harness.proc.presetBank.setContent(bank);
    // Compared before any tick, so the redraw has to come from setContent() itself and not from
    // the timer.
    EXPECT_NE(screen->setupLayer, showingSecond);
    screen->tickForTesting();
    saveTestPicture(live::paintComponent(*screen), "lifetime-setup-after-bank-change");
}

// Different rates and block sizes are used so that the instances have little in common that could
// hide a mix-up between them.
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
    ASSERT_TRUE(audioA.runUntil(MatchState::captured));
    // Remembered to show later that the match made for the first instance wrote nothing to this
    // parameter of the second.
    const float widthB = second.get("width");
    // The window without a capture ticks first: if it could see the other processor's match state,
    // it would take the capture here.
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
    // Processing has to stop before the processor is released and prepared, since a host does not
    // run blocks during either call.
    audio.stop();

    // Released and prepared at another rate and block size, as a host changing its device does.
    harness.proc.releaseResources();
    harness.prepare(96000.0, 1024);
    for (int i = 0; i < 5; ++i)
        screen->tickForTesting();
    EXPECT_EQ(harness.proc.matchState.load(), (int)MatchState::idle);

    // The audio thread needs the block size and rate just prepared, so the earlier one cannot be
    // started again for this.
    live::AudioThread audio96(harness.proc, 1024, 96000.0);
    audio96.start();
    for (int page = 0; page < VekScreen::numPages; ++page)
    {
        screen->setPage(page);
        for (int i = 0; i < 3; ++i)
            screen->tickForTesting();
        // The picture is thrown away; the point is that each page can be painted while blocks run
        // at the new rate.
        live::paintComponent(*screen);
    }
    // A listen at the new rate runs through to its match.
    screen->setPage(VekScreen::setupPage);
    harness.proc.startListening();
    ASSERT_TRUE(audio96.runUntil(MatchState::captured));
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
    ASSERT_TRUE(audio.runUntil(MatchState::captured));
    audio.stop();

    harness.prepare(22050.0, 64);
    // Taken after the preparation and before the tick, so that any parameter written by a late
    // match would show as a difference.
    const auto before = harness.proc.parameters.copyState().toXmlString();
    screen->tickForTesting();
    EXPECT_EQ(harness.proc.matchState.load(), (int)MatchState::idle);
    EXPECT_NE(screen->toastText, "AI MATCHED");
    EXPECT_EQ(harness.proc.parameters.copyState().toXmlString(), before);
}
// The same gaps with the whole window, made as a host makes it.
class WindowLifetime : public ::testing::Test
{
protected:
    void SetUp() override { processor.prepareToPlay(48000.0, 512); }

    // Creates the editor as a host does and settles it. The forty ticks already carry out a match
    // that was waiting, so a caller finds it done on return. The result is null if the processor
    // makes another kind of editor, which callers must check, and an open window has to be given
    // back through close().
    VekEditor* open(KorvalenPluginProcessor& p)
    {
        auto* editor = dynamic_cast<VekEditor*>(p.createEditorIfNeeded());
        if (editor != nullptr)
        {
            editor->getScreen().setPower(true);
            for (int i = 0; i < 40; ++i)
                tick(*editor);
        }
        return editor;
    }

    static void tick(VekEditor& editor)
    {
        editor.tickForTesting();
        editor.getScreen().tickForTesting();
    }

    // The host closes the window as the plug-in wrapper does.
    static void close(KorvalenPluginProcessor& p)
    {
        auto* editor = p.getActiveEditor();
        // The processor must forget its active editor before the deletion, or getActiveEditor()
        // would go on returning a dangling pointer.
        p.editorBeingDeleted(editor);
        delete editor;
    }

    KorvalenPluginProcessor processor;
};

TEST_F(WindowLifetime, ClosedWhileListeningTheNextWindowMatches)
{
    auto* editor = open(processor);
    ASSERT_NE(editor, nullptr);
    processor.startListening();
    close(processor);
    ASSERT_EQ(processor.getActiveEditor(), nullptr);

    live::AudioThread audio(processor);
    audio.start();
    ASSERT_TRUE(audio.runUntil(MatchState::captured));
    audio.stop();

    editor = open(processor);
    ASSERT_NE(editor, nullptr);
    // No tick is needed here, because open() has already run the ones that make the match.
    EXPECT_EQ(processor.matchState.load(), (int)MatchState::idle);
    EXPECT_EQ(editor->getScreen().toastText, "AI MATCHED");
    EXPECT_EQ(editor->getScreen().page, VekScreen::eqPage);
    EXPECT_TRUE(live::parametersInRange(processor));
    close(processor);
}

TEST_F(WindowLifetime, TwoInstancesEachWithItsWindowAndAudio)
{
    KorvalenPluginProcessor second;
    second.prepareToPlay(96000.0, 128);
    auto* a = open(processor);
    auto* b = open(second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    live::AudioThread audioA(processor), audioB(second, 128, 96000.0);
    audioA.start();
    audioB.start();
    second.startListening();
    ASSERT_TRUE(audioB.runUntil(MatchState::captured));
    // The idle instance's window ticks first and must leave the other's capture alone; the tick of
    // the window that owns it then makes the match.
    tick(*a);
    EXPECT_EQ(second.matchState.load(), (int)MatchState::captured);
    tick(*b);
    EXPECT_EQ(b->getScreen().toastText, "AI MATCHED");
    EXPECT_NE(a->getScreen().page, VekScreen::eqPage);
    for (int i = 0; i < 10; ++i)
    {
        tick(*a);
        tick(*b);
    }
    // Both windows are painted while both audio threads are still running.
    const auto pictureA = live::paintComponent(*a);
    const auto pictureB = live::paintComponent(*b);
    audioA.stop();
    audioB.stop();
    saveTestPicture(pictureA, "lifetime-two-instances-a");
    saveTestPicture(pictureB, "lifetime-two-instances-b-matched");
    close(processor);
    close(second);
}

TEST_F(WindowLifetime, ReleasedAndPreparedAgainWithTheWindowOpen)
{
    auto* editor = open(processor);
    ASSERT_NE(editor, nullptr);
    live::AudioThread audio(processor);
    audio.start();
    processor.startListening();
    audio.waitForBlocks(40);
    audio.stop();

    processor.releaseResources();
    // A host may leave the window open between release and preparation, so the ticks must cope
    // with a processor that is not prepared.
    for (int i = 0; i < 3; ++i)
        tick(*editor);
    processor.prepareToPlay(44100.0, 2048);
    live::AudioThread audio44(processor, 2048, 44100.0);
    audio44.start();
    for (int page = 0; page < VekScreen::numPages; ++page)
    {
        editor->getScreen().setPage(page);
        for (int i = 0; i < 3; ++i)
            tick(*editor);
        live::paintComponent(*editor);
    }
    audio44.stop();
    // No second listen was started, so idle means that the one under way was dropped and not
    // matched later.
    EXPECT_EQ(processor.matchState.load(), (int)MatchState::idle);
    EXPECT_TRUE(live::parametersInRange(processor));
    close(processor);
}

// The host's content scale (the VST3 wrapper passes it to setScaleFactor on
// Linux): the window keeps its size in its own units and draws the same
// picture, only finer.
class WindowScale : public WindowLifetime, public ::testing::WithParamInterface<float>
{
};

TEST_P(WindowScale, PaintsTheSamePictureScaled)
{
    const float scale = GetParam();
    auto* editor = open(processor);
    ASSERT_NE(editor, nullptr);
    editor->getScreen().setPage(VekScreen::setupPage);
    tick(*editor);
    // The reference picture, taken before the scale is set.
    const auto plain = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);

    editor->setScaleFactor(scale);
    // The scale acts as a transform on the editor, so its width, height and child bounds stay in
    // unscaled units.
    EXPECT_EQ(editor->getWidth(), 680);
    EXPECT_EQ(editor->getHeight(), 692);
    EXPECT_EQ(editor->getScreen().getBounds(), juce::Rectangle<int>(79, 61, 522, 358));
    const auto scaled = editor->createComponentSnapshot(editor->getLocalBounds(), true, scale);
    // At 1.25 the picture is 850 by 865 pixels.
    ASSERT_EQ(scaled.getWidth(), juce::roundToInt(680.0f * scale));
    ASSERT_EQ(scaled.getHeight(), juce::roundToInt(692.0f * scale));
    saveTestPicture(scaled, "editor-scale-" + juce::String(juce::roundToInt(scale * 100.0f)));

    // Sampled at the same places of the window, the two pictures agree but
    // for edges that the finer one draws sharper.
    double difference = 0.0;
    // Counts the samples whose colours are far apart, which a low average could hide.
    int samples = 0, far = 0;
    // Every third pixel in each direction gives 226 by 230, or 51980, samples, all inside the
    // window.
    for (int y = 2; y < 690; y += 3)
        for (int x = 2; x < 678; x += 3)
        {
            const auto p = plain.getPixelAt(x, y);
            // Maps pixel centre to pixel centre: the half is added before scaling and taken off
            // afterwards. At 1.5, x = 2 gives 2.5 * 1.5 - 0.5 = 3.25 and so pixel 3. Without the
            // halves the samples would drift off by part of a pixel and edges would count as
            // differences.
            const auto q = scaled.getPixelAt(juce::roundToInt(((float)x + 0.5f) * scale - 0.5f),
                                             juce::roundToInt(((float)y + 0.5f) * scale - 0.5f));
            const int d = std::abs(p.getRed() - q.getRed()) + std::abs(p.getGreen() - q.getGreen()) +
                          std::abs(p.getBlue() - q.getBlue());
            difference += d;
            // The distance sums three channels and can reach 765; above 120 a sample counts as
            // far.
            far += d > 120;
            ++samples;
        }
    // The average catches a picture that is shifted or tinted as a whole, the share of far samples
    // one that is wrong in places.
    EXPECT_LT(difference / samples, 12.0);
    EXPECT_LT((double)far / samples, 0.03);
    close(processor);
}

// A test name cannot hold a decimal point, so 1.25 becomes "Percent125".
INSTANTIATE_TEST_SUITE_P(HostScales, WindowScale, ::testing::Values(1.25f, 1.5f, 2.0f),
                         [](const ::testing::TestParamInfo<float>& p)
                         { return "Percent" + std::to_string((int)std::lround(p.param * 100.0f)); });
} // namespace
