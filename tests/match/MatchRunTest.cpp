/*
 * Runs the complete match on synthetic captures against a real processor and checks what reaches
 * its parameters, the host gestures and the report lines. The path is the same throughout: a test
 * sets the processor up, builds a capture, calls run, then compares the report, the writes logged
 * by RecordingWriter, the events seen by GestureRecorder and the final parameter values. Failures
 * must leave everything untouched, while a success resets all bands, writes those in use and ends
 * with the effects. Set-up has to come before the recorder is created, or its own changes would be
 * counted as well.
 */
#include "MatchTestSupport.h"
#include "support/GestureRecorder.h"

#include <gtest/gtest.h>

using namespace matchtest;

namespace
{
class MatchRun : public ::testing::Test
{
protected:
    // An empty bank means that no character can be selected, so each test begins from the default
    // starting values unless it fills the bank itself.
    void SetUp() override { emptyTheBank(processor); }

    // The bank is read at the moment of the call, so presets have to be in place beforehand.
    // Writes add up in the shared writer across several runs in one test.
    MatchReport run(const Capture& capture)
    {
        return runMatchAnalysis(capture.view(), scratch.view(), processor.presetBank.getSnapshot(), writer);
    }

    // The host interface takes values from 0 to 1, so the plain value is converted through the
    // parameter's own range. The id must exist, as the pointer is used unchecked.
    void setPlain(const juce::String& id, float plain)
    {
        auto* p = processor.parameters.getParameter(id);
        p->setValueNotifyingHost(p->convertTo0to1(plain));
    }

    // Every band switched on and set away from the reset values.
    void dirtyAllBands()
    {
        for (int b = 1; b <= 8; ++b)
        {
            setPlain(bandId(b, "on"), 1.0f);
            setPlain(bandId(b, "t"), 3.0f);
            setPlain(bandId(b, "ch"), 2.0f);
            setPlain(bandId(b, "g"), 6.0f);
            setPlain(bandId(b, "dyn"), 1.0f);
            // Frequency and Q get a different position for each band, 0.35 to 0.70 and 0.25 to
            // 0.60, so a value that ends up in the wrong band is noticed.
            processor.parameters.getParameter(bandId(b, "f"))->setValueNotifyingHost(0.3f + 0.05f * (float)b);
            processor.parameters.getParameter(bandId(b, "q"))->setValueNotifyingHost(0.2f + 0.05f * (float)b);
        }
    }

