/*
 * Checks the numeric rules of the match with measurements filled in by hand: which style they lead
 * to, the level a style's curve gives at a frequency, the low cut, shelves and peak cuts taken
 * from a spectrum, and the effect settings that follow. The features go straight into chooseStyle,
 * findMatchPeaks, applyMatchEq or applyMatchEffects, and what the last two write lands in a
 * MapWriter that the checks read back by parameter id. The effect rules need the equaliser's
 * result as input, so EffectsRig carries a ready-made one instead of running that step. Between
 * tests the style table is the shared data.
 */
#include "MatchTestSupport.h"

#include <gtest/gtest.h>

using namespace matchtest;

namespace
{
// Finds a style by exact name in table order. Callers keep the reference, and EffectsRig users
// even its address, so it has to point into the table and not at a copy.
const StyleProfile& profileNamed(const juce::String& name)
{
    for (const auto& p : styleProfiles())
        if (name == p.name)
            return p;
    // ADD_FAILURE marks the test as failed but lets it run on, which a function with a return
    // value needs. The first profile is then returned so that the caller still holds a valid
    // reference.
    ADD_FAILURE() << "no profile " << name;
    return styleProfiles()[0];
}

// ---- Style choice ------------------------------------------------------------

struct RuleCase
{
    const char* name;
    // The six measurements the style choice is tested on. They are in the order of the
    // initialisers below, so a new field in between would silently shift the numbers of every
    // case.
    float lowShare, centroid, fundamental, onsetRate, harmonicShare, highShare;
    const char* style;
};

// GoogleTest finds this overload by argument type and prints the case name in its messages instead
// of the raw bytes of the struct.
void PrintTo(const RuleCase& c, std::ostream* os)
{
    *os << c.name;
}

class StyleRules : public ::testing::TestWithParam<RuleCase>
{
};

TEST_P(StyleRules, FirstRuleThatHoldsStrictlyDecides)
{
    // Features not assigned here keep the defaults of MatchFeatures, so the outcome rests on the
    // six values of the case.
    const auto& c = GetParam();
    MatchFeatures f;
    f.lowShare = c.lowShare;
    f.centroid = c.centroid;
    f.fundamental = c.fundamental;
    f.onsetRate = c.onsetRate;
    f.harmonicShare = c.harmonicShare;
    f.highShare = c.highShare;
    EXPECT_STREQ(chooseStyle(f).name, c.style);
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, StyleRules,
    ::testing::Values(RuleCase{"BassJustInside", 0.501f, 599.9f, 129.9f, 0, 0, 0, "PS2 BASS"},
                      RuleCase{"BassLowShareAtLimit", 0.5f, 500, 100, 0, 0, 0, "PS2 MIX"},
                      RuleCase{"BassCentroidAtLimit", 0.9f, 600, 100, 0, 0, 0, "PS2 MIX"},
                      RuleCase{"BassFundamentalAtLimit", 0.9f, 500, 130, 0, 0, 0, "PS2 MIX"},
                      RuleCase{"BassWinsOverDrums", 0.9f, 500, 100, 8, 0.1f, 0, "PS2 BASS"},
                      RuleCase{"DrumsJustInside", 0, 1000, 200, 4.501f, 0.449f, 0, "PS2 DRUMS"},
                      RuleCase{"DrumsOnsetRateAtLimit", 0, 1000, 200, 4.5f, 0.1f, 0, "PS2 MIX"},
                      RuleCase{"DrumsHarmonicShareAtLimit", 0, 1000, 200, 8, 0.45f, 0, "PS2 MIX"},
                      RuleCase{"AirCentroidJustAbove", 0, 2600.1f, 200, 0, 0, 0, "PS2 AIR"},
                      RuleCase{"AirCentroidAtLimitHighShareAtLimit", 0, 2600, 200, 0, 0, 0.35f, "PS2 MIX"},
                      RuleCase{"AirHighShareJustAbove", 0, 1800.1f, 200, 0, 0, 0.351f, "PS2 AIR"},
                      RuleCase{"AirHighShareCentroidAtLimit", 0, 1800, 200, 0, 0, 0.9f, "PS2 MIX"},
                      RuleCase{"DrumsWinOverAir", 0, 9000, 200, 8, 0.1f, 0.9f, "PS2 DRUMS"},
                      RuleCase{"KeysJustInside", 0, 1000, 200, 2.499f, 0.551f, 0, "PS2 KEYS"},
                      RuleCase{"KeysHarmonicShareAtLimit", 0, 1000, 200, 1, 0.55f, 0, "PS2 MIX"},
                      RuleCase{"KeysOnsetRateAtLimit", 0, 1000, 200, 2.5f, 0.9f, 0, "PS2 MIX"},
                      RuleCase{"AirWinsOverKeys", 0, 3000, 200, 1, 0.9f, 0, "PS2 AIR"}),
    [](const auto& param) { return std::string(param.param.name); });

// ---- Target curves -------------------------------------------------------------

TEST(InterpolateLogTable, BetweenPointsIsLinearInLogFrequency)
{
    const auto& mix = profileNamed("PS2 MIX");
    EXPECT_NEAR(interpolateLogTable(mix, 45.0f), -1.6601f, 1e-4f);
    EXPECT_NEAR(interpolateLogTable(mix, 1000.0f), -0.0146f, 1e-4f);
    EXPECT_NEAR(interpolateLogTable(mix, 14000.0f), -16.3454f, 1e-4f);
    // Halfway in log frequency is halfway in level.
    const auto& air = profileNamed("PS2 AIR");
    // The geometric mean of 30 and 60 Hz is about 42.4 Hz. Interpolating linearly in hertz would
    // put the halfway level at 45 Hz and miss this value.
    EXPECT_NEAR(interpolateLogTable(air, std::sqrt(30.0f * 60.0f)), -6.0f, 1e-4f);
}

TEST(InterpolateLogTable, AtItsPointsAndBeyondItsEndsEveryProfileGivesItsOwnLevels)
{
    for (const auto& p : styleProfiles())
    {
        SCOPED_TRACE(p.name);
        // The comparison is exact, so at a table point the interpolation must give the stored
        // level itself, without a rounding error from the logarithms.
        for (const auto& point : p.points)
            EXPECT_EQ(interpolateLogTable(p, point.hz), point.db) << point.hz << " Hz";
        EXPECT_EQ(interpolateLogTable(p, 10.0f), p.points.front().db);
        // The logarithm of 0 Hz is minus infinity, so the lower end has to be held at the first
        // point's level rather than extrapolated.
        EXPECT_EQ(interpolateLogTable(p, 0.0f), p.points.front().db);
        EXPECT_EQ(interpolateLogTable(p, 22000.0f), p.points.back().db);
    }
}

TEST(StyleProfiles, TableOrderAndLimits)
{
    // The position in the table matters as well as the names: these tests take index 0 as the mix,
    // and it is the fallback of profileNamed. The arrays below run parallel to the table, so a
    // further profile needs an entry in each of them.
    const auto& all = styleProfiles();
    const char* names[] = {"PS2 MIX", "PS2 DRUMS", "PS2 BASS", "PS2 KEYS", "PS2 AIR"};
    const float lowPass[] = {11000, 9500, 7500, 10000, 12500};
    const float highPass[] = {90, 55, 30, 100, 150};
    for (size_t i = 0; i < all.size(); ++i)
    {
        EXPECT_STREQ(all[i].name, names[i]);
        EXPECT_EQ(all[i].lowPassHz, lowPass[i]);
        EXPECT_EQ(all[i].highPassHz, highPass[i]);
        // The eleventh curve point sits at the style's own low pass, except for the bass, whose
        // point is at 11000 Hz although its low pass is 7500 Hz. For the mix both numbers are
        // 11000.
        EXPECT_EQ(all[i].points[10].hz, i == 0 || i == 2 ? 11000.0f : lowPass[i]);
    }
}

// ---- Low cut and filter from the style -----------------------------------------

// Every band's level sits a fixed distance under the style's curve, except
// the two lowest bands, raised by lowExtra.
MatchFeatures featuresUnderCurve(const StyleProfile& style, float lowExtra = 0.0f)
{
    MatchFeatures f;
    f.binHz = 48000.0 / 4096.0;
    f.frameCount = 8;
    for (int b = 0; b < MatchFeatures::bandCount; ++b)
    {
        // The centres are spaced evenly in log frequency: band 0 at 40 Hz, band 1 at about 45.4 Hz
        // and band 47 at 40 * 400 = 16000 Hz. The extra low level therefore touches nothing above
        // 46 Hz.
        f.bandCentreHz[(size_t)b] = (float)(40.0 * std::pow(400.0, b / 47.0));
        f.meanLevel[(size_t)b] =
            interpolateLogTable(style, f.bandCentreHz[(size_t)b]) - 20.0f + (b < 2 ? lowExtra : 0.0f);
    }
    // Taken after the loop because it must cover the raised low bands too. A test that changes
    // meanLevel later does not update it.
    f.maxMeanLevel = *std::max_element(f.meanLevel.begin(), f.meanLevel.end());
    f.fundamental = 40.0f;
    return f;
}

struct LowCutCase
{
    const char* style;
    // Decibels added to the two lowest bands, and below it the expected normalised low cut, not a
    // frequency.
    float lowExtra;
    float lowCut;
};

void PrintTo(const LowCutCase& c, std::ostream* os)
{
    *os << c.style << " +" << c.lowExtra << " dB low";
}

class MatchLowCut : public ::testing::TestWithParam<LowCutCase>
{
};

TEST_P(MatchLowCut, DefaultsGiveTheStylesLowCutAndTheDarkestFilterStep)
{
    // Each case feeds a spectrum that already has the style's shape, so apart from the extra low
    // end there is nothing for the equaliser to correct.
    const auto& c = GetParam();
    const auto& style = profileNamed(c.style);
    MapWriter writer;
    const auto eq =
        applyMatchEq(featuresUnderCurve(style, c.lowExtra), style, MatchStartingValues::defaults(), writer);
    EXPECT_NEAR(eq.lowCut, c.lowCut, 1e-4f);
    // The defaults' filter start of 0.6 may move by 0.3: every style asks for more.
    EXPECT_NEAR(eq.filter, 0.9f, 1e-6f);
    EXPECT_NEAR(eq.lowPassHz, 6975.9f, 0.1f);
    // The low cut position maps to hertz by a square law: 0.41 gives 30 + 500 * 0.1681 = 114 Hz,
    // and 0.4899 gives 150 Hz.
    EXPECT_NEAR(eq.lowCutHz, 30.0f + 500.0f * c.lowCut * c.lowCut, 0.01f);
}

// The expected values work out as the higher of the default 0.41 (114 Hz) and the style's high
// pass, which counts 1.6 times with the 6 dB excess. Mix: 90 * 1.6 = 144 Hz, or 0.4775. Keys: 100
// * 1.6 = 160 Hz, or 0.5099. Drums and bass reach 88 and 48 Hz at most and stay at the default,
// while air needs its 150 Hz even without an excess.
INSTANTIATE_TEST_SUITE_P(
    Styles, MatchLowCut,
    ::testing::Values(LowCutCase{"PS2 MIX", 0.0f, 0.41f}, LowCutCase{"PS2 MIX", 6.0f, 0.4775f},
                      LowCutCase{"PS2 KEYS", 0.0f, 0.41f}, LowCutCase{"PS2 KEYS", 6.0f, 0.5099f},
                      LowCutCase{"PS2 DRUMS", 6.0f, 0.41f}, LowCutCase{"PS2 BASS", 6.0f, 0.41f},
                      LowCutCase{"PS2 AIR", 0.0f, 0.4899f}),
    [](const auto& param)
    {
        // GoogleTest accepts letters, digits and underscores in a test name, so the space in the
        // style name has to go. The suffix keeps the two cases of one style apart, since names
        // must be unique.
        return juce::String(param.param.style).removeCharacters(" ").toStdString() +
               (param.param.lowExtra > 0.0f ? "LowExcess" : "Flat");
    });

TEST(MatchLowShelf, TooMuchLowEndIsCutByALowShelfOnBandOne)
{
    const auto& style = profileNamed("PS2 MIX");
    auto f = featuresUnderCurve(style);
    for (int b = 0; b < MatchFeatures::bandCount; ++b)
        if (f.bandCentreHz[(size_t)b] >= 60.0f && f.bandCentreHz[(size_t)b] <= 100.0f)
            f.meanLevel[(size_t)b] += 6.0f;
    MapWriter writer;
    const auto eq = applyMatchEq(f, style, MatchStartingValues::defaults(), writer);
    // Fatal on purpose: the next lines index the first move, which would be undefined on an empty
    // list.
    ASSERT_FALSE(eq.moves.empty());
    EXPECT_EQ(eq.moves[0].kind, MatchEqMove::lowShelf);
    EXPECT_LT(eq.moves[0].gainDb, -1.0f);
    // The writer holds the band type as a fraction of its range, where one third stands for type
    // 1, the low shelf.
    EXPECT_NEAR(writer.rawValue("eq1t"), 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(writer.rawValue("eq1f"), 0.20311f, 1e-5f);
    EXPECT_EQ(writer.rawValue("eq1q"), 0.4f);
}

TEST(MatchLowShelf, TooLittleLowEndIsNotBoostedAboveALowCutOf100Hz)
{
    // The same kind of deviation as in the test above but downwards. A boost below the low cut
    // would raise what the filter takes away again, so the shelf has to be left out altogether.
    const auto& style = profileNamed("PS2 AIR"); // raises the low cut to 150 Hz
    auto f = featuresUnderCurve(style);
    for (int b = 0; b < MatchFeatures::bandCount; ++b)
        if (f.bandCentreHz[(size_t)b] >= 60.0f && f.bandCentreHz[(size_t)b] <= 200.0f)
            f.meanLevel[(size_t)b] -= 6.0f;
    MapWriter writer;
    const auto eq = applyMatchEq(f, style, MatchStartingValues::defaults(), writer);
    // Confirms the condition the test depends on: if the low cut were lower, a missing shelf would
    // prove nothing about this rule.
    EXPECT_GT(eq.lowCutHz, 100.0f);
    for (const auto& move : eq.moves)
        EXPECT_NE(move.kind, MatchEqMove::lowShelf);
    // The moves list and the written parameters are checked separately, since band 1 may still be
    // in use for another kind of move.
    EXPECT_NE(writer.rawValue("eq1t"), 1.0f / 3.0f);
}

// ---- Peaks ---------------------------------------------------------------------

// A flat average spectrum with single-bin bumps of the given height in dB.
MatchFeatures spectrumWithBumps(std::initializer_list<std::pair<int, float>> bumps)
{
    // Starts from complete features so that bin width, band levels and fundamental are plausible.
    // The band levels follow the mix curve and do not reflect the bumps, which exist in
    // magnitudeSum alone.
    MatchFeatures f = featuresUnderCurve(styleProfiles()[0]);
    // With a single frame the sum over frames is also the average, so a bump has exactly the
    // height asked for: 20 dB turns 1024 into 10240.
    f.frameCount = 1;
    f.presence.fill(1.0f); // steady peaks: plain cuts, not spectral ones
    for (int k = 1; k < MatchFeatures::binCount; ++k)
        f.magnitudeSum[(size_t)k] = 1024.0;
    for (const auto& [bin, db] : bumps)
        f.magnitudeSum[(size_t)bin] = 1024.0 * std::pow(10.0, db / 20.0);
    return f;
}

TEST(MatchPeaks, OfTwoPeaksWithinAThirdOfAnOctaveOnlyTheMoreProminentStays)
{
    // Bins 100 and 123 lie 0.3 octave apart.
    const auto peaks = findMatchPeaks(spectrumWithBumps({{100, 14.0f}, {123, 20.0f}}), 6976.0f);
    ASSERT_EQ(peaks.size(), 1u);
    EXPECT_NEAR(peaks[0].frequency, 123.0f * 48000.0f / 4096.0f, 1e-3f);
    // The prominence stays a little under the bump's 20 dB, because the bump itself raises the
    // average of its surroundings.
    EXPECT_GT(peaks[0].prominence, 18.0f);
    EXPECT_EQ(peaks[0].q, 14.0f); // one bin wide: the Q clamp
}

TEST(MatchPeaks, PeaksFurtherApartBothStayMostProminentFirst)
{
    // Bins 100 and 140 are log2(1.4) = 0.49 octave apart, beyond the third of an octave within
    // which the weaker peak is dropped. The weaker one has the lower frequency, so the order
    // checked here cannot come from scanning the bins upwards.
    const auto peaks = findMatchPeaks(spectrumWithBumps({{100, 14.0f}, {140, 20.0f}}), 6976.0f);
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_GT(peaks[0].prominence, peaks[1].prominence);
    EXPECT_NEAR(peaks[1].frequency, 100.0f * 48000.0f / 4096.0f, 1e-3f);
}

TEST(MatchPeaks, ABumpOfLessThan5p5DbIsNoPeak)
{
    // The two heights leave room on both sides of the threshold, because the measured prominence
    // is slightly smaller than the height of the bump.
    EXPECT_TRUE(findMatchPeaks(spectrumWithBumps({{200, 5.0f}}), 6976.0f).empty());
    EXPECT_EQ(findMatchPeaks(spectrumWithBumps({{200, 6.5f}}), 6976.0f).size(), 1u);
}

TEST(MatchPeaks, ThePeakCutFollowsProminenceWithinItsLimits)
{
    // A single-bin bump stands out from its half-octave surroundings by its
    // height less its own share of their mean: at bin 300 that is 212/213.
    // Prominence 20.9 dB gives the largest cut of 7.5 dB, and 5.504 dB (just
    // above the threshold) 3.3 dB; the fundamental (40 Hz) is far away.
    for (const auto& [db, cut] : {std::pair<float, float>{21.0f, -7.5f}, {5.53f, -3.302f}})
    {
        // The small case fits a cut of 0.6 times the prominence: 0.6 * 5.504 = 3.302 dB. The same
        // factor would ask for 12.5 dB at a prominence of 20.9 dB, and the limit holds that at 7.5
        // dB.
        auto f = spectrumWithBumps({{300, db}});
        MapWriter writer;
        const auto eq = applyMatchEq(f, styleProfiles()[0], MatchStartingValues::defaults(), writer);
        const auto bell = std::find_if(eq.moves.begin(), eq.moves.end(),
                                       [](const MatchEqMove& m) {
                                           // Searched by frequency, here 3515.6 Hz, because moves
                                           // other than the peak cut may come before it in the
                                           // list.
                                           return m.kind == MatchEqMove::bell &&
                                                  std::abs(m.frequency - 300.0f * 48000.0f / 4096.0f) < 1.0f;
                                       });
        ASSERT_NE(bell, eq.moves.end()) << db;
        EXPECT_NEAR(bell->gainDb, cut, 0.002f) << db;
        // Moves fill the bands in list order, so the move at index 0 belongs to band 1.
        const int band = (int)(bell - eq.moves.begin()) + 1;
        EXPECT_EQ(writer.rawValue(bandId(band, "g")), bell->gainDb);
        EXPECT_EQ(writer.rawValue(bandId(band, "dyn")), 0.0f);
    }
}

// ---- Effect settings -------------------------------------------------------------

struct EffectsRig
{
    MatchFeatures features;
    MatchEqResult eq;
    MatchStereoMeasures stereo;
    // Default starting values, as in a run without a selected character. Tests overwrite single
    // entries to imitate one.
    MatchStartingValues start = MatchStartingValues::defaults();
    const StyleProfile* style = &styleProfiles()[0];
    MapWriter writer;

    // The equaliser values are those MatchLowCut expects for a flat mix capture with default
    // starts. They have to be kept in step by hand if that rule changes.
    EffectsRig()
    {
        features.fundamental = 40.0f;
        features.rootName = "D#1";
        eq.lowCut = 0.41f;
        eq.filter = 0.9f;
        eq.lowPassHz = 6975.9f;
    }
    // Sets the confidence along with the tempo, because a tempo with a confidence of 0.1 or less
    // is treated as unknown.
    void knownTempo(float bpm = 120.0f)
    {
        features.tempo = bpm;
        features.tempoConfidence = 1.0f;
    }
    // Can be called again on the same rig after changing an input; reading a parameter then gives
    // the newer value.
    MatchEffectResult apply() { return applyMatchEffects(features, *style, start, eq, stereo, writer); }
    float operator[](const char* id) const { return writer.rawValue(id); }
    // The lines are built from the written parameters as well as from the result, so apply() has
    // to run first.
    juce::StringArray lines(const MatchEffectResult& r) const
    {
        return matchResultLines(features, *style, start, eq, r, writer);
    }
};

TEST(MatchEffects, WritesTheTwentyFiveEffectParametersInOrder)
{
    EffectsRig rig;
    rig.apply();
    // The order is part of the contract: the run tests expect the same 25 ids at the end of a
    // complete match.
    EXPECT_EQ(rig.writer.order.joinIntoString(","),
              "locut,filter,drive,amount,rate,noise,crush,wear,mix,pitch,reverse,"
              "echo,verb,width,imager,imgxov,dlypp,dlydiv,srate,adpcm,hall,slam,"
              "nspu,tvset,skip");
}

TEST(MatchEffects, NearStartMovesTowardsTheCandidateByAtMostTheStep)
{
    // Arguments are start, candidate and step. A candidate 0.4 away is approached by 0.12, one
    // 0.05 away is reached exactly, and the result is held within 0 to 1: 0.05 - 0.12 would be
    // below zero.
    EXPECT_FLOAT_EQ(nearStart(0.5f, 0.9f, 0.12f), 0.62f);
    EXPECT_FLOAT_EQ(nearStart(0.5f, 0.1f, 0.12f), 0.38f);
    EXPECT_FLOAT_EQ(nearStart(0.5f, 0.55f, 0.12f), 0.55f);
    EXPECT_FLOAT_EQ(nearStart(0.05f, -1.0f, 0.12f), 0.0f);
    EXPECT_FLOAT_EQ(nearStart(0.95f, 2.0f, 0.12f), 1.0f);
}

struct DivisionCase
{
    const char* name;
    float confidence, onsetRate, busy;
    int division;
};

void PrintTo(const DivisionCase& c, std::ostream* os)
{
    *os << c.name;
}

class MatchDelayDivision : public ::testing::TestWithParam<DivisionCase>
{
};

TEST_P(MatchDelayDivision, FollowsTheOnsetRateOnlyWhenTheTempoIsKnown)
{
    const auto& c = GetParam();
    EffectsRig rig;
    rig.features.tempo = 120.0f;
    rig.features.tempoConfidence = c.confidence;
    rig.features.onsetRate = c.onsetRate;
    rig.features.busy = c.busy;
    const auto result = rig.apply();
    EXPECT_EQ(result.delayDivision, c.division);
    // The division is written as a fraction of the highest index, 5, so a quarter note, index 4,
    // becomes 0.8.
    EXPECT_FLOAT_EQ(rig["dlydiv"], (float)c.division / 5.0f);
    const auto lines = rig.lines(result);
    // An unknown tempo shows in two places: dashes for the BPM, and a width line without its delay
    // part.
    EXPECT_EQ(lines[2].endsWith("   BPM --"), c.confidence <= 0.1f) << lines[2];
    EXPECT_EQ(lines[4].startsWith("DLY "), c.division > 0) << lines[4];
}

// At a confidence of exactly 0.1 the division stays 0, free running. With the onset rate held at
// 2.0, raising busy from 0.25 to 0.7 turns the eighth (2) into a dotted eighth (3).
INSTANTIATE_TEST_SUITE_P(Rules, MatchDelayDivision,
                         ::testing::Values(DivisionCase{"ConfidenceAtLimitIsFree", 0.1f, 2.0f, 0.25f, 0},
                                           DivisionCase{"SlowIsQuarter", 0.5f, 0.5f, 0.05f, 4},
                                           DivisionCase{"CalmIsEighth", 0.5f, 2.0f, 0.25f, 2},
                                           DivisionCase{"BusyIsDottedEighth", 0.5f, 2.0f, 0.7f, 3},
                                           DivisionCase{"FasterIsEighth", 0.5f, 5.0f, 0.625f, 2},
                                           DivisionCase{"FastestIsSixteenth", 0.5f, 6.0f, 0.75f, 1}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(MatchEffects, DefaultsWithAMonoCapture)
{
    EffectsRig rig; // sR 0, busy 0, brightness 0, tempo unknown
    const auto result = rig.apply();
    EXPECT_FLOAT_EQ(rig["width"], 0.68f);
    EXPECT_LE(rig["imager"], 0.15f);
    EXPECT_FLOAT_EQ(rig["rate"], 0.52f);
    EXPECT_FLOAT_EQ(rig["echo"], 0.2f);
    EXPECT_FLOAT_EQ(rig["dlypp"], 0.0f);
    EXPECT_NEAR(rig["imgxov"], 0.3440f, 1e-4f); // 160 Hz for a 40 Hz fundamental
    EXPECT_EQ(result.era, 3);
    EXPECT_FLOAT_EQ(rig["srate"], 1.0f);
    EXPECT_FLOAT_EQ(rig["nspu"], 1.0f);
    EXPECT_FLOAT_EQ(rig["hall"], 0.14f);
    EXPECT_NEAR(rig["adpcm"], 0.30f, 1e-6f);
    // Seven lines, without a style line because no character is selected. The numbers are the
    // written values in percent, with the width doubled: 0.68 becomes 136%. The hall of 0.14 is
    // shown, the slam of 0 is left out.
    EXPECT_EQ(rig.lines(result).joinIntoString("|"), "AI MATCH DONE|TARGET PS2 MIX 7.0K|ROOT D#1   BPM --|"
                                                     "0 EQ MOVES + FX SET|WIDTH 136%|ERA 22K  MC 30  HALL 14|"
                                                     "CLICK TO CLOSE");

    // The same rig again with a tempo: the rate is now derived from it, and the ping-pong amount,
    // zero without a tempo, rises to 0.25.
    rig.knownTempo(120.0f);
    rig.apply();
    EXPECT_NEAR(rig["rate"], 0.5044f, 1e-4f);
    EXPECT_FLOAT_EQ(rig["dlypp"], 0.25f);
}

TEST(MatchEffects, BusyCapturesGetLessEcho)
{
    EffectsRig rig;
    // With busy at 0 the same rig gives an echo of 0.2, so the drop comes from this value alone.
    rig.features.busy = 0.61f;
    rig.apply();
    EXPECT_FLOAT_EQ(rig["echo"], 0.05f);
}

TEST(MatchEffects, NoisyCapturesGetLittleAddedNoise)
{
    EffectsRig rig;
    rig.features.noisy = true;
    rig.apply();
    EXPECT_FLOAT_EQ(rig["noise"], 0.05f);
}

TEST(MatchEffects, ImagerCrossoverFollowsTheFundamental)
{
    // At 30 Hz the result equals the one for 40 Hz in the mono test above: the crossover has a
    // floor of 160 Hz and does not follow the fundamental further down.
    for (const auto& [f0, expected] :
         {std::pair<float, float>{100.0f, 0.5021f}, {218.0f, 0.7988f}, {30.0f, 0.3440f}})
    {
        EffectsRig rig;
        rig.features.fundamental = f0;
        rig.apply();
        EXPECT_NEAR(rig["imgxov"], expected, 1e-4f) << f0;
    }
}

struct CharacterCase
{
    const char* style;
    // Measured inputs here, expected parameter values on the next line. The crest goes into the
    // stereo measures, the other three into the features.
    float brightness, monoCrest, onsetRate, busy;
    float adpcm, hall, slam;
};

void PrintTo(const CharacterCase& c, std::ostream* os)
{
    *os << c.style << ", brightness " << c.brightness << ", crest " << c.monoCrest;
}

class MatchCharacter : public ::testing::TestWithParam<CharacterCase>
{
};

TEST_P(MatchCharacter, MemcardHallAndSlamFollowTheStyle)
{
    const auto& c = GetParam();
    EffectsRig rig;
    rig.style = &profileNamed(c.style);
    rig.features.brightness = c.brightness;
    rig.features.onsetRate = c.onsetRate;
    rig.features.busy = c.busy;
    rig.stereo.monoCrest = c.monoCrest;
    rig.apply();
    EXPECT_NEAR(rig["adpcm"], c.adpcm, 1e-6f);
    EXPECT_NEAR(rig["hall"], c.hall, 1e-6f);
    EXPECT_NEAR(rig["slam"], c.slam, 1e-6f);
}

// Full brightness adds 0.12 to the memcard value, for example 0.30 to 0.42 for the mix. The slam
// depends on the crest and the style: a crest of 6 gives 0.45 for drums but 0.32 for keys, and a
// crest of 1 gives none. The air hall falls from 0.24 to 0.14 in the brighter, busier case.
INSTANTIATE_TEST_SUITE_P(Styles, MatchCharacter,
                         ::testing::Values(CharacterCase{"PS2 MIX", 0, 1, 0, 0, 0.30f, 0.14f, 0},
                                           CharacterCase{"PS2 DRUMS", 0, 6, 8, 1, 0.36f, 0, 0.45f},
                                           CharacterCase{"PS2 BASS", 0, 4, 1, 0.1f, 0.20f, 0.14f, 0.22f},
                                           CharacterCase{"PS2 KEYS", 0, 6, 1, 0.1f, 0.26f, 0.24f, 0.32f},
                                           CharacterCase{"PS2 AIR", 0, 3.2f, 2, 0.25f, 0.14f, 0.24f, 0},
                                           CharacterCase{"PS2 MIX", 1, 1, 4, 0.5f, 0.42f, 0, 0},
                                           CharacterCase{"PS2 DRUMS", 1, 1, 8, 1, 0.48f, 0, 0},
                                           CharacterCase{"PS2 AIR", 1, 1, 3, 0.375f, 0.26f, 0.14f, 0}),
                         [](const auto& param)
                         {
                             // A test name cannot hold a decimal point, so the crest is multiplied
                             // by ten: 3.2 becomes Crest32.
                             return juce::String(param.param.style).removeCharacters(" ").toStdString() +
                                    "Bright" + std::to_string((int)param.param.brightness) + "Crest" +
                                    std::to_string((int)(param.param.monoCrest * 10));
                         });

TEST(MatchEffects, ASlamOfADrumsCaptureShowsOnTheEraLine)
{
    EffectsRig rig;
    rig.style = &profileNamed("PS2 DRUMS");
    rig.stereo.monoCrest = 6.0f;
    rig.features.busy = 1.0f;
    // apply() is evaluated before lines() runs, so the writer is already filled. The hall is zero
    // for this style and disappears from the line.
    const auto lines = rig.lines(rig.apply());
    EXPECT_FLOAT_EQ(rig["slam"], 0.45f);
    EXPECT_EQ(lines[5], "ERA 22K  MC 36  SLAM 45");
}

TEST(MatchEffects, EraFollowsTheFilterButKeepsACharactersLowerRate)
{
    // Low pass, starting rate and expected era; a darker filter gives a higher era. The last case
    // starts at 2/3, era 2 of 3, which beats the era 0 that 13000 Hz alone would give.
    const std::tuple<float, float, int> cases[] = {{6975.9f, 0.0f, 3},
                                                   {9000.0f, 0.0f, 2},
                                                   {12000.0f, 0.0f, 1},
                                                   {13000.0f, 0.0f, 0},
                                                   {13000.0f, 2.0f / 3.0f, 2}};
    for (const auto& [lowPass, startRate, era] : cases)
    {
        EffectsRig rig;
        rig.eq.lowPassHz = lowPass;
        rig.start.value[param::srate] = startRate;
        // Starts switched off, so a value of 1 afterwards must come from the era.
        rig.start.value[param::nspu] = 0.0f;
        const auto result = rig.apply();
        EXPECT_EQ(result.era, era) << lowPass;
        EXPECT_FLOAT_EQ(rig["nspu"], era > 0 ? 1.0f : 0.0f) << lowPass;
    }
}

TEST(MatchEffects, HallAndSlamStartsAboveTheirLimitsAreCut)
{
    EffectsRig rig;
    // The limit takes precedence over staying near the start: the hall ends 0.2 below where the
    // character had it.
    rig.start.value[param::hall] = 0.8f;
    rig.start.value[param::slam] = 0.9f;
    rig.apply();
    EXPECT_FLOAT_EQ(rig["hall"], 0.6f);
    EXPECT_FLOAT_EQ(rig["slam"], 0.7f);
}

TEST(MatchEffects, TargetLineShowsTheFilterInKilohertzWithOneDecimal)
{
    EffectsRig rig;
    // 12.46 has to be rounded to 12.5, where cutting off the digits would give 12.4.
    rig.eq.lowPassHz = 12460.0f;
    rig.style = &profileNamed("PS2 AIR");
    const auto lines = rig.lines(rig.apply());
    EXPECT_EQ(lines[1], "TARGET PS2 AIR 12.5K");
}
} // namespace
