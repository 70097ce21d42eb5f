/*
 * Follows a listen from its start through the wait for a suitable moment and the recording to the
 * captured state, or to a cancel or new preparation that drops it. The fixtures put the processor
 * at rest but leave preparing to each test; audio is then fed in blocks, and the recorded sample
 * count tells exactly when recording began. Bar length and capture target come from the play head
 * during processing, so they are read only after a block has run. The last part cancels and
 * restarts a listen inside a block and from a second thread.
 */
#include <gtest/gtest.h>

#include "support/CaseNames.h"
#include "support/ProcessorHarness.h"

#include <atomic>
#include <thread>

namespace
{
constexpr double rate = 8000.0; // keeps the multi-second captures quick

// A tone that is audible from its very first sample.
juce::AudioBuffer<float> loudTone(double sr, int samples)
{
    juce::AudioBuffer<float> b(2, samples);
    for (int i = 0; i < samples; ++i)
    {
        // A cosine starts at its peak of 0.3, where a sine would start at 0. That lets the tests
        // state sample counts exactly.
        const auto v = (float)(0.3 * std::cos(juce::MathConstants<double>::twoPi * 220.0 * i / sr));
        b.setSample(0, i, v);
        b.setSample(1, i, v);
    }
    return b;
}

// The harness is not prepared here, because one test needs to call it in that state; each test
// prepares it after setting up its play head.
class ListenCaptureAt : public ::testing::Test
{
protected:
    explicit ListenCaptureAt(double sr) : h(sr, 4096) { h.setAllStagesAtRest(); }

    void feed(const juce::AudioBuffer<float>& input, int block = 512)
    {
        // Processing works in place, so a copy is fed and the caller's buffer keeps the input for
        // later comparison.
        auto b = input;
        h.process(b, block);
    }

    void feedLoud(int samples, int block = 512) { feed(loudTone(h.sampleRate, samples), block); }

    void feedSilence(int samples, int block = 512)
    {
        juce::AudioBuffer<float> b(2, samples);
        // A new JUCE buffer holds undefined samples until it is cleared.
        b.clear();
        feed(b, block);
    }

    MatchState state() const { return (MatchState)h.proc.matchState.load(); }

