#include "editor/VekScreen.h"

#include "engine/ValueMappings.h"
#include "engine/VekAudioProcessor.h"
#include "engine/dsp/FftInPlace.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float offScreen = 2.0f; // below the visible area: the line shows nothing
constexpr int peakHoldFrames = 34;
constexpr float peakFall = 0.012f;
constexpr float fallSmoothing = 0.14f;
constexpr float columnSmoothing = 0.62f;
// A full-scale sine under the Hann window peaks near this magnitude.
constexpr float fullScaleMagnitude = 1024.0f;
} // namespace

void VekScreen::prepareSpectrumBuffers()
{
    if (!hannWindow.empty())
        return;
    hannWindow.resize((size_t)fftSize);
    fillHannWindow(hannWindow.data(), fftSize);
    spectrumShown.fill(offScreen);
    spectrumPeak.fill(offScreen);
}

void VekScreen::updateSpectrum()
{
    prepareSpectrumBuffers();

    const double sampleRate = mapping::preparedRateOr48k(processor->getSampleRate());

    // The whole ring, oldest sample first; a block written meanwhile only tears this frame.
    const uint32_t written = processor->analyserWriteCount.load(std::memory_order_relaxed);
    for (size_t i = 0; i < (size_t)fftSize; ++i)
    {
        fftRe[i] = processor->analyserRing.at(written + (uint32_t)i) * hannWindow[i];
        fftIm[i] = 0.0f;
    }
    fftInPlace(fftRe.data(), fftIm.data(), fftSize);

    const auto magnitude = [this](int k)
    {
        const auto i = (size_t)k;
        return std::sqrt(fftRe[i] * fftRe[i] + fftIm[i] * fftIm[i]);
    };
    const float binWidth = (float)(sampleRate / (double)fftSize);
    float previous = -1.0f;
    for (size_t c = 0; c < spectrumTarget.size(); ++c)
    {
        const float f = 30.0f * std::pow(600.0f, (float)c / 351.0f);
        const float b = std::clamp(f / binWidth, 1.0f, 2046.0f);
        const int h = (int)b;
        float m = 0.0f;
        if (b - previous <= 1.0f)
        {
            const float t = b - (float)h;
            m = magnitude(h) * (1.0f - t) + magnitude(h + 1) * t;
        }
        else
        {
            // Columns wider than a bin take the loudest bin they cover, the first one DC included.
            for (int k = (int)previous + 1; k <= h; ++k)
                m = std::max(m, magnitude(k));
        }
        // +4.5 dB per octave around 600 Hz, so that music reads level across the width.
        const float dB =
            20.0f * std::log10(m / fullScaleMagnitude + 1.0e-9f) + 4.5f * std::log2(f / 600.0f) + 24.0f;
        // A sample that is not a number spreads over the whole transform, and
        // std::clamp would let it through into the smoothing for good: such a
        // frame reads as silence, and the next finite one shows again.
        const float level = std::isfinite(dB) ? std::clamp(dB, -60.0f, 0.0f) : -60.0f;
        spectrumTarget[c] = 0.95f - ((level + 60.0f) / 60.0f) * 1.9f;
        previous = b;
    }

    for (size_t c = 1; c < spectrumTarget.size(); ++c)
        spectrumTarget[c] += (spectrumTarget[c - 1] - spectrumTarget[c]) * columnSmoothing;
    for (size_t c = spectrumTarget.size() - 1; c-- > 0;)
        spectrumTarget[c] += (spectrumTarget[c + 1] - spectrumTarget[c]) * columnSmoothing;

    for (size_t c = 0; c < spectrumTarget.size(); ++c)
    {
        float shown = spectrumShown[c];
        const float target = spectrumTarget[c];
        float peak = spectrumPeak[c];
        // Up on the screen is louder: the line jumps up at once and sinks slowly.
        if (shown > target)
            shown = target;
        else
            shown += (target - shown) * fallSmoothing;
        if (peak > shown)
        {
            peak = shown;
            spectrumHold[c] = peakHoldFrames;
        }
        else
        {
            if (spectrumHold[c] > 0)
                --spectrumHold[c];
            if (spectrumHold[c] <= 0)
                peak += peakFall;
        }
        spectrumShown[c] = shown;
        spectrumPeak[c] = std::min(peak, offScreen);
    }
    spectrumValid = true;
}
