/*
 * Applies hand-built preset records to a processor's parameters and checks both the resulting
 * values and the exact stream of host gestures. makeRecord supplies the numbers and expectedEvents
 * turns the same record into the begin/set/end list it should cause. The parameterised fixture
 * runs with band counts below, inside and above the range of eight bands. The remaining tests
 * cover parameters a record must leave alone, a processor that lacks most ids, and non-finite
 * values. The recorder is created after the setup writes and before applyPresetRecord, so that
 * setup does not count as a gesture.
 */
#include "editor/PresetCode.h"
#include "engine/VekAudioProcessor.h"
#include "support/GestureRecorder.h"

#include "support/BareProcessor.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Kind = GestureRecorder::Kind;

// The bands are filled whatever the count is, so a count of 3 leaves plausible values in bands 4
// to 8 that would show if they were applied by mistake.
PresetRecord makeRecord(int bandCount)
{
    PresetRecord record;
    record.name = "APPLY";
    // Dividing by 32 gives exact floats from 0.03125 to 0.78125 for the 25 knobs. No two are
    // equal, so a swapped pair fails the comparison.
    for (int i = 0; i < presetKnobCount; ++i)
        record.knobs[i] = float(i + 1) / 32.0f;
    record.bandCount = bandCount;
    for (int i = 0; i < presetBandCount; ++i)
        record.bands[i] = {0.05f + 0.1f * float(i), -7.5f + 2.0f * float(i), 0.2f + 0.05f * float(i),
                           i % 2 == 0 ? 1.0f : 0.0f};
    return record;
}

// What a host must see, derived from the record: one begin/set/end per value.
std::vector<GestureRecorder::Event> expectedEvents(const PresetRecord& record)
{
    std::vector<GestureRecorder::Event> events;
    auto gesture = [&events](const juce::String& id, float value)
    {
        events.push_back({Kind::begin, id, 0.0f});
        events.push_back({Kind::set, id, value});
        events.push_back({Kind::end, id, 0.0f});
    };
    // The position in this list is the index into record.knobs: "amount" reads knobs[0] and "nspu"
    // reads knobs[24]. An id inserted in the middle shifts the meaning of the later slots.
    const char* ids[] = {"amount", "rate",   "crush",  "filter",  "noise", "mix",   "locut",
                         "drive",  "wear",   "pitch",  "reverse", "echo",  "verb",  "width",
                         "imager", "imgxov", "dlydiv", "dlypp",   "adpcm", "srate", "hall",
                         "tvset",  "skip",   "slam",   "nspu"};
    for (int i = 0; i < presetKnobCount; ++i)
        gesture(ids[i], record.knobs[i]);
    for (int i = 0; i < presetBandCount; ++i)
    {
        const auto id = "eq" + juce::String(i + 1);
        // Counts of -1 and 0 switch off all eight bands, while 9 acts like 8 because the loop ends
        // at presetBandCount.
        const bool active = i < record.bandCount;
        gesture(id + "on", active ? 1.0f : 0.0f);
        gesture(id + "dyn", active ? record.bands[i].dyn : 0.0f);
        if (active)
        {
            gesture(id + "f", record.bands[i].f);
            gesture(id + "q", record.bands[i].q);
            // The record holds dB, but the host sees 0 to 1 over -12 to +12 dB: -7.5 dB becomes
            // 4.5 / 24 = 0.1875. f and q already lie in 0 to 1 and pass unchanged.
            gesture(id + "g", (record.bands[i].g + 12.0f) / 24.0f);
        }
        else
        {
            // 0.5 is 0 dB on that scale. f and q get no gesture, so an inactive band yields three
            // gestures instead of five.
            gesture(id + "g", 0.5f);
        }
    }
    return events;
}

class ApplyPresetRecord : public ::testing::TestWithParam<int>
{
protected:
    float plain(const juce::String& id) const
    {
        auto* parameter = processor.parameters.getParameter(id);
        return parameter->convertFrom0to1(parameter->getValue());
    }

    void setPlain(const juce::String& id, float value)
    {
        auto* parameter = processor.parameters.getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }

    VekAudioProcessor processor;
};
} // namespace

TEST_P(ApplyPresetRecord, EveryValueIsItsOwnGestureInRecordThenBandOrder)
{
    const auto record = makeRecord(GetParam());
    GestureRecorder recorder(processor);
    applyPresetRecord(processor.parameters, record);

    const auto expected = expectedEvents(record);
    const auto& events = recorder.events();
    // Fatal, because the loop below uses the positions of events to index expected.
    ASSERT_EQ(events.size(), expected.size());
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ(events[i].kind, expected[i].kind) << "event " << i;
        EXPECT_EQ(events[i].id, expected[i].id) << "event " << i;
        EXPECT_NEAR(events[i].value, expected[i].value, 1e-6f) << "event " << i << " " << events[i].id;
    }
    EXPECT_TRUE(recorder.balanced());

    const int on = juce::jlimit(0, 8, GetParam());
    // Checks the total independently of expectedEvents: 3 bands give 25 + 15 + 15 = 55, -1 gives
    // 25 + 24 = 49 and 9 gives 25 + 40 = 65.
    EXPECT_EQ(recorder.count(Kind::begin), 25 + 5 * on + 3 * (8 - on));
}

