#include "DemoSignal.h"
#include "EditorWindow.h"
#include "HostedPlugin.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

// The built bundle's editor in a real window, as a DAW hosts it: audio on a
// thread of its own, parameters written through the host's side of the VST3
// interface, the mouse moved by xdotool through the X server.
namespace
{
using namespace korvalen::testhost;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;

// Runs a command to its end; true when it succeeded. Spawned directly rather
// than through juce::ChildProcess, whose start takes the better part of a
// second here, which would leave seconds between two screenshots.
bool run(const juce::StringArray& command)
{
    std::vector<std::string> words;
    for (const auto& word : command)
        words.push_back(word.toStdString());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The host's audio thread: the demo phrase in 10 ms blocks, paced by the clock.
class AudioThread
{
public:
    explicit AudioThread(HostedPlugin& hosted) : plugin(hosted), phrase(makeDemoPhrase(sampleRate))
    {
        worker = std::thread([this] { play(); });
    }

    ~AudioThread()
    {
        running.store(false);
        worker.join();
    }

    bool outputWasFinite() const { return finite.load(); }
    int blocksPlayed() const { return blocks.load(); }

private:
    void play()
    {
        juce::AudioBuffer<float> block(2, blockSize);
        int position = 0;
        auto next = std::chrono::steady_clock::now();
        while (running.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample(ch, i, phrase.getSample(ch, (position + i) % phrase.getNumSamples()));
            position = (position + blockSize) % phrase.getNumSamples();
            plugin.process(block);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    if (!std::isfinite(block.getSample(ch, i)))
                        finite.store(false);
            blocks.fetch_add(1);
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
        }
    }

    HostedPlugin& plugin;
    juce::AudioBuffer<float> phrase;
    std::thread worker;
    std::atomic<bool> running{true}, finite{true};
    std::atomic<int> blocks{0};
};

float brightness(juce::Colour c)
{
    return (c.getFloatRed() + c.getFloatGreen() + c.getFloatBlue()) / 3.0f;
}

// The mean difference in brightness of two pictures over an area, 0..1.
float meanDifference(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    double sum = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sum += std::abs(brightness(a.getPixelAt(x, y)) - brightness(b.getPixelAt(x, y)));
    return (float)(sum / (double)area.getWidth() / (double)area.getHeight());
}

// How much of a band's text differs between two pictures: per row, the
// pixels lit in one and not the other, at the horizontal shift that matches
// best, since the screen's rows jitter and its glitches push rows sideways.
int textMismatch(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> band)
{
    constexpr int maxShift = 80;
    const auto lit = [](const juce::Image& image, int x, int y)
    { return x >= 0 && x < image.getWidth() && brightness(image.getPixelAt(x, y)) > 0.55f; };
    int total = 0;
    for (int y = band.getY(); y < band.getBottom(); ++y)
    {
        int best = std::numeric_limits<int>::max();
        for (int shift = -maxShift; shift <= maxShift; shift += 2)
        {
            int mismatched = 0;
            for (int x = band.getX(); x < band.getRight(); ++x)
                mismatched += lit(a, x, y) != lit(b, x + shift, y) ? 1 : 0;
            best = std::min(best, mismatched);
        }
        total += best;
    }
    return total;
}

// Screenshots of an area taken one after another on a thread of their own,
// so that the message thread, and with it the plug-in's screen, runs on meanwhile.
class ScreenRecorder
{
public:
    explicit ScreenRecorder(juce::Rectangle<int> screenArea, int pictures = -1)
        : area(screenArea), wanted(pictures)
    {
        worker = std::thread([this] { record(); });
    }
    ~ScreenRecorder() { stop(); }

    // Each picture with the time it was taken, from the recorder's start; a
    // recorder of a number of pictures first takes them all.
    std::vector<std::pair<int, juce::Image>> stop()
    {
        if (wanted < 0)
            running.store(false);
        if (worker.joinable())
            worker.join();
        std::vector<std::pair<int, juce::Image>> frames;
        for (const auto& [at, file] : files)
        {
            frames.emplace_back(at, juce::ImageFileFormat::loadFrom(file));
            file.deleteFile();
        }
        files.clear();
        return frames;
    }

private:
    void record()
    {
        const auto start = juce::Time::getMillisecondCounter();
        const auto crop = juce::String(area.getWidth()) + "x" + juce::String(area.getHeight()) + "+" +
                          juce::String(area.getX()) + "+" + juce::String(area.getY());
        while (running.load() && wanted != (int)files.size())
        {
            const auto file = juce::File::createTempFile(".png");
            const auto begun = juce::Time::getMillisecondCounter();

            if (!run({"import", "-window", "root", "-crop", crop, "-define", "png:compression-level=1",
                      file.getFullPathName()}))
                break;
            const auto ended = juce::Time::getMillisecondCounter();
            files.emplace_back((int)((begun + ended) / 2 - start), file);
        }
    }

    const juce::Rectangle<int> area;
    const int wanted; // -1: until stopped
    std::thread worker;
    std::atomic<bool> running{true};
    std::vector<std::pair<int, juce::File>> files;
};

// Where the SETUP page shows its title, which a message replaces, and its
// rows, which stay (editor coordinates). The splash differs from the page's
// rows by far more than the screen's noise does.
const juce::Rectangle<int> setupTitle{178, 78, 324, 39};
const juce::Rectangle<int> setupRows{114, 138, 462, 194};
const juce::Rectangle<int> screenArea{79, 61, 522, 358};
constexpr float splashDifference = 0.05f;

class HostedEditorWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs an X display";
        juce::String error;
        plugin = HostedPlugin::load(KORVALEN_TEST_BUNDLE, error, sampleRate, blockSize);
        ASSERT_NE(plugin, nullptr) << error;
    }

