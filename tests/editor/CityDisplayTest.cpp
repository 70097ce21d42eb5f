/*
 * Drives the small preset display through hand-made clicks, menu results and direct paint calls,
 * with no window open. The fixture joins a real processor, its screen and the display. Tests fill
 * the preset bank and set the "city" parameter, act on the display, then read the parameter, the
 * recorded gestures, the screen's public state or the painted pixels. On screen page 3 the same
 * clicks step the tweak item instead of the preset. The recorder is made after the setup, so it
 * holds only what the display itself did.
 */
#include "editor/CityDisplay.h"
#include "editor/VekScreen.h"
#include "engine/VekAudioProcessor.h"
#include "support/GestureRecorder.h"
#include "support/TestPictures.h"

#include "support/BareProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Kind = GestureRecorder::Kind;

// Choices of the "city" parameter. Its normalised value is index / 59, so index 11 is stored as 11
// / 59, about 0.186.
constexpr int characters = 60;

// Makes records that can be told apart by their numbers. Record i = 2 is "CHAR 3", its knobs run
// 0.2, 0.3, 0.4 and so on, it has 2 bands and its first voicing value is 1.02. The other voicing
// values keep their defaults.
PresetSnapshot bankOf(int count)
{
    PresetSnapshot bank;
    for (int i = 0; i < count; ++i)
    {
        PresetRecord record;
        record.name = "CHAR " + juce::String(i + 1);
        for (int k = 0; k < presetKnobCount; ++k)
            record.knobs[k] = float((i + k) % 10) / 10.0f;
        record.bandCount = i % 4;
        record.voicing[0] = 1.0f + 0.01f * float(i);
        bank.presets.add(record);
    }
    return bank;
}

// Builds a single click at half the component's height, since only x matters in these tests. The
// component is both the event's and the original target, so x is in its own coordinates.
juce::MouseEvent click(juce::Component& target, float x, bool rightButton = false)
{
    const auto mods =
        rightButton ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
    const juce::Point<float> at(x, (float)target.getHeight() / 2.0f);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(mods),
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target,
                            now, at, now, 1, false);
}

// The order of the members matters: the screen refers to the processor and the display to both, so
// they are built in that order and destroyed in reverse. Each test starts with an empty bank.
class CityDisplayTest : public ::testing::Test
{
protected:
    CityDisplayTest()
    {
        display.setSize(142, 38);
        setBank(0);
    }

    void setBank(int count) { processor.presetBank.setContent(bankOf(count)); }

    void setIndex(int index)
    {
        processor.parameters.getParameter("city")->setValueNotifyingHost((float)index /
                                                                         float(characters - 1));
    }

    int index() const
    {
        // Rounds rather than truncates, because index / 59 x 59 can come out just below the whole
        // number in float.
        return (int)std::lround(processor.parameters.getParameter("city")->getValue() *
                                float(characters - 1));
    }

    void setPower(bool on)
    {
        processor.parameters.getParameter("power")->setValueNotifyingHost(on ? 1.0f : 0.0f);
    }

    // Calls paint directly on a cleared software image, so pixels the display leaves alone stay
    // transparent and the result doesn't depend on a window or graphics card.
    juce::Image render()
    {
        juce::Image image(juce::Image::ARGB, display.getWidth(), display.getHeight(), true,
                          juce::SoftwareImageType());
        juce::Graphics g(image);
        display.paint(g);
        return image;
    }

    VekAudioProcessor processor;
    VekScreen screen{processor};
    CityDisplay display{processor.parameters, &screen};
};

// Clicks outside the middle third of the display's width.
struct StepCase
{
    const char* label;
    int width;
    float x;
    int bankSize;
    int from;
    int to;
};

class CityDisplaySteps : public CityDisplayTest, public ::testing::WithParamInterface<StepCase>
{
};
} // namespace

