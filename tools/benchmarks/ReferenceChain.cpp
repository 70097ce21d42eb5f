/*
 * Runs a fixed, modest effects chain in place on up to two channels, as a yardstick for other
 * timings. Each sample passes through smoothed gains, three biquads, tanh saturation, an envelope
 * follower, a DC blocker, a low-pass and a modulated delay, then a soft limit. prepare must come
 * first, since it derives the coefficients and fills the delay lines; state then carries over
 * between blocks.
 */
#include "ReferenceChain.h"

void ReferenceChain::prepare(double sampleRate)
{
    rate = sampleRate;
    for (auto& g : gains)
    {
        g.reset(sampleRate, 0.03);
        g.setCurrentAndTargetValue(0.8f);
    }
    const double freqs[3]{120.0, 1000.0, 6000.0};
    for (int k = 0; k < 3; ++k)
    {
        const double w0 = juce::MathConstants<double>::twoPi * freqs[k] / sampleRate;
        // Peaking bands of +3 dB with a Q of 0.9: the gain at the centre is a squared, 10^(3/20)
        // or about 1.41.
        const double alpha = std::sin(w0) / (2.0 * 0.9), a = std::pow(10.0, 3.0 / 40.0), cs = std::cos(w0);
        const double a0 = 1.0 + alpha / a;
        auto& b = biquads[k];
        b.b0 = (float)((1.0 + alpha * a) / a0);
        b.b1 = (float)(-2.0 * cs / a0);
        b.b2 = (float)((1.0 - alpha * a) / a0);
        b.a1 = (float)(-2.0 * cs / a0);
        b.a2 = (float)((1.0 - alpha / a) / a0);
    }
    for (auto& d : delay)
        d.assign(8192, 0.0f);
    lfoStep = juce::MathConstants<double>::twoPi * 0.7 / sampleRate;
}

void ReferenceChain::process(juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    const int channels = std::min(2, buffer.getNumChannels());
    // Flips the target between 0.8 and 0.9 every block, so the smoothers have a ramp to compute.
    for (auto& g : gains)
        g.setTargetValue(g.getTargetValue() > 0.85f ? 0.8f : 0.9f);
    for (int i = 0; i < n; ++i)
    {
        float g[4];
        for (int k = 0; k < 4; ++k)
            g[k] = gains[k].getNextValue();
        lfoPhase += lfoStep;
        if (lfoPhase > juce::MathConstants<double>::twoPi)
            lfoPhase -= juce::MathConstants<double>::twoPi;
        const float modulation = 200.0f + 40.0f * (float)std::sin(lfoPhase);
        for (int ch = 0; ch < channels; ++ch)
        {
            float x = buffer.getSample(ch, i) * g[0];
            for (auto& b : biquads)
                x = b.process(x, ch);
            x = std::tanh(x * g[1]);
            const float level = std::abs(x);
            // Rises twenty times faster than it falls.
            envelope[ch][0] += (level - envelope[ch][0]) * (level > envelope[ch][0] ? 0.01f : 0.0005f);
            envelope[ch][1] += (envelope[ch][0] - envelope[ch][1]) * 0.001f;
            const float y = x - dcInput[ch] + 0.995f * dcState[ch];
            dcInput[ch] = x;
            dcState[ch] = y;
            lowpass[ch] += (y - lowpass[ch]) * 0.3f;
            auto& line = delay[ch];
            line[(size_t)writeIndex] = lowpass[ch];
            const float rp = (float)writeIndex - modulation;
            // floor keeps the fraction in 0..1 for negative positions too, and the mask wraps
            // them: -200 becomes 7992. This relies on the line length being 8192, a power of two.
            const int i0 = (int)std::floor(rp);
            const float f = rp - (float)i0;
            const float tap = line[(size_t)(i0 & 8191)] * (1.0f - f) + line[(size_t)((i0 + 1) & 8191)] * f;
            float out = (lowpass[ch] + 0.3f * tap) * g[2] * (1.0f - 0.2f * envelope[ch][1]);
            out = out / (1.0f + std::abs(out)) * g[3];
            buffer.setSample(ch, i, out);
        }
        // Advances once per frame, after both channels have used the same position.
        writeIndex = (writeIndex + 1) & 8191;
    }
}
