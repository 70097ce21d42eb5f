#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A change made on the message thread, wrapped so that a host recording
// automation sees one gesture for it. A missing parameter is skipped quietly.
inline void setParameterWithGesture(juce::AudioProcessorParameter* parameter, float normalised)
{
    if (parameter == nullptr)
        return;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost(juce::jlimit(0.0f, 1.0f, normalised));
    parameter->endChangeGesture();
}
