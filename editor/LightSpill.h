#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

// The light the screen and the lamps throw onto the chassis, computed at a
// quarter of the window's resolution (one pixel per 4 x 4 block) and
// stretched over it.
namespace lightspill
{
constexpr int width = 170, height = 173;

// Everything the overlay depends on; equal inputs give identical pixels.
struct Inputs
{
    std::array<uint32_t, 192> grid{}; // the screen's 16 x 12 colours, ARGB, row-major
    juce::Colour tint{0xff000000};    // the screen's tint, before brightening
    bool power = false;
    float powerLevel = 0.0f, stereoLevel = 0.0f;

    bool operator==(const Inputs& other) const noexcept;
    bool operator!=(const Inputs& other) const noexcept { return !(*this == other); }
};

// With power off and both lamps faded out there is nothing to draw.
bool isDark(const Inputs& inputs) noexcept;

// Rewrites every pixel of the overlay (creating it when needed) and returns
// the spill pixels it knows to be fully transparent (possibly empty).
juce::Rectangle<int> compute(juce::Image& spill, const Inputs& inputs);

// The same through the framework's colour mixing throughout, as compute()
// mixes colours that are not opaque; for tests.
juce::Rectangle<int> computeThroughColours(juce::Image& spill, const Inputs& inputs);

// Draws the overlay stretched over the 680 x 692 window with high-quality
// resampling. The window pixels that only transparent spill pixels reach are
// left out: blending them would change nothing.
void draw(juce::Graphics& g, const juce::Image& spill, juce::Rectangle<int> transparentPixels);

// The same picture, faster: the overlay is stretched once into `stretched`
// (680 x 692, made when needed) with the framework's own bilinear weights,
// then blended unscaled. On a context that scales (a high-density display)
// it falls back to draw().
void stretch(const juce::Image& spill, juce::Rectangle<int> transparentPixels, juce::Image& stretched);
void drawStretched(juce::Graphics& g, const juce::Image& spill, juce::Rectangle<int> transparentPixels,
                   const juce::Image& stretched);

// The same stretched overlay drawn unscaled over the given window areas only.
void drawStretchedOver(juce::Graphics& g, juce::Rectangle<int> transparentPixels,
                       const juce::Image& stretched, const juce::RectangleList<int>& areas);

// The window areas whose pixels differ between an overlay drawn from
// `before` and one drawn from `spill`, in bands a few spill rows high, joined
// where that adds only a few pixels (all of the window when `before` is not an
// overlay yet). `before` is left holding
// `spill`'s pixels, for the next call.
juce::RectangleList<int> reachOfChanges(const juce::Image& spill, juce::Image& before);

// stretch() and the overlay laid over an opaque backdrop of the window's
// size as the framework blends an image drawn unscaled at full opacity, in
// one pass, into an RGB picture (`composed`, made when needed). Inside
// `keepBackdrop` it takes the backdrop as it is, and `stretched` keeps the
// stretched overlay there and under `leftOut`, for drawing after what lies on
// top; `leftOut` is not written in `composed` at all.
// `madeFrom` is left holding the overlay the pictures are made from; with
// `onlyChanges` it holds the one they were last made from (with the same
// backdrop and areas), and only the window pixels reached by overlay pixels
// that differ from it are made again.
void stretchAndCompose(const juce::Image& spill, juce::Rectangle<int> transparentPixels,
                       const juce::Image& backdrop, const juce::RectangleList<int>& keepBackdrop,
                       juce::Rectangle<int> leftOut, juce::Image& stretched, juce::Image& composed,
                       juce::Image& madeFrom, bool onlyChanges);
} // namespace lightspill