TEST_P(ApplyPresetRecord, ActiveBandsTakeTheStoredValuesAndTheOthersAreOffAtZeroDecibels)
{
    // f, q and g start from values that no band of the record holds, and dyn starts on, so a
    // forgotten write and an unwanted one both show afterwards.
    for (int n = 1; n <= 8; ++n)
    {
        const auto id = "eq" + juce::String(n);
        setPlain(id + "f", 0.93f);
        setPlain(id + "q", 0.81f);
        setPlain(id + "g", 4.0f);
        setPlain(id + "on", n % 2 == 0 ? 1.0f : 0.0f);
        setPlain(id + "dyn", 1.0f);
    }
    const auto record = makeRecord(GetParam());
    applyPresetRecord(processor.parameters, record);

    for (int i = 0; i < 8; ++i)
    {
        const auto id = "eq" + juce::String(i + 1);
        SCOPED_TRACE(id.toStdString());
        if (i < GetParam())
        {
            EXPECT_EQ(plain(id + "on"), 1.0f);
            EXPECT_EQ(plain(id + "dyn"), record.bands[i].dyn);
            EXPECT_NEAR(plain(id + "f"), record.bands[i].f, 1e-4f);
            EXPECT_NEAR(plain(id + "q"), record.bands[i].q, 1e-4f);
            EXPECT_NEAR(plain(id + "g"), record.bands[i].g, 1e-3f);
        }
        else
        {
            EXPECT_EQ(plain(id + "on"), 0.0f);
            EXPECT_EQ(plain(id + "dyn"), 0.0f);
            EXPECT_NEAR(plain(id + "g"), 0.0f, 1e-3f);
            EXPECT_NEAR(plain(id + "f"), 0.93f, 1e-4f) << "frequency of an inactive band stays";
            EXPECT_NEAR(plain(id + "q"), 0.81f, 1e-4f) << "Q of an inactive band stays";
        }
    }
}

// A test name cannot hold a minus sign, so -1 is labelled "Negative" while 3 becomes "Bands3".
INSTANTIATE_TEST_SUITE_P(BandCounts, ApplyPresetRecord, ::testing::Values(-1, 0, 3, 8, 9),
                         [](const auto& caseInfo) {
                             return caseInfo.param < 0 ? std::string("Negative")
                                                       : "Bands" + std::to_string(caseInfo.param);
                         });

TEST(ApplyPresetRecordLeavesAlone, TypesChannelsSwitchesAndCharacter)
{
    VekAudioProcessor processor;
    juce::StringArray untouched{"power", "stereo", "aux", "city"};
    for (int n = 1; n <= 8; ++n)
        untouched.addArray({"eq" + juce::String(n) + "t", "eq" + juce::String(n) + "ch"});

    std::vector<float> before;
    for (int i = 0; i < untouched.size(); ++i)
    {
        auto* parameter = processor.parameters.getParameter(untouched[i]);
        ASSERT_NE(parameter, nullptr) << untouched[i];
        // Away from the defaults, so a reset would show.
        parameter->setValueNotifyingHost(i % 2 == 0 ? 0.5f : 1.0f - parameter->getDefaultValue());
        // Read back rather than kept as requested, because a stepped parameter may snap to a
        // neighbouring step.
        before.push_back(parameter->getValue());
    }

    GestureRecorder recorder(processor);
    applyPresetRecord(processor.parameters, makeRecord(4));

    // Equal values alone would miss a write of the same value, so the ids are also looked up among
    // the recorded gestures.
    const auto touched = recorder.touchedIds();
    for (int i = 0; i < untouched.size(); ++i)
    {
        EXPECT_EQ(processor.parameters.getParameter(untouched[i])->getValue(), before[(size_t)i])
            << untouched[i];
        EXPECT_EQ(std::find(touched.begin(), touched.end(), untouched[i]), touched.end()) << untouched[i];
    }
}

namespace
{
// A processor that knows only a few of the ids a record carries.
struct PartialProcessor : BareProcessor
{
    PartialProcessor() : BareProcessor(makeLayout()) {}

    // Static because it builds the argument for the base class, before the object itself exists.
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add(makeUnitParameter("rate", "Rate", 0.5f));
        layout.add(std::make_unique<juce::AudioParameterFloat>(
            juce::ParameterID{"eq2g", 1}, "Gain", juce::NormalisableRange<float>(-12.0f, 12.0f), 0.0f));
        return layout;
    }
};
} // namespace

TEST(ApplyPresetRecordUnknownIds, AreSkippedQuietly)
{
    PartialProcessor processor;
    GestureRecorder recorder(processor);
    applyPresetRecord(processor.parameters, makeRecord(4));

    // Two known ids give three events each. Band 2 is active with a count of 4, and its gain is
    // -7.5 + 2 = -5.5 dB.
    ASSERT_EQ(recorder.events().size(), 6u);
    EXPECT_EQ(recorder.touchedIds(), (std::vector<juce::String>{"rate", "eq2g"}));
    EXPECT_NEAR(processor.parameters.getParameter("eq2g")->convertFrom0to1(
                    processor.parameters.getParameter("eq2g")->getValue()),
                -5.5f, 1e-4f);
}

TEST(ApplyPresetRecordNonFinite, ValuesFallBackToTheParameterDefault)
{
    VekAudioProcessor processor;
    // Two active bands are needed: with one, "eq2g" would get 0.5 as an inactive band and the
    // infinite gain would not be used.
    auto record = makeRecord(2);
    record.knobs[0] = std::numeric_limits<float>::quiet_NaN();
    record.bands[1].g = std::numeric_limits<float>::infinity();
    applyPresetRecord(processor.parameters, record);
    EXPECT_FLOAT_EQ(processor.parameters.getParameter("amount")->getValue(), 0.5f);
    EXPECT_FLOAT_EQ(processor.parameters.getParameter("eq2g")->getValue(), 0.5f);
}