TEST_P(CityDisplaySteps, ClickStepsTheCharacterAndAppliesItsRecord)
{
    const auto& c = GetParam();
    display.setSize(c.width, 38);
    setBank(c.bankSize);
    setIndex(c.from);

    // Made only after the bank and the index are set. Any earlier and the gesture counts could
    // take in the test's own changes.
    GestureRecorder recorder(processor);
    display.mouseDown(click(display, c.x));

    EXPECT_EQ(index(), c.to);
    ASSERT_FALSE(recorder.events().empty());
    const auto& first = recorder.events().front();
    EXPECT_EQ(first.id, "city") << "the character is set first, in one gesture";
    EXPECT_EQ(recorder.count(Kind::begin, "city"), 1);
    EXPECT_TRUE(recorder.balanced());

    // The bank may be shorter than the sixty choices. With 12 records, index 11 is the last with a
    // record and index 12 has none.
    const bool hasRecord = c.to < c.bankSize;
    EXPECT_EQ(recorder.count(Kind::begin, "amount"), hasRecord ? 1 : 0);
    if (hasRecord)
    {
        const int on = c.to % 4;
        // One gesture for the character, 25 that don't depend on the bands, then 5 for each band
        // in use and 3 for each of the rest of the 8. Stepping to index 6 gives 6 % 4 = 2 bands: 1
        // + 25 + 10 + 18 = 54.
        EXPECT_EQ(recorder.count(Kind::begin), 1 + 25 + 5 * on + 3 * (8 - on));
        // The expected value is the record's first knob: index 29 gives 29 % 10 / 10 = 0.9.
        EXPECT_NEAR(processor.parameters.getParameter("amount")->getValue(), float(c.to % 10) / 10.0f, 1e-4f);
    }
    else
    {
        EXPECT_EQ(recorder.count(Kind::begin), 1) << "no record: only the character changes";
    }
}

// The first two cases sit one pixel outside the menu's part of a 100 pixel display. The later ones
// wrap at both ends and show that stepping goes by the sixty choices, not by the size of the bank.
INSTANTIATE_TEST_SUITE_P(Clicks, CityDisplaySteps,
                         ::testing::Values(StepCase{"JustLeftOfTheMiddleStepsBack", 100, 34.0f, 60, 5, 4},
                                           StepCase{"JustRightOfTheMiddleStepsForward", 100, 66.0f, 60, 5, 6},
                                           StepCase{"LeftArrowOfTheEditorSize", 142, 8.0f, 60, 30, 29},
                                           StepCase{"RightArrowOfTheEditorSize", 142, 135.0f, 60, 30, 31},
                                           StepCase{"BackFromTheFirstWrapsToTheLast", 142, 1.0f, 60, 0, 59},
                                           StepCase{"ForwardFromTheLastWrapsToTheFirst", 142, 141.0f, 60, 59,
                                                    0},
                                           StepCase{"SmallBankWrapsOverAllSixty", 142, 1.0f, 12, 0, 59},
                                           StepCase{"PastTheSmallBankHasNoRecord", 142, 141.0f, 12, 11, 12},
                                           StepCase{"EmptyBankStillMovesTheCharacter", 142, 141.0f, 0, 7, 8}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.label); });

TEST_F(CityDisplayTest, MiddleClickWithAnEmptyBankDoesNothing)
{
    display.setSize(100, 38);
    setIndex(9);
    GestureRecorder recorder(processor);
    // 35 and 65 of 100 are the edges of the middle, which belong to the menu.
    for (float x : {35.0f, 50.0f, 65.0f})
        display.mouseDown(click(display, x));
    EXPECT_TRUE(recorder.events().empty());
    EXPECT_EQ(index(), 9);
    // An empty menu is what makes the three clicks above do nothing.
    EXPECT_EQ(display.makePresetMenu().getNumItems(), 0);
}

// The page decides what a click means. On page 3 there is no menu area: the display is split at
// its centre, and the nine items wrap from 0 to 8 and back.
TEST_F(CityDisplayTest, OnTheTweakPageEveryClickStepsTheItemAndNoParameter)
{
    setBank(0);
    display.setSize(100, 38);
    screen.page = 3;
    screen.tweakIndex = 0;
    GestureRecorder recorder(processor);

    display.mouseDown(click(display, 10.0f));
    EXPECT_EQ(screen.tweakIndex, 8) << "back from the first item wraps";
    EXPECT_EQ(display.displayText(), "TAPE WEAR");
    display.mouseDown(click(display, 50.0f));
    // x 50 is exactly the centre of 100 and counts as the right half.
    EXPECT_EQ(screen.tweakIndex, 0) << "the middle steps forward too";
    EXPECT_EQ(display.displayText(), "DEPTH");
    // On the other pages x 40 would belong to the menu; here it steps back.
    display.mouseDown(click(display, 40.0f));
    EXPECT_EQ(screen.tweakIndex, 8) << "left of the centre steps back";
    display.mouseDown(click(display, 90.0f));
    EXPECT_EQ(screen.tweakIndex, 0);

    // 12 is taken as 8, the last item, and one step forward from there wraps to 0.
    screen.tweakIndex = 12;
    display.stepPreset(1);
    EXPECT_EQ(screen.tweakIndex, 0) << "an out-of-range item counts as the last";

    EXPECT_TRUE(recorder.events().empty());
}

