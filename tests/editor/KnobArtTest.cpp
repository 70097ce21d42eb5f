/*
 * Paints the knob and wear slider art into small images and checks the pixels, mostly by calling
 * the look and feel's drawing methods directly. The fixture's helpers fix the geometry a real
 * slider would pass in, so a test varies little more than the value or the thumb position.
 * Pictures are compared whole, by the number of differing pixels in a region, or by finding a
 * bright mark, the pointer or the thumb's line, where the value puts it. One test paints a real
 * slider component to confirm that the assumed geometry matches the framework's.
 */
#include "editor/VekLookAndFeel.h"

#include "EditorPixelChecks.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Angles are radians clockwise from straight up. The range from 1.2 pi to 2.8 pi sweeps 1.6 pi, or
// 0.8 of a full turn, and value 0.5 lands on 2 pi, straight up.
constexpr float startAngle = juce::MathConstants<float>::pi * 1.2f;
constexpr float endAngle = juce::MathConstants<float>::pi * 2.8f;

struct KnobArt : ::testing::Test
{
    juce::Image knob(float value, int size = 50)
    {
        return pixelchecks::paint(
            size, size,
            [&](juce::Graphics& g)
            { look.drawRotarySlider(g, 0, 0, size, size, value, startAngle, endAngle, slider); });
    }

    // sliderPos is a pixel column and not a value: 0.25 becomes 12 + 0.25 x 122 = 42.5.
    juce::Image wear(float sliderPos)
    {
        // The framework lays a 146 x 34 slider out as x 12, width 122 (its thumb radius at each side).
        return pixelchecks::paint(146, 34,
                                  [&](juce::Graphics& g)
                                  {
                                      look.drawLinearSlider(g, 12, 0, 122, 34, sliderPos, 12.0f, 134.0f,
                                                            juce::Slider::LinearHorizontal, slider);
                                  });
    }

    VekLookAndFeel look;
    juce::Slider slider;
};

// The pointer of a 50 x 50 knob runs from 4.4 to 10.7 pixels from the centre
// (25, 25); its middle is a bright white line.
juce::Point<int> pointerMiddle(float clockAngle)
{
    // 7.5 is about halfway along the pointer. The cosine is subtracted because y grows downwards:
    // angle 0 gives (25, 18) and 1.2 pi gives (21, 31).
    return {juce::roundToInt(25.0f + 7.5f * std::sin(clockAngle)),
            juce::roundToInt(25.0f - 7.5f * std::cos(clockAngle))};
}

// The thumb's index line is the brightest column of the thumb's middle row.
int brightestColumn(const juce::Image& image, int row)
{
    int best = 0;
    float bestBrightness = -1.0f;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        const auto c = image.getPixelAt(x, row);
        // Weighted by alpha so that a bright but nearly transparent edge pixel cannot win. On a
        // tie the leftmost column is kept.
        const float b = pixelchecks::brightness(c) * c.getFloatAlpha();
        if (b > bestBrightness)
        {
            bestBrightness = b;
            best = x;
        }
    }
    return best;
}
} // namespace

TEST_F(KnobArt, SameValueSamePictureAndEveryValueItsOwn)
{
    const auto first = knob(0.3f);
    EXPECT_TRUE(pixelchecks::identical(first, knob(0.3f)));
    // A step of 0.01 turns the knob by 2.88 degrees, which must already show.
    EXPECT_GT(pixelchecks::countDifferences(first, knob(0.31f)), 50);
    EXPECT_GT(pixelchecks::countDifferences(knob(0.0f), knob(1.0f)), 200);
    saveTestPicture(knob(0.0f), "knob-0");
    saveTestPicture(knob(0.5f), "knob-50");
    saveTestPicture(knob(1.0f), "knob-100");
}

// The slider is passed to the drawing call, but its colours and enabled state must have no effect
// on the art.
TEST_F(KnobArt, PictureIgnoresTheSlidersStateAndColours)
{
    const auto plain = knob(0.62f);
    slider.setColour(juce::Slider::rotarySliderFillColourId, juce::Colours::red);
    slider.setColour(juce::Slider::thumbColourId, juce::Colours::yellow);
    slider.setEnabled(false);
    EXPECT_TRUE(pixelchecks::identical(plain, knob(0.62f)));
}

struct PointerCase
{
    const char* name;
    float value;
    float clockAngle;
};

class KnobPointer : public KnobArt, public ::testing::WithParamInterface<PointerCase>
{
};

TEST_P(KnobPointer, PointsAlongTheValuesAngle)
{
    const auto image = knob(GetParam().value);
    const auto at = pointerMiddle(GetParam().clockAngle);
    float brightest = 0.0f;
    // Searches a 3 x 3 block because the computed middle is rounded to whole pixels and may sit
    // just beside the line.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            brightest = std::max(brightest, pixelchecks::brightness(image.getPixelAt(at.x + dx, at.y + dy)));
    EXPECT_GT(brightest, 0.6f);

    // Half a turn away there is only the dark cap.
    const auto opposite = pointerMiddle(GetParam().clockAngle + juce::MathConstants<float>::pi);
    EXPECT_LT(pixelchecks::brightness(image.getPixelAt(opposite.x, opposite.y)), 0.3f);
}

