#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VekAudioProcessor;

// The plug-in window. Its fixed size is part of the hardware drawing.
class VekEditor : public juce::AudioProcessorEditor
{
public:
    explicit VekEditor(VekAudioProcessor& processor);
    ~VekEditor() override;

    void paint(juce::Graphics& g) override;

    VekAudioProcessor& audioProcessor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VekEditor)
};
