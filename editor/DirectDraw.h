#pragma once

#include <juce_graphics/juce_graphics.h>

// The window's pixels written by the editor itself where the framework would
// only copy or blend an image into them unscaled: its own loops for that do
// the same per-pixel arithmetic in a fraction of the time, and nothing clips
// the picture into an edge table first.
namespace directdraw
{
// Draws the image with its top left at (x, y) in g's coordinates, as
// g.drawImageAt(image, x, y) draws it: the same pixels. Where g is not the
// framework's software renderer at whole-pixel offsets, with a clip of
// rectangles and full opacity, the framework draws it.
void drawImageAt(juce::Graphics& g, const juce::Image& image, int x, int y);

// The pixels g draws into, where drawImageAt above writes them itself: the
// target picture, the device position of g's origin, and the clip in device
// pixels. Invalid otherwise.
struct Target
{
    juce::Image image;
    juce::Point<int> origin;
    juce::RectangleList<int> clip;
    bool isValid() const { return image.isValid(); }
};
Target targetOf(juce::Graphics& g);
} // namespace directdraw
