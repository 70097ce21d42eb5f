// The listen-and-match analysis of a 16 s stereo capture at 48 and 192 kHz:
// the whole run as the screen makes it (parameter writes included), how many
// transforms it takes and what share of its time they are. Figures only.
#include "engine/VekAudioProcessor.h"
#include "engine/dsp/FftInPlace.h"
#include "match/MatchRun.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Drums-like bursts over a chord with independent noise per channel, so that
// every stage has work to do.
void fillCapture(std::vector<float>& left, std::vector<float>& right, double rate)
{
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> uni(-1.0f, 1.0f);
    for (size_t i = 0; i < left.size(); ++i)
    {
        const double t = (double)i / rate;
        const float burst = (float)std::exp(-std::fmod(t, 0.25) / 0.01);
        const float chord = 0.2f * (float)(std::sin(2 * M_PI * 110 * t) + std::sin(2 * M_PI * 165 * t) +
                                           0.5 * std::sin(2 * M_PI * 440 * t));
        left[i] = chord + 0.5f * burst * uni(gen) + 0.01f * uni(gen);
        right[i] = chord + 0.5f * burst * uni(gen) + 0.01f * uni(gen);
    }
}

void benchmark(double rate)
{
    constexpr int runs = 7;
    const auto n = (size_t)(16.0 * rate);
    std::vector<float> left(n), right(n);
    fillCapture(left, right, rate);
    const MatchCapture capture{left, right, (int)n, rate, 0.0f};

    std::vector<float> re(MatchFeatures::transformLength), im(MatchFeatures::transformLength),
        window(MatchFeatures::transformLength);
    fillHannWindow(window.data(), MatchFeatures::transformLength);
    const MatchScratch scratch{re.data(), im.data(), window.data()};

    VekAudioProcessor processor;
    TreeParameterWriter writer(processor.parameters);
    const auto bank = processor.presetBank.getSnapshot();

    std::vector<double> times;
    MatchReport report;
    for (int r = 0; r < runs; ++r)
    {
        const auto start = Clock::now();
        report = runMatchAnalysis(capture, scratch, bank, writer);
        times.push_back(millisecondsSince(start));
    }
    std::sort(times.begin(), times.end());
    const double total = times[runs / 2];

    const auto features = measureMatchFeatures(capture, scratch);
    const int transforms = 3 * features->frameCount;

    // The same number of transforms on their own, on a windowed frame.
    const auto start = Clock::now();
    for (int t = 0; t < transforms; ++t)
    {
        for (int i = 0; i < MatchFeatures::transformLength; ++i)
        {
            re[(size_t)i] = window[(size_t)i] * left[(size_t)i];
            im[(size_t)i] = 0.0f;
        }
        fftInPlace(re.data(), im.data(), MatchFeatures::transformLength);
    }
    const double inTransforms = millisecondsSince(start);

    std::printf("%6.0f Hz, 16 s stereo: %7.2f ms per run (median of %d), %d transforms (%.1f us each), "
                "%4.1f %% of the run in windowing and transforms; %s\n",
                rate, total, runs, transforms, 1000.0 * inTransforms / transforms,
                100.0 * inTransforms / total, report.matched ? report.lines[2].toRawUTF8() : "not matched");
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI framework;
    std::printf("Listen-and-match analysis (targets: 60 ms at 48 kHz, 250 ms at 192 kHz)\n");
    benchmark(48000.0);
    benchmark(192000.0);
    return 0;
}
