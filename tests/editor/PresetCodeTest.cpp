/*
 * Builds preset code text from the live parameters and one character record, then compares it with
 * exact strings and with what the JSON parser reads back. The fixture writes parameters in plain
 * units, code() calls buildPresetCode, and bankWith places a record at the index under test. Name,
 * voicing and noise come from the record, while the knobs and eq bands come from the parameters.
 * The exact strings fix number formats and member order; parsing shows that the text is valid
 * JSON.
 */
#include "editor/PresetCode.h"
#include "engine/VekAudioProcessor.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// Expected when the index has no record: the name CUSTOM, seven default voicing values and 18
// knobs. There is no "eq" member because no band is on by default, and no "noise" member either.
const juce::String defaultCode = "{ \"name\": \"CUSTOM\", \"voicing\": [1.000, 1.000, 0.350, 1.000, 1.000, "
                                 "1.150, 1.000], \"knobs\": [0.500, "
                                 "0.620, 0.000, 0.600, 0.220, 1.000, 0.410, 0.500, 0.250, 0.500, 0.000, "
                                 "0.000, 0.000, 0.500, 0.000, 0.350, "
                                 "0.000, 0.000] }";

class PresetCode : public ::testing::Test
{
protected:
    // Plain value (dB, choice index, 0/1), set as a host would.
    void set(const juce::String& id, float plain)
    {
        // A fatal assertion leaves this helper but not the calling test, which then goes on with
        // the parameter unchanged.
        auto* parameter = processor.parameters.getParameter(id);
        ASSERT_NE(parameter, nullptr) << id;
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plain));
    }

    void setBand(int n, float f, float gainDb, float q, bool dyn, bool on = true)
    {
        // A listed band is written in the order f, gain, q, dyn. The on flag is not written; it
        // decides whether the band is listed at all.
        const auto id = "eq" + juce::String(n);
        set(id + "f", f);
        set(id + "g", gainDb);
        set(id + "q", q);
        set(id + "dyn", dyn ? 1.0f : 0.0f);
        set(id + "on", on ? 1.0f : 0.0f);
    }

    juce::String code(const PresetSnapshot& bank, int index) const
    {
        return buildPresetCode(processor.parameters, bank, index);
    }

    static juce::var parse(const juce::String& text)
    {
        juce::var parsed;
        const auto result = juce::JSON::parse(text, parsed);
        EXPECT_TRUE(result.wasOk()) << result.getErrorMessage() << "\n" << text;
        return parsed;
    }

    static void expectNumbers(const juce::var& array, std::initializer_list<double> expected)
    {
        // Both assertions come before the indexing, so an array of the wrong length stops the
        // helper ahead of the loop.
        ASSERT_TRUE(array.isArray());
        ASSERT_EQ(array.size(), (int)expected.size());
        // The message prints i - 1 because i has already moved past the element that was compared.
        int i = 0;
        for (double value : expected)
            EXPECT_NEAR((double)array[i++], value, 1e-9) << "element " << i - 1;
    }

    VekAudioProcessor processor;
};

// Default records fill the slots before the index, so a lookup that ignored the index would pick
// the wrong record.
PresetSnapshot bankWith(PresetRecord record, int index = 0)
{
    PresetSnapshot bank;
    for (int i = 0; i < index; ++i)
        bank.presets.add(PresetRecord{});
    bank.presets.add(std::move(record));
    return bank;
}
} // namespace

TEST_F(PresetCode, DefaultParametersWithNoCharacterGiveTheCustomCode)
{
    EXPECT_EQ(code(PresetSnapshot{}, 0), defaultCode);
    EXPECT_EQ(code(PresetSnapshot{}, -1), defaultCode);
    // An index past the end of a filled bank has no record either.
    EXPECT_EQ(code(makeFactoryPresetSnapshot(), 60), defaultCode);
}

TEST_F(PresetCode, EqualiserBandsNoiseAndAnEscapedNameAreWrittenExactly)
{
    set("amount", 0.1234f);
    set("dlydiv", 3.0f); // "1/8D"
    set("dlypp", 0.25f);
    // f and q get three decimals and the gain gets one: 0.8123 becomes 0.812, and -0.04 rounds to
    // zero but keeps its sign as -0.0.
    setBand(2, 0.5f, -3.0f, 0.45f, false);
    setBand(5, 0.8123f, -0.04f, 0.7f, true);
    setBand(7, 0.9f, 6.0f, 0.2f, true, false); // off: not listed

    PresetRecord record;
    record.name = "Tape \"Deck\" \\ 1";
    const float voicing[presetVoicingCount]{0.9f, 1.25f, 0.5f, 1.0f, 0.8f, 1.3f, 2.0f};
    std::copy(std::begin(voicing), std::end(voicing), record.voicing);
    record.noiseType = 2;

    const auto text = code(bankWith(record, 3), 3);
    // Knobs are written as host values: 0.1234 becomes 0.123, and choice index 3 of "dlydiv"
    // becomes 0.600, which is 3 of 5 steps. The record's name gains the suffix EDIT.
    EXPECT_EQ(
        text,
        "{ \"name\": \"Tape \\\"Deck\\\" \\\\ 1 EDIT\", \"voicing\": [0.900, 1.250, 0.500, 1.000, 0.800, "
        "1.300, 2.000], \"knobs\": [0.123, 0.620, 0.000, 0.600, 0.220, 1.000, 0.410, 0.500, 0.250, "
        "0.500, 0.000, 0.000, 0.000, 0.500, 0.000, 0.350, 0.600, 0.250], \"eq\": [[0.500, -3.0, 0.450, "
        "0], [0.812, -0.0, 0.700, 1]], \"noise\": \"lamp\" }");

    const auto parsed = parse(text);
    EXPECT_EQ(parsed["name"].toString(), "Tape \"Deck\" \\ 1 EDIT");
    expectNumbers(parsed["voicing"], {0.9, 1.25, 0.5, 1.0, 0.8, 1.3, 2.0});
    expectNumbers(parsed["knobs"], {0.123, 0.62, 0.0, 0.6, 0.22, 1.0, 0.41, 0.5, 0.25, 0.5, 0.0, 0.0, 0.0,
                                    0.5, 0.0, 0.35, 0.6, 0.25});
    ASSERT_EQ(parsed["eq"].size(), 2);
    expectNumbers(parsed["eq"][0], {0.5, -3.0, 0.45, 0.0});
    expectNumbers(parsed["eq"][1], {0.812, 0.0, 0.7, 1.0});
    EXPECT_EQ(parsed["noise"].toString(), "lamp");
}

