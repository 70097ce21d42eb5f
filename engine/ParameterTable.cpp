#include "engine/ParameterTable.h"

namespace param
{
namespace
{
std::vector<Definition> buildTable()
{
    std::vector<Definition> t;
    t.reserve(count);
    auto unit = [&t](const char* id, const char* name, float def) {
        t.push_back({id, name, Kind::unit, def, {}});
    };
    auto choice = [&t](const char* id, const char* name, juce::StringArray texts) {
        t.push_back({id, name, Kind::choice, 0.0f, std::move(texts)});
    };
    auto toggle = [&t](const char* id, const char* name, bool def) {
        t.push_back({id, name, Kind::toggle, def ? 1.0f : 0.0f, {}});
    };

    unit("amount", "Depth", 0.5f);
    unit("rate", "Rate", 0.62f);
    unit("crush", "Crush", 0.0f);
    unit("filter", "Filter", 0.6f);
    unit("noise", "Noise", 0.22f);
    unit("mix", "Mix", 1.0f);
    unit("locut", "Low Cut", 0.41f);
    unit("drive", "Drive", 0.5f);
    unit("wear", "Tape Wear", 0.25f);
    unit("pitch", "Pitch", 0.5f);
    unit("reverse", "Reverse", 0.0f);
    unit("echo", "Echo", 0.0f);
    unit("verb", "Reverb", 0.0f);
    unit("width", "Stereo Width", 0.5f);
    unit("imager", "Imager", 0.0f);
    unit("imgxov", "Imager Xover", 0.35f);
    unit("dlypp", "Ping-Pong", 0.0f);
    choice("dlydiv", "Delay Sync", {"FREE", "1/16", "1/8", "1/8D", "1/4", "1/2"});
    unit("adpcm", "Memcard", 0.0f);
    choice("srate", "Asset Rate", {"OFF", "32K", "24K", "22K"});
    unit("hall", "Console Hall", 0.0f);
    unit("tvset", "TV Set", 0.0f);
    unit("skip", "Disc Skip", 0.0f);
    unit("slam", "Slam", 0.0f);
    toggle("nspu", "SPU Noise", false);

    for (int n = 1; n <= numBands; ++n)
    {
        const juce::String id = "eq" + juce::String(n);
        const juce::String name = "EQ " + juce::String(n);
        t.push_back({id + "f", name + " Freq", Kind::unit, float(n - 1) * 0.11f + 0.1f, {}});
        t.push_back({id + "g", name + " Gain", Kind::gainDb, 0.0f, {}});
        t.push_back({id + "q", name + " Q", Kind::unit, 0.45f, {}});
        t.push_back({id + "on", name + " On", Kind::toggle, 0.0f, {}});
        t.push_back({id + "dyn", name + " Spectral", Kind::toggle, 0.0f, {}});
        t.push_back(
            {id + "t", name + " Type", Kind::choice, 0.0f, {"BELL", "LO SHELF", "HI SHELF", "NOTCH"}});
        t.push_back({id + "ch", name + " Channel", Kind::choice, 0.0f, {"STEREO", "LEFT", "RIGHT"}});
    }

    toggle("power", "Power", true);
    toggle("stereo", "Stereo", true);
    choice("aux", "AUX Out", {"OFF", "PHONES", "ROOM"});

    juce::StringArray slots;
    for (int i = 1; i <= numCharacters; ++i)
        slots.add("SLOT " + juce::String(i));
    choice("city", "Character", slots);

    jassert((int)t.size() == count);
    return t;
}
} // namespace

const std::vector<Definition>& table()
{
    static const std::vector<Definition> t = buildTable();
    return t;
}

const juce::String& idOf(int index)
{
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
    return std::make_unique<juce::AudioParameterFloat>(juce::ParameterID{id, 1}, name, range, def);
}
} // namespace

std::unique_ptr<juce::AudioParameterFloat> makeUnitParameter(const juce::String& id, const juce::String& name,
                                                             float def)
{
    return makeFloat(id, name, juce::NormalisableRange<float>(0.0f, 1.0f, 0.0001f, 1.0f), def);
}

juce::AudioProcessorValueTreeState::ParameterLayout createKorvalenParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& p : param::table())
    {
        switch (p.kind)
        {
        case param::Kind::unit:
            layout.add(makeUnitParameter(p.id, p.name, p.defaultValue));
            break;
        case param::Kind::gainDb:
            layout.add(makeFloat(p.id, p.name, juce::NormalisableRange<float>(-12.0f, 12.0f, 0.01f, 1.0f),
                                 p.defaultValue));
            break;
        case param::Kind::toggle:
            layout.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID{p.id, 1}, p.name,
                                                                  p.defaultValue > 0.5f));
            break;
        case param::Kind::choice:
            layout.add(std::make_unique<juce::AudioParameterChoice>(juce::ParameterID{p.id, 1}, p.name,
                                                                    p.choices, (int)p.defaultValue));
            break;
        }
    }
    return layout;
}
