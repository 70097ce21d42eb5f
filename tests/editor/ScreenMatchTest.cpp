/*
 * Checks what the screen does when a listen has finished: on its next tick it takes the capture,
 * runs the match and shows the outcome. The processor's matchState links the two sides, going from
 * listening to captured on the audio side and back to idle when the screen has used the capture.
 * Two of the tests write a capture straight into the processor, and the third feeds audio through
 * processBlock until one is complete. Time stands still unless a test moves the clock, so expiry
 * times can be compared exactly.
 */
#include "editor/VekScreen.h"
#include "match/MatchTestSupport.h"
#include "support/GestureRecorder.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace matchtest;

namespace
{
// A prepared processor without a host play head, and a switched-on screen
// on it whose clock the test holds.
class MatchScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        harness.prepare();
        screen = std::make_unique<VekScreen>(harness.proc);
        screen->setSize(522, 358);
        screen->seedRandomForTesting(1);
        screen->setClockForTesting([this] { return clock; });
        screen->setPower(true);
        // Switching on takes several ticks. They run with the clock at rest, and the assertions
        // below stop a test whose screen did not reach the setup page.
        for (int i = 0; i < 40; ++i)
            screen->tickForTesting();
        ASSERT_EQ(screen->powerState, VekScreen::onState);
        ASSERT_EQ(screen->page, VekScreen::setupPage);
    }

    // Fills the capture as a finished listen leaves it.
    void capture(const Signal& signal, int samples, float bpm = 0.0f)
    {
        auto& p = harness.proc;
        // A failure here leaves just this helper, not the calling test.
        ASSERT_GE(p.captureLeft.size(), (size_t)samples);
        // Fills the whole buffer, with zeros after the given samples, so nothing from an earlier
        // capture remains.
        for (size_t i = 0; i < p.captureLeft.size(); ++i)
            p.captureLeft[i] = p.captureRight[i] =
                (int)i < samples ? signal((int)i, harness.sampleRate) : 0.0f;
        p.capturedSamples = samples;
        p.captureBpm = bpm;
        // Stored last because this state makes the next tick use the samples, their count and the
        // tempo.
        p.matchState.store((int)MatchState::captured);
    }

    // Declared before the screen and so destroyed after it: the screen works on this processor.
    ProcessorHarness harness{48000.0, 512};
    std::unique_ptr<VekScreen> screen;
    juce::uint32 clock = 500000;
};

TEST_F(MatchScreen, AFinishedCaptureIsMatchedOnTheNextTick)
{
    // With an empty bank the result has no STYLE line, hence seven lines here and eight in the
    // test that keeps its bank.
    emptyTheBank(harness.proc);
    capture(keysTone(), 4 * 48000, 120.0f);
    // An open menu and edit box, which the switch to the result must close again.
    screen->nodeMenuBand = 2;
    screen->editBoxBand = 3;
    const int version = screen->matchLinesVersion;

    screen->tickForTesting();

    EXPECT_EQ(harness.proc.matchState.load(), (int)MatchState::idle);
    EXPECT_EQ(screen->page, VekScreen::eqPage);
    EXPECT_EQ(screen->nodeMenuBand, -1);
    EXPECT_EQ(screen->editBoxBand, -1);
    ASSERT_EQ(screen->matchLines.size(), 7);
    EXPECT_EQ(screen->matchLines[0], "AI MATCH DONE");
    EXPECT_EQ(screen->matchLines[1], "TARGET PS2 KEYS 7.0K");
    EXPECT_EQ(screen->matchLines[2], "ROOT A3   BPM 120");
    EXPECT_EQ(screen->matchLines[4], "DLY 1/4   WIDTH 136%");
    EXPECT_EQ(screen->matchLines[5], "ERA 22K  MC 26  HALL 24");
    EXPECT_EQ(screen->matchLines[6], "CLICK TO CLOSE");
    EXPECT_EQ(screen->matchLinesExpiry, clock + 8000);
    EXPECT_EQ(screen->matchLinesVersion, version + 1);
    EXPECT_EQ(screen->toastText, "AI MATCHED");
    EXPECT_TRUE(screen->toastVisible);
    EXPECT_EQ(screen->toastExpiry, clock + 1400);

    // The lines stay for 8 s, then go on the first tick past their expiry.
    clock += 7999;
    screen->tickForTesting();
    EXPECT_EQ(screen->matchLines.size(), 7);
    // The clock now equals the expiry, 500000 + 8000, and that is already enough to remove the
    // lines.
    clock += 1;
    screen->tickForTesting();
    EXPECT_TRUE(screen->matchLines.isEmpty());
}

