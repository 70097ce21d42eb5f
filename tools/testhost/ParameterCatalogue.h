#pragma once

#include "HostedPlugin.h"

#include <optional>
#include <vector>

namespace korvalen::testhost
{

// A decimal number as a person types it ("0.25", "-6", "1e-3"); anything else, including "nan", "0,7"
// and "60%", is not one.
std::optional<double> parseNumber(const juce::String& text);

// One parameter as --set and list know it: the id the plug-in's state uses, its name, and the values it
// takes, read from the hosted instance.
struct ParameterInfo
{
    juce::AudioProcessorParameter* parameter = nullptr;
    juce::String id, name;

    bool continuous = false;
    double lowest = 0.0, highest = 1.0; // the plain range of a continuous parameter
    juce::String unit;

    juce::StringArray choices;     // the texts of a discrete parameter, in order
    juce::StringArray choiceNames; // what the display shows for each choice, when that differs

    // "a number from -12 to 12 dB", "one of FREE, 1/16, ...".
    juce::String expected() const;
    // The range with its unit or the choices, short enough for a table.
    juce::String valuesSummary() const;
    // The text of a normalised value, with the unit or the display's name.
    juce::String textOf(float normalised) const;

    // A value as the plug-in shows it (a choice in any case, or by its display name), or "#0.25" for a
    // normalised value. On failure, error names what was expected.
    std::optional<float> normalisedFor(const juce::String& text, juce::String& error) const;

    bool isPlainValue(double plain) const;
};

class ParameterCatalogue
{
public:
    // The names the character display shows, in slot order, let --set choose a character by name.
    explicit ParameterCatalogue(HostedPlugin&, const juce::StringArray& characterNames = {});

    const std::vector<ParameterInfo>& all() const noexcept { return entries; }

    // By id or display name, whatever the case.
    const ParameterInfo* find(const juce::String& idOrName) const;

    // "id=value": checks the value first and sets nothing when it is not one the parameter takes.
    bool apply(const juce::String& assignment, juce::String& error) const;

    // Whether the bytes are a saved state of this plug-in, as state-save writes it; problem says what is
    // wrong, missing lists the parameters a good state leaves out (they keep their values).
    bool checkHostState(const juce::MemoryBlock& hostState, juce::String& problem,
                        juce::StringArray& missing) const;

private:
    std::vector<ParameterInfo> entries;
};

} // namespace korvalen::testhost
