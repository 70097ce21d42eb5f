// The analysis transform against the framework's own, on 4096 points, side
// by side in one run. Figures only; nothing here passes or fails.
#include "engine/dsp/FftInPlace.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr int order = 12;
constexpr int size = 1 << order;
constexpr int runs = 20000;

std::vector<float> testSignal()
{
    std::vector<float> x(size);
    for (int i = 0; i < size; ++i)
        x[i] = 0.6f * std::sin(0.0123f * (float)i) + 0.3f * std::sin(0.731f * (float)i);
    return x;
}

// Median of several timed batches, in microseconds per transform.
template<typename Body> double microsecondsPerCall(Body&& body)
{
    std::vector<double> batches;
    for (int b = 0; b < 7; ++b)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int r = 0; r < runs / 7; ++r)
            body();
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        batches.push_back(took.count() / (runs / 7));
    }
    std::sort(batches.begin(), batches.end());
    return batches[batches.size() / 2];
}
} // namespace

int main()
{
    const auto signal = testSignal();
    std::vector<float> re(size), im(size);
    float sink = 0.0f;

    const double ours = microsecondsPerCall(
        [&]
        {
            std::copy(signal.begin(), signal.end(), re.begin());
            std::fill(im.begin(), im.end(), 0.0f);
            fftInPlace(re.data(), im.data(), size);
            sink += re[17];
        });

    juce::dsp::FFT fft(order);
    std::vector<float> data(2 * size);
    const double framework = microsecondsPerCall(
        [&]
        {
            std::copy(signal.begin(), signal.end(), data.begin());
            fft.performRealOnlyForwardTransform(data.data());
            sink += data[34];
        });

    std::printf("4096-point forward transform, %d calls each (median of 7 batches)\n", runs);
    std::printf("  fftInPlace (complex, separate arrays):           %8.2f us\n", ours);
    std::printf("  juce::dsp::FFT::performRealOnlyForwardTransform: %8.2f us\n", framework);
    std::printf("  ratio (framework / fftInPlace):                  %8.2f x\n", framework / ours);
    return sink == 12345.0f ? 1 : 0;
}
