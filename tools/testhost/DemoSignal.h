#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace korvalen::testhost
{

// Two bars of stereo music: four chords over kick, snare and hi-hat clicks, the same on every call.
juce::AudioBuffer<float> makeDemoPhrase(double sampleRate, double bpm = 120.0);

} // namespace korvalen::testhost
