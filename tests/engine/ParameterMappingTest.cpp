/*
 * Pins the number mappings behind the parameters and the parameter layout that hosts see. A table
 * of forward and inverse function pairs drives one round-trip test, and plain tests cover
 * clamping, rounding, tempo sync and band activity. The layout tests build a processor and compare
 * it row by row with the host suites' list, check that the index constants point at the right ids,
 * and convert values to text and back.
 */
#include <gtest/gtest.h>

#include "host/ExpectedParameters.h"

#include "engine/ParameterTable.h"
#include "engine/ValueMappings.h"
#include "engine/VekAudioProcessor.h"
#include "support/CaseNames.h"

namespace
{
// One point on one curve. The tolerance applies to the forward result, in the unit of that result;
// the way back has a fixed tolerance in the test.
struct MappingCase
{
    const char* name;
    float (*forward)(float);
    float (*inverse)(float);
    float x;
    float expected;
    float tolerance;
};

// This and the wrappers below give each mapping the exact float-to-float signature that the table
// stores as a function pointer, whatever the engine's own declarations look like.
float bandFreq(float x)
{
    return mapping::bandFrequencyHz(x);
}
float bandFreqInv(float f)
{
    return mapping::bandFrequencyToNormalised(f);
}
float bandQ(float x)
{
    return mapping::bandQ(x);
}
float bandQInv(float q)
{
    return mapping::bandQToNormalised(q);
}
float lowCut(float x)
{
    return mapping::lowCutHz(x);
}
float lowCutInv(float f)
{
    return mapping::lowCutToNormalised(f);
}
float lowPass(float x)
{
    return mapping::filterHz(x);
}
float lowPassInv(float f)
{
    return mapping::filterToNormalised(f);
}
float xover(float x)
{
    return mapping::imagerCrossoverHz(x);
}
float xoverInv(float f)
{
    return mapping::imagerCrossoverToNormalised(f);
}
float gain(float v)
{
    return mapping::bandGainFromNormalised(v);
}
float gainInv(float g)
{
    return mapping::bandGainToNormalised(g);
}

class ContinuousMappings : public ::testing::TestWithParam<MappingCase>
{
};

TEST_P(ContinuousMappings, ForwardValueAndInverseRoundTrip)
{
    const auto& c = GetParam();
    const float y = c.forward(c.x);
    EXPECT_NEAR(y, c.expected, c.tolerance) << c.name << " at " << c.x;
    // The inverse is fed the computed y and not the rounded figure from the table, so rounding in
    // the table cannot upset the round trip.
    EXPECT_NEAR(c.inverse(y), c.x, 1.0e-4f) << c.name << " inverse at " << c.x;
}

static std::string mappingName(const ::testing::TestParamInfo<MappingCase>& testCase)
{
    // The position is part of the name because GoogleTest needs unique names and the same mapping
    // appears in several rows.
    return casenames::word(testCase.param.name) + "_at_" + casenames::number(testCase.param.x);
}

// The end points fix each range and the inner points fix the shape of the curve, which a straight
// line between the ends would miss. Band f fits 30 x 600^x, so 0.1 gives about 56.9; band q fits
// 0.4 x 15^x; filter fits 170 x 62^x; xover fits 80 x 7.5^x. Low cut is quadratic: 30 + 500 x
// 0.41^2 = 114.05. Gain is centred, with 0.5 at 0 dB.
INSTANTIATE_TEST_SUITE_P(Table, ContinuousMappings,
                         ::testing::Values(MappingCase{"band f", bandFreq, bandFreqInv, 0.0f, 30.0f, 0.01f},
                                           MappingCase{"band f", bandFreq, bandFreqInv, 1.0f, 18000.0f, 1.0f},
                                           MappingCase{"band f", bandFreq, bandFreqInv, 0.5482f, 1000.3f,
                                                       0.5f},
                                           MappingCase{"band f", bandFreq, bandFreqInv, 0.1f, 56.9f, 0.1f},
                                           MappingCase{"band q", bandQ, bandQInv, 0.0f, 0.4f, 1e-5f},
                                           MappingCase{"band q", bandQ, bandQInv, 1.0f, 6.0f, 1e-4f},
                                           MappingCase{"band q", bandQ, bandQInv, 0.45f, 1.353f, 1e-3f},
                                           MappingCase{"low cut", lowCut, lowCutInv, 0.0f, 30.0f, 1e-5f},
                                           MappingCase{"low cut", lowCut, lowCutInv, 0.41f, 114.05f, 0.01f},
                                           MappingCase{"low cut", lowCut, lowCutInv, 1.0f, 530.0f, 1e-3f},
                                           MappingCase{"filter", lowPass, lowPassInv, 0.0f, 170.0f, 1e-3f},
                                           MappingCase{"filter", lowPass, lowPassInv, 0.6f, 2022.5f, 0.5f},
                                           MappingCase{"filter", lowPass, lowPassInv, 1.0f, 10540.0f, 0.5f},
                                           MappingCase{"xover", xover, xoverInv, 0.0f, 80.0f, 1e-4f},
                                           MappingCase{"xover", xover, xoverInv, 0.35f, 161.9f, 0.1f},
                                           MappingCase{"xover", xover, xoverInv, 1.0f, 600.0f, 0.01f},
                                           MappingCase{"gain", gain, gainInv, 0.5f, 0.0f, 1e-6f},
                                           MappingCase{"gain", gain, gainInv, 0.0f, -12.0f, 1e-6f},
                                           MappingCase{"gain", gain, gainInv, 1.0f, 12.0f, 1e-6f}),
                         mappingName);

TEST(ValueMappings, InversesClampOutsideTheirRange)
{
    // Compared exactly, because a clamped result must land on the end itself. A q of 100 lies
    // above the top of 6, and 0.01 below the bottom of 0.4.
    EXPECT_EQ(mapping::bandQToNormalised(100.0f), 1.0f);
    EXPECT_EQ(mapping::bandQToNormalised(0.01f), 0.0f);
    EXPECT_EQ(mapping::lowCutToNormalised(5.0f), 0.0f);
    EXPECT_EQ(mapping::lowCutToNormalised(5000.0f), 1.0f);
    EXPECT_EQ(mapping::filterToNormalised(20.0f), 0.0f);
    EXPECT_EQ(mapping::filterToNormalised(50000.0f), 1.0f);
}

TEST(ValueMappings, BandFrequencyLimitFollowsTheSampleRate)
{
    // The limit of 14400 is 0.45 x 32000. The same share of 48000 is 21600, above the top of the
    // range, so 18000 passes through unchanged in the next check.
    EXPECT_NEAR(mapping::limitBandFrequency(mapping::bandFrequencyHz(1.0f), 32000.0), 14400.0f, 0.01f);
    EXPECT_NEAR(mapping::limitBandFrequency(mapping::bandFrequencyHz(1.0f), 48000.0), 18000.0f, 1.0f);
    // There is a floor as well: 10 Hz is raised to 25, which is below the 30 Hz the mapping itself
    // starts at.
    EXPECT_EQ(mapping::limitBandFrequency(10.0f, 48000.0), 25.0f);
}

TEST(ValueMappings, BandActivity)
{
    struct Case
    {
        bool on;
        int type;
        float gain;
        bool active;
    };
    // A bell needs a gain whose size is above 0.05, so 0.05 itself leaves it inactive, and
    // negative gains count by magnitude, as the shelf at -0.06 shows. A notch works without gain
    // and is active whenever it is on.
    const Case cases[]{{true, mapping::bell, 0.04f, false}, {true, mapping::bell, 0.05f, false},
                       {true, mapping::bell, 0.06f, true},  {true, mapping::bell, -3.0f, true},
                       {true, mapping::notch, 0.0f, true},  {false, mapping::notch, 0.0f, false},
                       {false, mapping::bell, 6.0f, false}, {true, mapping::highShelf, -0.06f, true}};
    for (const auto& c : cases)
        EXPECT_EQ(mapping::isBandActive(c.on, c.type, c.gain), c.active) << c.type << " " << c.gain;
}

TEST(ValueMappings, DelaySync)
{
    struct Case
    {
        int index;
        double bpm;
        float seconds;
    };
    // Index 0 is a fixed 0.34 s at either tempo. The others are shares of a beat: index 3 at 120
    // bpm is 0.75 x 0.5 s = 0.375 s, and index 5 is two beats. Tempos of 0 and 20 give the times
    // of 120 bpm, while 20.5 is used as it is, so index 4 lasts 60 / 20.5 s, about 2.93 s.
    const Case cases[]{{0, 0.0, 0.34f},    {0, 120.0, 0.34f},       {3, 120.0, 0.375f}, {3, 0.0, 0.375f},
                       {1, 120.0, 0.125f}, {2, 90.0, 1.0f / 3.0f},  {4, 60.0, 1.0f},    {5, 120.0, 1.0f},
                       {5, 20.0, 1.0f},    {4, 20.5, 60.0f / 20.5f}};
    for (const auto& c : cases)
        EXPECT_NEAR(mapping::delaySyncSeconds(c.index, c.bpm), c.seconds, 1e-5f) << c.index << " @ " << c.bpm;
    EXPECT_EQ(mapping::delaySyncIndex(2.5f), 3); // half away from zero
    // Values beyond the last or below the first choice end on the nearest valid index, 5 or 0.
    EXPECT_EQ(mapping::delaySyncIndex(9.0f), 5);
    EXPECT_EQ(mapping::delaySyncIndex(-3.0f), 0);
}

TEST(ValueMappings, ChoicesPitchAndCharacter)
{
    EXPECT_EQ(mapping::assetRateHz(mapping::assetRateIndex(0.0f)), 0.0f);
    EXPECT_EQ(mapping::assetRateHz(mapping::assetRateIndex(1.0f)), 32000.0f);
    EXPECT_EQ(mapping::assetRateHz(mapping::assetRateIndex(2.0f)), 24000.0f);
    // A raw value between choices is rounded first, so 3.4 picks index 3.
    EXPECT_EQ(mapping::assetRateHz(mapping::assetRateIndex(3.4f)), 22050.0f);

    struct PitchCase
    {
        float x;
        int semitones;
    };
    // The results follow (x - 0.5) x 6, rounded with halves away from zero. 0.45 gives -0.3 and so
    // 0, 0.5834 gives 0.5004 and so 1, and 0.25 gives -1.5 and so -2.
    for (const auto& c : {PitchCase{0.0f, -3}, PitchCase{0.45f, 0}, PitchCase{0.5f, 0}, PitchCase{0.55f, 0},
                          PitchCase{1.0f, 3}, PitchCase{0.5834f, 1}, PitchCase{0.25f, -2}})
        EXPECT_EQ(mapping::pitchSemitones(c.x), c.semitones) << c.x;
    // Equal temperament: three semitones up is 2^(3/12), and three down is its reciprocal.
    EXPECT_NEAR(mapping::pitchRatio(3), 1.189207f, 1e-5f);
    EXPECT_NEAR(mapping::pitchRatio(-3), 0.840896f, 1e-5f);

    EXPECT_EQ(mapping::characterIndex(11.0f), 11);
    // Character indices run from 0 to 59, so 75 is held at the last one.
    EXPECT_EQ(mapping::characterIndex(75.0f), 59);
    EXPECT_EQ(mapping::characterIndexFromNormalised(11.0f / 59.0f), 11);
    EXPECT_EQ(mapping::characterIndexFromNormalised(1.0f), 59);
    // Converting NaN to an integer is undefined in C++, so the helper has to settle on a choice
    // before any cast; the expected one is 0.
    EXPECT_EQ(mapping::roundChoice(std::numeric_limits<float>::quiet_NaN(), 4), 0);
    EXPECT_TRUE(mapping::isOn(0.51f));
    // The threshold is strict: exactly one half still counts as off.
    EXPECT_FALSE(mapping::isOn(0.5f));
}

// Against the host suites' own list of the 85 parameters, written
// independently of the table the layout is built from.
TEST(ParameterLayout, OrderIdsNamesDefaultsAndChoices)
{
    VekAudioProcessor p;
    const auto& params = p.getParameters();
    const auto& expected = korvalen::hosttest::expectedParameters();
    // Stops the test on a length mismatch, since the loop below indexes both lists by the same i.
    ASSERT_EQ(params.size(), (int)expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(params[(int)i]);
        ASSERT_NE(ranged, nullptr) << e.id;
        EXPECT_EQ(ranged->paramID, e.id) << i;
        EXPECT_EQ(ranged->getName(64), e.name) << e.id;
        // The expected list works out its own normalised default, so a wrong range shows up here
        // even when the plain default is right.
        EXPECT_NEAR(ranged->getDefaultValue(), e.defaultNormalised(), 1e-6f) << e.id;
        EXPECT_EQ(ranged->getText(ranged->getDefaultValue(), 64), e.defaultText()) << e.id;
        // JUCE's Audio Unit wrapper takes the version hint into account when ordering parameters,
        // so a changed hint can move a parameter for those hosts.
        EXPECT_EQ(ranged->getVersionHint(), 1) << e.id;
        // Only choice parameters have a list of labels to compare; for the others the cast gives
        // null and the check is skipped.
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(ranged))
        {
            EXPECT_EQ(choice->choices, e.choices) << e.id;
        }
    }
}

