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
    // The editor's own part of a tick; the real timer ticks the screen first.
    void tickForTesting() { tick(); }
    VekScreen& getScreen() noexcept { return screen; }
    float getPowerLevel() const noexcept { return powerLevel; }
    float getStereoLevel() const noexcept { return stereoLevel; }
    const juce::Image& getChassisImage() const noexcept { return chassisImage; }
    const juce::Image& getSpillImage() const noexcept { return spillImage; }
    int getSpillComputations() const noexcept { return spillComputations; }
    int getPaintCount() const noexcept { return paintCount; }

private:
    void timerCallback() override;
    void tick();
    void setupKnob(juce::Slider& knob, const char* parameterId, const char* label);
    void renderChassis();
    lightspill::Inputs currentSpillInputs() const;
    void refreshSpill(const lightspill::Inputs& inputs);
    const juce::Image& composedPicture();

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

    // What the editor paints itself, kept while what it shows stays the same:
    // the chassis with the cable and the power lamp, and that with the spill
    // over it wherever no child lies (over the children the spill is laid
    // after them). The window repaints only when one of them changes.
    juce::Image backdrop, composed, composedFrom;
    float backdropAux = -1.0f, backdropLamp = -1.0f;
    int backdropVersion = 0, composedBackdrop = -1, composedSpill = -1;
    juce::Rectangle<int> composedTransparent;
    lightspill::Inputs paintedInputs;
    float paintedAux = -1.0f;
    // The overlay as the window last asked to be repainted for: where the
    // next one differs from it is all of the chassis that needs painting.
    juce::Image paintedSpill;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VekEditor)
};