// The full value's 2.8 pi is written as 0.8 pi, the same direction less one full turn.
INSTANTIATE_TEST_SUITE_P(
    Values, KnobPointer,
    ::testing::Values(PointerCase{"ZeroAtTheFirstTick", 0.0f, 1.2f * juce::MathConstants<float>::pi},
                      PointerCase{"HalfStraightUp", 0.5f, 0.0f},
                      PointerCase{"FullAtTheLastTick", 1.0f, 0.8f * juce::MathConstants<float>::pi}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(KnobArt, KnurlingTurnsWithTheValueWhileTheLightStays)
{
    // A turn by one groove (1/28 of a full turn) moves the grooves onto each
    // other's places, so the ring of grooves looks the same except the pointer.
    const float oneGroove = 1.0f / 28.0f / 0.8f;
    // Dividing by 0.8 turns an angle into a value, since the whole value range covers 0.8 of a
    // turn: one groove is a step of about 0.0446.
    const auto a = knob(0.2f);
    const auto b = knob(0.2f + oneGroove);
    const juce::Rectangle<int> grooveRingTop(17, 7, 16, 4); // above the cap, away from both pointers
    EXPECT_LE(pixelchecks::countDifferences(a, b, grooveRingTop), 8);

    // Half a groove puts ridges where grooves were. Without this check, knurling that never turned
    // would pass the one above.
    const auto halfway = knob(0.2f + oneGroove / 2.0f);
    EXPECT_GT(pixelchecks::countDifferences(a, halfway, grooveRingTop), 30);
}

// Covers an empty rectangle and ones of a few pixels, where margins can use up the whole size.
// What gets drawn is not checked, just that drawing finishes.
TEST_F(KnobArt, DegenerateRectanglesDrawWithoutFailing)
{
    for (int size : {0, 1, 5, 6})
    {
        const auto image = pixelchecks::paint(
            8, 8,
            [&](juce::Graphics& g)
            { look.drawRotarySlider(g, 1, 1, size, size, 0.5f, startAngle, endAngle, slider); });
        EXPECT_TRUE(image.isValid());
    }
}

struct ThumbCase
{
    const char* name;
    float sliderPos;
    int thumbCentre;
};

class WearThumb : public KnobArt, public ::testing::WithParamInterface<ThumbCase>
{
};

TEST_P(WearThumb, ThumbCentreIsHeldInsideTheSlot)
{
    // Row 17 is the middle of the 34 pixel height; one column of tolerance allows for smoothing of
    // the line.
    EXPECT_NEAR(brightestColumn(wear(GetParam().sliderPos), 17), GetParam().thumbCentre, 1);
}

// The thumb's centre is held between 32 and 114, 20 pixels inside either end of the 12 to 134
// track. So 30 is drawn at 32 and 120 at 114, while 73, the middle, is left as it is.
INSTANTIATE_TEST_SUITE_P(Positions, WearThumb,
                         ::testing::Values(ThumbCase{"ValueZeroSitsAtTheLeftLimit", 12.0f, 32},
                                           ThumbCase{"NearTheLeftStillAtTheLimit", 30.0f, 32},
                                           ThumbCase{"MiddleFollowsTheValue", 73.0f, 73},
                                           ThumbCase{"NearTheRightStillAtTheLimit", 120.0f, 114},
                                           ThumbCase{"ValueOneSitsAtTheRightLimit", 134.0f, 114}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(KnobArt, WearSliderComponentUsesTheArtAtItsValue)
{
    juce::Slider wearSlider;
    wearSlider.setLookAndFeel(&look);
    wearSlider.setSliderStyle(juce::Slider::LinearHorizontal);
    // Without a text box the track gets the full width, which the geometry in wear() depends on.
    wearSlider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    wearSlider.setRange(0.0, 1.0);
    wearSlider.setValue(0.25, juce::dontSendNotification);
    wearSlider.setBounds(0, 0, 146, 34);

    const auto snapshot = wearSlider.createComponentSnapshot(wearSlider.getLocalBounds(), true, 1.0f);
    // The expected position is 42.5, inside the thumb's limits, so a wrong value or layout would
    // move the thumb and fail the comparison.
    EXPECT_TRUE(pixelchecks::identical(snapshot, wear(12.0f + 0.25f * 122.0f)));
    saveTestPicture(snapshot, "wear-slider-25");
    wearSlider.setLookAndFeel(nullptr);
}

// Both positions lie between the thumb's limits; two beyond the same limit would draw the thumb in
// one place.
TEST_F(KnobArt, WearSliderPictureDependsOnlyOnThePosition)
{
    EXPECT_TRUE(pixelchecks::identical(wear(50.0f), wear(50.0f)));
    EXPECT_GT(pixelchecks::countDifferences(wear(50.0f), wear(90.0f)), 100);
}
