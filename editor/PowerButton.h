#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The square power key with its printed label. It looks the same with power
// on or off: the lamp on the chassis shows the state.
class PowerButton : public juce::Button
{
public:
    explicit PowerButton(const juce::String& buttonName) : juce::Button(buttonName) {}

protected:
    void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                     bool shouldDrawButtonAsDown) override;
};
