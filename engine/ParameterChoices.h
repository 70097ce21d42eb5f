#pragma once

#include <iterator>

// The counts and choice lists of the parameter table, light enough for the
// value mappings and the preset records to take their sizes from.
namespace param
{
constexpr int numBands = 8;
constexpr int numCharacters = 60;

inline constexpr const char* delaySyncChoices[]{"FREE", "1/16", "1/8", "1/8D", "1/4", "1/2"};
inline constexpr const char* assetRateChoices[]{"OFF", "32K", "24K", "22K"};
inline constexpr const char* bandTypeChoices[]{"BELL", "LO SHELF", "HI SHELF", "NOTCH"};
inline constexpr const char* bandChannelChoices[]{"STEREO", "LEFT", "RIGHT"};
inline constexpr const char* auxChoices[]{"OFF", "PHONES", "ROOM"};

template<typename List> constexpr int choiceCount(const List& list) noexcept
{
    return (int)std::size(list);
}
} // namespace param
