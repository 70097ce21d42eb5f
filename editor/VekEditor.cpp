#include "editor/VekEditor.h"

#include "engine/VekAudioProcessor.h"

VekEditor::VekEditor(VekAudioProcessor& p) : juce::AudioProcessorEditor(p), audioProcessor(p)
{
    setSize(680, 692);
}

VekEditor::~VekEditor() = default;

void VekEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff1a1a1a));
}
