#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

// A value the editor or the analysis writes, clamped to the range. A missing
// parameter, or a value that is not a number (which the clamp would let
// through), is skipped quietly, so no pointer or reading that went wrong
// reaches the host.
inline void setParameterValue(juce::AudioProcessorParameter* parameter, float normalised)
{
    if (parameter == nullptr || std::isnan(normalised))
        return;
    parameter->setValueNotifyingHost(juce::jlimit(0.0f, 1.0f, normalised));
}

// The same, wrapped so that a host recording automation sees one gesture for it.
inline void setParameterWithGesture(juce::AudioProcessorParameter* parameter, float normalised)
{
    if (parameter == nullptr || std::isnan(normalised))
        return;
    parameter->beginChangeGesture();
    setParameterValue(parameter, normalised);
    parameter->endChangeGesture();
}
