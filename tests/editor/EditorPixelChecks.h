#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// Small pixel checks shared by the window's picture tests.
namespace pixelchecks
{
// A picture painted by a function on a transparent (or given) background.
inline juce::Image paint(int width, int height, const std::function<void(juce::Graphics&)>& painter,
                         juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    if (!background.isTransparent())
        g.fillAll(background);
    painter(g);
    return image;
}

// Pixels that differ between two pictures of equal size, inside an area
// (the whole picture by default) and outside an excluded one.
inline int countDifferences(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area = {},
                            juce::Rectangle<int> excluded = {})
{
    if (a.getBounds() != b.getBounds())
        return -1;
    if (area.isEmpty())
        area = a.getBounds();
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db(b, juce::Image::BitmapData::readOnly);
    int differences = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (!excluded.contains(x, y) && da.getPixelColour(x, y) != db.getPixelColour(x, y))
                ++differences;
    return differences;
}

inline bool identical(const juce::Image& a, const juce::Image& b)
{
    return countDifferences(a, b) == 0;
}

// Pixels with any ink (alpha above a threshold) inside an area.
inline int countInked(const juce::Image& image, juce::Rectangle<int> area, int minimumAlpha = 8)
{
    int inked = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt(x, y).getAlpha() >= minimumAlpha)
                ++inked;
    return inked;
}

inline float brightness(juce::Colour c)
{
    return (c.getFloatRed() + c.getFloatGreen() + c.getFloatBlue()) / 3.0f;
}
} // namespace pixelchecks
