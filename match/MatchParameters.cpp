/*
 * Carries values between a match and the plugin's parameter tree, and builds the values a match
 * starts from. Writes end in a gesture helper, while reads load the tree's raw value directly. The
 * starting values come from the preset record at a rounded index, or from defaults when the
 * snapshot has no such record.
 */
#include "match/MatchParameters.h"
#include "engine/ParameterChoices.h"

#include "engine/ParameterGesture.h"

#include <cmath>

void setParameterNormalised(juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    setParameterWithGesture(tree.getParameter(id), value);
}

void setParameterGainDb(juce::AudioProcessorValueTreeState& tree, const juce::String& id, float gainDb)
{
    // The pointer is tested here because the conversion is called on it before the gesture helper
    // sees it.
    if (auto* parameter = tree.getParameter(id))
        setParameterWithGesture(parameter, parameter->convertTo0to1(juce::jlimit(-12.0f, 12.0f, gainDb)));
}

void TreeParameterWriter::setNormalised(const juce::String& id, float normalised)
{
    setParameterNormalised(tree, id, normalised);
}

void TreeParameterWriter::setGainDb(const juce::String& id, float gainDb)
{
    setParameterGainDb(tree, id, gainDb);
}

float TreeParameterWriter::rawValue(const juce::String& id) const
{
    const auto* raw = tree.getRawParameterValue(id);
    return raw != nullptr ? raw->load() : 0.0f;
}

MatchStartingValues MatchStartingValues::defaults()
{
    MatchStartingValues s;
    for (const auto p : presetKnobs)
        s.value[(size_t)p] = param::defaultOf(p);
    // "echo" and "verb" start higher than the parameters' own defaults, so a
    // match without a character still gives some space.
    s.value[param::echo] = 0.15f;
    s.value[param::verb] = 0.25f;
    return s;
}

MatchStartingValues matchStartingValues(const PresetSnapshot& snapshot, float rawCity)
{
    // A non-finite value selects index 0, and the inner clamp keeps the rounding within the range
    // of a long.
    const long index = std::isfinite(rawCity) ? std::clamp(std::lround(std::clamp(rawCity, -1.0e6f, 1.0e6f)),
                                                           0L, (long)param::numCharacters - 1)
                                              : 0L;
    // The snapshot may hold fewer records than there are characters, or none.
    if (index >= snapshot.presets.size())
        return MatchStartingValues::defaults();

    const PresetRecord& record = snapshot.presets.getReference((int)index);
    MatchStartingValues s;
    s.presetName = record.name;
    // Only the knob parameters are filled; the other entries stay 0.
    for (int k = 0; k < presetKnobCount; ++k)
        s.value[(size_t)presetKnobs[k]] = record.knobs[k];
    return s;
}
