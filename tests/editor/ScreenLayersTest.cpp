/*
 * Puts screen state in place directly, has the screen draw a layer, and reads the layer back word
 * by word. A layer is a 210 by 148 picture of premultiplied ARGB words stored row by row, so pixel
 * (x, y) is word y * 210 + x. Assigning a screen field redraws nothing, so a draw call has to come
 * between the assignment and the checks. Geometry and fills are probed at single pixels, while
 * texts are compared with the same words painted separately, counting the words that differ inside
 * a box. The message tests keep a copy of a quiet layer and check which rows a message may change.
 */
#include "ScreenTestFixture.h"

#include "editor/EditorFonts.h"

namespace
{
// The setup layer's two opaque colours. Ordinary rows are light text on clear words; a selected
// row or a lit button is filled with the light colour and written in the dark one.
constexpr uint32_t setupLight = 0xfff2f4f8u, setupDark = 0xff1c2c9cu;

// A colour at an alpha, premultiplied as a layer word holds it.
uint32_t premultiplied(uint32_t argb, float alpha)
{
    // withAlpha replaces the alpha, and getPixelARGB then scales the channels by it. For
    // setupLight at 0.55 the alpha byte is 140, and the red byte 242 shrinks to about 242 * 140 /
    // 255 = 133. Comparing a layer with the unscaled colour would fail.
    return juce::Colour(argb).withAlpha(alpha).getPixelARGB().getNativeARGB();
}

// A text drawn on its own into a layer-sized picture, to compare a layer's
// box with: the same words must appear there, in the embedded face.
VekScreen::Layer referenceText(const juce::String& text, float fontHeight, juce::Rectangle<int> box,
                               juce::Justification justification, uint32_t colour, uint32_t background = 0u)
{
    VekScreen::Layer layer;
    ScreenUnderTest::paintLayer(layer,
                                [&](juce::Graphics& g)
                                {
                                    // Letter edges are antialiased and blend with what lies under
                                    // them, so text on a lit box matches only a reference painted
                                    // over the same fill. The default 0u is transparent and leaves
                                    // the words clear.
                                    g.fillAll(juce::Colour(background));
                                    g.setColour(juce::Colour(colour));
                                    g.setFont(editorfonts::consolas(fontHeight));
                                    // The last argument lets a text too wide for its box end in an
                                    // ellipsis, so the box has to match the one the layer uses in
                                    // width as well as position.
                                    g.drawText(text, box, justification, true);
                                });
    return layer;
}

// Layer words inside a box that differ between two layers.
int differencesIn(const VekScreen::Layer& a, const VekScreen::Layer& b, juce::Rectangle<int> box)
{
    // The box is not clipped and must lie inside 210 by 148: a column of 210 would read the first
    // word of the next row, and a row of 148 would read past the end.
    int n = 0;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            n += a[(size_t)(y * 210 + x)] != b[(size_t)(y * 210 + x)] ? 1 : 0;
    return n;
}

// Counts the words in the box that are not 0, by comparing with a clear layer of 210 * 148 = 31080
// words.
int inkIn(const VekScreen::Layer& a, juce::Rectangle<int> box)
{
    return differencesIn(a, VekScreen::Layer(31080, 0u), box);
}
} // namespace

TEST_F(ScreenTest, TheSetupTableIsTheTwentyTwoRowsAndTweakTheNineItems)
{
    EXPECT_STREQ(VekScreen::setupRows[0].label, "DEPTH");
    // Rows 13, 15 and 21 are pinned by number because later tests scroll to them by number.
    EXPECT_EQ(VekScreen::setupRows[13].parameter, param::stereo);
    EXPECT_EQ(VekScreen::setupRows[13].kind, VekScreen::switchRow);
    EXPECT_EQ(VekScreen::setupRows[15].parameter, param::srate);
    EXPECT_EQ(VekScreen::setupRows[15].kind, VekScreen::choiceRow);
    EXPECT_STREQ(VekScreen::setupRows[21].label, "MODE");
    EXPECT_STREQ(VekScreen::tweakItems[8].label, "TAPE WEAR");
    // A row whose parameter the processor does not have yields nullptr here, and the streamed name
    // tells which row it was.
    for (const auto& row : VekScreen::setupRows)
        EXPECT_NE(processor.parameters.getParameter(param::idOf(row.parameter)), nullptr) << row.parameter;
    for (const auto& item : VekScreen::tweakItems)
        EXPECT_NE(processor.parameters.getParameter(param::idOf(item.parameter)), nullptr) << item.parameter;
}

