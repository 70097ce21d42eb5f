#include "AudioFiles.h"

#include <cmath>

namespace korvalen::testhost
{

bool readAudioFile(const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate,
                   juce::String& error)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));

    if (reader == nullptr)
    {
        error = "cannot read audio from " + file.getFullPathName();
        return false;
    }

    if (reader->lengthInSamples > std::numeric_limits<int>::max() || reader->numChannels == 0)
    {
        error = "unsupported audio file " + file.getFullPathName();
        return false;
    }

    buffer.setSize((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read(&buffer, 0, (int)reader->lengthInSamples, 0, true, true);
    sampleRate = reader->sampleRate;
    return true;
}

bool writeWavFile(const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                  juce::String& error, int bitsPerSample)
{
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        stream.get(), sampleRate, (unsigned int)buffer.getNumChannels(), bitsPerSample, {}, 0));

    if (writer == nullptr)
    {
        error = "cannot create a WAV writer for " + file.getFullPathName();
        return false;
    }

    stream.release(); // the writer owns the stream now

    if (!writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples()))
    {
        error = "writing " + file.getFullPathName() + " failed";
        return false;
    }

    return true;
}

juce::AudioBuffer<float> resample(const juce::AudioBuffer<float>& input, double fromRate, double toRate)
{
    if (fromRate <= 0.0 || toRate <= 0.0 || std::abs(fromRate - toRate) < 1.0e-6)
        return input;

    const double ratio = fromRate / toRate;
    const int outputLength = (int)std::floor(input.getNumSamples() / ratio);
    juce::AudioBuffer<float> output(input.getNumChannels(), outputLength);

    for (int ch = 0; ch < input.getNumChannels(); ++ch)
    {
        juce::LagrangeInterpolator interpolator;
        interpolator.process(ratio, input.getReadPointer(ch), output.getWritePointer(ch), outputLength,
                             input.getNumSamples(), 0);
    }

    return output;
}

} // namespace korvalen::testhost
