#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Pop-up menus in the screen's glowing green: a dark scanlined panel, a thin
// double border and upper-case monospace items.
class KorvalenMenuLnF : public juce::LookAndFeel_V4
{
public:
    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;

    void drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                           const juce::String& text, const juce::String& shortcutKeyText,
                           const juce::Drawable* icon, const juce::Colour* textColour) override;

    juce::Font getPopupMenuFont() override;
};

// The one menu look of the program, built on first use; menus hold it by
// weak reference, so it may outlive every editor.
KorvalenMenuLnF& getMenuLookAndFeel();
