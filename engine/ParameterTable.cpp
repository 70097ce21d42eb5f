/*
 * Describes the plugin's parameters in constant rows and turns them into the layout handed to the
 * framework. The rows come in three groups: those before the equaliser bands, one set of band rows
 * repeated for every band, and those after. Compile-time checks tie the rows to the index enums,
 * buildTable expands them into definitions on first use, and createKorvalenParameterLayout makes
 * one parameter per definition in the same order. That order is what lets an index serve for both
 * the table and the host.
 */
#include "engine/ParameterTable.h"

#include "engine/FiniteParameter.h"

namespace param
{
namespace
{
// One row per layout position; each names its own index, and the checks
// below hold every row to the position it claims.
struct Row
{
    // Counts from the start of the layout, except in the band rows, where it is the field's
    // position within a band.
    int index;
    const char* id;
    const char* name;
    Kind kind;
    float defaultValue;
    const char* const* choices = nullptr;
    // A count with no list behind it asks definitionOf to number the texts itself.
    int numChoices = 0;
};

constexpr Row unit(int index, const char* id, const char* name, float def)
{
    return {index, id, name, Kind::unit, def};
}

constexpr Row toggle(int index, const char* id, const char* name, bool def)
{
    return {index, id, name, Kind::toggle, def ? 1.0f : 0.0f};
}

// The list is taken by reference so that its length is still known. The row keeps a pointer to it,
// so the list must outlive the table. The default is the first entry.
template<typename List> constexpr Row choice(int index, const char* id, const char* name, const List& list)
{
    return {index, id, name, Kind::choice, 0.0f, list, choiceCount(list)};
}

// A new row needs its enum entry at the same place, or the checks below stop the build.
constexpr Row leadingRows[]{
    unit(amount, "amount", "Depth", 0.5f),     unit(rate, "rate", "Rate", 0.62f),
    unit(crush, "crush", "Crush", 0.0f),       unit(filter, "filter", "Filter", 0.6f),
    unit(noise, "noise", "Noise", 0.22f),      unit(mix, "mix", "Mix", 1.0f),
    unit(locut, "locut", "Low Cut", 0.41f),    unit(drive, "drive", "Drive", 0.5f),
    unit(wear, "wear", "Tape Wear", 0.25f),    unit(pitch, "pitch", "Pitch", 0.5f),
    unit(reverse, "reverse", "Reverse", 0.0f), unit(echo, "echo", "Echo", 0.0f),
    unit(verb, "verb", "Reverb", 0.0f),        unit(width, "width", "Stereo Width", 0.5f),
    unit(imager, "imager", "Imager", 0.0f),    unit(imgxov, "imgxov", "Imager Xover", 0.35f),
    unit(dlypp, "dlypp", "Ping-Pong", 0.0f),   choice(dlydiv, "dlydiv", "Delay Sync", delaySyncChoices),
    unit(adpcm, "adpcm", "Memcard", 0.0f),     choice(srate, "srate", "Asset Rate", assetRateChoices),
    unit(hall, "hall", "Console Hall", 0.0f),  unit(tvset, "tvset", "TV Set", 0.0f),
    unit(skip, "skip", "Disc Skip", 0.0f),     unit(slam, "slam", "Slam", 0.0f),
    toggle(nspu, "nspu", "SPU Noise", false),
};

// Id and name suffixes of one band; the frequency's default depends on the band.
constexpr Row bandRows[]{
    {bandFreq, "f", " Freq", Kind::unit, 0.0f},
    {bandGain, "g", " Gain", Kind::gainDb, 0.0f},
    {bandQ, "q", " Q", Kind::unit, 0.45f},
    {bandOn, "on", " On", Kind::toggle, 0.0f},
    {bandDyn, "dyn", " Spectral", Kind::toggle, 0.0f},
    choice(bandType, "t", " Type", bandTypeChoices),
    choice(bandChannel, "ch", " Channel", bandChannelChoices),
};

// The character slots' texts are numbered, so they are made with the table.
constexpr Row trailingRows[]{
    toggle(power, "power", "Power", true),
    toggle(stereo, "stereo", "Stereo", true),
    choice(aux, "aux", "AUX Out", auxChoices),
    {city, "city", "Character", Kind::choice, 0.0f, nullptr, numCharacters},
};

// Requires consecutive indices, so a swapped, missing or doubled row is caught at compile time.
// The separate size checks catch rows missing at the end, which this loop cannot notice.
template<size_t N> constexpr bool inOrderFrom(const Row (&rows)[N], int first)
{
    for (size_t i = 0; i < N; ++i)
        if (rows[i].index != first + (int)i)
            return false;
    return true;
}

static_assert(inOrderFrom(leadingRows, 0) && std::size(leadingRows) == (size_t)firstBand);
static_assert(inOrderFrom(bandRows, 0) && std::size(bandRows) == (size_t)fieldsPerBand);
// The last group must end exactly at count, so the built table has count entries.
static_assert(inOrderFrom(trailingRows, power) && power + (int)std::size(trailingRows) == count);
// Ties the fixed 56 in the enum to the real band size: 25 + 7 * 7 + 6 + 1 = 81, the position of
// power. Changing the number of bands or fields without that figure fails here.
static_assert(bandIndex(numBands - 1, bandChannel) + 1 == power);

Definition definitionOf(const Row& row, const juce::String& id, const juce::String& name)
{
    juce::StringArray choices;
    // The character row has 60 choices and no list, so it gets SLOT 1 to SLOT 60.
    for (int k = 0; k < row.numChoices; ++k)
        choices.add(row.choices != nullptr ? juce::String(row.choices[k]) : "SLOT " + juce::String(k + 1));
    return {id, name, row.kind, row.defaultValue, std::move(choices)};
}

std::vector<Definition> buildTable()
{
    std::vector<Definition> t;
    t.reserve(count);
    for (const auto& row : leadingRows)
        t.push_back(definitionOf(row, row.id, row.name));

    for (int b = 0; b < numBands; ++b)
    {
        // Numbers shown and stored count from 1, so band 0 yields ids such as eq1f and names such
        // as EQ 1 Freq.
        const juce::String id = "eq" + juce::String(b + 1);
        const juce::String name = "EQ " + juce::String(b + 1);
        for (const auto& row : bandRows)
        {
            auto definition = definitionOf(row, id + row.id, name + row.name);
            if (row.index == bandFreq)
                definition.defaultValue = float(b) * 0.11f + 0.1f;
            t.push_back(std::move(definition));
        }
    }

    for (const auto& row : trailingRows)
        t.push_back(definitionOf(row, row.id, row.name));
    return t;
}
} // namespace

const std::vector<Definition>& table()
{
    // Built on the first call, which the language guards against simultaneous callers. The table
    // is never changed afterwards, so references into it stay valid until the program shuts down.
    static const std::vector<Definition> t = buildTable();
    return t;
}

const juce::String& idOf(int index)
{
    // The index is not checked; it must lie from 0 to count - 1.
    return table()[(size_t)index].id;
}

float defaultOf(int index)
{
    return table()[(size_t)index].defaultValue;
}
} // namespace param