TEST_F(ScreenTest, TheSelectedSetupRowIsALitBandWithDarkText)
{
    screen->setupRow = 2;
    screen->drawSetupLayer();
    saveTestPicture(layerImage(screen->setupLayer), "screen-layer-setup");
    // Slots are 10 rows apart from y 32, so slot 2 is at 52 and its band covers rows 51 to 59.
    const int y = 32 + 10 * 2;
    // The band (8, y - 1, 194, 9), away from its texts.
    EXPECT_EQ(layerAt(screen->setupLayer, 8, y - 1), setupLight);
    // The band's last pixel: column 8 + 194 - 1 = 201, row 51 + 9 - 1 = 59. Columns 7 and 202,
    // just outside, must stay clear.
    EXPECT_EQ(layerAt(screen->setupLayer, 201, y + 7), setupLight);
    EXPECT_EQ(layerAt(screen->setupLayer, 60, y + 4), setupLight);
    EXPECT_EQ(layerAt(screen->setupLayer, 7, y + 3), 0u);
    EXPECT_EQ(layerAt(screen->setupLayer, 202, y + 3), 0u);
    // Rows above and below are not lit.
    EXPECT_EQ(layerAt(screen->setupLayer, 60, y - 6), 0u);
    EXPECT_EQ(layerAt(screen->setupLayer, 60, y + 12), 0u);
    // Its label is drawn in the dark text colour.
    EXPECT_EQ(differencesIn(
                  screen->setupLayer,
                  referenceText("NOISE", 9.0f, {14, y, 86, 9}, juce::Justification::centredLeft, setupDark),
                  {14, y, 40, 9}) > 0,
              true);
}

// One fill level of the bar: lit is value * 12 rounded to the nearest whole segment. The name
// becomes part of the test's name, so it must be unique in its table and hold just letters, digits
// or underscores.
struct BarCase
{
    const char* name;
    float value;
    int lit;
};

class ScreenSetupBar : public ScreenTest, public ::testing::WithParamInterface<BarCase>
{
};

// Segment k starts at 104 + 8 * k and is six pixels wide, so segment 11 spans columns 192 to 197.
// A lit one fills rows 33 to 38; an unlit one shows a dim strip on rows 35 and 36 with clear words
// above and below.
TEST_P(ScreenSetupBar, LightsTheRoundedNumberOfTwelveSegments)
{
    setNormalised("amount", GetParam().value);
    // Row 0 must not be the selected row: its light band would fill the gaps and the unlit parts
    // that are expected to be clear.
    screen->setupRow = 5; // DEPTH, row 0, unselected
    screen->drawSetupLayer();
    const int y = 32;
    for (int k = 0; k < 12; ++k)
    {
        const int x = 104 + 8 * k;
        if (k < GetParam().lit)
        {
            // The top left corner and, on the next line, the bottom right one, so that a block of
            // the wrong size or offset is noticed.
            EXPECT_EQ(layerAt(screen->setupLayer, x, y + 1), setupLight) << k;
            EXPECT_EQ(layerAt(screen->setupLayer, x + 5, y + 6), setupLight) << k;
        }
        else
        {
            EXPECT_EQ(layerAt(screen->setupLayer, x + 2, y + 1), 0u) << k;
            EXPECT_EQ(layerAt(screen->setupLayer, x, y + 3), premultiplied(setupLight, 0.55f)) << k;
            EXPECT_EQ(layerAt(screen->setupLayer, x + 5, y + 4), premultiplied(setupLight, 0.55f)) << k;
            EXPECT_EQ(layerAt(screen->setupLayer, x + 2, y + 5), 0u) << k;
        }
        EXPECT_EQ(layerAt(screen->setupLayer, x + 6, y + 3), 0u) << "gap after segment " << k;
    }
}

