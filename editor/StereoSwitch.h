#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The round push switch with its green lamp. The cap shows the switch's own
// state; the lamp shows `level`, which the editor eases from power and stereo.
class StereoSwitch : public juce::Button
{
public:
    explicit StereoSwitch(const juce::String& buttonName) : juce::Button(buttonName) {}
    ~StereoSwitch() override;

    float level = 0.0f;

protected:
    void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                     bool shouldDrawButtonAsDown) override;
};