    ProcessorHarness h;
};

class ListenCapture : public ListenCaptureAt
{
protected:
    ListenCapture() : ListenCaptureAt(rate) {}
};

// At 48 kHz silence is recognised well within one bar, as in normal use.
class ListenCapture48k : public ListenCaptureAt
{
protected:
    ListenCapture48k() : ListenCaptureAt(48000.0) {}
};

TEST_F(ListenCapture, StartNeedsAPreparedIdleProcessor)
{
    h.proc.startListening();
    EXPECT_EQ(state(), MatchState::idle);

    h.prepare();
    h.proc.startListening();
    EXPECT_EQ(state(), MatchState::listening);

    h.proc.cancelListening();
    EXPECT_EQ(state(), MatchState::idle);
    EXPECT_EQ(h.proc.matchProgress.load(), 0.0f);
}

TEST_F(ListenCapture, FinishedCaptureSurvivesStartAndCancel)
{
    h.prepare();
    h.proc.startListening();
    // Six bars of 16000 samples are enough for one bar of waiting and the four bars a full capture
    // can take.
    feedLoud(6 * 16000);
    ASSERT_EQ(state(), MatchState::captured);
    const int captured = h.proc.capturedSamples;
    // Once captured, neither call may disturb the recording: a start does not begin a new listen,
    // and a cancel does not discard the result.
    h.proc.startListening();
    h.proc.cancelListening();
    EXPECT_EQ(state(), MatchState::captured);
    EXPECT_EQ(h.proc.capturedSamples, captured);
}

struct BarCase
{
    double bpm;
    int numerator, denominator;
    int expectedBar, expectedTarget;
    float expectedBpm;
};

class BarLength : public ::testing::TestWithParam<BarCase>
{
};

TEST_P(BarLength, FollowsTempoAndTimeSignature)
{
    const auto& c = GetParam();
    ProcessorHarness h(rate, 512);
    h.setAllStagesAtRest();
    // A tempo of 0 marks the case without a play head.
    if (c.bpm > 0.0)
    {
        h.playHead.setTempo(c.bpm, c.numerator, c.denominator);
        h.attachPlayHead();
    }
    h.prepare();
    h.proc.startListening();
    // Tempo and metre are read while a block is processed, so one short silent block is needed
    // before the set-up can be checked.
    juce::AudioBuffer<float> b(2, 64);
    b.clear();
    h.process(b);
    // For 120 bpm in 6/8 a bar has 6 * 4 / 8 = 3 quarter notes of 0.5 s, so 1.5 s or 12000 samples
    // at 8 kHz. The target is four such bars, 48000.
    EXPECT_EQ(h.proc.listenSetUp().barSamples, c.expectedBar);
    EXPECT_EQ(h.proc.listenSetUp().captureTarget, c.expectedTarget);
    EXPECT_EQ(h.proc.captureBpm, c.expectedBpm);
    EXPECT_EQ(h.proc.listenSetUp().captureSyncCountdown, -1); // not playing
}

// The tempo alone would repeat, since 120 bpm appears several times; with the time signature added
// the names are unique, as GoogleTest requires.
static std::string barName(const ::testing::TestParamInfo<BarCase>& testCase)
{
    const auto& c = testCase.param;
    return "Tempo" + casenames::number(c.bpm) + "In" + casenames::number(c.numerator) + "_" +
           casenames::number(c.denominator);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BarLength,
    ::testing::Values(BarCase{120.0, 4, 4, 16000, 64000, 120.0f}, // 2 s bars
                      BarCase{60.0, 4, 4, 32000, 128000, 60.0f},  // the whole 16 s
                      BarCase{40.0, 4, 4, 32000, 128000, 40.0f},  // 6 s bars capped at 4 s
                      BarCase{120.0, 6, 8, 12000, 48000, 120.0f}, // 3 quarter notes
                      BarCase{240.0, 2, 4, 4000, 16000, 240.0f},  // shorter than 0.5 s
                      BarCase{20.0, 4, 4, 16000, 64000, 0.0f},    // 20 bpm is no tempo
                      BarCase{120.0, 0, 4, 16000, 64000, 120.0f}, // a zero numerator means 4/4
                      BarCase{120.0, -3, 4, 16000, 64000, 120.0f},
                      BarCase{120.0, 3, 0, 32000, 128000, 120.0f}, // 12 beats, capped
                      BarCase{0.0, 4, 4, 16000, 64000, 0.0f}),
    barName); // no play head

TEST(ListenCaptureHost, NonFiniteTempoAndPositionFallBack)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A countdown of -2 marks a case where the exact value is left open and only the range checks
    // at the end apply; -1 means that no bar line is being awaited.
    struct Case
    {
        double bpm, ppq, lastBar;
        int bar;
        int countdown;
    };
    // In the case with position 1 and an unusable bar start, the bar is taken to begin at 0. Three
    // beats of 4000 samples remain, and the one sample processed leaves 12000 - 1.
    const Case cases[]{{nan, 0.0, 0.0, 16000, -1},     {inf, 0.0, 0.0, 16000, -1},
                       {120.0, nan, 0.0, 16000, -1},   {120.0, inf, 0.0, 16000, -1},
                       {120.0, 1e300, 0.0, 16000, -2}, {120.0, 1.0, nan, 16000, 12000 - 1},
                       {120.0, 1.0, -1e18, 16000, -2}};
    for (const auto& c : cases)
    {
        ProcessorHarness h(rate, 512);
        h.setAllStagesAtRest();
        h.playHead.setTempo(c.bpm);
        h.playHead.setPlaying(c.ppq, c.lastBar);
        h.attachPlayHead();
        h.prepare();
        h.proc.startListening();
        juce::AudioBuffer<float> b(2, 1); // one sample: a running countdown has moved by one
        b.clear();
        h.process(b);
        EXPECT_EQ(h.proc.listenSetUp().barSamples, c.bar) << c.bpm << " " << c.ppq;
        if (c.countdown != -2)
        {
            EXPECT_EQ(h.proc.listenSetUp().captureSyncCountdown, c.countdown)
                << c.bpm << " " << c.ppq << " " << c.lastBar;
        }
        // Even for absurd positions the countdown must stay between -1 and one bar of 16000
        // samples; a larger value would delay the recording far beyond the next bar line.
        EXPECT_GE(h.proc.listenSetUp().captureSyncCountdown, -1);
        EXPECT_LE(h.proc.listenSetUp().captureSyncCountdown, 16000);
    }
}