// 0.04 * 12 = 0.48 rounds down to none. The last case comes to 0.5 + 0.012 = 0.512 segments, a
// little over the half so that float error cannot tip the result.
const BarCase barCases[]{{"FullLightsAll", 1.0f, 12},
                         {"HalfLightsSix", 0.5f, 6},
                         {"FourPercentRoundsToNone", 0.04f, 0},
                         {"ZeroLightsNone", 0.0f, 0},
                         {"AHalfSegmentRoundsUp", 0.5f / 12.0f + 0.001f, 1}};

INSTANTIATE_TEST_SUITE_P(Table, ScreenSetupBar, ::testing::ValuesIn(barCases),
                         [](const ::testing::TestParamInfo<BarCase>& c)
                         { return std::string(c.param.name); });

// A scroll position and the arrows it should show. With 22 rows in 8 slots the scroll runs from 0
// to 14: the up arrow shows above 0, the down arrow below 14.
struct ArrowCase
{
    const char* name;
    int scroll;
    bool up, down;
};

class ScreenSetupArrows : public ScreenTest, public ::testing::WithParamInterface<ArrowCase>
{
};

TEST_P(ScreenSetupArrows, ShowWhereMoreRowsAre)
{
    screen->setupScroll = GetParam().scroll;
    // No row has the index -1, so no band is drawn.
    screen->setupRow = -1;
    screen->drawSetupLayer();
    const uint32_t arrow = premultiplied(setupLight, 0.85f);
    // Tip and base of each arrow: rows of 1, 3, 5 and 7 pixels centred on x 198.
    EXPECT_EQ(layerAt(screen->setupLayer, 198, 26), GetParam().up ? arrow : 0u);
    // The seven-pixel base reaches three columns to each side of 198, from 195 to 201. The up
    // arrow's base is its lowest row, 29; the down arrow's is its highest, 112. Columns 197 at the
    // upper tip and 194 at the lower base lie just outside and stay clear.
    EXPECT_EQ(layerAt(screen->setupLayer, 195, 29), GetParam().up ? arrow : 0u);
    EXPECT_EQ(layerAt(screen->setupLayer, 201, 29), GetParam().up ? arrow : 0u);
    EXPECT_EQ(layerAt(screen->setupLayer, 197, 26), 0u);
    EXPECT_EQ(layerAt(screen->setupLayer, 198, 115), GetParam().down ? arrow : 0u);
    EXPECT_EQ(layerAt(screen->setupLayer, 195, 112), GetParam().down ? arrow : 0u);
    EXPECT_EQ(layerAt(screen->setupLayer, 194, 112), 0u);
}

// The last two scrolls are out of range: drawing treats 30 as 14 and -4 as 0.
const ArrowCase arrowCases[]{{"TopShowsOnlyDown", 0, false, true},
                             {"MiddleShowsBoth", 7, true, true},
                             {"BottomShowsOnlyUp", 14, true, false},
                             {"BeyondTheBottomIsTheBottom", 30, true, false},
                             {"AboveTheTopIsTheTop", -4, false, true}};

INSTANTIATE_TEST_SUITE_P(Table, ScreenSetupArrows, ::testing::ValuesIn(arrowCases),
                         [](const ::testing::TestParamInfo<ArrowCase>& c)
                         { return std::string(c.param.name); });

TEST_F(ScreenTest, ScrollingShowsTheLastEightRows)
{
    // The largest useful scroll: 14 + 7 = 21 is the last row's index.
    screen->setupScroll = 14;
    screen->setupRow = -1;
    screen->drawSetupLayer();
    // Slot 7 holds row 21, "MODE".
    const int y = 32 + 70;
    // No difference over the whole label box settles position, face, size and colour at once,
    // blended letter edges included.
    EXPECT_EQ(differencesIn(
                  screen->setupLayer,
                  referenceText("MODE", 9.0f, {14, y, 86, 9}, juce::Justification::centredLeft, setupLight),
                  {14, y, 86, 9}),
              0);
}

