#include "MatchTestSupport.h"

#include <gtest/gtest.h>

using namespace matchtest;

namespace
{
// What each synthetic input gives with the defaults (no character), a mono
// capture and a fixed tempo of 120: the style, the delay part of the width
// line and the era line. The defaults always give the filter 0.9 (Fl about
// 6976 Hz, so "7.0K" and era "22K"), and a mono capture a width of 0.68.
struct StyleCase
{
    const char* name;
    std::function<Signal()> input;
    const char* style;
    const char* widthLine;
    const char* eraLine;
    const char* rootLine; // empty where the root varies with the noise
};

void PrintTo(const StyleCase& c, std::ostream* os)
{
    *os << c.name;
}

const StyleCase styleCases[] = {
    {"BassSines", bassSines, "PS2 BASS", "DLY 1/4   WIDTH 136%", "ERA 22K  MC 20  HALL 14",
     "ROOT D#1   BPM 120"},
    {"NoiseBursts", [] { return noiseBursts(); }, "PS2 DRUMS", "DLY 1/16   WIDTH 136%",
     "ERA 22K  MC 48  SLAM 45", ""},
    {"WhiteNoise", [] { return whiteNoise(0.3f); }, "PS2 AIR", "DLY 1/4   WIDTH 136%",
     "ERA 22K  MC 26  HALL 24", ""},
    {"KeysTone", keysTone, "PS2 KEYS", "DLY 1/4   WIDTH 136%", "ERA 22K  MC 26  HALL 24",
     "ROOT A3   BPM 120"},
    {"GatedKeysTone", gatedKeysTone, "PS2 MIX", "DLY 1/16   WIDTH 136%", "ERA 22K  MC 30",
     "ROOT A3   BPM 120"},
};

using StyleParam = std::tuple<StyleCase, double>;

class MatchStyles : public ::testing::TestWithParam<StyleParam>
{
protected:
    void SetUp() override { emptyTheBank(processor); }
    VekAudioProcessor processor;
    Scratch scratch;
};

TEST_P(MatchStyles, InputChoosesItsStyleAndTheResultLinesReadAsExpected)
{
    const auto& [c, rate] = GetParam();
    auto capture = makeCapture(rate, 8.0, c.input());
    capture.bpm = 120.0f;
    RecordingWriter writer(processor.parameters);

    const auto report =
        runMatchAnalysis(capture.view(), scratch.view(), processor.presetBank.getSnapshot(), writer);

    ASSERT_TRUE(report.matched);
    ASSERT_EQ(report.lines.size(), 7) << report.lines.joinIntoString("|");
    EXPECT_EQ(report.lines[0], "AI MATCH DONE");
    EXPECT_EQ(report.lines[1], "TARGET " + juce::String(c.style) + " 7.0K");
    if (juce::String(c.rootLine).isNotEmpty())
        EXPECT_EQ(report.lines[2], c.rootLine);
    else
        EXPECT_TRUE(report.lines[2].startsWith("ROOT ") && report.lines[2].endsWith("   BPM 120"))
            << report.lines[2];

    // The move count is the number of bands now switched on, from band 1 up.
    int bandsOn = 0;
    for (int b = 1; b <= 8; ++b)
        if (plainValue(processor, bandId(b, "on")) > 0.5f)
            ++bandsOn;
    EXPECT_EQ(report.lines[3], juce::String(bandsOn) + " EQ MOVES + FX SET");
    EXPECT_EQ(report.lines[4], c.widthLine);
    EXPECT_EQ(report.lines[5], c.eraLine);
    EXPECT_EQ(report.lines[6], "CLICK TO CLOSE");
}

INSTANTIATE_TEST_SUITE_P(SyntheticInputs, MatchStyles,
                         ::testing::Combine(::testing::ValuesIn(styleCases),
                                            ::testing::Values(44100.0, 48000.0)),
                         [](const ::testing::TestParamInfo<StyleParam>& param)
                         {
                             return std::string(std::get<0>(param.param).name) + "At" +
                                    std::to_string((int)std::get<1>(param.param));
                         });

// Without a fixed tempo a steady tone still finds one (its period aliases
// the 10 ms blocks), but a capture too short for the tempo search has none.
TEST(MatchTempo, ShortCaptureWithoutHostTempoShowsNoBpmAndNoDelayDivision)
{
    VekAudioProcessor processor;
    emptyTheBank(processor);
    Scratch scratch;
    auto capture = makeCapture(48000.0, 1.0, keysTone());
    RecordingWriter writer(processor.parameters);
    const auto report =
        runMatchAnalysis(capture.view(), scratch.view(), processor.presetBank.getSnapshot(), writer);
    ASSERT_TRUE(report.matched);
    EXPECT_EQ(report.lines[2], "ROOT A3   BPM --");
    EXPECT_EQ(report.lines[4], "WIDTH 136%");
    EXPECT_EQ(plainValue(processor, "dlydiv"), 0.0f);
}
} // namespace
