#pragma once

#include "match/MatchFeatures.h"
#include "match/MatchParameters.h"
#include "match/StyleProfile.h"

#include <vector>

// A resonant peak of the average spectrum.
struct MatchPeak
{
    float frequency;
    float prominence; // dB above the surrounding octave
    float q;
    float balance;  // of the analysis band below the peak
    float presence; // likewise
};

// One equaliser band the match has set.
struct MatchEqMove
{
    enum Kind : int
    {
        bell = 0,
        lowShelf = 1,
        highShelf = 2
    };
    float frequency;
    float gainDb;
    float q; // normalised, as written
    int kind;
};

struct MatchEqResult
{
    float lowCut = 0.0f; // normalised, written with the effects
    float filter = 0.0f;
    float lowCutHz = 0.0f;        // Fc
    float lowPassHz = 0.0f;       // Fl
    std::vector<MatchPeak> peaks; // after thinning, most prominent first
    std::vector<MatchEqMove> moves;
    int bandsUsed() const noexcept { return (int)moves.size(); }
};

// The resonant peaks between 80 Hz and min(0.9 Fl, 8 kHz), most prominent
// first, thinned to one per third of an octave.
std::vector<MatchPeak> findMatchPeaks(const MatchFeatures& features, float lowPassHz);

void sortPeaksByProminence(std::vector<MatchPeak>& peaks);

// Resets the eight bands and fills them from band 1 upwards: low shelf, high
// shelf, cuts at peaks, then broad bells for what is left.
MatchEqResult applyMatchEq(const MatchFeatures& features, const StyleProfile& style,
                           const MatchStartingValues& start, MatchParameterWriter& writer);
