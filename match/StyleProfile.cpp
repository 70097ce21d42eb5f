/*
 * Holds five fixed target styles, picks one by testing the measured features against thresholds,
 * and reads target levels off a style's curve. The styles are constants, so the references handed
 * out stay valid while the program runs.
 */
#include "match/StyleProfile.h"

#include <cmath>
#include <cstring>

namespace
{
// clang-format off
const std::array<StyleProfile, 5> profiles{{
    {"PS2 MIX", 11000.0f, 90.0f, 4.5f, -6.5f,
     {{{30, -4}, {60, 0}, {100, 1.5f}, {200, 2}, {350, 2}, {700, 0.5f}, {1400, -0.5f}, {2800, -2},
       {4500, -3.5f}, {7000, -5.5f}, {11000, -9}, {18000, -24}}}},
    {"PS2 DRUMS", 9500.0f, 55.0f, 4.5f, -6.5f,
     {{{30, -3}, {60, 1.5f}, {100, 2}, {200, 0.5f}, {350, 1.5f}, {700, 0.5f}, {1400, -0.5f}, {2800, -1.5f},
       {4500, -3}, {7000, -5}, {9500, -8.5f}, {18000, -26}}}},
    {"PS2 BASS", 7500.0f, 30.0f, 4.0f, -7.0f,
     {{{30, 0}, {60, 2.5f}, {100, 2}, {200, 0.5f}, {350, 0}, {700, -0.5f}, {1400, -1.5f}, {2800, -3},
       {4500, -5}, {7000, -7.5f}, {11000, -13}, {18000, -30}}}},
    {"PS2 KEYS", 10000.0f, 100.0f, 4.5f, -6.0f,
     {{{30, -6}, {60, -1}, {100, 1}, {200, 2}, {350, 2.5f}, {700, 1}, {1400, 0}, {2800, -2.5f},
       {4500, -4}, {7000, -6}, {10000, -9}, {18000, -26}}}},
    {"PS2 AIR", 12500.0f, 150.0f, 4.0f, -6.0f,
     {{{30, -8}, {60, -4}, {100, -1}, {200, 0}, {350, 0.5f}, {700, 0.5f}, {1400, 0.5f}, {2800, 0},
       {4500, -1}, {7000, -2.5f}, {12500, -7}, {18000, -20}}}},
}};
// clang-format on

enum StyleIndex
{
    // These values index the table above, so both must keep the same order.
    mix,
    drums,
    bass,
    keys,
    air
};
} // namespace

bool StyleProfile::nameHas(const char* word) const noexcept
{
    // A case-sensitive substring test: "BASS" is found in "PS2 BASS", "bass" is not.
    return std::strstr(name, word) != nullptr;
}

const std::array<StyleProfile, 5>& styleProfiles() noexcept
{
    return profiles;
}

float interpolateLogTable(const StyleProfile& profile, float hz) noexcept
{
    const auto& p = profile.points;
    // Also keeps zero and negative frequencies away from the logarithm.
    if (hz <= p[0].hz)
        return p[0].db;
    // Points must ascend in frequency, as the first one at or above hz closes the segment. For the
    // first profile, 141.4 Hz lies halfway between 100 and 200 Hz in log terms, giving 1.75 dB.
    for (size_t i = 1; i < p.size(); ++i)
        if (p[i].hz >= hz)
            return p[i - 1].db +
                   (p[i].db - p[i - 1].db) * std::log(hz / p[i - 1].hz) / std::log(p[i].hz / p[i - 1].hz);
    return p.back().db;
}

const StyleProfile& chooseStyle(const MatchFeatures& f) noexcept
{
    // The first test that passes wins, so a bass-heavy capture with many onsets still gets the
    // bass style.
    if (f.lowShare > 0.5f && f.centroid < 600.0f && f.fundamental < 130.0f)
        return profiles[bass];
    if (f.onsetRate > 4.5f && f.harmonicShare < 0.45f)
        return profiles[drums];
    if (f.centroid > 2600.0f || (f.highShare > 0.35f && f.centroid > 1800.0f))
        return profiles[air];
    if (f.harmonicShare > 0.55f && f.onsetRate < 2.5f)
        return profiles[keys];
    return profiles[mix];
}
