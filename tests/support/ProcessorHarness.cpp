/*
 * Runs the processor without a host: a test sets parameters in plain units, calls prepare, then
 * feeds a buffer through in blocks. The signals functions build the input buffers and measure the
 * output. The measuring functions that take a range share one convention for its end, resolved by
 * endOf.
 */
#include "support/ProcessorHarness.h"

ProcessorHarness::ProcessorHarness(double rate, int maxBlock, int numChannels)
    : sampleRate(rate), maximumBlock(maxBlock), channels(numChannels)
{
    // Any channel count other than 1 gets a stereo layout, the same for input and output.
    const auto set_ = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(set_);
    layout.outputBuses.add(set_);
    proc.setBusesLayout(layout);
}

// Takes the value in the parameter's own units and normalises it, since the host-facing setter
// expects 0 to 1. The id must exist.
void ProcessorHarness::set(const juce::String& id, float plainValue)
{
    auto* p = proc.parameters.getParameter(id);
    jassert(p != nullptr);
    p->setValueNotifyingHost(p->convertTo0to1(plainValue));
}

float ProcessorHarness::get(const juce::String& id) const
{
    return proc.parameters.getRawParameterValue(id)->load();
}

void ProcessorHarness::setAllStagesAtRest()
{
    for (const char* id : {"mix", "skip", "hall", "tvset", "slam", "imager", "amount", "wear", "crush",
                           "noise", "reverse", "echo", "verb", "adpcm"})
        set(id, 0.0f);
    set("width", 0.5f);
    set("aux", 0.0f);
    for (int n = 1; n <= 8; ++n)
        set("eq" + juce::String(n) + "on", 0.0f);
}

// The order matters: setAllStagesAtRest puts mix at 0, so mix can be raised to 1 only after it.
void ProcessorHarness::setOpenChain()
{
    setAllStagesAtRest();
    set("mix", 1.0f);
    set("filter", 1.0f);
    set("drive", 0.0f);
    set("locut", 0.0f);
}

void ProcessorHarness::prepare()
{
    prepare(sampleRate, maximumBlock);
}

// The rate and block size are kept, so a later process call without a block size uses the latest
// ones. The processor is told both before prepareToPlay, so code there that asks for its sample
// rate sees the new value.
void ProcessorHarness::prepare(double rate, int maxBlock)
{
    sampleRate = rate;
    maximumBlock = maxBlock;
    proc.setRateAndBufferSizeDetails(rate, maxBlock);
    proc.prepareToPlay(rate, maxBlock);
}

void ProcessorHarness::process(juce::AudioBuffer<float>& buffer, int blockSize)
{
    // Zero or a negative size stands for the prepared maximum.
    if (blockSize <= 0)
        blockSize = maximumBlock;
    juce::MidiBuffer midi;
    const int total = buffer.getNumSamples();
    for (int start = 0; start < total; start += blockSize)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 run as 512 and 488.
        const int n = std::min(blockSize, total - start);
        // The view refers to the caller's samples without copying them, so the result lands in the
        // buffer itself.
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        proc.processBlock(view, midi);
    }
}

juce::AudioBuffer<float> ProcessorHarness::processCopy(const juce::AudioBuffer<float>& input, int blockSize)
{
    juce::AudioBuffer<float> out(input);
    process(out, blockSize);
    return out;
}

namespace signals
{
namespace
{
// A negative end means the end of the buffer, and one past it is pulled back. The start is not
// adjusted.
int endOf(const juce::AudioBuffer<float>& b, int end)
{
    return end < 0 ? b.getNumSamples() : std::min(end, b.getNumSamples());
}
} // namespace

juce::AudioBuffer<float> sine(double freq, float amplitude, double rate, int numSamples, int numChannels)
{
    juce::AudioBuffer<float> b(numChannels, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        // The phase comes from the sample index each time rather than from a running sum, so
        // rounding errors do not build up.
        const auto v = (float)(amplitude * std::sin(juce::MathConstants<double>::twoPi * freq * i / rate));
        for (int ch = 0; ch < numChannels; ++ch)
            b.setSample(ch, i, v);
    }
    return b;
}

juce::AudioBuffer<float> impulse(int numSamples, int at, float amplitude, int numChannels)
{
    juce::AudioBuffer<float> b(numChannels, numSamples);
    // A new AudioBuffer does not zero its samples, so the silence around the impulse has to be
    // written.
    b.clear();
    for (int ch = 0; ch < numChannels; ++ch)
        b.setSample(ch, at, amplitude);
    return b;
}

juce::AudioBuffer<float> constant(float value, int numSamples, int numChannels)
{
    juce::AudioBuffer<float> b(numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::fill(b.getWritePointer(ch), value, numSamples);
    return b;
}

juce::AudioBuffer<float> noise(int numSamples, float amplitude, int seed, int numChannels)
{
    // One generator runs through the channels in turn, so they carry different noise, while the
    // same seed and sizes repeat the same buffer.
    juce::Random r(seed);
    juce::AudioBuffer<float> b(numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            b.setSample(ch, i, amplitude * (2.0f * r.nextFloat() - 1.0f));
    return b;
}

double rms(const juce::AudioBuffer<float>& b, int channel, int start, int end)
{
    end = endOf(b, end);
    double sum = 0.0;
    for (int i = start; i < end; ++i)
        sum += (double)b.getSample(channel, i) * b.getSample(channel, i);
    // An empty range gives 0 instead of dividing by zero.
    return end > start ? std::sqrt(sum / (end - start)) : 0.0;
}

double peak(const juce::AudioBuffer<float>& b, int channel, int start, int end)
{
    end = endOf(b, end);
    double p = 0.0;
    // A NaN sample compares false and leaves the peak as it was, so a NaN shows up in allFinite
    // but not here.
    for (int i = start; i < end; ++i)
        p = std::max(p, (double)std::abs(b.getSample(channel, i)));
    return p;
}

// Correlates the range with a cosine and a sine at freq and takes the length of the pair, so the
// phase of the tone does not matter. A sine of amplitude 0.5 over 48000 samples sums to about
// 12000, and 2 * 12000 / 48000 gives 0.5 back. This holds best when the range spans whole periods;
// otherwise other content leaks in.
double toneAmplitude(const juce::AudioBuffer<float>& b, int channel, double freq, double rate, int start,
                     int end)
{
    end = endOf(b, end);
    double re = 0.0, im = 0.0;
    for (int i = start; i < end; ++i)
    {
        const double w = juce::MathConstants<double>::twoPi * freq * i / rate;
        re += b.getSample(channel, i) * std::cos(w);
        im += b.getSample(channel, i) * std::sin(w);
    }
    const int n = end - start;
    return n > 0 ? 2.0 * std::sqrt(re * re + im * im) / n : 0.0;
}

double toDb(double ratio)
{
    // The floor keeps silence finite: a ratio of 0 reads as -600 dB.
    return 20.0 * std::log10(std::max(ratio, 1e-30));
}

bool allFinite(const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (!std::isfinite(b.getSample(ch, i)))
                return false;
    return true;
}

// The index counts from the beginning of the buffer, not from start. Among equal peaks the first
// wins, and an empty range returns start.
int peakIndex(const juce::AudioBuffer<float>& b, int channel, int start, int end)
{
    end = endOf(b, end);
    int best = start;
    for (int i = start; i < end; ++i)
        if (std::abs(b.getSample(channel, i)) > std::abs(b.getSample(channel, best)))
            best = i;
    return best;
}
} // namespace signals
