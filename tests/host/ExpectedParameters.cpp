/*
 * Builds the list of parameters the tests expect from the plug-in, with id, name, kind, default
 * and choices. The command-line test compares it with the host's printed list row by row, so the
 * order counts and a new parameter has to go in at its place. From a row's kind and default, two
 * methods derive the normalised value and the text without asking the plug-in.
 */
#include "ExpectedParameters.h"

#include <cstdio>

namespace korvalen::hosttest
{

float ExpectedParameter::defaultNormalised() const
{
    switch (kind)
    {
    case Kind::unit:
        return defaultValue;
    case Kind::bandGain:
        // Maps -12 to 12 dB onto 0 to 1, so the default of 0 dB becomes 12 / 24 = 0.5.
        return (defaultValue + 12.0f) / 24.0f;
    case Kind::toggle:
        return defaultValue;
    case Kind::choice:
        // The default is an index here, and the choices are spread evenly over 0 to 1: with six of
        // them, index 1 would give 1 / 5 = 0.2. A choice needs at least two texts, or this divides
        // by zero.
        return defaultValue / (float)(choices.size() - 1);
    }

    return 0.0f;
}

juce::String ExpectedParameter::defaultText() const
{
    char text[32] = {};

    switch (kind)
    {
    case Kind::unit:
        std::snprintf(text, sizeof(text), "%.4f", (double)defaultValue);
        return text;
    case Kind::bandGain:
        // The number comes without its unit: 0 dB gives "0.00", where the host's list prints "0.00
        // dB".
        std::snprintf(text, sizeof(text), "%.2f", (double)defaultValue);
        return text;
    case Kind::toggle:
        return defaultValue > 0.5f ? "On" : "Off";
    case Kind::choice:
        return choices[(int)defaultValue];
    }

    return {};
}

static std::vector<ExpectedParameter> makeTable()
{
    auto unit = [](const char* id, const char* name, float value) {
        return ExpectedParameter{id, name, Kind::unit, value, {}};
    };
    auto toggle = [](const char* id, const char* name, bool on) {
        return ExpectedParameter{id, name, Kind::toggle, on ? 1.0f : 0.0f, {}};
    };
    auto choice = [](const char* id, const char* name, juce::StringArray texts) {
        return ExpectedParameter{id, name, Kind::choice, 0.0f, texts};
    };

    std::vector<ExpectedParameter> table{
        unit("amount", "Depth", 0.5f),
        unit("rate", "Rate", 0.62f),
        unit("crush", "Crush", 0.0f),
        unit("filter", "Filter", 0.6f),
        unit("noise", "Noise", 0.22f),
        unit("mix", "Mix", 1.0f),
        unit("locut", "Low Cut", 0.41f),
        unit("drive", "Drive", 0.5f),
        unit("wear", "Tape Wear", 0.25f),
        unit("pitch", "Pitch", 0.5f),
        unit("reverse", "Reverse", 0.0f),
        unit("echo", "Echo", 0.0f),
        unit("verb", "Reverb", 0.0f),
        unit("width", "Stereo Width", 0.5f),
        unit("imager", "Imager", 0.0f),
        unit("imgxov", "Imager Xover", 0.35f),
        unit("dlypp", "Ping-Pong", 0.0f),
        choice("dlydiv", "Delay Sync", {"FREE", "1/16", "1/8", "1/8D", "1/4", "1/2"}),
        unit("adpcm", "Memcard", 0.0f),
        choice("srate", "Asset Rate", {"OFF", "32K", "24K", "22K"}),
        unit("hall", "Console Hall", 0.0f),
        unit("tvset", "TV Set", 0.0f),
        unit("skip", "Disc Skip", 0.0f),
        unit("slam", "Slam", 0.0f),
        toggle("nspu", "SPU Noise", false),
    };

    const float bandFrequencyDefaults[]{0.1f, 0.21f, 0.32f, 0.43f, 0.54f, 0.65f, 0.76f, 0.87f};

    // Seven entries a band make 56 rows; with the 25 above and the 4 below, the table has 85.
    for (int band = 1; band <= 8; ++band)
    {
        const juce::String n(band);
        table.push_back(
            {"eq" + n + "f", "EQ " + n + " Freq", Kind::unit, bandFrequencyDefaults[band - 1], {}});
        table.push_back({"eq" + n + "g", "EQ " + n + " Gain", Kind::bandGain, 0.0f, {}});
        table.push_back({"eq" + n + "q", "EQ " + n + " Q", Kind::unit, 0.45f, {}});
        table.push_back({"eq" + n + "on", "EQ " + n + " On", Kind::toggle, 0.0f, {}});
        table.push_back({"eq" + n + "dyn", "EQ " + n + " Spectral", Kind::toggle, 0.0f, {}});
        table.push_back({"eq" + n + "t",
                         "EQ " + n + " Type",
                         Kind::choice,
                         0.0f,
                         {"BELL", "LO SHELF", "HI SHELF", "NOTCH"}});
        table.push_back(
            {"eq" + n + "ch", "EQ " + n + " Channel", Kind::choice, 0.0f, {"STEREO", "LEFT", "RIGHT"}});
    }

    // The slots carry just their numbers; display names, such as VHS DECK for SLOT 1, are not part
    // of this table.
    juce::StringArray slots;
    for (int slot = 1; slot <= 60; ++slot)
        slots.add("SLOT " + juce::String(slot));

    table.push_back(toggle("power", "Power", true));
    table.push_back(toggle("stereo", "Stereo", true));
    table.push_back(choice("aux", "AUX Out", {"OFF", "PHONES", "ROOM"}));
    table.push_back(choice("city", "Character", slots));
    return table;
}

const std::vector<ExpectedParameter>& expectedParameters()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const auto table = makeTable();
    return table;
}

} // namespace korvalen::hosttest
