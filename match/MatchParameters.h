#pragma once

#include "engine/PresetBank.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// Every parameter change of a match goes through one of these, so that a
// test can watch each write; the tree writer makes each one a host gesture.
class MatchParameterWriter
{
public:
    virtual ~MatchParameterWriter() = default;
    virtual void setNormalised(const juce::String& id, float normalised) = 0;
    virtual void setGainDb(const juce::String& id, float gainDb) = 0;
    // The parameter's current plain value; 0 for an id the tree does not hold.
    virtual float rawValue(const juce::String& id) const = 0;
};

// One complete change gesture with the value clamped to 0..1; a missing id
// does nothing.
void setParameterNormalised(juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value);
// The same for a gain in dB (clamped to -12..12), through the parameter's own range.
void setParameterGainDb(juce::AudioProcessorValueTreeState& tree, const juce::String& id, float gainDb);

class TreeParameterWriter final : public MatchParameterWriter
{
public:
    explicit TreeParameterWriter(juce::AudioProcessorValueTreeState& parameterTree) : tree(parameterTree) {}
    void setNormalised(const juce::String& id, float normalised) override;
    void setGainDb(const juce::String& id, float gainDb) override;
    float rawValue(const juce::String& id) const override;

private:
    juce::AudioProcessorValueTreeState& tree;
};

// The values a match starts from: the selected character's, or defaults.
// Held by layout index for the parameters a character's knobs set.
struct MatchStartingValues
{
    std::array<float, param::count> value{};
    juce::String presetName;

    float operator[](param::Index p) const noexcept { return value[(size_t)p]; }
    static MatchStartingValues defaults();
};

// From the record that "city" selects in the snapshot; defaults when none.
MatchStartingValues matchStartingValues(const PresetSnapshot& snapshot, float rawCity);
