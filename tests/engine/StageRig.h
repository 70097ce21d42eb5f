#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Runs a stage that works on the mixed pair over a buffer, one sample at a
// time as the frame does; mono hands the stage the left channel on both sides.
template<typename Step> juce::AudioBuffer<float> runPair(const juce::AudioBuffer<float>& input, Step&& step)
{
    juce::AudioBuffer<float> out(input);
    const bool stereo = out.getNumChannels() > 1;
    for (int i = 0; i < out.getNumSamples(); ++i)
    {
        float left = out.getSample(0, i);
        float right = stereo ? out.getSample(1, i) : left;
        step(i, left, right, stereo);
        out.setSample(0, i, left);
        if (stereo)
            out.setSample(1, i, right);
    }
    return out;
}
