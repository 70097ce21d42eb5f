/*
 * Paints the popup menu's background and items into images through the shared look-and-feel and
 * checks single pixels, ink counts and brightness against colours worked out here. The helper
 * item() draws one item over a menu background, and most tests compare two such pictures that
 * differ in one flag. Sample points lie on rows without a scanline where an exact colour is
 * expected, because a scanline would shift the mix.
 */
#include "editor/KorvalenMenuLnF.h"

#include "EditorPixelChecks.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour menuBackground(0xff050a06);
const juce::Colour green(0xff6dff7a);
const juce::Colour darkGreen(0xff123f18);

// The colour expected when paint is laid over an opaque background. Green at alpha 0.16 over the
// menu background lifts the green channel from 10 to about 10 + 245 * 0.16 = 49.
juce::Colour over(juce::Colour background, juce::Colour paint, float alpha)
{
    return background.overlaidWith(paint.withAlpha(alpha));
}

// Allows each channel a small rounding difference between the renderer's blend and over(). Alpha
// is not compared, and the channels are promoted to int, so the subtraction cannot wrap.
bool near(juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

juce::Image background(int width, int height)
{
    return pixelchecks::paint(width, height,
                              [&](juce::Graphics& g)
                              { getMenuLookAndFeel().drawPopupMenuBackground(g, width, height); });
}

// The tests fill this by position, so the order of the members matters: separator, active,
// highlighted, ticked, text. An empty {} is a plain active item without text.
struct Item
{
    bool separator = false, active = true, highlighted = false, ticked = false;
    juce::String text;
};

// One item painted at (0, ay, width, height) over a menu background that
// reaches a few rows further, so its border stays clear of the item.
juce::Image item(const Item& it, int width = 160, int height = 17, int ay = 0)
{
    // With the defaults the menu is 20 rows high: the item ends at row 16 and the inner border
    // line lies on row 18.
    const int menuHeight = ay + height + 3;
    return pixelchecks::paint(width, menuHeight,
                              [&](juce::Graphics& g)
                              {
                                  auto& look = getMenuLookAndFeel();
                                  look.drawPopupMenuBackground(g, width, menuHeight);
                                  look.drawPopupMenuItem(g, {0, ay, width, height}, it.separator, it.active,
                                                         it.highlighted, it.ticked, false, it.text, {},
                                                         nullptr, nullptr);
                              });
}
} // namespace

TEST(MenuLook, OneInstanceForTheWholeProgram)
{
    EXPECT_EQ(&getMenuLookAndFeel(), &getMenuLookAndFeel());
}

// Scanlines come on every third row from row 1, but row 1 itself lies under the border, so the
// loop starts at 2 and meets rows 4 and 7. At alpha 0.035 a line lifts green by only about 8
// levels, hence the tolerance of 1. Rows 5 and 8, used for the border, carry no scanline, so the
// plain background is the right base for the mix.
TEST(MenuLook, BackgroundScanlinesAndDoubleBorder)
{
    const auto image = background(40, 10);
    // Rows 1, 4 and 7 carry a faint green line; the rows between are the plain panel.
    for (int y = 2; y < 8; ++y)
    {
        const bool scanline = y == 4 || y == 7;
        const auto expected = scanline ? over(menuBackground, green, 0.035f) : menuBackground;
        EXPECT_TRUE(near(image.getPixelAt(20, y), expected, 1)) << "row " << y;
    }
    EXPECT_NE(image.getPixelAt(20, 4), image.getPixelAt(20, 5));
    EXPECT_TRUE(near(image.getPixelAt(0, 5), darkGreen));
    EXPECT_TRUE(near(image.getPixelAt(39, 5), darkGreen));
    EXPECT_TRUE(near(image.getPixelAt(1, 5), over(menuBackground, green, 0.55f)));
    EXPECT_TRUE(near(image.getPixelAt(20, 8), over(menuBackground, green, 0.55f)));
}

TEST(MenuLook, HighlightedItemGetsTheBandAndTheBar)
{
    const auto plain = item({});
    const auto highlighted = item({false, true, true, false, {}});
    // Band (3, 1, 154, 15) in green α 0.16, its first two columns the bright bar.
    EXPECT_TRUE(near(highlighted.getPixelAt(80, 5), over(menuBackground, green, 0.16f), 3));
    // The bar is painted on top of the band, so the expected colour mixes twice: green goes from
    // 10 to about 49, then to about 224. Rounding happens twice too, hence the wider tolerance.
    EXPECT_TRUE(
        near(highlighted.getPixelAt(3, 8), over(over(menuBackground, green, 0.16f), green, 0.85f), 3));
    EXPECT_EQ(plain.getPixelAt(80, 5), menuBackground);
}

TEST(MenuLook, InactiveItemNeverHighlights)
{
    EXPECT_TRUE(pixelchecks::identical(item({false, false, true, false, {}}),
                                       item({false, false, false, false, {}})));
}

TEST(MenuLook, TickDotSitsAtTheMenusLeftWhateverTheText)
{
    const auto ticked = item({false, true, false, true, "x"});
    // Dot centred at (13.5, 8.5): bright; the text starts at x = 26, clear of it.
    EXPECT_GT(ticked.getPixelAt(13, 8).getGreen(), 200);
    // Column 21 lies between the dot and the text and must be untouched background.
    EXPECT_EQ(ticked.getPixelAt(21, 8), menuBackground);
}

