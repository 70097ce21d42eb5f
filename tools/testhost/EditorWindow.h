#pragma once

#include "HostedPlugin.h"

namespace korvalen::testhost
{

// Opens the hosted plug-in's editor in a native window while audio runs,
// lets it run for the given time, then writes what the window shows as a
// PNG. Needs an X display with a window manager; false with a message if
// anything fails.
bool captureEditor(HostedPlugin& plugin, int milliseconds, const juce::File& pngFile, juce::String& error);

} // namespace korvalen::testhost
