/*
 * Copies or blends an image straight into the pixels behind a Graphics object, and hands the call
 * to the framework when they cannot be reached in the plain form needed. targetOf reads the
 * software renderer's current picture, offset and clip; drawImageAt asks it first, then walks the
 * clip rectangles row by row.
 */
#include "editor/DirectDraw.h"

#include "editor/PixelRows.h"

#include <cstring>

namespace
{
using Renderer = juce::LowLevelGraphicsSoftwareRenderer;
using RendererState = juce::RenderingHelpers::SoftwareRendererSavedState;

// The renderer keeps its state stack to itself; a pointer to that member,
// taken in a class of our own derived from it, reads it without touching the
// renderer's layout.
struct StateOf : Renderer
{
    static const RendererState& of(const Renderer& renderer)
    {
        // Named through StateOf because protected access demands the derived class; the pointer
        // still has the base's type, so it applies to a plain renderer.
        constexpr auto stack = &StateOf::stack;
        return *(renderer.*stack);
    }
};
} // namespace

namespace directdraw
{
Target targetOf(juce::Graphics& g)
{
    auto* renderer = dynamic_cast<Renderer*>(&g.getInternalContext());
    if (renderer == nullptr)
        return {};
    const auto& state = StateOf::of(*renderer);
    using ListRegion = RendererState::RectangleListRegionType;
    const auto* region = dynamic_cast<const ListRegion*>(state.clip.get());
    // The offset describes the whole transform only while that is a pure translation, and the row
    // loops apply no opacity of their own.
    if (region == nullptr || !state.transform.isOnlyTranslated || state.fillType.colour.getAlpha() != 255 ||
        !state.image.isValid())
        return {};
    const auto format = state.image.getFormat();
    if (format != juce::Image::ARGB && format != juce::Image::RGB)
        return {};
    return {state.image, state.transform.offset, region->clip};
}

void drawImageAt(juce::Graphics& g, const juce::Image& image, int x, int y)
{
    const auto source = image.getFormat();
    auto target = targetOf(g);
    // ARGB over an RGB picture is left to the framework: the blend below writes 32-bit words,
    // while RGB pixels take three bytes.
    const bool canDraw = target.isValid() && (source == juce::Image::RGB || source == juce::Image::ARGB) &&
                         !(source == juce::Image::ARGB && target.image.getFormat() == juce::Image::RGB);
    if (!canDraw)
    {
        g.drawImageAt(image, x, y);
        return;
    }

    // With the origin at (10, 20), x = 5 and y = 0, the image starts at device (15, 20), so device
    // column 40 reads image column 25.
    const auto at = target.origin + juce::Point<int>(x, y);
    const auto area = image.getBounds().withPosition(at).getIntersection(target.image.getBounds());
    const juce::Image::BitmapData from(image, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to(target.image, juce::Image::BitmapData::readWrite);
    const bool toArgb = to.pixelFormat == juce::Image::ARGB;
    for (const auto& rectangle : target.clip)
    {
        const auto r = rectangle.getIntersection(area);
        for (int row = r.getY(); row < r.getBottom(); ++row)
        {
            const auto* in = from.getPixelPointer(r.getX() - at.x, row - at.y);
            auto* out = to.getPixelPointer(r.getX(), row);
            const int count = r.getWidth();
            // The blend reads the target row as its background and writes the result back over it,
            // hence the readWrite access.
            if (source == juce::Image::ARGB)
                pixelrows::blendOver(reinterpret_cast<const uint32_t*>(in), reinterpret_cast<uint32_t*>(out),
                                     reinterpret_cast<uint32_t*>(out), count);
            else if (toArgb)
                pixelrows::rgbToOpaque(in, reinterpret_cast<uint32_t*>(out), count);
            else
                std::memcpy(out, in, (size_t)count * 3);
        }
    }
}
} // namespace directdraw