TEST_F(ScreenTest, ChoiceRowsShowTheChoiceTextAndSwitchRowsOnOrOff)
{
    // 1.0 selects the last choice of the list, and 0.0 below turns the switch off.
    setNormalised("srate", 1.0f);
    setNormalised("stereo", 0.0f);
    screen->setupScroll = 13; // slot 0: STEREO, slot 2: ASSET RATE
    screen->setupRow = -1;
    screen->drawSetupLayer();
    const auto* srate = processor.parameters.getParameter("srate");
    // The expected words come from the parameter itself, so the choice list may change without
    // breaking this. Slot 2 is at y = 32 + 20 = 52.
    EXPECT_EQ(differencesIn(screen->setupLayer,
                            referenceText(srate->getCurrentValueAsText(), 9.0f, {104, 52, 96, 9},
                                          juce::Justification::centredLeft, setupLight),
                            {104, 52, 96, 9}),
              0);
    EXPECT_EQ(differencesIn(
                  screen->setupLayer,
                  referenceText("OFF", 9.0f, {104, 32, 96, 9}, juce::Justification::centredLeft, setupLight),
                  {104, 32, 96, 9}),
              0);
}

struct ModeCase
{
    const char* name;
    float value;
    int entry; // -1: the bank is emptied
};

class ScreenSetupMode : public ScreenTest, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(ScreenSetupMode, ShowsThePresetNameOfTheChoiceOrDashes)
{
    // The edits below go into this local snapshot; they reach the processor with setContent, which
    // therefore has to come before the draw.
    auto bank = processor.presetBank.getSnapshot();
    if (GetParam().entry < 0)
        bank.presets.clear();
    else
        while (bank.presets.size() < 60)
            bank.presets.add({});
    // Numbered names make every entry different, so being off by one entry would show in the text.
    // The padding to 60 makes sure that choice 59 has an entry.
    for (int i = 0; i < bank.presets.size(); ++i)
        bank.presets.getReference(i).name = "CHAR " + juce::String(i);
    processor.presetBank.setContent(bank);

    setNormalised("city", GetParam().value);
    // Brings row 21 into slot 7, at y = 32 + 70 = 102, where the box below looks.
    screen->setupScroll = 14;
    screen->setupRow = -1;
    screen->drawSetupLayer();
    const juce::String expected =
        GetParam().entry < 0 ? juce::String("---") : "CHAR " + juce::String(GetParam().entry);
    const juce::Rectangle<int> box{104, 102, 96, 9};
    EXPECT_EQ(differencesIn(screen->setupLayer,
                            referenceText(expected, 9.0f, box, juce::Justification::centredLeft, setupLight),
                            box),
              0);
}

const ModeCase modeCases[]{
    {"LastChoiceIsEntry59", 1.0f, 59}, {"FirstChoiceIsEntry0", 0.0f, 0}, {"EmptyBankShowsDashes", 1.0f, -1}};

INSTANTIATE_TEST_SUITE_P(Table, ScreenSetupMode, ::testing::ValuesIn(modeCases),
                         [](const ::testing::TestParamInfo<ModeCase>& c)
                         { return std::string(c.param.name); });

// The button's look in one state. The box is lit while listening or hovered. The sparkle belongs
// to the idle states: light on the dark box, dark on the lit one.
struct AiCase
{
    const char* name;
    bool listening, hovered;
    uint32_t box;     // a pixel of the box's inside, away from the texts
    uint32_t sparkle; // the sparkle's centre; 0 when it is not drawn
};

class ScreenAiButton : public ScreenTest, public ::testing::WithParamInterface<AiCase>
{
};