struct SeparatorCase
{
    const char* name;
    int height;
    int lineRow;
};

// The line's row is half the height, rounded down, counted from the item's top: 7 gives 3, 8 gives
// 4 and 10 gives 5.
class MenuSeparator : public ::testing::TestWithParam<SeparatorCase>
{
};

TEST_P(MenuSeparator, LineOnTheMiddleRow)
{
    // An offset shows that the line follows the item's own position, and keeps the scan below the
    // menu's top border.
    const int ay = 5;
    const auto image = item({true, true, false, false, {}}, 100, GetParam().height, ay);
    for (int y = ay; y < ay + GetParam().height; ++y)
    {
        const bool onLine = y == ay + GetParam().lineRow;
        if (onLine)
            EXPECT_EQ(image.getPixelAt(50, y), darkGreen) << "row " << y;
        else
            EXPECT_NE(image.getPixelAt(50, y), darkGreen) << "row " << y;
    }
    // The line is inset: column 7 is still free of it.
    EXPECT_NE(image.getPixelAt(7, ay + GetParam().lineRow), darkGreen);
}

INSTANTIATE_TEST_SUITE_P(Heights, MenuSeparator,
                         ::testing::Values(SeparatorCase{"Seven", 7, 3}, SeparatorCase{"Eight", 8, 4},
                                           SeparatorCase{"Ten", 10, 5}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(MenuLook, TextIsShownUpperCaseInItsColours)
{
    const auto lower = item({false, true, false, false, "copy preset code"});
    const auto upper = item({false, true, false, false, "COPY PRESET CODE"});
    EXPECT_TRUE(pixelchecks::identical(lower, upper));
    EXPECT_GT(pixelchecks::countInked(upper, {26, 0, 124, 17}), 30);

    const auto highlighted = item({false, true, true, false, "COPY PRESET CODE"});
    const auto inactive = item({false, false, false, false, "COPY PRESET CODE"});
    // The brightest pixel is compared, not an average, because thin antialiased glyphs cover few
    // pixels and an average would mostly measure the background.
    float brightest = 0.0f, brightestActive = 0.0f, brightestInactive = 0.0f;
    for (int x = 26; x < 150; ++x)
        for (int y = 2; y < 15; ++y) // inside the menu's border
        {
            brightest = std::max(brightest, pixelchecks::brightness(highlighted.getPixelAt(x, y)));
            brightestActive = std::max(brightestActive, pixelchecks::brightness(upper.getPixelAt(x, y)));
            brightestInactive =
                std::max(brightestInactive, pixelchecks::brightness(inactive.getPixelAt(x, y)));
        }
    EXPECT_GT(brightest, 0.8f) << "highlighted text is near white";
    EXPECT_GT(brightest, brightestActive + 0.1f);
    EXPECT_LT(brightestInactive, 0.6f * brightestActive) << "inactive text is dim";

    // Two items stacked without a gap, on rows 3 to 19 and 20 to 36, saved as a picture; no
    // expectation reads it.
    auto picture =
        pixelchecks::paint(170, 40,
                           [&](juce::Graphics& g)
                           {
                               auto& look = getMenuLookAndFeel();
                               look.drawPopupMenuBackground(g, 170, 40);
                               look.drawPopupMenuItem(g, {0, 3, 170, 17}, false, true, true, false, false,
                                                      "copy preset code", {}, nullptr, nullptr);
                               look.drawPopupMenuItem(g, {0, 20, 170, 17}, false, true, false, true, false,
                                                      "ticked item", {}, nullptr, nullptr);
                           });
    saveTestPicture(picture, "menu-look");
}

// The ink in columns 110 to 119 is compared with that of an empty item of the same width, so the
// menu's right border counts equally on both sides and only text reaching that far would make a
// difference.
TEST(MenuLook, LongTextEndsWithAnEllipsisInsideTheItem)
{
    const auto image = item({false, true, false, false, "A VERY LONG ITEM TEXT THAT DOES NOT FIT"}, 120);
    EXPECT_EQ(pixelchecks::countInked(image, {110, 2, 10, 13}, 40),
              pixelchecks::countInked(item({}, 120), {110, 2, 10, 13}, 40))
        << "nothing is drawn in the last 10 pixels";
}

TEST(MenuLook, ItemsAreSeventeenPixelsHighInTheMonospaceFont)
{
    auto& look = getMenuLookAndFeel();
    EXPECT_FLOAT_EQ(look.getPopupMenuFont().getHeight(), 13.0f);
    EXPECT_EQ(look.getPopupMenuFont().getTypefaceName(), "DejaVu Sans Mono");

    int width = 0, height = 0;
    look.getIdealPopupMenuItemSize("COPY PRESET CODE", false, -1, width, height);
    EXPECT_EQ(height, 17);
    // With the text starting at x = 26, the 34 extra pixels leave 8 to its right.
    EXPECT_EQ(width, look.getPopupMenuFont().getStringWidth("COPY PRESET CODE") + 34);
}
