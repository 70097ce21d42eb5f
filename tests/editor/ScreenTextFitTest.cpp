#include "editor/EditorFonts.h"

#include <gtest/gtest.h>

// Every text of the pages at its widest value fits the box it is drawn in,
// so that the ellipsis only ever cuts what can really be too long: a
// character's name (the SETUP page's MODE row, a match's STYLE line) or the
// splash texts a preset bank brings.
namespace
{
struct Fit
{
    const char* name;
    const char* widest;
    float fontHeight;
    float boxWidth;
};

void PrintTo(const Fit& f, std::ostream* os)
{
    *os << f.name;
}

class PageText : public ::testing::TestWithParam<Fit>
{
};

TEST_P(PageText, FitsItsBoxAtItsWidest)
{
    const auto& f = GetParam();
    EXPECT_LE(editorfonts::consolas(f.fontHeight).getStringWidthFloat(f.widest), f.boxWidth) << f.widest;
}

const Fit pageTexts[]{
    // PLAY, SETUP and TWEAK
    {"PlayTitle", "PLAY\xe2\x96\xb6", 14.0f, 96.0f},
    {"PlayCounter", "--:--", 12.0f, 46.0f},
    {"SetupRowLabel", "ASSET RATE", 9.0f, 86.0f},
    {"SetupRowChoice", "OFF", 9.0f, 96.0f},
    {"SetupButton", "IMAGER", 8.0f, 36.0f},
    {"SetupListeningButton", "AI...", 8.0f, 36.0f},
    {"TweakItem", "TAPE WEAR", 16.0f, 210.0f},
    {"TweakValue", "100 %", 24.0f, 210.0f},
    // EQ
    {"EqGainLabel", "+10", 8.0f, 18.0f},
    {"EqFrequencyLabel", "10K", 8.0f, 20.0f},
    {"BandReadout", "BAND 8  18.0 KHZ  -12.0 DB  Q 6.0", 8.0f, 144.0f},
    {"HighCutReadout", "HIGH CUT  10.5 KHZ", 8.0f, 144.0f},
    {"NodeMenuItem", "DELETE BAND", 8.0f, 60.0f},
    {"EditBoxTitle", "BAND 8", 8.0f, 60.0f},
    {"EditBoxDelete", "DEL", 8.0f, 18.0f},
    {"EditKnobFrequency", "18.0K", 6.5f, 32.0f},
    {"EditKnobGain", "-12.0", 6.5f, 32.0f},
    {"EditTypeButton", "LO SHELF", 6.5f, 38.0f},
    {"EditSpectralButton", "SPECT OFF", 6.5f, 38.0f},
    // DELAY, STEREO and IMAGER
    {"DelayReadout", "5970 MS  1/8D", 9.0f, 88.0f},
    {"DelayDivision", "1/8D", 8.0f, 24.0f},
    {"DelayLabel", "PING-PONG", 8.0f, 60.0f},
    {"DelayPercent", "100 %", 8.0f, 40.0f},
    {"CorrelationReadout", "CORR -1.00", 9.0f, 68.0f},
    {"StereoScaleMark", "-1", 8.0f, 12.0f},
    {"WidthPercent", "200 %", 8.0f, 40.0f},
    {"ImagerReadout", "600 HZ  100 %", 9.0f, 88.0f},
    {"ImagerLabel", "WIDE HIGHS", 8.0f, 60.0f},
    {"ImagerAmountLabel", "AMT", 8.0f, 22.0f},
    // Messages where they can show: any page takes a control's or the
    // character display's; the SETUP page's own stay on that page.
    {"MessageOnPlayAndScope", "PRESET CODE COPIED", 12.0f, 124.0f},
    {"MessageOnImager", "PRESET CODE COPIED", 12.0f, 130.0f},
    {"MessageOnEqDelayStereo", "PRESET CODE COPIED", 12.0f, 132.0f},
    {"ControlMessage", "TAPE WEAR 100", 12.0f, 124.0f},
    {"SetupMessage", "DOUBLE-CLICK TO CANCEL", 12.0f, 210.0f},
};

INSTANTIATE_TEST_SUITE_P(AtTheirWidest, PageText, ::testing::ValuesIn(pageTexts),
                         [](const auto& named) { return std::string(named.param.name); });
} // namespace
