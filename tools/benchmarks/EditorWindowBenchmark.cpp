// The editor as a user has it: in a native window on the display, music
// running through the processor on a thread of its own that is paced by the
// wall clock as a host's audio thread is, each page shown in turn. Per row it
// prints the message side's share of one core (the process's CPU time minus
// the audio thread's, from the kernel's per-thread clocks), the frames the
// screen rendered per second and how often the screen and the editor were
// painted per second, with the machine's load.
//
// Usage: korvalen_window_benchmark [--seconds S] [--settle S] [--repeat N] [--rows NAME,NAME...]
//   --rows takes row names as printed (case does not matter), e.g. --rows PLAY,EQ.
//   A long --seconds on one row leaves time to attach a profiler to the
//   message thread, whose id is printed first.
// Needs an X display with a window manager (tools/with-display.sh provides one).
#include "editor/KorvalenPluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace juce
{
// Defined by the Linux message loop: one message, waiting for it when none is pending.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480; // 10 ms

double secondsOf(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return (double)ts.tv_sec + 1.0e-9 * (double)ts.tv_nsec;
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// A chord over a bass with a little hiss, gated every quarter second, so the
// scope, the beam, the meters and the spectrum move as they do with music.
void fillMusic(juce::AudioBuffer<float>& buffer, int64_t firstSample)
{
    constexpr double twoPi = 6.283185307179586;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const int64_t n = firstSample + i;
        const double t = (double)n / sampleRate;
        const double gate = std::fmod(t, 0.25) < 0.16 ? 1.0 : 0.25;
        double chord = 0.35 * std::sin(twoPi * 55.0 * t);
        for (const double hz : {261.6, 329.6, 392.0})
            chord += 0.1 * std::sin(twoPi * hz * t);
        const auto hash = (uint32_t)(n * 2654435761u);
        const double hiss = 0.03 * ((double)(hash >> 8) / 16777216.0 - 0.5);
        buffer.setSample(0, i, (float)(gate * chord + hiss));
        buffer.setSample(1, i, (float)(gate * 0.8 * chord - hiss));
    }
}

// The host's audio thread: one block every 10 ms of wall-clock time.
class PacedAudio
{
public:
    explicit PacedAudio(juce::AudioProcessor& p) : processor(p), buffer(2, blockSize) {}
    ~PacedAudio() { stop(); }

    void start()
    {
        running.store(true);
        worker = std::thread([this] { run(); });
        sched_param priority{};
        priority.sched_priority = 10;
        // Real-time priority where the machine allows it; an ordinary thread otherwise.
        pthread_setschedparam(worker.native_handle(), SCHED_FIFO, &priority);
        pthread_getcpuclockid(worker.native_handle(), &clock);
    }

    void stop()
    {
        running.store(false);
        if (worker.joinable())
            worker.join();
    }

    double cpuSeconds() const { return secondsOf(clock); }
    int lateBlocks() const { return late.load(); }

private:
    void run()
    {
        using namespace std::chrono;
        auto next = steady_clock::now();
        int64_t position = 0;
        while (running.load())
        {
            fillMusic(buffer, position);
            processor.processBlock(buffer, midi);
            position += blockSize;
            next += microseconds(10000);
            const auto now = steady_clock::now();
            if (now > next + milliseconds(20))
            {
                late.fetch_add(1);
                next = now;
            }
            std::this_thread::sleep_until(next);
        }
    }

    juce::AudioProcessor& processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::thread worker;
    std::atomic<bool> running{false};
    std::atomic<int> late{0};
    clockid_t clock = CLOCK_THREAD_CPUTIME_ID;
};

// What a row shows: a page (and SCOPE view) on a lit screen, or a power state
// held by putting its clock back before it would end.
enum class Hold
{
    none,
    splash,
    line,
    collapse,
    off
};

struct Row
{
    const char* name;
    int page;
    int scopeMode;
    Hold hold;
};

const Row allRows[]{
    {"SETUP", VekScreen::setupPage, VekScreen::waveView, Hold::none},
    {"PLAY", VekScreen::playPage, VekScreen::waveView, Hold::none},
    {"SCOPE-WAVE", VekScreen::scopePage, VekScreen::waveView, Hold::none},
    {"SCOPE-OSC", VekScreen::scopePage, VekScreen::oscilloscopeView, Hold::none},
    {"SCOPE-RING", VekScreen::scopePage, VekScreen::ringView, Hold::none},
    {"TWEAK", VekScreen::tweakPage, VekScreen::waveView, Hold::none},
    {"EQ", VekScreen::eqPage, VekScreen::waveView, Hold::none},
    {"DELAY", VekScreen::delayPage, VekScreen::waveView, Hold::none},
    {"STEREO", VekScreen::stereoPage, VekScreen::waveView, Hold::none},
    {"IMAGER", VekScreen::imagerPage, VekScreen::waveView, Hold::none},
    {"SPLASH", VekScreen::setupPage, VekScreen::waveView, Hold::splash},
    {"SWITCH-ON-LINE", VekScreen::setupPage, VekScreen::waveView, Hold::line},
    {"COLLAPSE", VekScreen::playPage, VekScreen::waveView, Hold::collapse},
    {"OFF", VekScreen::playPage, VekScreen::waveView, Hold::off},
};

struct Figures
{
    double messageSide, leastMessageSide, messageThread, audio, frames, screenPaints, editorPaints;
    int late;
    std::string load;
};

// The window as a VST3 host gives it: an opaque holder of the editor on the desktop.
class Holder : public juce::Component
{
public:
    explicit Holder(juce::AudioProcessorEditor& editor)
    {
        setOpaque(true);
        addAndMakeVisible(editor);
        editor.setTopLeftPosition(0, 0);
        setSize(editor.getWidth(), editor.getHeight());
        setTopLeftPosition(40, 40);
        addToDesktop(0);
        setVisible(true);
    }
};

// Runs the message loop for a while; a timer of its own keeps the loop awake
// and holds a power state in place.
class Driver : private juce::Timer
{
public:
    // Often enough to hold a state in place; seldom otherwise, so that the
    // benchmark's own timer costs next to nothing in the figures.
    Driver(VekScreen& s) : screen(s) { startTimer(200); }
    ~Driver() override { stopTimer(); }

    void runFor(double seconds)
    {
        const double end = wallSeconds() + seconds;
        while (wallSeconds() < end)
            juce::dispatchNextMessageOnSystemQueue(false);
    }

    void setHold(Hold newHold)
    {
        hold = newHold;
        startTimer(hold == Hold::none || hold == Hold::off ? 200 : 10);
    }

private:
    void timerCallback() override
    {
        // Each state's clock goes back before the state would end, so it is shown for the whole row.
        switch (hold)
        {
        case Hold::splash:
            if (screen.powerState != VekScreen::flashState || screen.stateTime > 0.5f)
                screen.powerState = VekScreen::flashState, screen.stateTime = 0.1f;
            break;
        case Hold::line:
            if (screen.powerState != VekScreen::lineState || screen.stateTime > 0.1f)
                screen.powerState = VekScreen::lineState, screen.stateTime = 0.04f;
            break;
        case Hold::collapse:
            if (screen.powerState != VekScreen::collapseState || screen.stateTime > 0.3f)
                screen.powerState = VekScreen::collapseState, screen.stateTime = 0.15f;
            break;
        case Hold::none:
        case Hold::off:
            break;
        }
    }

    VekScreen& screen;
    Hold hold = Hold::none;
};

std::vector<std::string> split(const std::string& list)
{
    std::vector<std::string> names;
    std::string name;
    for (const char c : list + ",")
    {
        if (c == ',')
        {
            if (!name.empty())
                names.push_back(name);
            name.clear();
        }
        else
        {
            name += (char)std::toupper((unsigned char)c);
        }
    }
    return names;
}
} // namespace

