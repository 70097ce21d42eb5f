#pragma once

#include "engine/VekAudioProcessor.h"
#include "engine/dsp/FftInPlace.h"
#include "match/MatchRun.h"

#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <vector>

namespace matchtest
{
// A capture as the processor would hold it, built from a function of time
// per channel.
struct Capture
{
    std::vector<float> left, right;
    double rate = 48000.0;
    float bpm = 0.0f;
    int captured = -1; // -1: the whole buffer

    MatchCapture view() const { return {left, right, captured < 0 ? (int)left.size() : captured, rate, bpm}; }
};

using Signal = std::function<float(int sample, double rate)>;

inline Capture makeCapture(double rate, double seconds, const Signal& leftSignal,
                           const Signal& rightSignal = {})
{
    Capture c;
    c.rate = rate;
    const auto n = (size_t)(seconds * rate);
    c.left.resize(n);
    c.right.resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        c.left[i] = leftSignal((int)i, rate);
        c.right[i] = rightSignal ? rightSignal((int)i, rate) : c.left[i];
    }
    return c;
}

inline float sineAt(double hz, int i, double rate)
{
    return (float)std::sin(2.0 * M_PI * hz * i / rate);
}

// Uniform white noise of a fixed seed, drawn sample by sample in order.
class Noise
{
public:
    explicit Noise(float amplitude, unsigned seed = 1) : gen(seed), uni(-amplitude, amplitude) {}
    float operator()() { return uni(gen); }

private:
    std::mt19937 gen;
    std::uniform_real_distribution<float> uni;
};

// The synthetic inputs that choose each style.
inline Signal bassSines()
{
    return [](int i, double r) { return 0.5f * sineAt(55.0, i, r) + 0.25f * sineAt(110.0, i, r); };
}
inline Signal keysTone()
{
    return [](int i, double r)
    {
        float x = 0.0f;
        for (int h = 1; h <= 6; ++h)
            x += 0.3f / (float)h * sineAt(220.0 * h, i, r);
        return x;
    };
}
// The keys tone gated on for 70 % of every third of a second.
inline Signal gatedKeysTone()
{
    return [tone = keysTone()](int i, double r)
    {
        const double phase = std::fmod(i / r, 1.0 / 3.0) * 3.0;
        return phase < 0.7 ? tone(i, r) : 0.0f;
    };
}
inline Signal whiteNoise(float amplitude, unsigned seed = 1)
{
    auto noise = std::make_shared<Noise>(amplitude, seed);
    return [noise](int, double) { return (*noise)(); };
}
// Noise bursts decaying with 8 ms, retriggered every 125 ms.
inline Signal noiseBursts(unsigned seed = 1)
{
    auto noise = std::make_shared<Noise>(0.8f, seed);
    return [noise](int i, double r)
    {
        const double t = std::fmod(i / r, 0.125);
        return (*noise)() * (float)std::exp(-t / 0.008);
    };
}

// The Hann window and transform scratch the screen lends the analysis.
struct Scratch
{
    Scratch() { fillHannWindow(window.data(), MatchFeatures::transformLength); }
    MatchScratch view() { return {re.data(), im.data(), window.data()}; }
    std::vector<float> re = std::vector<float>(MatchFeatures::transformLength);
    std::vector<float> im = std::vector<float>(MatchFeatures::transformLength);
    std::vector<float> window = std::vector<float>(MatchFeatures::transformLength);
};

// The processor's own tree behind the real writer, with every write kept.
class RecordingWriter final : public MatchParameterWriter
{
public:
    struct Write
    {
        juce::String id;
        float value; // normalised, or dB for gains
        bool gain;
    };

    explicit RecordingWriter(juce::AudioProcessorValueTreeState& tree) : inner(tree) {}

    void setNormalised(const juce::String& id, float normalised) override
    {
        writes.push_back({id, normalised, false});
        inner.setNormalised(id, normalised);
    }
    void setGainDb(const juce::String& id, float gainDb) override
    {
        writes.push_back({id, gainDb, true});
        inner.setGainDb(id, gainDb);
    }
    float rawValue(const juce::String& id) const override { return inner.rawValue(id); }

    std::vector<Write> writes;

private:
    TreeParameterWriter inner;
};

// A writer without a tree: it keeps the last value per id and reads it back.
class MapWriter final : public MatchParameterWriter
{
public:
    void setNormalised(const juce::String& id, float normalised) override
    {
        values[id] = juce::jlimit(0.0f, 1.0f, normalised);
        order.add(id);
    }
    void setGainDb(const juce::String& id, float gainDb) override
    {
        values[id] = juce::jlimit(-12.0f, 12.0f, gainDb);
        order.add(id);
    }
    float rawValue(const juce::String& id) const override
    {
        const auto it = values.find(id);
        return it == values.end() ? 0.0f : it->second;
    }

    std::map<juce::String, float> values;
    juce::StringArray order;
};

// A processor whose bank holds no character, so the defaults apply.
inline void emptyTheBank(VekAudioProcessor& processor)
{
    processor.presetBank.setContent(PresetSnapshot{});
}

inline float normalisedValue(VekAudioProcessor& processor, const juce::String& id)
{
    return processor.parameters.getParameter(id)->getValue();
}

inline float plainValue(VekAudioProcessor& processor, const juce::String& id)
{
    return processor.parameters.getRawParameterValue(id)->load();
}

inline juce::String bandId(int band, const char* suffix)
{
    return "eq" + juce::String(band) + suffix;
}
} // namespace matchtest