TEST_F(ListenCapture, PreparationEndsTheListenAndItsSetUp)
{
    h.prepare();
    h.proc.startListening();
    // A block has to run first, so that there is a target and a bar length for the second
    // preparation to clear.
    feedSilence(64);
    ASSERT_EQ(state(), MatchState::listening);
    ASSERT_GT(h.proc.listenSetUp().captureTarget, 0);
    h.prepare();
    EXPECT_EQ(state(), MatchState::idle);
    EXPECT_EQ(h.proc.matchProgress.load(), 0.0f);
    EXPECT_EQ(h.proc.listenSetUp().captureTarget, 0);
    EXPECT_EQ(h.proc.listenSetUp().barSamples, 0);
}

TEST_F(ListenCapture, LoudInputThatNeverFallsSilentStartsAfterOneBar)
{
    h.prepare();
    h.proc.startListening();
    feedLoud(16000 + 99);
    // The sample that completes the wait is itself recorded. The 16000th sample is the first one
    // captured and the 99 after it make 100.
    EXPECT_EQ(h.proc.capturedSamples, 100);
    EXPECT_EQ(h.proc.listenSetUp().captureWaited, 16000);
}

TEST_F(ListenCapture48k, RecordingStartsWhenSoundFollowsSilence)
{
    h.prepare();
    h.proc.startListening();
    // 20000 samples are well under the default bar of 96000 at 48 kHz, so the start that follows
    // comes from the sound and not from the end of the wait.
    feedSilence(20000);
    EXPECT_EQ(h.proc.capturedSamples, 0);
    EXPECT_TRUE(h.proc.listenSetUp().captureQuietSeen);
    feedLoud(1000);
    // Up to nine samples may be lost before the sound is recognised.
    EXPECT_GT(h.proc.capturedSamples, 990);
    EXPECT_LE(h.proc.capturedSamples, 1000);
}

TEST_F(ListenCapture48k, SilentInputStartsAfterTenSeconds)
{
    h.prepare();
    h.proc.startListening();
    // This stops one sample short of 10 s at 48 kHz. The next sample completes the wait and is
    // recorded too, so all 10 that follow are captured.
    feedSilence(480000 - 1, 4096);
    EXPECT_EQ(h.proc.capturedSamples, 0);
    feedSilence(10);
    EXPECT_EQ(h.proc.capturedSamples, 10);
}

TEST_F(ListenCapture, PlayingHostStartsOnTheBarLineAfterSound)
{
    h.playHead.setTempo(120.0);
    h.playHead.setPlaying(0.0, 0.0); // exactly on a bar line
    h.attachPlayHead();
    h.prepare();
    h.proc.startListening();
    feedLoud(100);
    // The listen starts on a bar line with sound present, so there is nothing to count down and
    // the first sample is already recorded.
    EXPECT_EQ(h.proc.listenSetUp().captureSyncCountdown, 0);
    EXPECT_EQ(h.proc.capturedSamples, 100);
}

TEST_F(ListenCapture, PlayingHostWithSilenceWaitsForTheNextBarLine)
{
    h.playHead.setTempo(120.0);
    h.playHead.setPlaying(0.0, 0.0);
    h.attachPlayHead();
    h.prepare();
    h.proc.startListening();
    feedSilence(100);
    EXPECT_EQ(h.proc.capturedSamples, 0);
    // Sound that arrives after the bar line does not start the recording by itself. The 100 silent
    // and 15900 loud samples fill exactly one bar, and recording begins with the next one.
    feedLoud(16000 - 100); // up to the sample before the next bar line
    EXPECT_EQ(h.proc.capturedSamples, 0);
    feedLoud(10);
    EXPECT_EQ(h.proc.capturedSamples, 10);
}