struct FailedCase
{
    const char* name;
    int samples;
    bool silent;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the struct's namespace.
// Without it a failure would print the struct's raw bytes.
void PrintTo(const FailedCase& c, std::ostream* os)
{
    *os << c.name;
}

class MatchScreenFailure : public MatchScreen, public ::testing::WithParamInterface<FailedCase>
{
};

TEST_P(MatchScreenFailure, AFailedMatchOnlyShowsItsMessage)
{
    const auto& c = GetParam();
    // The silent case lasts a full 4 s, so its length cannot be the cause of the failure. The
    // short one is a real tone of 18431 samples, about 0.38 s.
    capture(c.silent ? Signal([](int, double) { return 0.0f; }) : keysTone(), c.samples, 120.0f);
    screen->matchLines.add("EARLIER LINE");
    screen->matchLinesExpiry = clock + 5000;
    const int version = screen->matchLinesVersion;
    const float gainBefore = plainValue(harness.proc, "eq1g");
    // Created after the set-up, so it records what the tick does: a failed match must not touch a
    // parameter.
    GestureRecorder recorder(harness.proc);

    screen->tickForTesting();

    EXPECT_EQ(harness.proc.matchState.load(), (int)MatchState::idle);
    EXPECT_EQ(screen->toastText, "AI FAILED");
    EXPECT_TRUE(screen->toastVisible);
    EXPECT_EQ(screen->page, VekScreen::setupPage);
    EXPECT_EQ(screen->matchLines, juce::StringArray("EARLIER LINE"));
    EXPECT_EQ(screen->matchLinesVersion, version);
    EXPECT_TRUE(recorder.events().empty());
    EXPECT_EQ(plainValue(harness.proc, "eq1g"), gainBefore);

    // The capture was consumed: the next tick does not try again.
    screen->toastText.clear();
    screen->tickForTesting();
    EXPECT_TRUE(screen->toastText.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Captures, MatchScreenFailure,
                         ::testing::Values(FailedCase{"TooShort", 18431, false},
                                           FailedCase{"Silent", 4 * 48000, true}),
                         [](const auto& param) { return std::string(param.param.name); });

// From audio through processBlock (no host tempo) to the matched parameters:
// a steady tone is recorded from one 2 s bar on and captured when its
// second bar repeats the first.
TEST_F(MatchScreen, AudioFedThroughTheProcessorIsListenedToAndMatched)
{
    auto& p = harness.proc;
    const float cityBefore = plainValue(p, "city");
    const float locutBefore = normalisedValue(p, "locut");
    const auto bank = p.presetBank.getSnapshot();
    // The plain value of city serves as the index into the bank, whose name the STYLE line must
    // show.
    const int index = (int)std::lround(cityBefore);
    ASSERT_LT(index, bank.presets.size());
    const juce::String presetName = bank.presets[index].name;

    p.startListening();
    ASSERT_EQ(p.matchState.load(), (int)MatchState::listening);
    const auto tone = keysTone();
    juce::AudioBuffer<float> block(2, 512);
    juce::MidiBuffer midi;
    int fed = 0;
    // The limit of 20 s of audio ends the loop if no capture comes. The screen does not tick in
    // here, so the captured state is still there for the tick below.
    while (p.matchState.load() != (int)MatchState::captured && fed < 20 * 48000)
    {
        // Refilled each time because processBlock writes its output into the same buffer. Counting
        // on from fed keeps the tone continuous across blocks.
        for (int i = 0; i < 512; ++i)
            block.setSample(0, i, tone(fed + i, 48000.0)), block.setSample(1, i, block.getSample(0, i));
        p.processBlock(block, midi);
        fed += 512;
    }
    ASSERT_EQ(p.matchState.load(), (int)MatchState::captured) << "fed " << fed;
    EXPECT_GE(p.capturedSamples, 3 * 48000);
    EXPECT_EQ(p.captureBpm, 0.0f);

    GestureRecorder recorder(p);
    screen->tickForTesting();

    EXPECT_EQ(p.matchState.load(), (int)MatchState::idle);
    EXPECT_EQ(screen->page, VekScreen::eqPage);
    EXPECT_EQ(screen->toastText, "AI MATCHED");
    ASSERT_EQ(screen->matchLines.size(), 8) << screen->matchLines.joinIntoString("|");
    EXPECT_EQ(screen->matchLines[0], "AI MATCH DONE");
    EXPECT_EQ(screen->matchLines[1], "STYLE " + presetName.toUpperCase());
    EXPECT_TRUE(screen->matchLines[2].startsWith("TARGET PS2 KEYS ")) << screen->matchLines[2];
    EXPECT_TRUE(screen->matchLines[3].startsWith("ROOT A3   BPM ")) << screen->matchLines[3];
    EXPECT_EQ(screen->matchLines[7], "CLICK TO CLOSE");

    int bandsOn = 0;
    // Counts the bands switched on without a gap from band 1, stopping at 8; the summary line must
    // give the same number.
    while (bandsOn < 8 && plainValue(p, bandId(bandsOn + 1, "on")) > 0.5f)
        ++bandsOn;
    EXPECT_EQ(screen->matchLines[4], juce::String(bandsOn) + " EQ MOVES + FX SET");
    // The match may raise this value but not lower it, apart from a small float tolerance.
    EXPECT_GE(normalisedValue(p, "locut"), locutBefore - 1e-4f);
    EXPECT_TRUE(recorder.balanced());
    EXPECT_GE(recorder.count(GestureRecorder::Kind::begin), 65);
    for (const char* untouched : {"power", "stereo", "aux", "city"})
        EXPECT_EQ(recorder.count(GestureRecorder::Kind::begin, untouched), 0) << untouched;
    EXPECT_EQ(plainValue(p, "city"), cityBefore);
}
} // namespace
