#pragma once

#include "engine/PresetBank.h"

#include <juce_audio_processors/juce_audio_processors.h>

// A preset code carries the first knobs of a record, up to the delay settings.
constexpr int presetCodeKnobCount = 18;

// Writes a stored character into the parameters, each value in its own
// change gesture: the knobs in record order, then band by band on, dyn and,
// for an active band, f, q and gain, or for an inactive one the gain at 0 dB.
// Band type and channel, the switches and "city" are left alone.
void applyPresetRecord(juce::AudioProcessorValueTreeState& parameters, const PresetRecord& record);

// The one-line JSON text shared as a preset code: the current parameter
// values with the voicing and noise recording of bank entry selectedIndex.
// An index outside the bank names the code "CUSTOM" with the default voicing.
juce::String buildPresetCode(const juce::AudioProcessorValueTreeState& parameters, const PresetSnapshot& bank,
                             int selectedIndex);

// The contents of a JSON string (without the quotes): quotation marks,
// backslashes and control characters escaped, everything else unchanged.
juce::String escapeJsonStringContents(const juce::String& text);