TEST_F(ListenCapture, PlayingHostMidBarCountsDownToTheBarLine)
{
    h.playHead.setTempo(120.0);
    // Position 5 is one beat into a 4/4 bar that began at 4, so three beats of 4000 samples
    // remain.
    h.playHead.setPlaying(5.0); // beat 1 of bar 2; the bar start is derived
    h.attachPlayHead();
    h.prepare();
    h.proc.startListening();
    feedLoud(12000); // three beats at 120 bpm
    EXPECT_EQ(h.proc.capturedSamples, 0);
    feedLoud(10);
    EXPECT_EQ(h.proc.capturedSamples, 10);
}

TEST_F(ListenCapture, RepeatingLoopEndsTheCaptureAfterTwoBars)
{
    h.prepare();
    h.proc.startListening();
    // A bar-long pattern: a decaying burst per beat, identical in every bar.
    juce::AudioBuffer<float> input(2, 16000 * 6);
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        const int inBeat = i % 4000;
        // Every beat has the same decaying burst, and the first beat of each bar carries an extra
        // tone, so the pattern of levels repeats by the bar and not by the beat.
        const float v = 0.5f * std::exp(-(float)inBeat / 600.0f) * std::sin(0.3f * (float)i) +
                        ((i % 16000) < 4000 ? 0.2f : 0.0f) * std::sin(0.05f * (float)i);
        input.setSample(0, i, v);
        input.setSample(1, i, v);
    }
    feed(input);
    ASSERT_EQ(state(), MatchState::captured);
    // Two bars are 32000 samples, half of the target of 64000, which is why the progress stays
    // below 1 although the capture is complete.
    EXPECT_EQ(h.proc.capturedSamples, 2 * h.proc.listenSetUp().barSamples);
    EXPECT_LT(h.proc.matchProgress.load(), 1.0f);
}

TEST_F(ListenCapture, FullCaptureReachesProgressOneAndHandsOver)
{
    h.prepare();
    h.proc.startListening();
    // Bars alternate between a rising and a falling level, so no two
    // neighbouring bars match and all four bars are recorded.
    auto noise = signals::noise(16000 * 6, 1.0f, 21);
    for (int i = 0; i < noise.getNumSamples(); ++i)
    {
        const float x = (float)(i % 16000) / 16000.0f;
        // The level climbs from 0.05 to 0.45 in even bars and falls back in odd ones.
        const float level = 0.05f + 0.4f * ((i / 16000) % 2 == 0 ? x : 1.0f - x);
        for (int ch = 0; ch < 2; ++ch)
            noise.setSample(ch, i, noise.getSample(ch, i) * level);
    }
    feed(noise);
    ASSERT_EQ(state(), MatchState::captured);
    EXPECT_EQ(h.proc.capturedSamples, h.proc.listenSetUp().captureTarget);
    EXPECT_EQ(h.proc.matchProgress.load(), 1.0f);
    // The recording is the unprocessed input from the start sample on.
    for (int i = 0; i < 1000; ++i)
    {
        // Recording begins at index 15999, the sample that completes the one-bar wait. Exact
        // equality holds only if the capture is taken before any stage has touched the signal.
        ASSERT_EQ(h.proc.captureLeft[(size_t)i], noise.getSample(0, 15999 + i));
        ASSERT_EQ(h.proc.captureRight[(size_t)i], noise.getSample(1, 15999 + i));
    }
}

TEST(ListenCaptureMono, RightCaptureEqualsLeft)
{
    ProcessorHarness h(rate, 512, 1);
    h.setAllStagesAtRest();
    h.prepare();
    h.proc.startListening();
    auto b = signals::noise(16000 * 5, 0.4f, 8, 1);
    h.process(b);
    ASSERT_GT(h.proc.capturedSamples, 1000);
    for (int i = 0; i < h.proc.capturedSamples; ++i)
        ASSERT_EQ(h.proc.captureRight[(size_t)i], h.proc.captureLeft[(size_t)i]);
}

