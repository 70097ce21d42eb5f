/*
 * Moves a sound between a stored record and the plugin's parameters, in both directions. Writing
 * goes through writeWithGesture, so each parameter gets its own change gesture and a non-finite
 * number becomes that parameter's default. Reading goes through rawValue and number, which build
 * one line of JSON text with a fixed count of decimals. Both directions share the knob order of
 * presetKnobs and the band ids from bandId, so a change to either affects both.
 */
#include "editor/PresetCode.h"

#include "engine/ParameterGesture.h"

#include <cmath>

namespace
{
juce::String bandId(int n, const char* field)
{
    // Band numbers in ids start at 1: bandId(1, "on") gives "eq1on".
    return "eq" + juce::String(n) + field;
}

// Records reach here sanitised by the bank; a stray non-finite value still
// never reaches the host.
void writeWithGesture(juce::RangedAudioParameter* parameter, float normalised)
{
    if (parameter == nullptr)
        return;
    // JUCE gives the default already normalised to 0..1, so it can stand in without conversion.
    setParameterWithGesture(parameter, std::isfinite(normalised) ? normalised : parameter->getDefaultValue());
}

// Fixed notation in the classic locale; the fallback keeps the text valid
// JSON, which has no spelling for a non-finite number.
juce::String number(float value, int decimals, float fallback)
{
    // Only value is checked, so the caller must pass a finite fallback. 0.5 with three decimals
    // becomes "0.500".
    return juce::String(std::isfinite(value) ? value : fallback, decimals);
}

float rawValue(const juce::AudioProcessorValueTreeState& parameters, const juce::String& id, float fallback)
{
    // The raw value is in the parameter's own units, not 0..1. Each one is loaded separately, so a
    // code built while the host moves parameters can mix older and newer values.
    if (auto* raw = parameters.getRawParameterValue(id))
        return raw->load(std::memory_order_relaxed);
    return fallback;
}

// The parameter's default in its own units (plain value), used in place of a
// non-finite reading.
float plainDefault(const juce::AudioProcessorValueTreeState& parameters, const juce::String& id)
{
    if (auto* parameter = parameters.getParameter(id))
        return parameter->convertFrom0to1(parameter->getDefaultValue());
    return 0.0f;
}
} // namespace

void applyPresetRecord(juce::AudioProcessorValueTreeState& parameters, const PresetRecord& record)
{
    // Knob values in a record are already normalised and pass through unconverted.
    for (int i = 0; i < presetKnobCount; ++i)
        writeWithGesture(parameters.getParameter(param::idOf(presetKnobs[i])), record.knobs[i]);

    // The loop visits every band, not just the record's, so bands left on by the previous sound
    // are switched off. With bandCount 2, band 3 has i = 2 and gets "on" = 0.
    for (int i = 0; i < presetBandCount; ++i)
    {
        const int n = i + 1;
        const bool active = i < record.bandCount;
        const auto& band = record.bands[i];

        writeWithGesture(parameters.getParameter(bandId(n, "on")), active ? 1.0f : 0.0f);
        writeWithGesture(parameters.getParameter(bandId(n, "dyn")), active ? band.dyn : 0.0f);

        auto* gain = parameters.getParameter(bandId(n, "g"));
        if (active)
        {
            writeWithGesture(parameters.getParameter(bandId(n, "f")), band.f);
            writeWithGesture(parameters.getParameter(bandId(n, "q")), band.q);
            // The record holds gain in dB, so the parameter itself must convert it. That call
            // needs the null check here, ahead of the one in writeWithGesture.
            if (gain != nullptr)
                writeWithGesture(gain, std::isfinite(band.g) ? gain->convertTo0to1(band.g)
                                                             : gain->getDefaultValue());
        }
        else
        {
            writeWithGesture(gain, 0.5f);
        }
    }
}

