#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The window's look: the framework's dark V4 scheme with the panel's own
// knobs and tape-wear slider. Every picture depends only on the bounds and
// the value, so a buffered control redraws identically.
class VekLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                          juce::Slider& slider) override;

    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
};
