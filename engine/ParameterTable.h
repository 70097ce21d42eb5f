#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/ParameterChoices.h"

// Parameter positions in the layout (the index the host sees). The audio
// thread reads raw values through pointers cached at these positions.
namespace param
{
enum Index : int
{
    amount,
    rate,
    crush,
    filter,
    noise,
    mix,
    locut,
    drive,
    wear,
    pitch,
    reverse,
    echo,
    verb,
    width,
    imager,
    imgxov,
    dlypp,
    dlydiv,
    adpcm,
    srate,
    hall,
    tvset,
    skip,
    slam,
    nspu,
    firstBand, // band n (0-based b) parameter k lives at firstBand + 7 * b + k
    power = firstBand + 56,
    stereo,
    aux,
    city,
    count
};

enum BandField : int
{
    bandFreq,
    bandGain,
    bandQ,
    bandOn,
    bandDyn,
    bandType,
    bandChannel,
    fieldsPerBand
};

constexpr int bandIndex(int band, BandField field) noexcept
{
    return firstBand + fieldsPerBand * band + field;
}

enum class Kind
{
    unit,
    gainDb,
    toggle,
    choice
};

struct Definition
{
    juce::String id;
    juce::String name;
    Kind kind;
    float defaultValue; // plain value: the index for choices, 0/1 for switches
    juce::StringArray choices;
};

// The whole table in layout order, built once.
const std::vector<Definition>& table();

const juce::String& idOf(int index);
float defaultOf(int index);
} // namespace param

std::unique_ptr<juce::AudioParameterFloat> makeUnitParameter(const juce::String& id, const juce::String& name,
                                                             float def);

juce::AudioProcessorValueTreeState::ParameterLayout createKorvalenParameterLayout();
