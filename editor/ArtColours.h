#pragma once

#include <juce_graphics/juce_graphics.h>

// The artwork's shading is black or white at some opacity.
namespace artcolours
{
inline juce::Colour black(float alpha)
{
    return juce::Colours::black.withAlpha(alpha);
}
inline juce::Colour white(float alpha)
{
    return juce::Colours::white.withAlpha(alpha);
}
} // namespace artcolours
