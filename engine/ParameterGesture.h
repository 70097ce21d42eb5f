#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

// A change made on the message thread, wrapped so that a host recording
// automation sees one gesture for it. A missing parameter, or a value that is
// not a number (which the range clamp would let through), is skipped quietly.
inline void setParameterWithGesture(juce::AudioProcessorParameter* parameter, float normalised)
{
    if (parameter == nullptr || std::isnan(normalised))
        return;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost(juce::jlimit(0.0f, 1.0f, normalised));
    parameter->endChangeGesture();
}
