#pragma once

#include "editor/VekEditor.h"
#include "engine/VekAudioProcessor.h"

// The processor as the bundle ships it: the engine with its window. The
// engine library itself never sees the editor.
class KorvalenPluginProcessor final : public VekAudioProcessor
{
public:
    juce::AudioProcessorEditor* createEditor() override { return new VekEditor(*this); }
    bool hasEditor() const override { return true; }
};