// The positions the engine reads raw values at are the positions the host sees.
TEST(ParameterLayout, IndexEnumNamesTheRowsItPointsAt)
{
    struct Case
    {
        int index;
        const char* id;
    };
    // bandIndex counts bands from 0 while the ids count from 1, so band 7 is eq8. Sampling both
    // ends of the band block and the rows after it reveals a row inserted or dropped in between.
    for (const Case c :
         {Case{param::amount, "amount"}, Case{param::nspu, "nspu"}, Case{param::firstBand, "eq1f"},
          Case{param::bandIndex(0, param::bandChannel), "eq1ch"},
          Case{param::bandIndex(7, param::bandFreq), "eq8f"},
          Case{param::bandIndex(7, param::bandChannel), "eq8ch"}, Case{param::power, "power"},
          Case{param::stereo, "stereo"}, Case{param::aux, "aux"}, Case{param::city, "city"}})
        EXPECT_EQ(param::idOf(c.index), juce::String(c.id)) << c.index;
    EXPECT_EQ(param::count, (int)korvalen::hosttest::expectedParameters().size());
}

TEST(ParameterLayout, FrameworkTextConversions)
{
    VekAudioProcessor p;
    struct Case
    {
        const char* id;
        float plain;
        const char* text;
    };
    // Plain values are in the parameter's own unit, and for choices that is the index. Index 11 of
    // city reads SLOT 12 because the labels count from one.
    const Case cases[]{{"mix", 0.5f, "0.5000"}, {"eq3g", -3.25f, "-3.25"}, {"dlydiv", 3.0f, "1/8D"},
                       {"srate", 2.0f, "24K"},  {"aux", 1.0f, "PHONES"},   {"city", 11.0f, "SLOT 12"},
                       {"eq8t", 3.0f, "NOTCH"}, {"eq2ch", 2.0f, "RIGHT"},  {"nspu", 1.0f, "On"}};
    for (const auto& c : cases)
    {
        auto* prm = p.parameters.getParameter(c.id);
        ASSERT_NE(prm, nullptr) << c.id;
        // getText expects a normalised value, so the plain one is converted first.
        const float v = prm->convertTo0to1(c.plain);
        EXPECT_EQ(prm->getText(v, 32), juce::String(c.text)) << c.id;
        // Typing the shown text back in must lead to the same position, within the precision the
        // text keeps.
        EXPECT_NEAR(prm->getValueForText(c.text), v, 1e-4f) << c.id;
    }
}
} // namespace