TEST_F(CityDisplayTest, TextIsTheCharacterNameOrDashes)
{
    // Index 3 is looked up in the bank at each call: no record gives dashes, and once twelve are
    // loaded the same index reads "CHAR 4".
    setIndex(3);
    EXPECT_EQ(display.displayText(), "---") << "empty bank";
    setBank(12);
    EXPECT_EQ(display.displayText(), "CHAR 4");
    setIndex(12);
    EXPECT_EQ(display.displayText(), "---") << "past the end of the bank";
    // The tweak page takes precedence: index 12 still has no record, yet the item's name appears
    // instead of dashes.
    screen.page = 3;
    screen.tweakIndex = 4;
    EXPECT_EQ(display.displayText(), "LOW CUT");
}

TEST_F(CityDisplayTest, PresetMenuListsTheBankUpToTheChoicesAndTicksTheCurrentOne)
{
    // Fewer records than choices, exactly as many, and more. With 75 the menu must stop at 60,
    // since the parameter can't select the rest.
    for (int size : {12, 60, 75})
    {
        SCOPED_TRACE(size);
        setBank(size);
        setIndex(4);
        const auto menu = display.makePresetMenu();
        ASSERT_EQ(menu.getNumItems(), juce::jmin(size, characters));
        int position = 0;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        {
            const auto& item = it.getItem();
            // Item IDs start at 1 because a popup menu reports 0 when it is dismissed. The result
            // handler therefore has to subtract one to get the index.
            EXPECT_EQ(item.itemID, position + 1);
            EXPECT_EQ(item.text, "CHAR " + juce::String(position + 1));
            EXPECT_TRUE(item.isEnabled);
            EXPECT_EQ(item.isTicked, position == 4);
            ++position;
        }
    }
}

TEST_F(CityDisplayTest, ChoosingTheLastOfTwelveSelectsItAndAppliesIt)
{
    setBank(12);
    GestureRecorder recorder(processor);
    // Calls the menu's result handler directly, since a real menu would wait for a user. Item 12
    // stands for index 11.
    CityDisplay::presetMenuResult(&display, 12);

    EXPECT_FLOAT_EQ(processor.parameters.getParameter("city")->getValue(), 11.0f / 59.0f);
    ASSERT_FALSE(recorder.events().empty());
    EXPECT_EQ(recorder.events().front().id, "city");
    EXPECT_EQ(recorder.count(Kind::begin, "city"), 1);
    // Index 11 has 11 % 4 = 3 bands in use, leaving 5 of the 8: 1 + 25 + 15 + 15 = 56.
    EXPECT_EQ(recorder.count(Kind::begin), 1 + 25 + 5 * 3 + 3 * 5);
    EXPECT_TRUE(recorder.balanced());
}

TEST_F(CityDisplayTest, DismissedMenusAndResultsAfterTheDisplayIsGoneDoNothing)
{
    setBank(12);
    auto other = std::make_unique<CityDisplay>(processor.parameters, &screen);
    juce::Component::SafePointer<CityDisplay> gone(other.get());
    // Deleting the component sets the SafePointer to null. This is the state in which a menu's
    // answer arrives when the display was closed while the menu was open.
    other.reset();

    GestureRecorder recorder(processor);
    // Each handler gets both cases: a live display with result 0, and a deleted one with a result
    // that would otherwise act.
    CityDisplay::presetMenuResult(&display, 0);
    CityDisplay::presetMenuResult(gone, 5);
    CityDisplay::codeMenuResult(&display, 0);
    CityDisplay::codeMenuResult(gone, 1);
    EXPECT_TRUE(recorder.events().empty());
    EXPECT_FALSE(screen.toastVisible);
}