TEST_P(ScreenAiButton, ShowsTheListenState)
{
    // The state is stored directly, so no audio has to run to reach it.
    processor.matchState.store(GetParam().listening ? (int)MatchState::listening : (int)MatchState::idle);
    screen->setupHoverButton = GetParam().hovered ? 4 : -1;
    screen->drawSetupLayer();
    saveTestPicture(layerImage(screen->setupLayer), juce::String("screen-layer-setup-ai-") + GetParam().name);
    // Buttons are 36 pixels wide and start every 38 pixels from x 10, which puts button 4 at 162.
    const int x = 10 + 38 * 4;
    EXPECT_EQ(layerAt(screen->setupLayer, x + 2, 129), GetParam().box);
    EXPECT_EQ(layerAt(screen->setupLayer, x, 133),
              GetParam().box == 0u ? premultiplied(setupLight, 0.85f) : setupLight)
        << "outline when dark, fill when lit";
    // While listening this pixel is not probed by itself: the text comparison below covers it
    // along with the rest of the box.
    if (GetParam().sparkle != 0u)
    {
        EXPECT_EQ(layerAt(screen->setupLayer, 172, 133), GetParam().sparkle);
    }
    const juce::Rectangle<int> box{x, 127, 36, 13};
    if (GetParam().listening)
    {
        // Trims the one-pixel border, leaving columns 163 to 196 and rows 128 to 138.
        const juce::Rectangle<int> inside{x + 1, 128, 34, 11};
        EXPECT_EQ(differencesIn(
                      screen->setupLayer,
                      referenceText("AI...", 8.0f, box, juce::Justification::centred, setupDark, setupLight),
                      inside),
                  0)
            << "reads AI... on the lit box";
    }
}

const AiCase aiCases[]{{"Idle", false, false, 0u, setupLight},
                       {"IdleHovered", false, true, setupLight, setupDark},
                       {"Listening", true, false, setupLight, 0u},
                       {"ListeningHovered", true, true, setupLight, 0u}};

INSTANTIATE_TEST_SUITE_P(Table, ScreenAiButton, ::testing::ValuesIn(aiCases),
                         [](const ::testing::TestParamInfo<AiCase>& c) { return std::string(c.param.name); });

TEST_F(ScreenTest, AHoveredPageButtonIsLit)
{
    screen->setupHoverButton = 1;
    screen->drawSetupLayer();
    // One pixel in from the corner of button 1 at 10 + 38 = 48. Button 0, probed at the same spot,
    // must stay dark.
    EXPECT_EQ(layerAt(screen->setupLayer, 48 + 1, 128), setupLight);
    EXPECT_EQ(layerAt(screen->setupLayer, 10 + 1, 128), 0u);
}

// A normalised value and its expected readout, which is value * 100 rounded to a whole percent
// with halves going up.
struct TweakCase
{
    const char* name;
    int index;
    const char* id;
    float value;
    const char* label;
    const char* readout;
};

class ScreenTweakLayer : public ScreenTest, public ::testing::WithParamInterface<TweakCase>
{
};

TEST_P(ScreenTweakLayer, ShowsTheItemAndItsValueInPercent)
{
    setNormalised(GetParam().id, GetParam().value);
    screen->tweakIndex = GetParam().index;
    screen->drawTweakLayer();
    saveTestPicture(layerImage(screen->tweakLayer), juce::String("screen-layer-tweak-") + GetParam().name);
    // The test does not set tweakValue itself: drawing fetches it from the parameter of the item
    // shown.
    EXPECT_NEAR(screen->tweakValue, GetParam().value, 1.0e-6f);
    constexpr uint32_t colour = 0xffdfffe4u;
    // Both texts are centred, so the boxes span the full width and a sideways shift shows as a
    // difference.
    const juce::Rectangle<int> labelBox{0, 44, 210, 18}, readoutBox{0, 96, 210, 26};
    EXPECT_EQ(
        differencesIn(screen->tweakLayer,
                      referenceText(GetParam().label, 16.0f, labelBox, juce::Justification::centred, colour),
                      labelBox),
        0);
    EXPECT_EQ(differencesIn(
                  screen->tweakLayer,
                  referenceText(GetParam().readout, 24.0f, readoutBox, juce::Justification::centred, colour),
                  readoutBox),
              0);
    // Columns 56 and 153 mirror each other: each has 56 columns between it and its side of the
    // layer.
    EXPECT_EQ(layerAt(screen->tweakLayer, 56, 25), colour);
    EXPECT_EQ(layerAt(screen->tweakLayer, 153, 25), colour);
}

