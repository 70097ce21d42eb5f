#pragma once

#include "match/MatchEffects.h"

// What a match run hands to the screen. When it fails nothing was written.
struct MatchReport
{
    bool matched = false;
    juce::StringArray lines;
};

// A capture whose loudest frame and whose side signal both stay at or below
// this RMS (-120 dBFS) holds nothing to match, only digital silence or noise
// far below any dither; matching it would wipe the bands for nothing.
constexpr float matchSilenceRms = 1.0e-6f;
bool captureHoldsNoSignal(const MatchFeatures& features, const MatchStereoMeasures& stereo) noexcept;

// Measures the capture, chooses a style and writes the equaliser and effect
// parameters through the writer; the starting values come from the character
// that "city" selects in the snapshot.
MatchReport runMatchAnalysis(const MatchCapture& capture, const MatchScratch& scratch,
                             const PresetSnapshot& presets, MatchParameterWriter& writer);