TEST_F(PresetCode, AZeroGainHasNoSignAndBandsAreListedInBandOrder)
{
    // Band 8 is set first to show that the listing follows the band number and not the order of
    // the writes. 11.96 dB rounds up to 12.0.
    setBand(8, 0.25f, 0.0f, 0.5f, false);
    setBand(1, 0.125f, 11.96f, 1.0f, false);
    const auto text = code(PresetSnapshot{}, 0);
    EXPECT_TRUE(text.endsWith(", \"eq\": [[0.125, 12.0, 1.000, 0], [0.250, 0.0, 0.500, 0]] }")) << text;
}

TEST_F(PresetCode, NameWithControlCharactersStaysOnOneLineAndParsesBack)
{
    PresetRecord record;
    // The literal is split after \x9c because B and E are hex digits and would otherwise be read
    // as part of the escape.
    record.name = juce::String("LINE\nTWO\tTAB\x01") + juce::String::fromUTF8("\xc3\x9c"
                                                                              "BER");
    const auto text = code(bankWith(record), 0);
    EXPECT_FALSE(text.containsAnyOf("\n\r\t\x01")) << text;
    EXPECT_TRUE(text.contains(juce::String::fromUTF8("\xc3\x9c"
                                                     "BER EDIT")))
        << "other characters are written unchanged";
    EXPECT_EQ(parse(text)["name"].toString(), record.name + " EDIT");
}

TEST_F(PresetCode, NonFiniteValuesAreWrittenAsDefaultsSoTheCodeStaysValid)
{
    PresetRecord record;
    record.name = "BROKEN";
    record.voicing[0] = notANumber;
    record.voicing[5] = infinity;
    record.voicing[6] = -infinity;
    setBand(3, 0.5f, 1.0f, 0.5f, false);
    // Stored straight into the raw values, since the parameter's own conversion would come in
    // between. This has to follow setBand, which would overwrite the broken values.
    processor.parameters.getRawParameterValue("amount")->store(notANumber);
    processor.parameters.getRawParameterValue("eq3g")->store(infinity);
    processor.parameters.getRawParameterValue("eq3q")->store(notANumber);

    const auto text = code(bankWith(record), 0);
    // Neither "BROKEN EDIT" nor the member names contain "nan" or "inf", so a hit can come only
    // from a number.
    EXPECT_FALSE(text.containsIgnoreCase("nan")) << text;
    EXPECT_FALSE(text.containsIgnoreCase("inf")) << text;
    const auto parsed = parse(text);
    // The default depends on the slot: voicing 0 falls back to 1.0 and voicing 5 to 1.15. In the
    // band, the infinite gain becomes 0.0 and the NaN q becomes 0.45, while the finite f stays
    // 0.5.
    expectNumbers(parsed["voicing"], {1.0, 1.0, 0.35, 1.0, 1.0, 1.15, 1.0});
    EXPECT_DOUBLE_EQ((double)parsed["knobs"][0], 0.5) << "the default of \"amount\"";
    expectNumbers(parsed["eq"][0], {0.5, 0.0, 0.45, 0.0});
}

struct NoiseCase
{
    const char* label;
    int noiseType;
    const char* member; // nullptr: no member
};

class PresetCodeNoise : public PresetCode, public ::testing::WithParamInterface<NoiseCase>
{
};

TEST_P(PresetCodeNoise, NoiseMemberFollowsTheCharactersRecording)
{
    PresetRecord record;
    // The name must not contain "noise", or the search for the member below would find it there.
    record.name = "N";
    record.noiseType = GetParam().noiseType;
    const auto text = code(bankWith(record), 0);
    const auto parsed = parse(text);
    if (GetParam().member == nullptr)
    {
        EXPECT_FALSE(text.contains("noise")) << text;
        EXPECT_TRUE(text.endsWith("0.000, 0.000] }")) << text;
    }
    else
    {
        EXPECT_TRUE(text.endsWith(", \"noise\": \"" + juce::String(GetParam().member) + "\" }")) << text;
        EXPECT_EQ(parsed["noise"].toString(), GetParam().member);
    }
}

// Type 7 shows that a number beyond the named types is still written as "lamp"; of these cases,
// only 0 drops the member.
INSTANTIATE_TEST_SUITE_P(Types, PresetCodeNoise,
                         ::testing::Values(NoiseCase{"Standard", 0, nullptr}, NoiseCase{"Radio", 1, "radio"},
                                           NoiseCase{"Lamp", 2, "lamp"}, NoiseCase{"AnyOther", 7, "lamp"}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.label); });
