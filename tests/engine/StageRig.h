#pragma once

#include "engine/StageControls.h"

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

// One sample of a stage on the pair (or the left channel alone), as the frame steps it.
template<typename Stage>
void stepPair(Stage& stage, const SampleControls& controls, ChannelState* channels, float& left, float& right,
              bool stereo)
{
    float y[2]{left, right};
    if (stereo)
        stage.template step<2>(controls, channels, y);
    else
        stage.template step<1>(controls, channels, y);
    left = y[0];
    right = stereo ? y[1] : y[0];
}

// The controls of one sample with the given parameters set.
inline SampleControls controlsWith(std::initializer_list<std::pair<param::Index, float>> values)
{
    SampleControls c;
    for (const auto& [p, v] : values)
        c.set(p, v);
    return c;
}

// A stage prepared at a rate on channel records of its own and run as the
// frame runs it: its block set-up every blockSize samples, then per sample its
// step on every channel of the buffer (one or two) with that sample's controls.
template<typename Stage> struct StageDriver
{
    explicit StageDriver(double sampleRate, int samplesPerBlock = 512)
        : rate(sampleRate), blockSize(samplesPerBlock)
    {
        prepare();
    }

    void prepare()
    {
        stage.prepare({rate, channels});
        index = 0;
    }

    // Before each sample the callback may move the controls.
    template<typename BeforeSample> void run(juce::AudioBuffer<float>& buffer, BeforeSample&& beforeSample)
    {
        const int n = buffer.getNumChannels();
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++index)
        {
            if (index % blockSize == 0)
                stage.beginBlock(block);
            beforeSample(controls);
            float left = buffer.getSample(0, i), right = buffer.getSample(n - 1, i);
            stepPair(stage, controls, channels, left, right, n > 1);
            buffer.setSample(0, i, left);
            if (n > 1)
                buffer.setSample(1, i, right);
        }
    }

    void run(juce::AudioBuffer<float>& buffer)
    {
        run(buffer, [](SampleControls&) {});
    }

    juce::AudioBuffer<float> process(const juce::AudioBuffer<float>& input)
    {
        juce::AudioBuffer<float> out(input);
        run(out);
        return out;
    }

    Stage stage;
    ChannelState channels[numChainChannels];
    BlockControls block;
    SampleControls controls;
    double rate;
    int blockSize;
    int index = 0;
};

// Prepares a stage at a rate; the channel records it sizes are the caller's, or scratch ones.
template<typename Stage> void prepareAt(Stage& stage, double rate, ChannelState* channels = nullptr)
{
    ChannelState scratch[numChainChannels];
    stage.prepare({rate, channels != nullptr ? channels : scratch});
}
