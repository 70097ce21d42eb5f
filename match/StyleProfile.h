#pragma once

#include "match/MatchFeatures.h"

#include <array>

// One target style: a tone curve, the filter corners it asks for and the
// limits of the equaliser moves it allows.
struct StyleProfile
{
    struct Point
    {
        float hz;
        float db;
    };

    const char* name;
    float lowPassHz;
    float highPassHz;
    float maxBoostDb;
    float maxCutDb;
    std::array<Point, 12> points;

    bool nameHas(const char* word) const noexcept;
};

// The five styles in their table order: MIX, DRUMS, BASS, KEYS, AIR.
const std::array<StyleProfile, 5>& styleProfiles() noexcept;

// The profile's target level at a frequency, linear in log frequency between
// its points and held flat beyond its ends.
float interpolateLogTable(const StyleProfile& profile, float hz) noexcept;

const StyleProfile& chooseStyle(const MatchFeatures& features) noexcept;
