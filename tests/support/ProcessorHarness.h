#pragma once

#include "engine/VekAudioProcessor.h"

#include <functional>

// A play head whose answers a test sets field by field.
struct MockPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!hasPosition)
            return {};
        return info;
    }

    void setTempo(double bpm, int numerator = 4, int denominator = 4)
    {
        info.setBpm(bpm);
        info.setTimeSignature(TimeSignature{numerator, denominator});
    }

    void setPlaying(double ppq, std::optional<double> lastBarStart = {})
    {
        info.setIsPlaying(true);
        info.setPpqPosition(ppq);
        if (lastBarStart)
            info.setPpqPositionOfLastBarStart(*lastBarStart);
    }

    PositionInfo info;
    bool hasPosition = true;
};

// Drives one processor as a host would, without a host.
class ProcessorHarness
{
public:
    explicit ProcessorHarness(double rate = 48000.0, int maxBlock = 512, int numChannels = 2);

    // Plain (unnormalised) value, through the parameter as a host would set it.
    void set(const juce::String& id, float plainValue);
    float get(const juce::String& id) const;

    // Every stage at rest: the output then equals the input.
    void setAllStagesAtRest();
    // Every stage at rest but the chain heard (mix 1), with the low-pass wide
    // open, the low cut at its lowest and the drive nearly linear, so that
    // the stage a test turns on decides what changes.
    void setOpenChain();

    void prepare();
    void prepare(double rate, int maxBlock);

    // Processes in place in blocks of blockSize (the last one may be shorter).
    void process(juce::AudioBuffer<float>& buffer, int blockSize = -1);
    juce::AudioBuffer<float> processCopy(const juce::AudioBuffer<float>& input, int blockSize = -1);

    void attachPlayHead() { proc.setPlayHead(&playHead); }

    VekAudioProcessor proc;
    MockPlayHead playHead;
    double sampleRate;
    int maximumBlock;
    int channels;
};

namespace signals
{
juce::AudioBuffer<float> sine(double freq, float amplitude, double rate, int numSamples, int numChannels = 2);
juce::AudioBuffer<float> impulse(int numSamples, int at = 0, float amplitude = 1.0f, int numChannels = 2);
juce::AudioBuffer<float> constant(float value, int numSamples, int numChannels = 2);
juce::AudioBuffer<float> noise(int numSamples, float amplitude, int seed = 1, int numChannels = 2);

double rms(const juce::AudioBuffer<float>& b, int channel, int start = 0, int end = -1);
double peak(const juce::AudioBuffer<float>& b, int channel, int start = 0, int end = -1);
// Amplitude of one frequency over a span (a single-bin DFT), for gains in dB.
double toneAmplitude(const juce::AudioBuffer<float>& b, int channel, double freq, double rate, int start = 0,
                     int end = -1);
double toDb(double ratio);
bool allFinite(const juce::AudioBuffer<float>& b);
// Index of the largest magnitude sample in a span.
int peakIndex(const juce::AudioBuffer<float>& b, int channel, int start = 0, int end = -1);
} // namespace signals
