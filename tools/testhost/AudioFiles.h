#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace korvalen::testhost
{

bool readAudioFile(const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate,
                   juce::String& error);
bool writeWavFile(const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                  juce::String& error, int bitsPerSample = 24);

// Band-limited enough for a test signal; returns the input unchanged when the rates match.
juce::AudioBuffer<float> resample(const juce::AudioBuffer<float>& input, double fromRate, double toRate);

} // namespace korvalen::testhost
