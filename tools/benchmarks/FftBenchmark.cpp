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
// The JUCE transform takes the order and the other two take the size, so the size is derived from
// it to keep all three at the same length.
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

// The plain reading of the transform: radix-2 stages with the twiddle
// advanced by recurrence, as a first version would write it.
void plainRadix2(float* re, float* im, int n)
{
    // Puts the input in bit-reversed order. j counts upwards with its bits mirrored: for n = 8 it
    // runs 4, 2, 6, 1, 5, 3, 7 as i goes from 1 to 7.
    for (int i = 1, j = 0; i < n; ++i)
    {
        int bit = n >> 1;
        // Adds one from the top bit down: leading ones are cleared, then the first zero is set.
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j |= bit;
        // Each pair is met twice, so swapping only when i is below j keeps the second meeting from
        // undoing the first.
        if (i < j)
        {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    // Each stage joins pairs of half-length transforms, 12 stages for 4096 points. n must be a
    // power of two.
    for (int len = 2; len <= n; len <<= 1)
    {
        const float angle = -6.2831855f / (float)len;
        const float c = std::cos(angle), s = std::sin(angle);
        for (int i = 0; i < n; i += len)
        {
            // Restarting at 1 for every group limits how long the recurrence can gather rounding
            // error.
            float wr = 1.0f, wi = 0.0f;
            for (int k = 0; k < len / 2; ++k)
            {
                const int a = i + k, b = a + len / 2;
                const float tr = re[b] * wr - im[b] * wi, ti = re[b] * wi + im[b] * wr;
                // b is written first because it needs the old value of a.
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
                // Held aside because the next line still needs the old wr.
                const float next = wr * c - wi * s;
                wi = wr * s + wi * c;
                wr = next;
            }
        }
    }
}

// Median of several timed batches, in microseconds per transform.
template<typename Body> double microsecondsPerCall(Body&& body)
{
    std::vector<double> batches;
    for (int b = 0; b < 7; ++b)
    {
        const auto start = std::chrono::steady_clock::now();
        // Integer division: 2857 calls per batch, and the average below divides by the same
        // number.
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
    // Collects one output value per call and decides the exit code at the end, so the compiler
    // can't drop the transforms as unused.
    float sink = 0.0f;

    const double ours = microsecondsPerCall(
        [&]
        {
            std::copy(signal.begin(), signal.end(), re.begin());
            std::fill(im.begin(), im.end(), 0.0f);
            fftInPlace(re.data(), im.data(), size);
            sink += re[17];
        });

    const double plain = microsecondsPerCall(
        [&]
        {
            std::copy(signal.begin(), signal.end(), re.begin());
            std::fill(im.begin(), im.end(), 0.0f);
            plainRadix2(re.data(), im.data(), size);
            sink += re[17];
        });

    juce::dsp::FFT fft(order);
    // The real-only transform works in place on twice its size in floats and returns interleaved
    // pairs, so data[34] is the real part of bin 17, the same bin as re[17].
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
    // Above 1 means fftInPlace is the faster.
    std::printf("  ratio (framework / fftInPlace):                  %8.2f x\n", framework / ours);
    std::printf("  plain radix-2 with twiddle recurrence:           %8.2f us (%.2f x fftInPlace)\n", plain,
                plain / ours);
    return sink == 12345.0f ? 1 : 0;
}
