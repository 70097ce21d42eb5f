#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// What the EQ and effect page layers show, and the geometry that the EQ
// page's pointer handling shares with the drawing. Layer units: the page
// layers are 210 x 148.
namespace eqfx
{
// Node menu: three items under a 3-unit margin.
constexpr int nodeMenuWidth = 76;
constexpr int nodeMenuHeight = 42;
constexpr int nodeMenuItemTop = 3;
constexpr int nodeMenuItemHeight = 12;
constexpr int nodeMenuItemCount = 3;

// Band edit box: a title line, three knobs and three buttons.
constexpr int editBoxWidth = 150;
constexpr int editBoxHeight = 64;
constexpr int editBoxTitleHeight = 12;
constexpr int editKnobCentreX[3]{22, 56, 90};
constexpr int editKnobCentreY = 28;
constexpr int editKnobHitRadius = 13;
constexpr int editButtonX = 104;
constexpr int editButtonWidth = 42;
constexpr int editButtonTop[3]{14, 29, 44};
constexpr int editButtonHeight = 12;

// Parts of the edit box, as the hit test reports them.
enum EditBoxPart : int
{
    partOutside = -1,
    partBody = -2,
    partFreqKnob = 0,
    partGainKnob = 1,
    partQKnob = 2,
    partTypeButton = 3,
    partChannelButton = 4,
    partSpectralButton = 5,
    partDelete = 6,
    partClose = 7
};

// The box of match result lines, drawn and clicked: one row per line, and
// wide enough for the widest line (up to a margin from the layer's right
// edge, so that only a character's name too long for it is cut).
juce::Rectangle<int> matchBoxArea(const juce::StringArray& lines);
constexpr int matchLineInset = 6; // each side of a line
// The font of match result line i.
juce::Font matchLineFont(int line);

struct FrequencyLabel
{
    float hz;
    const char* text;
    int x;
};
const std::array<FrequencyLabel, 8>& frequencyLabels();

juce::String hzText(float hz);
juce::String signedGainText(float db);

const char* bandTypeName(float rawType);
const char* channelName(float rawChannel);
const char* delayDivisionName(float rawDivision);
extern const char* const nodeMenuItemNames[nodeMenuItemCount];

// The readout of the dragged node (0 low cut, 1..8 band, 9 high cut); empty for any other node.
juce::String eqNodeReadout(juce::AudioProcessorValueTreeState& parameters, int node);
// The value under an edit-box knob (0 FREQ, 1 GAIN, 2 Q) of a band.
juce::String editKnobValueText(juce::AudioProcessorValueTreeState& parameters, int band, int knob);

juce::String delayReadout(float echoDelayMs, float rawDivision);
juce::String correlationReadout(float correlation);
juce::String imagerReadout(float rawCrossover, float rawImager);
// A raw 0..1 value times a scale, rounded, with " %".
juce::String percentText(float raw, float scale);
} // namespace eqfx
