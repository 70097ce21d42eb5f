#pragma once

#include "match/MatchEq.h"

// How wide and how peaky the capture is, from the two channels.
struct MatchStereoMeasures
{
    float sideToMid = 0.0f; // sR
    float lowSide = 0.0f;   // share of the side energy below about 150 Hz
    float monoCrest = 0.0f; // peak over RMS of the mono mix, as a factor
    double sideEnergy = 0.0;
};

MatchStereoMeasures measureStereo(const MatchCapture& capture, int sampleCount);

struct MatchEffectResult
{
    int delayDivision = 0; // index of "dlydiv"
    int era = 0;           // index of "srate"
};

// Moves towards c but never further than d from the start s.
float nearStart(float s, float c, float d) noexcept;

bool tempoIsKnown(const MatchFeatures& features) noexcept;

// Writes the 25 effect parameters in their fixed order.
MatchEffectResult applyMatchEffects(const MatchFeatures& features, const StyleProfile& style,
                                    const MatchStartingValues& start, const MatchEqResult& eq,
                                    const MatchStereoMeasures& stereo, MatchParameterWriter& writer);

// The report shown on the EQ page, read back from the parameters as written.
juce::StringArray matchResultLines(const MatchFeatures& features, const StyleProfile& style,
                                   const MatchStartingValues& start, const MatchEqResult& eq,
                                   const MatchEffectResult& effects, const MatchParameterWriter& writer);
