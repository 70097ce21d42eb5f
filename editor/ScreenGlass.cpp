#include "editor/VekScreen.h"

void VekScreen::paint(juce::Graphics& g)
{
    g.drawImage(picture, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

juce::Path VekScreen::makeScreenOutline(juce::Rectangle<float> area, float)
{
    juce::Path outline;
    outline.addRectangle(area);
    return outline;
}