    void TearDown() override
    {
        audio.reset();
        window.reset();
        editor.reset();
        if (plugin != nullptr)
            plugin->release();
    }

    void open()
    {
        plugin->prepare(sampleRate, blockSize);
        editor.reset(plugin->instance().createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        window = std::make_unique<EditorHostWindow>(*editor);
        audio = std::make_unique<AudioThread>(*plugin);
        openedAt = juce::Time::getMillisecondCounter();
    }

    int sinceOpening() const { return (int)(juce::Time::getMillisecondCounter() - openedAt); }

    juce::Image capture() const
    {
        ScreenRecorder single(editor->getScreenBounds(), 1);
        auto frames = single.stop();
        EXPECT_EQ(frames.size(), 1u);
        return frames.empty() ? juce::Image() : frames.front().second;
    }

    juce::Point<int> onScreen(int x, int y) const
    {
        return editor->getScreenPosition() + juce::Point<int>{x, y};
    }

    // The plug-in's own parameters, without the wrapper's bypass that the host lists last.
    juce::Array<juce::AudioProcessorParameter*> pluginParameters() const
    {
        auto all = plugin->parameters();
        all.removeLast();
        return all;
    }

    std::unique_ptr<HostedPlugin> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<EditorHostWindow> window;
    std::unique_ptr<AudioThread> audio;
    juce::uint32 openedAt = 0;
};

TEST_F(HostedEditorWindow, ValuesThatAreNotNumbersFromTheHostLeaveEveryParameterAndTheEditorWorking)
{
    if (!run({"xdotool", "version"}))
        GTEST_SKIP() << "needs xdotool";
    open();
    runMessageLoopFor(1500);

    const auto parameters = pluginParameters();
    ASSERT_EQ(parameters.size(), 85);
    std::vector<float> before;
    for (auto* p : parameters)
        before.push_back(p->getValue());

    for (const float broken :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()})
    {
        for (auto* p : parameters)
            p->setValueNotifyingHost(broken);
        runMessageLoopFor(300);
    }
    runMessageLoopFor(500);