int main(int argc, char** argv)
{
    double seconds = 4.0, settle = 1.0;
    int repeat = 1;
    std::vector<std::string> wanted;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        if (option == "--seconds")
            seconds = std::max(0.5, std::atof(argv[i + 1]));
        else if (option == "--settle")
            settle = std::max(0.0, std::atof(argv[i + 1]));
        else if (option == "--repeat")
            repeat = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--rows")
            wanted = split(argv[i + 1]);
        else
        {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }
    std::vector<Row> rows;
    for (const auto& row : allRows)
        if (wanted.empty() || std::find(wanted.begin(), wanted.end(), row.name) != wanted.end())
            rows.push_back(row);
    if (rows.empty())
    {
        std::fprintf(stderr, "no such row\n");
        return 2;
    }

    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0)
    {
        std::fprintf(stderr,
                     "korvalen_window_benchmark needs an X display (run it under tools/with-display.sh)\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    KorvalenPluginProcessor processor;
    processor.setPlayConfigDetails(2, 2, sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
    auto& parameters = processor.parameters;
    for (const char* band : {"eq1", "eq2", "eq3"})
        parameters.getParameter(juce::String(band) + "on")->setValueNotifyingHost(1.0f);
    parameters.getParameter("power")->setValueNotifyingHost(1.0f);

    std::unique_ptr<juce::AudioProcessorEditor> created(processor.createEditorIfNeeded());
    auto* editor = dynamic_cast<VekEditor*>(created.get());
    if (editor == nullptr)
    {
        std::fprintf(stderr, "the processor made no editor\n");
        return 1;
    }
    auto& screen = editor->getScreen();
    PacedAudio audio(processor);
    audio.start();
    Driver driver(screen);
    std::vector<Figures> results[std::size(allRows)];
    {
        Holder holder(*editor);
        driver.runFor(1.0);

        std::printf(
            "KORVALEN editor in a real window: %d x %d on %s, music through the processor on a thread\n"
            "of its own (%d-sample blocks at %.0f kHz, paced by the clock); %.1f s per row after %.1f s\n"
            "settling; message thread id %ld (for perf record -t); %u cores\n\n",
            editor->getWidth(), editor->getHeight(), display, blockSize, sampleRate / 1000.0, seconds, settle,
            (long)syscall(SYS_gettid), std::thread::hardware_concurrency());
        std::fflush(stdout);

        const auto* power = parameters.getParameter("power");
        for (int run = 0; run < repeat; ++run)
        {
            std::printf("%-15s %12s %10s %12s %8s %9s %9s %9s %6s  %s\n", "row", "message side", "least 0.5s",
                        "msg thread", "audio", "frames/s", "screen/s", "editor/s", "late", "load 1 5 15 min");
            for (const auto& row : rows)
            {
                const bool lit = row.hold != Hold::collapse && row.hold != Hold::off;
                if ((power->getValue() > 0.5f) != lit)
                    parameters.getParameter("power")->setValueNotifyingHost(lit ? 1.0f : 0.0f);
                screen.setPage(row.page);
                screen.scopeMode = row.scopeMode;
                driver.setHold(row.hold);
                driver.runFor(settle);

                const double wall0 = wallSeconds(), process0 = secondsOf(CLOCK_PROCESS_CPUTIME_ID),
                             thread0 = secondsOf(CLOCK_THREAD_CPUTIME_ID), audio0 = audio.cpuSeconds();
                const int frames0 = screen.renderedFrames, screenPaints0 = screen.paintCount,
                          editorPaints0 = editor->getPaintCount(), late0 = audio.lateBlocks();
                // Other work on a shared machine only ever adds to a share: the
                // least of the half seconds is the figure least disturbed by it.
                double least = 1.0e9;
                for (double at = 0.0; at + 0.25 < seconds; at += 0.5)
                {
                    const double w0 = wallSeconds(), p0 = secondsOf(CLOCK_PROCESS_CPUTIME_ID),
                                 a0 = audio.cpuSeconds();
                    driver.runFor(std::min(0.5, seconds - at));
                    const double used = secondsOf(CLOCK_PROCESS_CPUTIME_ID) - p0 - (audio.cpuSeconds() - a0);
                    least = std::min(least, 100.0 * used / (wallSeconds() - w0));
                }
                const double wall = wallSeconds() - wall0;
                const double audioTime = audio.cpuSeconds() - audio0;
                const double process = secondsOf(CLOCK_PROCESS_CPUTIME_ID) - process0;
                Figures f{100.0 * (process - audioTime) / wall,
                          least,
                          100.0 * (secondsOf(CLOCK_THREAD_CPUTIME_ID) - thread0) / wall,
                          100.0 * audioTime / wall,
                          (screen.renderedFrames - frames0) / wall,
                          (screen.paintCount - screenPaints0) / wall,
                          (editor->getPaintCount() - editorPaints0) / wall,
                          audio.lateBlocks() - late0,
                          loadAverage()};
                std::printf("%-15s %10.1f %% %8.1f %% %10.1f %% %6.1f %% %9.1f %9.1f %9.1f %6d  %s\n",
                            row.name, f.messageSide, f.leastMessageSide, f.messageThread, f.audio, f.frames,
                            f.screenPaints, f.editorPaints, f.late, f.load.c_str());
                std::fflush(stdout);
                results[&row - rows.data()].push_back(f);
            }
            std::printf("\n");
        }
        driver.setHold(Hold::none);
    }

    if (repeat > 1)
    {
        std::printf("message side over %d runs: %-15s %8s %8s %8s\n", repeat, "row", "least", "median",
                    "most");
        for (size_t r = 0; r < rows.size(); ++r)
        {
            std::vector<double> shares;
            for (const auto& f : results[r])
                shares.push_back(f.messageSide);
            std::sort(shares.begin(), shares.end());
            std::printf("%28s%-15s %6.1f %% %6.1f %% %6.1f %%\n", "", rows[r].name, shares.front(),
                        shares[shares.size() / 2], shares.back());
        }
    }

    double heaviest = 0.0;
    const char* heaviestRow = "";
    for (size_t r = 0; r < rows.size(); ++r)
        for (const auto& f : results[r])
            if (f.messageSide > heaviest)
                heaviest = f.messageSide, heaviestRow = rows[r].name;
    std::printf("heaviest message side: %.1f %% of one core on %s (target 12 %%, aim 8 %%)\n", heaviest,
                heaviestRow);

    audio.stop();
    created.reset();
    processor.releaseResources();
    return 0;
}
