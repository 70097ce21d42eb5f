#include "editor/VekScreen.h"

#include "engine/VekAudioProcessor.h"

void VekScreen::mouseMove(const juce::MouseEvent&) {}

void VekScreen::mouseExit(const juce::MouseEvent&) {}

void VekScreen::mouseDown(const juce::MouseEvent&) {}

void VekScreen::mouseDrag(const juce::MouseEvent&) {}

void VekScreen::mouseUp(const juce::MouseEvent&) {}

void VekScreen::mouseDoubleClick(const juce::MouseEvent&) {}

void VekScreen::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) {}

int VekScreen::setupButtonAt(juce::Point<float>) const
{
    return -1;
}

int VekScreen::setupRowAt(juce::Point<float>) const
{
    return -1;
}

void VekScreen::applyXyPad(juce::Point<float>) {}

void VekScreen::applyFxDrag(juce::Point<float>) {}
