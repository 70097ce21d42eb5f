#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace korvalen::hosttest
{

enum class Kind
{
    unit,     // 0..1, four decimals
    bandGain, // -12..12 dB, two decimals
    toggle,
    choice
};

struct ExpectedParameter
{
    juce::String id;
    juce::String name;
    Kind kind;
    float defaultValue; // plain: the value for floats, 0/1 for switches, the index for choices
    juce::StringArray choices;

    float defaultNormalised() const;
    juce::String defaultText() const;
};

// The plug-in's 85 parameters in the order the host must see them.
const std::vector<ExpectedParameter>& expectedParameters();

} // namespace korvalen::hosttest
