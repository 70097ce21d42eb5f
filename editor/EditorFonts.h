#pragma once

#include <juce_graphics/juce_graphics.h>

// Every text of the editor is drawn through here. The two families the
// artwork is designed for, "Consolas" (screen, displays, menus) and
// "Segoe UI" (panel labels), are mapped to embedded faces of the same
// character: a bold monospace and a bold sans. Any other name falls back to
// the embedded sans, so nothing depends on the fonts installed on a machine.
namespace editorfonts
{
// A font of the given family and height; style flags as juce::Font's
// (the faces are bold, so bold and plain both give the bold face).
juce::Font make(const juce::String& family, float height, int styleFlags = juce::Font::bold);

inline juce::Font consolas(float height) { return make("Consolas", height); }
inline juce::Font segoe(float height) { return make("Segoe UI", height); }

// The embedded faces themselves.
juce::Typeface::Ptr monospaceTypeface();
juce::Typeface::Ptr sansTypeface();
} // namespace editorfonts
