/*
 * Paints pop-up menus in layers: the panel with its scanlines and frames first, then each item as
 * highlight band, tick and text. Both drawing methods share the colours below, and the item text
 * uses the same font that getPopupMenuFont reports.
 */
#include "editor/KorvalenMenuLnF.h"

#include "editor/EditorFonts.h"

namespace
{
const juce::Colour background(0xff050a06);
const juce::Colour screenGreen(0xff6dff7a);
const juce::Colour darkGreen(0xff123f18);
const juce::Colour highlightedText(0xffe4ffe6);

juce::Font menuFont(float height)
{
    return editorfonts::consolas(height);
}
} // namespace

KorvalenMenuLnF& getMenuLookAndFeel()
{
    // Constructed by the first call and kept until the program exits; callers borrow it and must
    // not delete it.
    static KorvalenMenuLnF menuLook;
    return menuLook;
}

void KorvalenMenuLnF::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.fillAll(background);

    // Faint lines on rows 1, 4, 7 and so on; the frames come afterwards and cover their ends.
    g.setColour(screenGreen.withAlpha(0.035f));
    for (int y = 1; y < height; y += 3)
        g.fillRect(1, y, width - 2, 1);

    g.setColour(darkGreen);
    g.drawRect(0, 0, width, height, 1);
    g.setColour(screenGreen.withAlpha(0.55f));
    g.drawRect(1, 1, width - 2, height - 2, 1);
}

void KorvalenMenuLnF::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                        bool isActive, bool isHighlighted, bool isTicked, bool,
                                        const juce::String& text, const juce::String&, const juce::Drawable*,
                                        const juce::Colour*)
{
    const int ax = area.getX(), ay = area.getY(), aw = area.getWidth(), ah = area.getHeight();

    if (isSeparator)
    {
        g.setColour(darkGreen);
        g.fillRect(ax + 8, ay + ah / 2, aw - 16, 1);
        return;
    }

    // Clamped at zero, so an item 4 pixels wide gives an empty band instead of a width of -2.
    const juce::Rectangle<int> band(ax + 3, ay + 1, juce::jmax(aw - 6, 0), juce::jmax(ah - 2, 0));

    if (isHighlighted && isActive)
    {
        g.setColour(screenGreen.withAlpha(0.16f));
        g.fillRect(band);
        g.setColour(screenGreen.withAlpha(0.85f));
        g.fillRect(band.getX(), band.getY(), 2, band.getHeight());
    }

    if (isTicked)
    {
        // Fixed x: the framework's item area always starts at the menu's left.
        const auto yc = (float)(ay + ah / 2);
        // Dot and halo share the centre x = 13.5 (11 + 2.5 and 8.5 + 5), and the halo ends at
        // 18.5, clear of the text.
        g.setColour(screenGreen);
        g.fillEllipse(11.0f, yc - 2.5f, 5.0f, 5.0f);
        g.setColour(screenGreen.withAlpha(0.3f));
        g.fillEllipse(8.5f, yc - 5.0f, 10.0f, 10.0f);
    }

    // Inactive is tested first, so hovering over a disabled item leaves its text dim.
    if (!isActive)
        g.setColour(screenGreen.withAlpha(0.3f));
    else if (isHighlighted)
        g.setColour(highlightedText);
    else
        g.setColour(screenGreen.withAlpha(0.85f));

    g.setFont(menuFont(13.0f));
    // Text keeps 26 pixels free on the left and 10 on the right: an item 200 wide leaves 164, and
    // longer text ends in an ellipsis.
    g.drawText(text.toUpperCase(),
               juce::Rectangle<int>(ax + 26, ay, juce::jmax(juce::jmax(aw - 26, 0) - 10, 0), ah),
               juce::Justification::centredLeft, true);
}

juce::Font KorvalenMenuLnF::getPopupMenuFont()
{
    // The framework measures items with this font, so it must match the one drawPopupMenuItem sets
    // or the widths no longer fit.
    return menuFont(13.0f);
}
