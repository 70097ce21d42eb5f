/*
 * Shows a hosted plug-in's editor in a real window, feeds the plug-in audio meanwhile, and saves
 * the editor's part of a screen grab as a PNG. The audio comes from a timer, so it flows only
 * while the message loop runs. Capture prepares the plug-in, opens the editor, runs that loop, and
 * then grabs the screen and crops it to the editor's bounds. The window and the feed live in an
 * inner scope so that both are gone before the editor is deleted and the plug-in released.
 */
#include "EditorWindow.h"

#include "DemoSignal.h"

#include <cstdlib>

namespace korvalen::testhost
{
namespace
{
constexpr double sampleRate = 48000.0;
// 480 samples at 48000 Hz are 10 ms, the same as the timer interval in AudioFeed; change them
// together to keep the feed near real time.
constexpr int blockSize = 480;

// The host's audio: the demo phrase in a loop, one 10 ms block per timer
// tick on the message thread, so the editor shows a signal as in a DAW.
class AudioFeed : private juce::Timer
{
public:
    explicit AudioFeed(HostedPlugin& hosted) : plugin(hosted), phrase(makeDemoPhrase(sampleRate))
    {
        block.setSize(2, blockSize);
        startTimer(10);
    }

    ~AudioFeed() override { stopTimer(); }

private:
    void timerCallback() override
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                block.setSample(
                    ch, i,
                    phrase.getSample(ch % phrase.getNumChannels(), (position + i) % phrase.getNumSamples()));
        // Wrapping here and in the sample lookup lets a block run over the end of the phrase and
        // carry on from its start.
        position = (position + blockSize) % phrase.getNumSamples();
        // The plug-in's output overwrites block and is dropped at the next tick; only its effect
        // on the editor matters.
        plugin.process(block);
    }

    HostedPlugin& plugin;
    juce::AudioBuffer<float> phrase, block;
    int position = 0;
};

// The whole screen through imagemagick's import: the plug-in draws into its
// own X window, which a snapshot of the host's components would not see.
juce::Image grabScreen(juce::String& error)
{
    const auto file = juce::File::createTempFile(".png");
    juce::ChildProcess import;
    // The least PNG compression: the file lives only until it is read back.
    if (!import.start(juce::StringArray{"import", "-window", "root", "-define", "png:compression-level=1",
                                        file.getFullPathName()}))
    {
        error = "cannot run import (install imagemagick)";
        return {};
    }
    // Reading until the output closes also waits for the capture to finish, so the exit code and
    // the file can be used next.
    const auto output = import.readAllProcessOutput();
    const auto image = import.getExitCode() == 0 ? juce::ImageFileFormat::loadFrom(file) : juce::Image();
    file.deleteFile();
    if (!image.isValid())
        error = "import could not capture the screen: " + output;
    return image;
}
} // namespace

EditorHostWindow::EditorHostWindow(juce::AudioProcessorEditor& editor)
    : juce::DocumentWindow("KORVALEN", juce::Colours::black, 0)
{
    holder.addAndMakeVisible(editor);
    editor.setTopLeftPosition(0, 0);
    holder.setSize(editor.getWidth(), editor.getHeight());
    setUsingNativeTitleBar(true);
    // The window does not own holder, a member, and takes its size from it.
    setContentNonOwned(&holder, true);
    setResizable(false, false);
    setTopLeftPosition(40, 40);
    setVisible(true);
}

EditorHostWindow::~EditorHostWindow()
{
    // Detaches holder before it is destroyed, then takes the editor out of it without deleting it,
    // since the caller owns the editor.
    clearContentComponent();
    holder.removeAllChildren();
}

bool captureEditor(HostedPlugin& plugin, int milliseconds, const juce::File& pngFile, juce::String& error)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0)
    {
        error = "the editor needs an X display (run it under tools/with-display.sh)";
        return false;
    }

    plugin.prepare(sampleRate, blockSize);
    std::unique_ptr<juce::AudioProcessorEditor> editor(plugin.instance().createEditorIfNeeded());
    if (editor == nullptr)
    {
        error = "the plug-in has no editor";
        return false;
    }

    juce::Rectangle<int> area;
    {
        EditorHostWindow window(*editor);
        // Declared after the window, so it is destroyed first and the audio stops before the
        // window closes.
        AudioFeed audio(plugin);
        // At least 100 ms, so that the window has some time to appear and paint even when zero is
        // asked for.
        runMessageLoopFor(juce::jmax(milliseconds, 100));
        area = editor->getScreenBounds();
        auto screen = grabScreen(error);
        if (!screen.isValid())
            return false;

        // A clipped image would silently lose whatever lies off screen, so a partly visible editor
        // is an error.
        if (!screen.getBounds().contains(area))
        {
            error = "the editor lies outside the screen: " + area.toString();
            return false;
        }
        const auto picture = screen.getClippedImage(area).createCopy();

        // The output stream would otherwise append the new picture to an old file.
        pngFile.deleteFile();
        juce::FileOutputStream out(pngFile);
        juce::PNGImageFormat png;
        if (!out.openedOk() || !png.writeImageToStream(picture, out))
        {
            error = "cannot write " + pngFile.getFullPathName();
            return false;
        }
    }
    editor.reset();
    plugin.release();
    return true;
}

} // namespace korvalen::testhost