TEST_F(ScreenTest, TweakReadoutAfterAHostWroteSomethingNotANumberShowsTheValueKept)
{
    setNormalised("amount", 0.62f);
    screen->drawTweakLayer();
    // A copy, so the draws below cannot change it.
    const auto kept = screen->tweakLayer;
    // Each of these values must leave the layer word for word as it was at 0.62. Merely limiting
    // positive infinity to the range would give the top value instead.
    for (float broken : {std::nanf(""), INFINITY, -INFINITY})
    {
        setNormalised("amount", broken);
        screen->drawTweakLayer();
        EXPECT_EQ(differencesIn(screen->tweakLayer, kept, {0, 0, 210, 148}), 0);
    }
}

// 0.996 is 99.6 and rounds to 100. 0.125 is exact in binary, so 12.5 really is a half and tests
// the rounding direction. Index 12 lies past the last item, 8, and shows that one.
const TweakCase tweakCases[]{{"DepthAt62", 0, "amount", 0.62f, "DEPTH", "62 %"},
                             {"NoiseAtZero", 2, "noise", 0.0f, "NOISE", "0 %"},
                             {"MixNearlyFullReads100", 7, "mix", 0.996f, "MIX", "100 %"},
                             {"HalfAPercentRoundsUp", 5, "drive", 0.125f, "DRIVE", "13 %"},
                             {"IndexBeyondTheItemsIsTapeWear", 12, "wear", 0.3f, "TAPE WEAR", "30 %"}};

INSTANTIATE_TEST_SUITE_P(Table, ScreenTweakLayer, ::testing::ValuesIn(tweakCases),
                         [](const ::testing::TestParamInfo<TweakCase>& c)
                         { return std::string(c.param.name); });

TEST_F(ScreenTest, TheSplashShowsTheBankTitleOverTheChannel)
{
    saveTestPicture(layerImage(screen->splashLayer), "screen-layer-splash");
    const juce::Rectangle<int> title{0, 36, 210, 34}, channel{0, 84, 210, 14};
    EXPECT_EQ(differencesIn(
                  screen->splashLayer,
                  referenceText("KORVALEN", 30.0f, title, juce::Justification::centred, 0xfff4f5f8u), title),
              0);
    EXPECT_EQ(
        differencesIn(screen->splashLayer,
                      referenceText("VIDEO 1", 11.0f, channel, juce::Justification::centred, 0xfff4f5f8u),
                      channel),
        0);
    // Two blank pictures would compare equal too; the ink count proves that a title is there.
    EXPECT_GT(inkIn(screen->splashLayer, title), 100);
}

TEST_F(ScreenTest, ShadowedTextIsDarkBelowRightAndLightOnTopAndLeavesTheLightColour)
{
    juce::Image image(juce::Image::ARGB, 60, 20, true, juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        g.setFont(editorfonts::consolas(12.0f));
        drawShadowedText(g, "I", 0, 0, 40, juce::Justification::centredLeft);
        // Painted without setting a colour, so it shows which one drawShadowedText left in g. It
        // starts at column 50, clear of the 40 columns given to the text.
        g.fillRect(50, 0, 10, 20);
    }
    EXPECT_EQ(image.getPixelAt(55, 10).getARGB(), 0xfff4f4f6u);
    int light = 0, dark = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const auto p = image.getPixelAt(x, y).getARGB();
            // Counts words of exactly the two opaque colours; blended edge pixels match neither.
            light += p == 0xfff4f4f6u ? 1 : 0;
            dark += p == 0xff050507u ? 1 : 0;
        }
    EXPECT_GT(light, 5);
    EXPECT_GT(dark, 2);
}

TEST_F(ScreenTest, ThePlayLayerCarriesItsTextsAndAVisibleMessageOnly)
{
    const auto quiet = screen->playLayer;
    saveTestPicture(layerImage(quiet), "screen-layer-play");
    EXPECT_GT(inkIn(quiet, {15, 10, 96, 15}), 20) << "PLAY and its triangle";
    EXPECT_GT(inkIn(quiet, {15, 123, 40, 15}), 10) << "SP";
    EXPECT_GT(inkIn(quiet, {148, 123, 46, 15}), 10) << "--:--";

    screen->toastVisible = true;
    screen->toastText = {};
    // Fields set by hand need this call. showMessage further down redraws the layer by itself.
    screen->drawPlayLayer();
    EXPECT_EQ(screen->playLayer, quiet) << "a visible message without text draws nothing";

    screen->showMessage("SCOPE");
    saveTestPicture(layerImage(screen->playLayer), "screen-layer-play-message");
    EXPECT_GT(differencesIn(screen->playLayer, quiet, {70, 10, 126, 16}), 20);
    EXPECT_EQ(differencesIn(screen->playLayer, quiet, {0, 26, 210, 122}), 0) << "nothing else changes";
}