    // Has to stay ahead of the writer: members are built in order of declaration, and the writer
    // is constructed from the processor's parameters.
    VekAudioProcessor processor;
    Scratch scratch;
    RecordingWriter writer{processor.parameters};
};

// ---- Failures --------------------------------------------------------------

struct FailureCase
{
    const char* name;
    // The number of captured samples is separate from the buffer lengths, because a long buffer
    // may be only partly filled.
    int leftLength, rightLength, captured;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class MatchFailure : public MatchRun, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(MatchFailure, FailsWithoutWritingAnything)
{
    const auto& c = GetParam();
    // The length in seconds may be rounded when turned into samples. The resizes below therefore
    // set the exact count, and also make the channels unequal where the case asks for it.
    auto capture = makeCapture(48000.0, c.leftLength / 48000.0, whiteNoise(0.3f));
    capture.left.resize((size_t)c.leftLength, 0.1f);
    capture.right.resize((size_t)c.rightLength, 0.1f);
    capture.captured = c.captured;
    // Created right before the run, so that any event it holds comes from the match.
    GestureRecorder recorder(processor);

    const auto report = run(capture);

    EXPECT_FALSE(report.matched);
    EXPECT_TRUE(report.lines.isEmpty());
    // The writer and the host are checked separately: a parameter changed without going through
    // the writer would show up in the recorder alone.
    EXPECT_TRUE(writer.writes.empty());
    EXPECT_TRUE(recorder.events().empty());
}

// Eight frames of 4096 samples, each starting 2048 after the last, need 4096 + 7 * 2048 = 18432
// samples; 18431 is one short. The second case shows that the captured count decides and not the
// buffer length. Channels of unequal length fail whichever one is longer.
INSTANTIATE_TEST_SUITE_P(Captures, MatchFailure,
                         ::testing::Values(FailureCase{"OneSampleShortOfEightFrames", 18431, 18431, 18431},
                                           FailureCase{"CountShortOfEightFramesInALongBuffer", 96000, 96000,
                                                       18431},
                                           FailureCase{"BelowTheMinimumSamples", 8191, 8191, 8191},
                                           FailureCase{"NothingCaptured", 96000, 96000, 0},
                                           FailureCase{"RightChannelShorter", 96000, 95999, 96000},
                                           FailureCase{"RightChannelLonger", 96000, 96001, 96000}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(MatchRun, EightFramesExactlySucceed)
{
    auto capture = makeCapture(48000.0, 18432 / 48000.0, whiteNoise(0.3f));
    // Makes sure that 18432 / 48000 seconds really gave 18432 samples. One fewer would test the
    // failing side of the limit.
    ASSERT_EQ(capture.left.size(), 18432u);
    // Measured directly first, because the report does not tell how many frames were used.
    const auto features = measureMatchFeatures(capture.view(), scratch.view());
    ASSERT_TRUE(features.has_value());
    EXPECT_EQ(features->frameCount, 8);
    EXPECT_TRUE(run(capture).matched);
}

// ---- A capture without signal ----------------------------------------------

struct SignalCase
{
    const char* name;
    // The right signal stays empty in the cases that describe a single signal.
    Signal left, right;
    bool matched;
};

void PrintTo(const SignalCase& c, std::ostream* os)
{
    *os << c.name;
}

class MatchSilence : public MatchRun, public ::testing::WithParamInterface<std::tuple<SignalCase, double>>
{
};

TEST_P(MatchSilence, OnlyACaptureWithoutSignalFails)
{
    const auto& [c, rate] = GetParam();
    // Moves the bands away from their reset values, so that a reset done before the signal check
    // would be visible after a failure.
    dirtyAllBands();
    const float bandGainBefore = plainValue(processor, "eq3g");
    GestureRecorder recorder(processor);

    const auto report = run(makeCapture(rate, 4.0, c.left, c.right));

    EXPECT_EQ(report.matched, c.matched);
    if (!c.matched)
    {
        // Being rejected for lack of signal has to come before the first write, which is the band
        // reset.
        EXPECT_TRUE(writer.writes.empty());
        EXPECT_TRUE(recorder.events().empty());
        EXPECT_EQ(plainValue(processor, "eq3g"), bandGainBefore);
    }
    else
        EXPECT_FALSE(writer.writes.empty());
}

// The same noise on both channels, the right one inverted: silent in mono.
const std::pair<Signal, Signal> antiphase = []
{
    // The generator and its last sample sit behind shared pointers, because copying a Signal
    // copies its lambda and both channels must still see the same state. For every sample the left
    // function has to be called before the right one, which only negates what the left one stored.
    auto noise = std::make_shared<Noise>(0.2f, 3);
    auto last = std::make_shared<float>(0.0f);
    return std::pair<Signal, Signal>{[noise, last](int, double) { return *last = (*noise)(); },
                                     [last](int, double) { return -*last; }};
}();

// The limit lies between noise of 1.0e-7, which fails, and noise 40 dB louder, which passes. A
// single click is enough, and so is a signal that cancels in mono, so neither a long-term average
// nor the mono sum may decide alone. The antiphase pair has to be defined above, since this table
// copies it during initialisation.
const SignalCase signalCases[] = {
    {"DigitalSilence", [](int, double) { return 0.0f; }, {}, false},
    {"NoiseFarBelowDither", whiteNoise(1.0e-7f), {}, false},
    {"LeftAndRightFarBelowDither", whiteNoise(1.0e-7f, 1), whiteNoise(1.0e-7f, 2), false},
    {"NoiseAtMinus105Dbfs", whiteNoise(1.0e-5f), {}, true},
    {"OneClickInSilence", [](int i, double) { return i == 30000 ? 0.9f : 0.0f; }, {}, true},
    {"OppositeChannelsCancelInMono", antiphase.first, antiphase.second, true},
    {"QuietTone", [](int i, double r) { return 0.001f * sineAt(440.0, i, r); }, {}, true},
};

// Every signal runs at both rates, and the rate goes into the name to keep the names unique, as in
// QuietToneAt44100.
INSTANTIATE_TEST_SUITE_P(Captures, MatchSilence,
                         ::testing::Combine(::testing::ValuesIn(signalCases),
                                            ::testing::Values(44100.0, 48000.0)),
                         [](const auto& param)
                         {
                             return std::string(std::get<0>(param.param).name) + "At" +
                                    std::to_string((int)std::get<1>(param.param));
                         });

// ---- Equaliser bands -----------------------------------------------------

class MatchBands : public MatchRun, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(MatchBands, BandsAreResetAndFilledContiguouslyFromBandOne)
{
    // All eight bands start switched on, so a band found off afterwards was switched off by the
    // match.
    dirtyAllBands();
    const juce::String input = GetParam();
    // Any input other than "keys" and "bass" falls through to the noise.
    const Signal signal = input == "keys" ? keysTone() : input == "bass" ? bassSines() : whiteNoise(0.3f);
    auto capture = makeCapture(48000.0, 4.0, signal);
    capture.bpm = 120.0f;
    const auto report = run(capture);
    ASSERT_TRUE(report.matched);

    // Counts from band 1 up to the first band that is off. A band in use beyond a gap is not
    // counted and then fails the "on" check in the loop below. The limit of 8 comes first in the
    // condition so that no ninth band is looked up.
    int used = 0;
    while (used < 8 && plainValue(processor, bandId(used + 1, "on")) > 0.5f)
        ++used;
    EXPECT_GT(used, 0);
    EXPECT_EQ(report.lines[3], juce::String(used) + " EQ MOVES + FX SET");
    for (int b = used + 1; b <= 8; ++b)
    {
        SCOPED_TRACE("band " + std::to_string(b));
        EXPECT_EQ(plainValue(processor, bandId(b, "on")), 0.0f);
        EXPECT_EQ(plainValue(processor, bandId(b, "t")), 0.0f);
        EXPECT_EQ(plainValue(processor, bandId(b, "ch")), 0.0f);
        // The gain is compared with a tolerance because it passes through the normalised range,
        // while the switches and choices return to exactly zero.
        EXPECT_NEAR(plainValue(processor, bandId(b, "g")), 0.0f, 0.005f);
        EXPECT_EQ(plainValue(processor, bandId(b, "dyn")), 0.0f);
        // Frequency and Q of an unused band stay where the user left them.
        EXPECT_NEAR(normalisedValue(processor, bandId(b, "f")), 0.3f + 0.05f * (float)b, 1e-4f);
        EXPECT_NEAR(normalisedValue(processor, bandId(b, "q")), 0.2f + 0.05f * (float)b, 1e-4f);
    }
    // A low shelf is only ever band 1, a high shelf band 1 or 2; the rest are bells.
    for (int b = 1; b <= used; ++b)
    {
        const float type = plainValue(processor, bandId(b, "t"));
        if (type == 1.0f)
            EXPECT_EQ(b, 1);
        else if (type == 2.0f)
            EXPECT_LE(b, 2);
        else
            EXPECT_EQ(type, 0.0f) << "band " << b;
        // 7.5 dB is the largest cut a peak can get, and shelves have to stay within it too; the
        // small addition allows for the conversion.
        EXPECT_LE(std::abs(plainValue(processor, bandId(b, "g"))), 7.5f + 0.005f);
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, MatchBands, ::testing::Values("keys", "bass", "noise"),
                         [](const auto& param) { return std::string(param.param); });

struct PeakCase
{
    const char* name;
    // Both true means one signal for the two channels, not two separate noises that each carry the
    // tone.
    bool toneLeft, toneRight;
    float channel; // normalised "ch" of the band that cuts the tone
};

void PrintTo(const PeakCase& c, std::ostream* os)
{
    *os << c.name;
}

class MatchToneInNoise : public MatchRun, public ::testing::WithParamInterface<PeakCase>
{
};

// White noise with a 2.5 kHz tone 27 dB above its surroundings: one bell cuts
// the tone by the largest peak cut, on the channel that holds the tone.
TEST_P(MatchToneInNoise, ABellCutsTheToneOnItsChannel)
{
    const auto& c = GetParam();
    // Wraps a noise signal and adds the tone on top if asked to. The noise is captured by value,
    // so each channel owns its copy.
    const auto tone = [](bool on, Signal noise) {
        return [on, noise](int i, double r)
        { return noise(i, r) + (on ? 0.1f * sineAt(2500.0, i, r) : 0.0f); };
    };
    const bool mono = c.toneLeft && c.toneRight;
    // In the one-sided cases the channels get different seeds. With equal noise the channels would
    // differ by nothing but the tone.
    auto capture = mono ? makeCapture(48000.0, 8.0, tone(true, whiteNoise(0.2f)))
                        : makeCapture(48000.0, 8.0, tone(c.toneLeft, whiteNoise(0.2f, 1)),
                                      tone(c.toneRight, whiteNoise(0.2f, 2)));
    capture.bpm = 120.0f;
    const auto report = run(capture);
    ASSERT_TRUE(report.matched);
    EXPECT_EQ(report.lines[1], "TARGET PS2 AIR 7.0K");

    int cuts = 0;
    for (int b = 1; b <= 8; ++b)
    {
        // Bands are identified by their resulting frequency, since the tone's cut may land in any
        // of the eight. 0.05 octave around 2500 Hz is about 2415 to 2588 Hz.
        const float hz = mapping::bandFrequencyHz(normalisedValue(processor, bandId(b, "f")));
        if (plainValue(processor, bandId(b, "on")) < 0.5f || std::abs(std::log2(hz / 2500.0f)) > 0.05f)
            continue;
        ++cuts;
        EXPECT_EQ(plainValue(processor, bandId(b, "t")), 0.0f);
        EXPECT_NEAR(normalisedValue(processor, bandId(b, "f")), 0.6912f, 0.0003f); // bin 213, 2496 Hz
        EXPECT_NEAR(plainValue(processor, bandId(b, "g")), -7.5f, 0.006f);
        EXPECT_NEAR(normalisedValue(processor, bandId(b, "q")), 1.0f, 1e-4f); // Q 14, the clamp
        EXPECT_EQ(plainValue(processor, bandId(b, "dyn")), 0.0f);             // steady: not spectral
        // The choice has three positions, so both, left and right are 0, 0.5 and 1 of its range.
        EXPECT_EQ(normalisedValue(processor, bandId(b, "ch")), c.channel);
    }
    // Exactly one, so a tone on one side does not get a second cut for the other side or for the
    // sum, and the loop above cannot pass by finding nothing.
    EXPECT_EQ(cuts, 1);
    // Independent noise per channel is as wide as it gets: width moves down its full step.
    EXPECT_EQ(report.lines[4], mono ? "DLY 1/4   WIDTH 136%" : "DLY 1/4   WIDTH 88%");
}

INSTANTIATE_TEST_SUITE_P(Channels, MatchToneInNoise,
                         ::testing::Values(PeakCase{"Mono", true, true, 0.0f},
                                           PeakCase{"LeftOnly", true, false, 0.5f},
                                           PeakCase{"RightOnly", false, true, 1.0f}),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- Writes and gestures -----------------------------------------------------

TEST_F(MatchRun, EveryWriteIsAGestureOfItsOwnAndFourParametersAreNeverTouched)
{
    // These values are set before the recorder exists and compared again at the end. The city
    // index of 7 points past the emptied bank, so the defaults apply.
    setPlain("power", 0.0f);
    setPlain("stereo", 0.0f);
    setPlain("aux", 2.0f);
    setPlain("city", 7.0f);
    auto capture = makeCapture(48000.0, 4.0, keysTone());
    capture.bpm = 120.0f;
    GestureRecorder recorder(processor);

    ASSERT_TRUE(run(capture).matched);

    const auto& events = recorder.events();
    ASSERT_FALSE(events.empty());
    // Fatal because the loop reads three events at a time; with a remainder it would run past the
    // end.
    ASSERT_EQ(events.size() % 3, 0u);
    for (size_t i = 0; i < events.size(); i += 3)
    {
        EXPECT_EQ(events[i].kind, GestureRecorder::Kind::begin);
        EXPECT_EQ(events[i + 1].kind, GestureRecorder::Kind::set);
        EXPECT_EQ(events[i + 2].kind, GestureRecorder::Kind::end);
        // The three events must share one id, so gestures of two parameters cannot be interleaved.
        EXPECT_TRUE(events[i].id == events[i + 1].id && events[i].id == events[i + 2].id);
    }
    EXPECT_TRUE(recorder.balanced());
    // One gesture for each logged write shows that no parameter was changed around the writer.
    EXPECT_EQ((size_t)recorder.count(GestureRecorder::Kind::begin), writer.writes.size());
    for (const char* untouched : {"power", "stereo", "aux", "city"})
        EXPECT_EQ(recorder.count(GestureRecorder::Kind::begin, untouched), 0) << untouched;
    EXPECT_EQ(plainValue(processor, "power"), 0.0f);
    EXPECT_EQ(plainValue(processor, "stereo"), 0.0f);
    EXPECT_EQ(plainValue(processor, "aux"), 2.0f);
    EXPECT_EQ(plainValue(processor, "city"), 7.0f);
}

TEST_F(MatchRun, BandResetComesFirstAndTheEffectsLastInTheirOrder)
{
    auto capture = makeCapture(48000.0, 4.0, bassSines());
    ASSERT_TRUE(run(capture).matched);
    const auto& w = writer.writes;
    // The smallest possible run has 8 * 5 = 40 reset writes and 25 effects. Fewer would make the
    // indexes below invalid and let the subtraction for the effects reach into the reset.
    ASSERT_GE(w.size(), 65u);

    for (int b = 1; b <= 8; ++b)
    {
        // Five writes for each band, in band order: band 3 starts at index 10.
        const size_t at = (size_t)(b - 1) * 5;
        const juce::String expected[] = {bandId(b, "on"), bandId(b, "t"), bandId(b, "ch"), bandId(b, "g"),
                                         bandId(b, "dyn")};
        // Values are normalised, so the gain's 0 dB is the middle of its range, 0.5.
        const float values[] = {0.0f, 0.0f, 0.0f, 0.5f, 0.0f};
        for (size_t k = 0; k < 5; ++k)
        {
            EXPECT_EQ(w[at + k].id, expected[k]);
            EXPECT_EQ(w[at + k].value, values[k]) << expected[k];
        }
    }

    const char* effects[] = {"locut",  "filter", "drive", "amount",  "rate",  "noise", "crush",
                             "wear",   "mix",    "pitch", "reverse", "echo",  "verb",  "width",
                             "imager", "imgxov", "dlypp", "dlydiv",  "srate", "adpcm", "hall",
                             "slam",   "nspu",   "tvset", "skip"};
    // Counted from the end, because the number of band writes in between depends on the capture.
    const size_t first = w.size() - 25;
    for (size_t k = 0; k < 25; ++k)
        EXPECT_EQ(w[first + k].id, effects[k]) << "write " << k;
    // Between them only the bands in use are written.
    for (size_t k = 40; k < first; ++k)
        EXPECT_TRUE(w[k].id.startsWith("eq")) << w[k].id;
}

// ---- Starting values -------------------------------------------------------

TEST_F(MatchRun, TheSelectedCharacterNamesTheStyleLineAndItsValuesAreTheStart)
{
    PresetSnapshot bank;
    PresetRecord record;
    record.name = "Neon Dusk";
    for (int k = 0; k < presetKnobCount; ++k)
    {
        // The knobs are stored by position, so the id is looked up to give the right ones their
        // special values whatever their order.
        const juce::String& id = param::idOf(presetKnobs[k]);
        record.knobs[k] = id == "hall" ? 0.8f : id == "slam" ? 0.9f : id == "filter" ? 0.6f : 0.5f;
    }
    bank.presets.add(record);
    processor.presetBank.setContent(bank);
    // Index 0 selects the preset just added, provided the bank was filled first.
    setPlain("city", 0.0f);

    auto capture = makeCapture(48000.0, 4.0, bassSines());
    capture.bpm = 120.0f;
    const auto report = run(capture);

    ASSERT_TRUE(report.matched);
    // One line more than with the defaults: the style line is inserted at index 1 and moves all
    // later lines down by one, so the era line is at 6 instead of 5.
    ASSERT_EQ(report.lines.size(), 8);
    EXPECT_EQ(report.lines[1], "STYLE NEON DUSK");
    EXPECT_EQ(report.lines[2], "TARGET PS2 BASS 7.0K");
    // A start of 0.8 and 0.9 is cut to the most the hall and the slam allow;
    // a start of 0.5 for the asset rate rounds up to era 2, the filter forces 3.
    EXPECT_NEAR(plainValue(processor, "hall"), 0.6f, 1e-4f);
    EXPECT_NEAR(plainValue(processor, "slam"), 0.7f, 1e-4f);
    EXPECT_TRUE(report.lines[6].startsWith("ERA 22K  MC ")) << report.lines[6];
    EXPECT_TRUE(report.lines[6].endsWith("  HALL 60  SLAM 70")) << report.lines[6];
    // Starts the rules leave alone are written back as they were.
    for (const char* kept : {"crush", "mix", "pitch", "reverse", "tvset", "skip"})
        EXPECT_NEAR(normalisedValue(processor, kept), 0.5f, 1e-4f) << kept;
}

TEST_F(MatchRun, ACharacterIndexPastTheBankUsesTheDefaults)
{
    PresetSnapshot bank;
    bank.presets.add(PresetRecord{});
    // The name makes a wrong fallback visible: if the index were held at the last preset, a style
    // line would appear.
    bank.presets.getReference(0).name = "Only One";
    processor.presetBank.setContent(bank);
    // With a single preset index 0 is the last valid one, so 3 lies well past the end.
    setPlain("city", 3.0f);

    const auto report = run(makeCapture(48000.0, 4.0, bassSines()));

    ASSERT_TRUE(report.matched);
    EXPECT_EQ(report.lines.size(), 7);
    EXPECT_FALSE(report.lines.joinIntoString("|").contains("STYLE"));
    // Default starts: "mix" 1, "crush" 0; the filter start 0.6 moves to 0.9.
    EXPECT_EQ(normalisedValue(processor, "mix"), 1.0f);
    EXPECT_EQ(normalisedValue(processor, "crush"), 0.0f);
    EXPECT_NEAR(normalisedValue(processor, "filter"), 0.9f, 1e-4f);
    // The 7.0K filter leads to era 3, and any era above 0 also switches "nspu" on.
    EXPECT_EQ(plainValue(processor, "srate"), 3.0f);
    EXPECT_EQ(plainValue(processor, "nspu"), 1.0f);
}
} // namespace
