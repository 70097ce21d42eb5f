// Times the editor window on the message thread and prints the figures: the
// whole window's repaint (chassis blit, light spill, controls and screen) per
// page, the screen's own frame, the light spill's parts and the chassis
// picture made once per window, with audio running into the processor.
#include "editor/ChassisArtwork.h"
#include "editor/LightSpill.h"
#include "editor/VekEditor.h"
#include "engine/VekAudioProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Runs the work once on the calling thread and returns elapsed wall-clock time, so time lost to
// other processes counts too; the worst figures are the most exposed to that.
double millisecondsOf(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures
{
    double median, worst;
};

// The vector is taken by value, so sorting leaves the caller's samples in order. The median is the
// element at half the size: the third smallest of 5 samples, the 31st smallest of 60. At least one
// sample is required, since an empty vector has no element to read.
Figures summarise(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

// The host's audio: one 512-sample block of noise per editor frame.
struct Audio
{
    // Prepares the processor for the same 512-sample blocks that block() sends. Only a reference
    // is kept, so the processor must outlive this object.
    explicit Audio(VekAudioProcessor& p) : processor(p), buffer(2, 512)
    {
        processor.prepareToPlay(48000.0, 512);
    }

    void block()
    {
        // Noise between -0.2 and 0.2. The buffer is refilled before every call because
        // processBlock works in place and leaves its output there.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample(ch, i, 0.4f * (random.nextFloat() - 0.5f));
        processor.processBlock(buffer, midi);
    }

    VekAudioProcessor& processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    // The fixed seed gives every run of the benchmark the same noise.
    juce::Random random{3};
};

// Indexed by page number in the loop up to VekScreen::numPages, so it needs one entry per page, in
// the pages' order.
const char* const pageNames[] = {"PLAY", "SETUP", "SCOPE", "TWEAK", "EQ", "DELAY", "STEREO", "IMAGER"};
} // namespace

int main()
{
    // Declared first so that JUCE's message manager exists before any component is made and is
    // shut down only after the editor is gone.
    juce::ScopedJuceInitialiser_GUI juce;
    constexpr int frames = 60;

    VekAudioProcessor processor;
    Audio audio(processor);

    std::printf("KORVALEN editor benchmark (680 x 692 window, %d frames per page, times in ms)\n\n", frames);

    std::vector<double> chassisTimes;
    for (int i = 0; i < 5; ++i)
        chassisTimes.push_back(millisecondsOf([] { (void)chassis::renderPicture(680, 692); }));
    std::printf("chassis picture, once per window:         %7.2f median %7.2f worst\n",
                summarise(chassisTimes).median, summarise(chassisTimes).worst);

    std::vector<double> openTimes;
    // The editor is a local of the timed lambda, so each sample covers its construction and its
    // destruction.
    for (int i = 0; i < 5; ++i)
        openTimes.push_back(millisecondsOf([&] { VekEditor editor(processor); }));
    std::printf("open and close the window:                %7.2f median %7.2f worst\n\n",
                summarise(openTimes).median, summarise(openTimes).worst);

    VekEditor editor(processor);
    auto& screen = editor.getScreen();
    screen.seedRandomForTesting(1);
    // A software image keeps the drawing in memory on the CPU, so no window or display driver
    // enters the figures.
    juce::Image target(juce::Image::ARGB, 680, 692, true, juce::SoftwareImageType());

    // Power on and the lamps settled; the screen through its switch-on into the on state.
    for (int i = 0; i < 120; ++i)
    {
        audio.block();
        screen.tickForTesting();
        editor.tickForTesting();
    }

    std::printf("%-8s %19s %19s %19s %9s\n", "page", "window repaint", "screen frame", "editor tick",
                "core use");
    std::printf("%-8s %9s %9s %9s %9s %9s %9s %9s\n", "", "median", "worst", "median", "worst", "median",
                "worst", "at 26 Hz");

    double heaviestRepaint = 0.0;
    const char* heaviestPage = "";
    for (int page = 0; page < VekScreen::numPages; ++page)
    {
        screen.setPage(page);
        std::vector<double> repaint, screenFrame, tick;
        // The first 5 frames after a page change run in full but are not recorded, which leaves 60
        // samples per page.
        for (int frame = 0; frame < frames + 5; ++frame)
        {
            audio.block();
            const double s = millisecondsOf([&] { screen.tickForTesting(); });
            const double t = millisecondsOf([&] { editor.tickForTesting(); });
            const double r = millisecondsOf(
                [&]
                {
                    // The graphics context is made inside the timed work, so its setup and
                    // teardown count towards the repaint.
                    juce::Graphics g(target);
                    editor.paintEntireComponent(g, true);
                });
            if (frame >= 5)
            {
                screenFrame.push_back(s);
                tick.push_back(t);
                repaint.push_back(r);
            }
        }
        const auto rf = summarise(repaint), sf = summarise(screenFrame), tf = summarise(tick);
        // Medians in milliseconds per frame, times 26 frames a second, over 1000 ms: 6 + 2 + 0.5
        // ms gives 0.221, printed as 22 %.
        const double coreUse = (rf.median + sf.median + tf.median) * 26.0 / 1000.0;
        std::printf("%-8s %9.2f %9.2f %9.2f %9.2f %9.3f %9.3f %8.0f%%\n", pageNames[page], rf.median,
                    rf.worst, sf.median, sf.worst, tf.median, tf.worst, 100.0 * coreUse);
        if (rf.median > heaviestRepaint)
        {
            heaviestRepaint = rf.median;
            heaviestPage = pageNames[page];
        }
    }
    std::printf("\nheaviest window repaint: %.2f ms on %s (target 10, aim 6)\n\n", heaviestRepaint,
                heaviestPage);

    // The light spill's parts, with the screen's current colours.
    lightspill::Inputs inputs;
    inputs.grid = screen.spillGrid;
    inputs.tint = screen.spillTint;
    inputs.power = true;
    inputs.powerLevel = inputs.stereoLevel = 1.0f;
    juce::Image spill;
    juce::Rectangle<int> clear;
    std::vector<double> compute, drawAll, drawSkipping;
    for (int i = 0; i < frames; ++i)
    {
        // Alternates between 1.0 and 0.999, so no two successive calls get the same inputs and
        // each sample is a changed frame.
        inputs.powerLevel = 1.0f - 0.001f * (float)(i % 2);
        // Fills the spill picture and returns the clear middle; the draws below and the stretch
        // loop after this one use both.
        compute.push_back(millisecondsOf([&] { clear = lightspill::compute(spill, inputs); }));
        juce::Graphics g(target);
        // The empty rectangle leaves nothing out, so this is the full draw to compare with the
        // next one.
        drawAll.push_back(millisecondsOf([&] { lightspill::draw(g, spill, {}); }));
        drawSkipping.push_back(millisecondsOf([&] { lightspill::draw(g, spill, clear); }));
    }
    juce::Image stretched;
    std::vector<double> ownStretch, ownDraw;
    for (int i = 0; i < frames; ++i)
    {
        // Works on the spill and clear area left by the last compute above. The stretch must come
        // first, as drawStretched reads its result.
        ownStretch.push_back(millisecondsOf([&] { lightspill::stretch(spill, clear, stretched); }));
        juce::Graphics g(target);
        ownDraw.push_back(millisecondsOf([&] { lightspill::drawStretched(g, spill, clear, stretched); }));
    }
    std::printf(
        "light spill per changed frame: compute %.2f; framework's stretched draw %.2f (%.2f leaving out "
        "the clear middle);\n  own stretch %.2f + unscaled blend %.2f = %.2f (same pixels); a repaint with "
        "nothing changed skips compute and stretch\n",
        summarise(compute).median, summarise(drawAll).median, summarise(drawSkipping).median,
        summarise(ownStretch).median, summarise(ownDraw).median,
        summarise(ownStretch).median + summarise(ownDraw).median);

    // Where the window's repaint goes, on the PLAY page.
    screen.setPage(VekScreen::playPage);
    std::vector<double> chassisPaint, overChildren, screenPaint, controls;
    for (int i = 0; i < frames; ++i)
    {
        audio.block();
        screen.tickForTesting();
        editor.tickForTesting();
        juce::Graphics g(target);
        chassisPaint.push_back(millisecondsOf([&] { editor.paint(g); }));
        screenPaint.push_back(millisecondsOf([&] { screen.paintEntireComponent(g, true); }));
        controls.push_back(millisecondsOf(
            [&]
            {
                // Starts at 1 because the screen is timed on its own above; this relies on the
                // screen being the editor's first child.
                for (int c = 1; c < editor.getNumChildComponents(); ++c)
                {
                    auto* child = editor.getChildComponent(c);
                    // setOrigin adds to the current origin, so the state is restored after each
                    // child to keep the offsets from piling up.
                    juce::Graphics::ScopedSaveState state(g);
                    g.setOrigin(child->getPosition());
                    // A child with a cached picture is drawn through it, as JUCE does in a normal
                    // repaint; painting it directly would time work the window usually avoids.
                    if (auto* cached = child->getCachedComponentImage())
                        cached->paint(g);
                    else
                        child->paintEntireComponent(g, true);
                }
            }));
        overChildren.push_back(millisecondsOf([&] { editor.paintOverChildren(g); }));
    }
    std::printf(
        "PLAY repaint parts: chassis blit, cable and lamp %.2f; screen %.2f; controls %.2f; light spill "
        "%.2f\n",
        summarise(chassisPaint).median, summarise(screenPaint).median, summarise(controls).median,
        summarise(overChildren).median);
    return 0;
}