TEST_F(ScreenTest, TheSetupLayerShowsAMessageInPlaceOfItsTitleAndKeepsEveryRow)
{
    const auto quiet = screen->setupLayer;
    screen->showMessage("AI LISTENING");
    saveTestPicture(layerImage(screen->setupLayer), "screen-layer-setup-message");
    // The message may touch rows 7 to 23; the next check holds rows 25 to 147 to the quiet copy.
    EXPECT_GT(differencesIn(screen->setupLayer, quiet, {0, 7, 210, 17}), 40);
    EXPECT_EQ(differencesIn(screen->setupLayer, quiet, {0, 25, 210, 123}), 0)
        << "rows, arrows and buttons stay";

    // A message lives for 1400 ms. The tick notices that its time is up, and the next draw must
    // bring the title back word for word.
    clock += 1400;
    ticks(1);
    screen->drawSetupLayer();
    EXPECT_EQ(screen->setupLayer, quiet);
}

TEST_F(ScreenTest, TheTweakLayerShowsAMessageBetweenTitleAndItem)
{
    // Drawn afresh before copying, so that later differences come from the message alone.
    screen->drawTweakLayer();
    const auto quiet = screen->tweakLayer;
    screen->showMessage("TWEAK");
    saveTestPicture(layerImage(screen->tweakLayer), "screen-layer-tweak-message");
    // The three boxes tile the layer, 27 + 16 + 105 = 148 rows, so a changed word outside the
    // message's band is caught.
    EXPECT_GT(differencesIn(screen->tweakLayer, quiet, {0, 27, 210, 16}), 20);
    EXPECT_EQ(differencesIn(screen->tweakLayer, quiet, {0, 0, 210, 27}), 0) << "the title stays";
    EXPECT_EQ(differencesIn(screen->tweakLayer, quiet, {0, 43, 210, 105}), 0) << "item and value stay";
}

TEST_F(ScreenTest, LayerTextIsSetInTheEmbeddedMonospaceFace)
{
    // Four narrow and four wide letters end at the same column in a monospace face.
    const auto rightmostInk = [](const juce::String& text)
    {
        VekScreen::Layer layer;
        ScreenUnderTest::paintLayer(layer,
                                    [&text](juce::Graphics& g)
                                    {
                                        g.setFont(editorfonts::consolas(12.0f));
                                        drawShadowedText(g, text, 10, 10, 180,
                                                         juce::Justification::centredLeft);
                                    });
        // Stays -1 if the text leaves no ink at all.
        int right = -1;
        for (int y = 0; y < 148; ++y)
            for (int x = 0; x < 210; ++x)
                if ((layer[(size_t)(y * 210 + x)] >> 24) > 0)
                    right = std::max(right, x);
        return right;
    };
    // Another monospace face could pass the width checks below, so the name is pinned first.
    EXPECT_EQ(editorfonts::consolas(12.0f).getTypefaceName(), "DejaVu Sans Mono");
    const float advance = editorfonts::consolas(12.0f).getStringWidthFloat("i");
    EXPECT_FLOAT_EQ(advance, editorfonts::consolas(12.0f).getStringWidthFloat("W"));
    EXPECT_NEAR(rightmostInk("iiiW"), rightmostInk("WWWW"), 1);
    // The fourth letter's cell begins at 10 + 3 * advance, so ink beyond it proves that all four
    // were drawn. Two blank layers would give -1 twice and pass the line above.
    EXPECT_GT(rightmostInk("WWWW"), 10 + (int)(3.0f * advance));
}