    for (int i = 0; i < parameters.size(); ++i)
    {
        const float v = parameters[i]->getValue();
        EXPECT_TRUE(std::isfinite(v) && v >= 0.0f && v <= 1.0f) << parameters[i]->getName(64) << " " << v;
        EXPECT_NEAR(v, before[(size_t)i], 1.0e-6f) << parameters[i]->getName(64);
    }
    EXPECT_TRUE(audio->outputWasFinite());

    // A knob drag still turns DEPTH...
    const auto depth = onScreen(175, 599);
    const float depthBefore = plugin->getNormalised("amount");
    ASSERT_TRUE(
        run({"xdotool", "mousemove", juce::String(depth.x), juce::String(depth.y), "mousedown", "1"}));
    for (int step = 0; step < 6; ++step)
    {
        runMessageLoopFor(40);
        ASSERT_TRUE(run({"xdotool", "mousemove_relative", "--", "0", "-12"}));
    }
    runMessageLoopFor(40);
    ASSERT_TRUE(run({"xdotool", "mouseup", "1"}));
    runMessageLoopFor(300);
    EXPECT_GT(plugin->getNormalised("amount"), depthBefore + 0.05f);

    // ...and a right click on the screen still turns its page.
    const auto beforeClick = capture();
    const auto middle = onScreen(340, 240);
    ASSERT_TRUE(run({"xdotool", "mousemove", juce::String(middle.x), juce::String(middle.y), "click", "3"}));
    runMessageLoopFor(500);
    const auto afterClick = capture();
    saveTestPicture(afterClick, "hosted-editor-after-values-not-numbers");
    ASSERT_TRUE(beforeClick.isValid() && afterClick.isValid());
    EXPECT_GT(meanDifference(beforeClick, afterClick, screenArea), 0.05f);

    EXPECT_TRUE(audio->outputWasFinite());
    EXPECT_GT(audio->blocksPlayed(), 100);
}

struct OpeningCase
{
    const char* name;
    bool stereo;
};

class HostedEditorOpening : public HostedEditorWindow, public ::testing::WithParamInterface<OpeningCase>
{
};

TEST_P(HostedEditorOpening, ShowsNoMessageForTwoAndAHalfSecondsAndAHostChangeStillShowsOne)
{
    ASSERT_TRUE(plugin->setNormalised("stereo", GetParam().stereo ? 1.0f : 0.0f));
    open();
    // The window manager places the window once it is shown.
    runMessageLoopFor(300);
    const int recordingFrom = sinceOpening();
    ScreenRecorder recorder(editor->getScreenBounds());
    runMessageLoopFor(2500 - sinceOpening());
    const auto frames = recorder.stop();

    // By now any message raised at the opening would have gone again.
    runMessageLoopFor(4300 - sinceOpening());
    const auto quiet = capture();
    plugin->findParameter("mix")->setValueNotifyingHost(0.5f);
    runMessageLoopFor(300);
    const auto changed = capture();
    saveTestPicture(changed, juce::String("hosted-editor-opened-then-mix-") + GetParam().name);
    ASSERT_TRUE(quiet.isValid() && changed.isValid());

    // A message takes the SETUP title's place while the rows stay.
    EXPECT_LT(meanDifference(changed, quiet, setupRows), splashDifference);
    const int messageMismatch = textMismatch(changed, quiet, setupTitle);
    EXPECT_GT(messageMismatch, 400) << "the host's change shows no message";

    int setupFrames = 0;
    for (const auto& [at, frame] : frames)
    {
        ASSERT_TRUE(frame.isValid());
        if (meanDifference(frame, quiet, setupRows) > splashDifference)
            continue; // the power-on splash
        ++setupFrames;
        EXPECT_LT(textMismatch(frame, quiet, setupTitle), messageMismatch / 2)
            << "a message " << recordingFrom + at << " ms after opening";
    }
    EXPECT_GE(setupFrames, 3);
}

INSTANTIATE_TEST_SUITE_P(Settings, HostedEditorOpening,
                         ::testing::Values(OpeningCase{"Defaults", true}, OpeningCase{"StereoOff", false}),
                         [](const auto& named) { return std::string(named.param.name); });
} // namespace
