#pragma once

#include <juce_graphics/juce_graphics.h>

// The device's face as the editor draws it: the cached chassis picture and
// what changes on it with the parameters. All positions are in the window's
// fixed 680 x 692 frame.
namespace chassis
{
inline const juce::Point<float> headphonesJack{575.0f, 599.0f};
inline const juce::Point<float> roomJack{605.0f, 599.0f};
inline const juce::Colour headphonesRing{0xff86302a};
inline const juce::Colour roomRing{0xff8d8a7f};
inline const juce::Rectangle<float> screenArea{79.0f, 61.0f, 522.0f, 358.0f};

// Signed distance from a point to a rounded rectangle, negative inside.
float roundedBoxDistance(float px, float py, juce::Rectangle<float> box, float cornerRadius);

// The whole chassis (texture and engraved layers) for a window of that size;
// a null image when either side is not positive. Fixed seeds make every
// window's picture the same.
juce::Image renderPicture(int width, int height);

// The cable and plug of the selected output (raw "aux": 1 headphones, 2 room;
// nothing for line out).
void drawCable(juce::Graphics& g, float rawAux);

// The power lamp at its eased brightness, 0 to 1.
void drawPowerLamp(juce::Graphics& g, float level);
} // namespace chassis

// One output socket with its coloured ring, centred on (cx, cy).
void drawJackSocket(juce::Graphics& g, float cx, float cy, juce::Colour ring);