namespace
{
std::unique_ptr<juce::AudioParameterFloat> makeFloat(const juce::String& id, const juce::String& name,
                                                     juce::NormalisableRange<float> range, float def)
{
    // Float parameters are made here in the guarded class, so values that are not finite are
    // dropped. The caller sees the framework's own type. The 1 is the version hint of the
    // parameter ID.
    return std::make_unique<FiniteParameter<juce::AudioParameterFloat>>(juce::ParameterID{id, 1}, name, range,
                                                                        def);
}
} // namespace

std::unique_ptr<juce::AudioParameterFloat> makeUnitParameter(const juce::String& id, const juce::String& name,
                                                             float def)
{
    // Steps of 0.0001 over 0 to 1, with a skew of 1, which keeps the scale linear.
    return makeFloat(id, name, juce::NormalisableRange<float>(0.0f, 1.0f, 0.0001f, 1.0f), def);
}

juce::AudioProcessorValueTreeState::ParameterLayout createKorvalenParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The order of adding sets the index the host sees, so this loop must follow the table without
    // skipping or regrouping.
    for (const auto& p : param::table())
    {
        switch (p.kind)
        {
        case param::Kind::unit:
            layout.add(makeUnitParameter(p.id, p.name, p.defaultValue));
            break;
        case param::Kind::gainDb:
            // The default here is in decibels: 0 lies in the middle of the range, at 0.5
            // normalised.
            layout.add(makeFloat(p.id, p.name, juce::NormalisableRange<float>(-12.0f, 12.0f, 0.01f, 1.0f),
                                 p.defaultValue));
            break;
        case param::Kind::toggle:
            // Switch defaults are stored as 0 or 1, so the halfway test recovers the bool.
            layout.add(std::make_unique<FiniteParameter<juce::AudioParameterBool>>(
                juce::ParameterID{p.id, 1}, p.name, p.defaultValue > 0.5f));
            break;
        case param::Kind::choice:
            // For a choice the stored default is the entry's index, not a position from 0 to 1.
            layout.add(std::make_unique<FiniteParameter<juce::AudioParameterChoice>>(
                juce::ParameterID{p.id, 1}, p.name, p.choices, (int)p.defaultValue));
            break;
        }
    }
    return layout;
}
