#pragma once

#include <cstdint>

// Rows of the framework's premultiplied ARGB pixels (0xAARRGGBB words)
// composed as its software renderer composes an image drawn unscaled at full
// opacity, so that a picture composed here has the pixels drawing it would
// give. The RGB rows are the framework's three-byte pixels (blue, green, red).
namespace pixelrows
{
// out = source over backdrop: each channel s + d (256 - source alpha) / 256,
// truncated, at most 255.
void blendOver(const uint32_t* source, const uint32_t* backdrop, uint32_t* out, int count);

// The same over an opaque backdrop, whose result is opaque, as RGB.
void blendOverToRgb(const uint32_t* source, const uint32_t* backdrop, uint8_t* out, int count);

// Opaque pixels as RGB.
void copyToRgb(const uint32_t* source, uint8_t* out, int count);

// The first pixel from `from` on that differs between the two rows, or `count`.
int nextDifference(const uint32_t* a, const uint32_t* b, int from, int count);

// RGB pixels as opaque ARGB, as the framework copies an RGB image into an ARGB one.
void rgbToOpaque(const uint8_t* source, uint32_t* out, int count);
} // namespace pixelrows
