#pragma once

#include "HostedPlugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvalen::testhost
{

// A native window holding a hosted editor at the size the editor asks for,
// even when the window manager maximises the window around it (as matchbox does).
class EditorHostWindow : public juce::DocumentWindow
{
public:
    explicit EditorHostWindow(juce::AudioProcessorEditor& editor);
    ~EditorHostWindow() override;
    void closeButtonPressed() override {}

private:
    juce::Component holder;
};

// Opens the hosted plug-in's editor in a native window while audio runs,
// lets it run for the given time, then writes what the window shows as a
// PNG. Needs an X display with a window manager; false with a message if
// anything fails.
bool captureEditor(HostedPlugin& plugin, int milliseconds, const juce::File& pngFile, juce::String& error);

} // namespace korvalen::testhost
