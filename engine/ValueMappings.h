#pragma once

#include "engine/ParameterChoices.h"

#include <algorithm>
#include <cmath>

// The value mappings shared by the engine, the editor and the match
// analysis. Single precision throughout; rounding is half away from zero.
namespace mapping
{
// The editor and the analysis read a rate that no preparation has set (or one
// too low to be real) as 48 kHz.
inline double preparedRateOr48k(double rate) noexcept
{
    return rate <= 1000.0 ? 48000.0 : rate;
}

inline int roundChoice(float raw, int count) noexcept
{
    if (!std::isfinite(raw))
        return 0;
    return std::clamp((int)std::lroundf(std::clamp(raw, -1.0e6f, 1.0e6f)), 0, count - 1);
}

// A number as a readout shows it: rounded half away from zero, or cut
// towards zero, within the range of int; one that is not finite reads as 0.
inline int roundForReadout(float v) noexcept
{
    return std::isfinite(v) ? (int)std::lroundf(std::clamp(v, -1.0e9f, 1.0e9f)) : 0;
}
inline int roundForReadout(double v) noexcept
{
    return std::isfinite(v) ? (int)std::lround(std::clamp(v, -1.0e9, 1.0e9)) : 0;
}
inline int truncateForReadout(float v) noexcept
{
    return std::isfinite(v) ? (int)std::clamp(v, -1.0e9f, 1.0e9f) : 0;
}

inline bool isOn(float raw) noexcept
{
    return raw > 0.5f;
}

// Equaliser band frequency: 30 Hz at 0, 18 kHz at 1.
inline float bandFrequencyHz(float x) noexcept
{
    return 30.0f * std::pow(600.0f, x);
}
inline float bandFrequencyToNormalised(float hz) noexcept
{
    return std::log(hz / 30.0f) / std::log(600.0f);
}
// The audio thread keeps band filters clear of DC and Nyquist.
inline float limitBandFrequency(float hz, double sampleRate) noexcept
{
    return std::min(std::max(hz, 25.0f), 0.45f * (float)sampleRate);
}

inline float bandQ(float x) noexcept
{
    return 0.4f * std::pow(15.0f, x);
}
inline float bandQToNormalised(float q) noexcept
{
    return std::clamp(std::log(q / 0.4f) / std::log(15.0f), 0.0f, 1.0f);
}

inline float bandGainToNormalised(float db) noexcept
{
    return (db + 12.0f) / 24.0f;
}
inline float bandGainFromNormalised(float v) noexcept
{
    return v * 24.0f - 12.0f;
}

enum BandType : int
{
    bell = 0,
    lowShelf = 1,
    highShelf = 2,
    notch = 3
};
constexpr int bandTypeCount = param::choiceCount(param::bandTypeChoices);
constexpr int bandChannelCount = param::choiceCount(param::bandChannelChoices);
constexpr int auxCount = param::choiceCount(param::auxChoices);

inline bool isBandActive(bool switchOn, int type, float gainDb) noexcept
{
    // The 0.01 dB parameter grid stores 0.05 as 0.0500002: the margin keeps it inactive.
    return switchOn && (type == notch || std::abs(gainDb) > 0.05f + 1.0e-4f);
}

inline float lowCutHz(float x) noexcept
{
    return 30.0f + 500.0f * x * x;
}
inline float lowCutToNormalised(float hz) noexcept
{
    return std::sqrt(std::clamp(hz - 30.0f, 0.0f, 500.0f) / 500.0f);
}

inline float filterHz(float x) noexcept
{
    return 170.0f * std::pow(62.0f, x);
}
inline float filterToNormalised(float hz) noexcept
{
    return std::clamp(std::log(hz / 170.0f) / std::log(62.0f), 0.0f, 1.0f);
}

inline float imagerCrossoverHz(float x) noexcept
{
    return 80.0f * std::pow(7.5f, x);
}
inline float imagerCrossoverToNormalised(float hz) noexcept
{
    return std::log(hz / 80.0f) / std::log(7.5f);
}

constexpr int delaySyncCount = param::choiceCount(param::delaySyncChoices);
inline int delaySyncIndex(float raw) noexcept
{
    return roundChoice(raw, delaySyncCount);
}
// Beats per division; 0 for "FREE".
inline float delaySyncBeats(int index) noexcept
{
    constexpr float beats[delaySyncCount]{0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 2.0f};
    return beats[std::clamp(index, 0, delaySyncCount - 1)];
}
inline bool hasHostTempo(double bpm) noexcept
{
    return bpm > 20.0;
}
// Echo time in seconds for a division and host tempo (0 or below: none).
inline float delaySyncSeconds(int index, double bpm) noexcept
{
    if (index <= 0)
        return 0.34f;
    const float beats = delaySyncBeats(index);
    return (float)(hasHostTempo(bpm) ? (double)beats * 60.0 / bpm : (double)beats * 0.5);
}

constexpr int assetRateCount = param::choiceCount(param::assetRateChoices);
inline int assetRateIndex(float raw) noexcept
{
    return roundChoice(raw, assetRateCount);
}
// Target rate in Hz; 0 for "OFF".
inline float assetRateHz(int index) noexcept
{
    constexpr float rates[assetRateCount]{0.0f, 32000.0f, 24000.0f, 22050.0f};
    return rates[std::clamp(index, 0, assetRateCount - 1)];
}

inline int pitchSemitones(float x) noexcept
{
    return std::clamp((int)std::lroundf((x - 0.5f) * 6.0f), -3, 3);
}
inline float pitchRatio(int semitones) noexcept
{
    return std::pow(2.0f, (float)semitones / 12.0f);
}

constexpr int characterCount = param::numCharacters;
inline int characterIndex(float raw) noexcept
{
    return roundChoice(raw, characterCount);
}
inline int characterIndexFromNormalised(float v) noexcept
{
    return roundChoice(v * (float)(characterCount - 1), characterCount);
}

inline float powerTarget(float raw) noexcept
{
    return isOn(raw) ? 1.0f : 0.0f;
}
} // namespace mapping
