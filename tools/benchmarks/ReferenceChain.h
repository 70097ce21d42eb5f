#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A plain stereo chain of fifteen simple stages, timed beside the engine so
// that its figures compare across machines as a ratio.
class ReferenceChain
{
public:
    void prepare(double sampleRate);
    void process(juce::AudioBuffer<float>& buffer) noexcept;

private:
    struct Biquad
    {
        float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        float s1[2]{}, s2[2]{};
        float process(float x, int ch) noexcept
        {
            const float y = b0 * x + s1[ch];
            s1[ch] = b1 * x - a1 * y + s2[ch];
            s2[ch] = b2 * x - a2 * y;
            return y;
        }
    };

    juce::SmoothedValue<float> gains[4];
    Biquad biquads[3];
    float envelope[2][2]{};
    float dcState[2]{}, dcInput[2]{};
    float lowpass[2]{};
    std::vector<float> delay[2];
    int writeIndex = 0;
    double lfoPhase = 0.0, lfoStep = 0.0;
    double rate = 48000.0;
};
