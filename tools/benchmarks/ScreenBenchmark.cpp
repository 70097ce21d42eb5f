// Cost of one screen frame on the message thread: the frame renderer plus
// the glass paint, for every page on a lit screen and every power state.
#include "editor/VekScreen.h"
#include "engine/VekAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace
{
using Clock = std::chrono::steady_clock;

// Sets up one processor and one screen, runs synthetic audio through the processor so there is a
// signal to draw, then times the screen in a series of situations and prints a table of mean
// milliseconds. The entry point puts the screen into a page, view or power state and hands it to
// the measuring function, which draws into an offscreen image. The screen is shared by all rows,
// so a setting made for one row stays in force until it is changed back.
double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures
{
    double render = 0.0, paint = 0.0;
};

// Measures the screen as the caller left it. The frame count must be at least 1 because it divides
// the sums; the entry point clamps it.
Figures measure(VekScreen& screen, juce::Image& target, int frames)
{
    for (int i = 0; i < 5; ++i) // warm the layers and caches
        screen.renderFrame();
    Figures f;
    for (int i = 0; i < frames; ++i)
    {
        // The spectrum update falls inside the render time, so the EQ and IMAGER rows carry its
        // cost.
        auto start = Clock::now();
        if (screen.page == VekScreen::eqPage || screen.page == VekScreen::imagerPage)
            screen.updateSpectrum(); // as the timer does on these pages
        screen.renderFrame();
        f.render += msSince(start);
        start = Clock::now();
        {
            // The graphics context lives in its own scope, so its destruction is finished before
            // the clock is read and counts as paint time.
            juce::Graphics g(target);
            screen.paint(g);
        }
        f.paint += msSince(start);
    }
    f.render /= frames;
    f.paint /= frames;
    return f;
}

// A second of a chord over a bass with noise, so that the scope, the beam
// and the spectrum draw what they would with music playing.
void playMusic(VekAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    juce::Random noise(3);
    // 94 blocks of 512 are 48128 samples, just over one second at 48 kHz.
    for (int block = 0; block < 94; ++block)
    {
        for (int i = 0; i < 512; ++i)
        {
            // Time comes from the running sample index, so the sines continue without a jump from
            // block to block.
            const double t = (double)(block * 512 + i) / 48000.0;
            double chord = 0.35 * std::sin(2.0 * juce::MathConstants<double>::pi * 55.0 * t);
            for (const double hz : {261.6, 329.6, 392.0})
                chord += 0.1 * std::sin(2.0 * juce::MathConstants<double>::pi * hz * t);
            const float hiss = 0.05f * (noise.nextFloat() - 0.5f);
            buffer.setSample(0, i, (float)chord + hiss);
            // The right channel has a quieter chord and inverted hiss, so the two channels differ
            // and the stereo displays have some width to show.
            buffer.setSample(1, i, (float)(0.8 * chord) - hiss);
        }
        processor.processBlock(buffer, midi);
    }
}

void print(const char* name, const Figures& f)
{
    const double total = f.render + f.paint;
    // Milliseconds times 26 frames, over 1000 ms, times 100 percent reduces to 26 / 10: a 4 ms
    // frame gives 10.4 %.
    std::printf("%-22s %8.3f %8.3f %8.3f %7.1f %%\n", name, f.render, f.paint, total, total * 26.0 / 10.0);
}
} // namespace

int main(int argc, char** argv)
{
    // Declared first so that it is destroyed last, after the screen and the processor that rely on
    // JUCE.
    juce::ScopedJuceInitialiser_GUI juce;
    // Text that is not a number reads as 0 and becomes 1 frame.
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;

    VekAudioProcessor processor;
    // Rate and block size must match the constants used when the music is generated.
    processor.prepareToPlay(48000.0, 512);
    VekScreen screen(processor);
    screen.setSize(522, 358);
    screen.seedRandomForTesting(7);
    screen.pointerX = 300.0f;
    screen.pointerY = 160.0f;
    for (const char* band : {"eq1", "eq2", "eq3"})
        processor.parameters.getParameter(juce::String(band) + "on")->setValueNotifyingHost(1.0f);
    playMusic(processor);
    // A software image of the screen's own size keeps the painting on the CPU.
    juce::Image target(juce::Image::ARGB, 522, 358, true, juce::SoftwareImageType());

    std::printf("ms per frame over %d frames; share of one core at 26 frames per second\n", frames);
    std::printf("%-22s %8s %8s %8s %9s\n", "page / state", "render", "paint", "total", "core");

    // Indexed by page number, so the order must follow the screen's page constants.
    static const char* pageNames[VekScreen::numPages]{"PLAY", "SETUP", "SCOPE",  "TWEAK",
                                                      "EQ",   "DELAY", "STEREO", "IMAGER"};
    screen.powerState = VekScreen::onState;
    screen.powerOn = true;
    for (int page = 0; page < VekScreen::numPages; ++page)
    {
        screen.setPage(page);
        print((juce::String("on, ") + pageNames[page]).toRawUTF8(), measure(screen, target, frames));
    }
    screen.setPage(VekScreen::scopePage);
    screen.scopeMode = VekScreen::oscilloscopeView;
    print("on, SCOPE oscilloscope", measure(screen, target, frames));
    screen.scopeMode = VekScreen::ringView;
    print("on, SCOPE ring", measure(screen, target, frames));
    // Puts the wave view back so that the later rows do not inherit the ring.
    screen.scopeMode = VekScreen::waveView;
    screen.setPage(VekScreen::playPage);
    screen.xyDragging = true;
    print("on, PLAY dragging", measure(screen, target, frames));
    screen.xyDragging = false;

    {
        // The SETUP page is the one whose layer the timer redraws on every tick.
        screen.setPage(VekScreen::setupPage);
        const auto start = Clock::now();
        for (int i = 0; i < frames; ++i)
            screen.drawSetupLayer();
        const double layer = msSince(start) / frames;
        std::printf("%-22s %8.3f   (redrawn on every tick of the SETUP page, on top of its frame)\n",
                    "SETUP layer", layer);
    }

    struct State
    {
        const char* name;
        int state;
        float time;
    };
    // Each time picks one moment within its state; it is written once per row, before the warm-up
    // frames.
    const State states[]{{"off", VekScreen::offState, 0.0f},
                         {"switch-on line", VekScreen::lineState, 0.08f},
                         {"flash (splash)", VekScreen::flashState, 0.3f},
                         {"collapse, PLAY", VekScreen::collapseState, 0.2f}};
    screen.setPage(VekScreen::playPage);
    for (const auto& s : states)
    {
        screen.powerState = s.state;
        screen.stateTime = s.time;
        print(s.name, measure(screen, target, frames));
    }
    return 0;
}