TEST_F(CityDisplayTest, CodeMenuOffersOneItemThatCopiesAndConfirms)
{
    const auto menu = CityDisplay::makeCodeMenu();
    ASSERT_EQ(menu.getNumItems(), 1);
    juce::PopupMenu::MenuItemIterator it(menu);
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.getItem().itemID, 1);
    EXPECT_EQ(it.getItem().text, "COPY PRESET CODE");
    EXPECT_TRUE(it.getItem().isEnabled);

    // A fixed clock makes the expiry exact: the message stays for 1400, so 5000 becomes 6400.
    screen.setClockForTesting([] { return juce::uint32(5000); });
    CityDisplay::codeMenuResult(&display, 1);
    EXPECT_TRUE(screen.toastVisible);
    EXPECT_EQ(screen.toastText, "PRESET CODE COPIED");
    EXPECT_EQ(screen.toastExpiry, 6400u);
}

// Pins the whole text: the order of the fields, three decimals, 7 voicing values and 18 knobs.
// Nothing has moved a parameter here, so a changed default changes this string too.
TEST_F(CityDisplayTest, PresetCodeOfDefaultsWithAnEmptyBankIsTheCustomCode)
{
    EXPECT_EQ(
        display.presetCodeText(),
        "{ \"name\": \"CUSTOM\", \"voicing\": [1.000, 1.000, 0.350, 1.000, 1.000, 1.150, 1.000], \"knobs\": "
        "[0.500, 0.620, 0.000, 0.600, 0.220, 1.000, 0.410, 0.500, 0.250, 0.500, 0.000, 0.000, 0.000, 0.500, "
        "0.000, 0.350, 0.000, 0.000] }");
}

TEST_F(CityDisplayTest, PresetCodeNamesTheSelectedCharacterAsAnEdit)
{
    setBank(12);
    setIndex(2);
    const auto code = display.presetCodeText();
    // The 1.020 comes from record 2, 1 + 0.01 x 2, so the voicing is the selected record's and not
    // the default.
    EXPECT_TRUE(code.startsWith("{ \"name\": \"CHAR 3 EDIT\", \"voicing\": [1.020, 1.000, 0.350,")) << code;
    // Index 40 is past the twelve records, so both the name and the voicing fall back to those of
    // an empty bank.
    setIndex(40);
    EXPECT_TRUE(
        display.presetCodeText().startsWith("{ \"name\": \"CUSTOM\", \"voicing\": [1.000, 1.000, 0.350,"));
}

namespace
{
// The bezel pixel half-way down the left face, away from the outlines.
constexpr int bezelX = 2, bezelY = 19;

juce::Colour pixel(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y);
}

// The display is small; a person judges the dots better at four times the size.
void savePicture(const juce::Image& image, const juce::String& name)
{
    saveTestPicture(image, name);
    saveTestPicture(
        image.rescaled(image.getWidth() * 4, image.getHeight() * 4, juce::Graphics::lowResamplingQuality),
        name + "-x4");
}

// Brightest red inside the glass, where the dots are.
int maxRedInGlass(const juce::Image& image)
{
    int best = 0;
    for (int y = 7; y < image.getHeight() - 7; ++y)
        for (int x = 7; x < image.getWidth() - 7; ++x)
            best = juce::jmax(best, (int)pixel(image, x, y).getRed());
    return best;
}
} // namespace

TEST_F(CityDisplayTest, PoweredDotsAreBrightAmberWithAGlowOnTheBezel)
{
    setBank(12);
    setIndex(0);
    setPower(true);
    const auto image = render();
    savePicture(image, "city-display-on");

    // The left arrow's tip is matrix pixel (0, 5): an LED at (14, 18).
    const auto tip = pixel(image, 14, 18);
    EXPECT_GT(tip.getRed(), 230);
    EXPECT_GT(tip.getGreen(), 180);
    EXPECT_GE(maxRedInGlass(image), 250);

    // Left face 0x1d1d23 x 0.62 = (17, 17, 21); 4 px outside the glass the glow
    // adds 0.2 exp(-4 / 3.8) of (255, 150, 40) premultiplied.
    const auto bezel = pixel(image, bezelX, bezelY);
    // exp(-4 / 3.8) is about 0.35, which makes the glow's alpha 0.07. Red is then 17 x 0.93 + 255
    // x 0.07 = 33.7, green 26.3 and blue 22.3, all within the tolerance of 2.
    EXPECT_NEAR(bezel.getRed(), 33, 2);
    EXPECT_NEAR(bezel.getGreen(), 26, 2);
    EXPECT_NEAR(bezel.getBlue(), 22, 2);
}

