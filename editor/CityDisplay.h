#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class VekScreen;

// The small amber dot-matrix display below the screen: the name of the
// selected character, or the TWEAK item while the screen shows that page.
// Its outer thirds step, its middle opens the list of characters and a right
// click offers the preset code.
class CityDisplay : public juce::Component
{
public:
    CityDisplay(juce::AudioProcessorValueTreeState& parameterTree, VekScreen* screenToUse);
    ~CityDisplay() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    // direction -1 or +1: the previous or next character, or TWEAK item.
    void stepPreset(int direction);
    // A result of the character menu: 0 (dismissed) does nothing, id i + 1
    // selects and applies character i.
    void choosePreset(int result);
    // The preset code of the current sound to the clipboard, with a message.
    void copyPresetCode();

    // What the menus are built from and what their results do; a click shows
    // them asynchronously, so the display may be gone when a result arrives.
    juce::PopupMenu makePresetMenu() const;
    static juce::PopupMenu makeCodeMenu();
    static void presetMenuResult(juce::Component::SafePointer<CityDisplay> display, int result);
    static void codeMenuResult(juce::Component::SafePointer<CityDisplay> display, int result);

    // The selected character, 0..n-1, or -1 when there is no "city" choice.
    int selectedIndex() const;
    // The text the dots spell.
    juce::String displayText() const;
    juce::String presetCodeText() const;

    juce::AudioProcessorValueTreeState* parameters;
    VekScreen* screen;
    juce::RangedAudioParameter* cityParameter;
    juce::StringArray choiceNames;

private:
    bool onTweakPage() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CityDisplay)
};
