#include "editor/VekScreen.h"

#include "engine/VekAudioProcessor.h"

int VekScreen::findEqNodeAt(juce::Point<float>) const
{
    return -1;
}

void VekScreen::openNodeMenu(int, juce::Point<float>) {}

int VekScreen::nodeMenuItemAt(juce::Point<float>) const
{
    return -1;
}

void VekScreen::applyNodeMenuItem(int) {}

void VekScreen::placeEditBox(int, juce::Point<float>) {}

int VekScreen::hitTestPopup(juce::Point<float>) const
{
    return -1;
}

void VekScreen::editBoxMouseDown(const juce::MouseEvent&) {}

void VekScreen::nodeMenuMouseDown(const juce::MouseEvent&) {}

bool VekScreen::eqRightMouseDown(const juce::MouseEvent&)
{
    return false;
}

void VekScreen::eqLeftMouseDown(const juce::MouseEvent&) {}

void VekScreen::dragEqNode(const juce::MouseEvent&) {}

void VekScreen::turnEditBoxKnob(const juce::MouseEvent&) {}

void VekScreen::moveEditBox(const juce::MouseEvent&) {}

void VekScreen::eqMouseDoubleClick(const juce::MouseEvent&) {}

void VekScreen::eqMouseWheelMove(const juce::MouseWheelDetails&) {}