juce::String escapeJsonStringContents(const juce::String& text)
{
    juce::String out;
    // The 8 extra bytes only spare a reallocation for a few escapes; the string still grows when
    // more are needed.
    out.preallocateBytes(text.getNumBytesAsUTF8() + 8);
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        switch (c)
        {
        case '"':
            out << "\\\"";
            break;
        case '\\':
            out << "\\\\";
            break;
        case '\n':
            out << "\\n";
            break;
        case '\r':
            out << "\\r";
            break;
        case '\t':
            out << "\\t";
            break;
        case '\b':
            out << "\\b";
            break;
        case '\f':
            out << "\\f";
            break;
        default:
            if (c < 0x20)
                out << "\\u" << juce::String::toHexString((int)c).paddedLeft('0', 4);
            else
                out += juce::String::charToString(c);
            break;
        }
    }
    return out;
}

juce::String buildPresetCode(const juce::AudioProcessorValueTreeState& parameters, const PresetSnapshot& bank,
                             int selectedIndex)
{
    // With no character the code carries a record's default voicing.
    const PresetRecord noCharacter;
    juce::String name = "CUSTOM";
    // Points into noCharacter or into the bank's record; both outlive the function, so nothing is
    // copied.
    const float* voicing = noCharacter.voicing;
    int noise = 0;
    // Also turns away a negative index, such as -1 for no selection.
    if (juce::isPositiveAndBelow(selectedIndex, bank.presets.size()))
    {
        const auto& record = bank.presets.getReference(selectedIndex);
        name = record.name + " EDIT";
        voicing = record.voicing;
        noise = record.noiseType;
    }

    juce::String code;
    code << "{ \"name\": \"" << escapeJsonStringContents(name) << "\", \"voicing\": [";
    for (int i = 0; i < presetVoicingCount; ++i)
        code << (i > 0 ? ", " : "") << number(voicing[i], 3, noCharacter.voicing[i]);

    code << "], \"knobs\": [";
    for (int i = 0; i < presetCodeKnobCount; ++i)
    {
        const juce::String& id = param::idOf(presetKnobs[i]);
        const float fallback = plainDefault(parameters, id);
        float value = rawValue(parameters, id, fallback);
        float normalisedFallback = fallback;
        // Value and fallback are both divided, so that either one leaves in the same 0..1 scale.
        // Index 2 is written as 0.400.
        if (presetKnobs[i] == param::dlydiv)
        {
            // The delay division is stored as its choice index 0..5.
            value /= 5.0f;
            normalisedFallback /= 5.0f;
        }
        code << (i > 0 ? ", " : "") << number(value, 3, normalisedFallback);
    }
    code << "]";

    juce::StringArray bands;
    for (int n = 1; n <= presetBandCount; ++n)
    {
        // Written as a negated comparison so that a NaN counts as off.
        if (!(rawValue(parameters, bandId(n, "on"), 0.0f) >= 0.5f))
            continue;
        const auto f = bandId(n, "f"), g = bandId(n, "g"), q = bandId(n, "q");
        juce::String entry;
        // The order is frequency, gain in dB, Q, dyn, for example [0.500, -3.0, 0.450, 1]. The
        // band number is not written, so bands 2 and 5 become the first and second entries.
        entry << "[" << number(rawValue(parameters, f, 0.0f), 3, plainDefault(parameters, f)) << ", "
              << number(rawValue(parameters, g, 0.0f), 1, plainDefault(parameters, g)) << ", "
              << number(rawValue(parameters, q, 0.0f), 3, plainDefault(parameters, q)) << ", "
              << (rawValue(parameters, bandId(n, "dyn"), 0.0f) > 0.5f ? "1" : "0") << "]";
        bands.add(entry);
    }
    if (!bands.isEmpty())
        code << ", \"eq\": [" << bands.joinIntoString(", ") << "]";

    // The key is left out for 0; 1 gives "radio" and any other number "lamp".
    if (noise != 0)
        code << ", \"noise\": \"" << (noise == 1 ? "radio" : "lamp") << "\"";

    code << " }";
    return code;
}
