#pragma once

#include "editor/CityDisplay.h"
#include "editor/KorvalenMenuLnF.h"
#include "editor/LightSpill.h"
#include "editor/PowerButton.h"
#include "editor/StereoSwitch.h"
#include "editor/VekLookAndFeel.h"
#include "editor/VekScreen.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

class VekAudioProcessor;

// The plug-in window, drawn as one piece of hardware: the screen, six knobs,
// the tape-wear slider, the stereo switch, the power key, the character
// display and two output jacks on a fixed 680 x 692 chassis.
class VekEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit VekEditor(VekAudioProcessor& processor);
    ~VekEditor() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

    // ---- Test seams ----------------------------------------------------------
    void tickForTesting() { timerCallback(); }
    VekScreen& getScreen() noexcept { return screen; }
    float getPowerLevel() const noexcept { return powerLevel; }
    float getStereoLevel() const noexcept { return stereoLevel; }
    const juce::Image& getChassisImage() const noexcept { return chassisImage; }
    const juce::Image& getSpillImage() const noexcept { return spillImage; }
    int getSpillComputations() const noexcept { return spillComputations; }
    int getPaintCount() const noexcept { return paintCount; }

private:
    void timerCallback() override;
    void setupKnob(juce::Slider& knob, const char* parameterId, const char* label);
    void renderChassis();

    VekAudioProcessor& audioProcessor;
    VekLookAndFeel lookAndFeel;
    VekScreen screen;
    juce::Image chassisImage;
    juce::Image spillImage;
    int lastCity = -1;
    int lastPage = -1;
    int lastTweakIndex = -1;
    int lastBankVersion = -1;
    bool lastPower = false;
    float powerLevel = 0.0f;
    float stereoLevel = 0.0f;
    juce::Slider depthKnob, rateKnob, noiseKnob, filterKnob, crushKnob, mixKnob;
    juce::Slider wearSlider;
    PowerButton powerKey{"power"};
    StereoSwitch stereoSwitch{"stereo"};
    CityDisplay cityDisplay;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> powerAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> stereoAttachment;
    std::vector<juce::Slider*> knobs;

    // The overlay is recomputed only when something it shows has changed.
    lightspill::Inputs spillInputs;
    juce::Rectangle<int> spillTransparent;
    juce::Image spillStretched;
    int spillComputations = 0;
    int paintCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VekEditor)
};