// A play head that cancels and restarts the listen while the audio thread
// is inside a capturing block, the race a user can cause with two clicks.
struct RestartingPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (armed && processor != nullptr)
        {
            // Disarming first makes the restart happen once, however often the position is asked
            // for. The flag is mutable because JUCE declares this method const.
            armed = false;
            processor->cancelListening();
            processor->startListening();
        }
        // An empty position carries no tempo, so the default bar of 16000 samples and target of
        // 64000 apply.
        return PositionInfo{};
    }
    VekAudioProcessor* processor = nullptr;
    mutable bool armed = false;
};

TEST(ListenCaptureRace, CancelAndRestartInsideABlockIsNotHandedOver)
{
    // The large block size lets all 90000 samples arrive in a single block, so the restart and the
    // end of the old capture fall into the same one.
    ProcessorHarness h(rate, 100000);
    h.setAllStagesAtRest();
    RestartingPlayHead head;
    head.processor = &h.proc;
    h.proc.setPlayHead(&head);
    h.prepare();
    h.proc.startListening();
    head.armed = true;
    // The old listen would need 16000 samples of waiting and 64000 of recording, 80000 in all, so
    // without the restart it would finish within this block.
    auto b = loudTone(rate, 90000); // long enough to fill the old listen's target
    h.process(b);
    EXPECT_EQ((MatchState)h.proc.matchState.load(), MatchState::listening);
    EXPECT_EQ(h.proc.matchProgress.load(), 0.0f);

    // The next block starts the new listen from scratch.
    auto c = loudTone(rate, 100);
    h.process(c);
    EXPECT_EQ(h.proc.capturedSamples, 0);
    // Only the 100 new samples count towards the wait; nothing of the 90000 before them is carried
    // over.
    EXPECT_EQ(h.proc.listenSetUp().captureWaited, 100);
    EXPECT_GT(h.proc.listenSetUp().captureTarget, 0);
    EXPECT_TRUE(std::isfinite(h.proc.matchProgress.load()));
}

// A cancel from the message thread may land anywhere in a capturing block;
// once the block is over, an idle listen shows no progress.
TEST(ListenCaptureRace, CancelDuringABlockLeavesNoProgressBehind)
{
    ProcessorHarness h(rate, 64);
    h.setAllStagesAtRest();
    h.prepare();
    auto block = loudTone(rate, 64);
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            juce::MidiBuffer midi;
            while (running.load())
            {
                // Each round needs a fresh copy, because processing overwrites the buffer.
                auto b = block;
                h.proc.processBlock(b, midi);
                blocks.fetch_add(1);
            }
        });

    int leftBehind = 0;
    for (int cycle = 0; cycle < 400; ++cycle)
    {
        h.proc.startListening();
        const int start = blocks.load();
        // Waiting for two, three or four finished blocks lets the listen get under way, and the
        // changing number shifts the moment of the cancel from cycle to cycle.
        while (blocks.load() < start + 2 + cycle % 3)
            std::this_thread::yield();
        h.proc.cancelListening();
        const int cancelled = blocks.load();
        // The first block to finish may have been running during the cancel; the second began
        // after it, so by then the progress must have been cleared.
        while (blocks.load() < cancelled + 2)
            std::this_thread::yield();
        if ((MatchState)h.proc.matchState.load() == MatchState::idle && h.proc.matchProgress.load() != 0.0f)
            ++leftBehind;
    }
    running.store(false);
    audio.join();
    EXPECT_EQ(leftBehind, 0);
}

TEST_F(ListenCapture, PreparationDropsAListen)
{
    h.prepare();
    h.proc.startListening();
    // 20000 samples take the listen past its one-bar wait and about 4000 samples into the
    // recording, so there is real progress for the preparation to drop.
    feedLoud(20000);
    ASSERT_GT(h.proc.matchProgress.load(), 0.0f);
    h.prepare();
    EXPECT_EQ(state(), MatchState::idle);
    EXPECT_EQ(h.proc.matchProgress.load(), 0.0f);
}
} // namespace