TEST_F(CityDisplayTest, UnpoweredDotsAreSmallAndDarkWithNoGlow)
{
    setBank(12);
    setIndex(0);
    setPower(false);
    const auto image = render();
    savePicture(image, "city-display-off");

    const auto tip = pixel(image, 14, 18);
    EXPECT_LE(tip.getRed(), 0x3a);
    EXPECT_GT(tip.getRed(), tip.getBlue()) << "a dark amber dot is there";
    // Takes in the whole glass, so a single dot left lit anywhere fails, not just one at the
    // arrow's tip.
    EXPECT_LE(maxRedInGlass(image), 0x3a);

    const auto bezel = pixel(image, bezelX, bezelY);
    // Compared exactly, as without the glow the face is a plain colour: 29 x 0.62 = 17.98 and 35 x
    // 0.62 = 21.7, both truncated.
    EXPECT_EQ(bezel, juce::Colour(17, 17, 21));
    // Top, bottom and right faces: factors 0.3, 1.55 and 0.95.
    EXPECT_EQ(pixel(image, 71, 2), juce::Colour(8, 8, 10));
    // Truncated as well: 29 x 1.55 = 44.95 gives 44 and 35 x 1.55 = 54.25 gives 54.
    EXPECT_EQ(pixel(image, 71, 35), juce::Colour(44, 44, 54));
    EXPECT_EQ(pixel(image, 139, 19), juce::Colour(27, 27, 33));
}

// Mostly saves pictures for a person to look at; the one check at the end only makes sure that the
// tweak text is lit.
TEST_F(CityDisplayTest, PicturesOfTheTextsItShows)
{
    setPower(true);
    savePicture(render(), "city-display-empty-bank");

    auto bank = bankOf(3);
    // Changes the local copy, which reaches the display only through setContent below.
    bank.presets.getReference(1).name = "LATE NIGHT BROADCAST TAPE";
    processor.presetBank.setContent(bank);
    setIndex(1);
    savePicture(render(), "city-display-long-name");

    processor.presetBank.setContent(makeFactoryPresetSnapshot());
    setIndex(17);
    savePicture(render(), "city-display-factory-18");

    screen.page = 3;
    screen.tweakIndex = 8;
    const auto tweak = render();
    savePicture(tweak, "city-display-tweak");
    EXPECT_GE(maxRedInGlass(tweak), 250);
}

namespace
{
// A processor whose layout has no "city" parameter, for the case where the display's lookup finds
// nothing.
struct NoCharacterProcessor : BareProcessor
{
    NoCharacterProcessor() : BareProcessor(makeLayout()) {}

    // Static because its result is an argument to the base class constructor, which runs before
    // this object exists.
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add(makeUnitParameter("amount", "Depth", 0.5f));
        layout.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID{"power", 1}, "Power", true));
        return layout;
    }
};
} // namespace

TEST_F(CityDisplayTest, WithoutTheCharacterParameterItDrawsNothingAndIgnoresClicks)
{
    NoCharacterProcessor bare;
    CityDisplay blind(bare.parameters, &screen);
    blind.setSize(142, 38);
    setBank(12);

    juce::Image image(juce::Image::ARGB, 142, 38, true, juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        blind.paint(g);
    }
    for (int y = 0; y < 38; ++y)
        for (int x = 0; x < 142; ++x)
            ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << x << ", " << y;

    GestureRecorder recorder(bare);
    blind.mouseDown(click(blind, 1.0f));
    blind.mouseDown(click(blind, 71.0f)); // no menu without the parameter
    blind.choosePreset(3);
    EXPECT_TRUE(recorder.events().empty());
    EXPECT_EQ(blind.makePresetMenu().getNumItems(), 0);
    EXPECT_TRUE(blind.presetCodeText().startsWith("{ \"name\": \"CUSTOM\""));
}
