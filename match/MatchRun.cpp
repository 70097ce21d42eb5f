/*
 * Runs a whole match: measure, reject silence, choose a style, then set the equaliser and after it
 * the effects, which take the equaliser's result. Both early returns come before the first write.
 */
#include "match/MatchRun.h"

#include <algorithm>
#include <cmath>

bool captureHoldsNoSignal(const MatchFeatures& features, const MatchStereoMeasures& stereo) noexcept
{
    // Needs at least one frame, which measured features guarantee. The side signal is checked as
    // well because opposite-phase channels cancel in the mono mix that frameRms is taken from.
    const float loudestFrame = *std::max_element(features.frameRms.begin(), features.frameRms.end());
    const double sideRms = std::sqrt(stereo.sideEnergy / std::max(1, features.sampleCount));
    return loudestFrame <= matchSilenceRms && sideRms <= (double)matchSilenceRms;
}

MatchReport runMatchAnalysis(const MatchCapture& capture, const MatchScratch& scratch,
                             const PresetSnapshot& presets, MatchParameterWriter& writer)
{
    MatchReport report;
    const auto features = measureMatchFeatures(capture, scratch);
    if (!features)
        return report;
    const auto stereo = measureStereo(capture, features->sampleCount);
    if (captureHoldsNoSignal(*features, stereo))
        return report;

    const StyleProfile& style = chooseStyle(*features);
    const auto start = matchStartingValues(presets, writer.rawValue("city"));
    const auto eq = applyMatchEq(*features, style, start, writer);
    const auto effects = applyMatchEffects(*features, style, start, eq, stereo, writer);
    // Built last, since the lines draw on both results.
    report.lines = matchResultLines(*features, style, start, eq, effects, writer);
    report.matched = true;
    return report;
}
