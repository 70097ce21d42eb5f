/*
 * Checks the two editor font helpers by face name and glyph width, then draws one letter into an
 * image and counts its solid pixels.
 */
#include "editor/EditorFonts.h"

#include <gtest/gtest.h>

namespace
{
float advance(const juce::Font& font, const juce::String& text) { return font.getStringWidthFloat(text); }
} // namespace

TEST(EditorFonts, ConsolasIsTheEmbeddedMonospaceFace)
{
    const auto font = editorfonts::consolas(14.0f);
    EXPECT_EQ(font.getTypefaceName(), "DejaVu Sans Mono");
    EXPECT_FLOAT_EQ(font.getHeight(), 14.0f);
    EXPECT_GT(advance(font, "i"), 0.0f);
    // A narrow and a wide letter of equal advance show that the face really is monospaced, which
    // its name alone would not prove.
    EXPECT_FLOAT_EQ(advance(font, "i"), advance(font, "W"));
    EXPECT_FLOAT_EQ(advance(font, "iiii"), advance(font, "MMMM"));
}

TEST(EditorFonts, SegoeUiIsTheEmbeddedSansFace)
{
    const auto font = editorfonts::segoe(12.0f);
    EXPECT_EQ(font.getTypefaceName(), "DejaVu Sans");
    EXPECT_LT(advance(font, "iiii"), advance(font, "MMMM"));
}

TEST(EditorFonts, TextDrawnThroughTheLayerHasInk)
{
    juce::Image image(juce::Image::ARGB, 40, 24, true);
    {
        // The inner scope destroys the graphics context before the pixels are read, so that the
        // drawing is finished by then.
        juce::Graphics g(image);
        g.setColour(juce::Colours::white);
        g.setFont(editorfonts::consolas(20.0f));
        g.drawText("W", image.getBounds(), juce::Justification::centred);
    }
    int inked = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            inked += image.getPixelAt(x, y).getAlpha() > 128 ? 1 : 0;
    EXPECT_GT(inked, 20);
}
