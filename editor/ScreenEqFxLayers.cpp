/*
 * Builds the texts and shared geometry of the EQ and effect pages and draws them into two kept
 * layers, eqLayer and fxLayer. The refresh methods fold the shown state into a single number and
 * redraw a layer when that number has moved, so whatever the drawing reads should also have a term
 * there. Drawing takes raw parameter values through rawValue, converts them with the mapping
 * functions and hands them to the eqfx text functions. The box sizes and offsets come from the
 * header, so that pointer hits and pixels agree.
 */
#include "editor/ScreenEqFxTexts.h"
#include "editor/VekScreen.h"
#include "engine/ParameterChoices.h"

#include "editor/EditorFonts.h"
#include "editor/ScreenControls.h"
#include "engine/ParameterTable.h"
#include "engine/ValueMappings.h"
#include "engine/VekAudioProcessor.h"

#include <cmath>

namespace
{
// As the audio thread reads it: a value that is not finite counts as the default.
float rawValue(juce::AudioProcessorValueTreeState& parameters, const juce::String& id)
{
    auto* value = parameters.getRawParameterValue(id);
    auto* parameter = parameters.getParameter(id);
    // An unknown id gives 0 instead of a null access; both lookups are needed, since the fallback
    // below goes through the parameter object.
    if (value == nullptr || parameter == nullptr)
        return 0.0f;
    const float v = value->load();
    // getDefaultValue is normalised to 0..1, so it has to be converted to the parameter's own
    // range before it can stand in for a raw value.
    return std::isfinite(v) ? v : parameter->convertFrom0to1(parameter->getDefaultValue());
}

// Bands count from 1 in the ids: band 3 with suffix "f" gives "eq3f". The loop in refreshEqLayer
// counts from 0 instead, because it goes through param::bandIndex.
juce::String bandId(int band, const char* suffix)
{
    return "eq" + juce::String(band) + suffix;
}

// -0.0f would print as "-0.0" and, being >= 0, take a plus sign as well; a
// value that is not finite reads as 0.
float withoutNegativeZero(float v)
{
    // The comparison with 0.0f holds for both zeros, so -0.0f also leaves as plain 0.0f.
    return v == 0.0f || !std::isfinite(v) ? 0.0f : v;
}

// For values shown without a sign of their own, such as frequencies and Q; signed readouts go
// through withoutNegativeZero instead.
juce::String decimals(float v, int places)
{
    return juce::String(std::isfinite(v) ? v : 0.0f, places);
}
} // namespace

namespace eqfx
{
namespace
{
// Indexes the table directly, so count must not exceed the table's length and roundChoice has to
// answer within 0..count - 1.
const char* nameOf(const char* const* names, int count, float raw)
{
    return names[mapping::roundChoice(raw, count)];
}

const char* const bandTypeNames[]{"BELL", "LO SHELF", "HI SHELF", "NOTCH"};
const char* const channelNames[]{"STEREO", "LEFT", "RIGHT"};
// delayDivisionName passes mapping::delaySyncCount as the count, so this table needs at least that
// many entries, in the order of the parameter's choices.
const char* const delayDivisionNames[]{"FREE", "1/16", "1/8", "1/8D", "1/4", "1/2"};
} // namespace

const char* const nodeMenuItemNames[nodeMenuItemCount]{"DELETE BAND", "SPECTRAL", "RESET GAIN"};

namespace
{
// At its widest the box ends at 8 + 196 = 204, which leaves 6 units of the 210 wide layer.
constexpr int matchBoxX = 8, matchBoxNarrowest = 132, matchBoxWidest = 196;
} // namespace

// Measuring in matchBoxArea and drawing in drawEqLayer both take the font from here; with
// different fonts the box would no longer fit its text.
juce::Font matchLineFont(int line)
{
    return editorfonts::consolas(line == 0 ? 10.0f : 9.0f);
}

// Three lines, the widest measuring 150.3, give a width of 151 + 2 * 6 = 163 and a height of 12 *
// 3 + 10 = 46. An empty list would still give a box of 132 x 10, so the caller tests for lines
// first.
juce::Rectangle<int> matchBoxArea(const juce::StringArray& lines)
{
    float widest = 0.0f;
    for (int i = 0; i < lines.size(); ++i)
        widest = std::max(widest, matchLineFont(i).getStringWidthFloat(lines[i]));
    const int width =
        juce::jlimit(matchBoxNarrowest, matchBoxWidest, (int)std::ceil(widest) + 2 * matchLineInset);
    // Rows are 12 units apart and the first starts 5 below the top, at the 21 that drawEqLayer
    // uses; a change to one needs the other.
    return {matchBoxX, 16, width, 12 * lines.size() + 10};
}

const std::array<FrequencyLabel, 8>& frequencyLabels()
{
    // Worked out once, on the first call, and shared from then on; the positions depend on nothing
    // that changes.
    static const std::array<FrequencyLabel, 8> labels = []
    {
        std::array<FrequencyLabel, 8> l{{{50.0f, "50", 0},
                                         {100.0f, "100", 0},
                                         {200.0f, "200", 0},
                                         {500.0f, "500", 0},
                                         {1000.0f, "1K", 0},
                                         {2000.0f, "2K", 0},
                                         {5000.0f, "5K", 0},
                                         {10000.0f, "10K", 0}}};
        // A logarithmic axis from 30 Hz to 30 * 600 = 18000 Hz across 210 units. For 1000 Hz the
        // logarithms give 0.548, so 115 after truncation; taking off 10 centres the 20 unit wide
        // label there, at x = 105.
        for (auto& label : l)
            label.x = (int)(210.0f * std::log(label.hz / 30.0f) / std::log(600.0f)) - 10;
        return l;
    }();
    return labels;
}

juce::String hzText(float hz)
{
    // 2400 reads "2.4 KHZ". Infinity passes the first test but not the second and goes to the HZ
    // form, and a NaN fails the first.
    if (hz >= 1000.0f && std::isfinite(hz))
        return decimals(hz / 1000.0f, 1) + " KHZ";
    return juce::String(mapping::truncateForReadout(hz)) + " HZ";
}

juce::String signedGainText(float db)
{
    // Cleaned before the sign is chosen, so that zero reads "+0.0"; 3 reads "+3.0" and -2.5 reads
    // "-2.5", whose minus comes from the number itself.
    db = withoutNegativeZero(db);
    return juce::String(db >= 0.0f ? "+" : "") + juce::String(db, 1);
}

const char* bandTypeName(float rawType)
{
    return nameOf(bandTypeNames, 4, rawType);
}

const char* channelName(float rawChannel)
{
    return nameOf(channelNames, 3, rawChannel);
}

const char* delayDivisionName(float rawDivision)
{
    return nameOf(delayDivisionNames, mapping::delaySyncCount, rawDivision);
}

// Nodes 0 and 9 are tested first because they have parameters of their own; the band ids exist for
// 1..8, so the range check has to come before bandId is used.
juce::String eqNodeReadout(juce::AudioProcessorValueTreeState& parameters, int node)
{
    if (node == 0)
    {
        return "LOW CUT  " + hzText(mapping::lowCutHz(rawValue(parameters, "locut")));
    }
    if (node == 9)
        return "HIGH CUT  " + hzText(mapping::filterHz(rawValue(parameters, "filter")));
    if (node < 1 || node > 8)
        return {};
    // The frequency and Q are stored as raw positions that mapping turns into units, whereas the
    // gain is already in decibels and is printed as it is.
    const float f = rawValue(parameters, bandId(node, "f"));
    const float g = rawValue(parameters, bandId(node, "g"));
    const float q = rawValue(parameters, bandId(node, "q"));
    return "BAND " + juce::String(node) + "  " + hzText(mapping::bandFrequencyHz(f)) + "  " +
           signedGainText(g) + " DB" + "  Q " + decimals(mapping::bandQ(q), 1);
}

// Shorter than eqNodeReadout, without units, because it has to fit the 32 unit wide field under a
// knob. Any knob other than 0 and 1 reads as Q, and the band is not checked here: drawEqLayer does
// that before it calls.
juce::String editKnobValueText(juce::AudioProcessorValueTreeState& parameters, int band, int knob)
{
    if (knob == 0)
    {
        const float hz = mapping::bandFrequencyHz(rawValue(parameters, bandId(band, "f")));
        if (hz >= 1000.0f && std::isfinite(hz))
            return decimals(hz / 1000.0f, 1) + "K";
        return juce::String(mapping::truncateForReadout(hz));
    }
    if (knob == 1)
        return signedGainText(rawValue(parameters, bandId(band, "g")));
    return decimals(mapping::bandQ(rawValue(parameters, bandId(band, "q"))), 1);
}

juce::String delayReadout(float echoDelayMs, float rawDivision)
{
    return juce::String(mapping::roundForReadout(echoDelayMs)) + " MS  " + delayDivisionName(rawDivision);
}

juce::String correlationReadout(float correlation)
{
    // A NaN passes through jlimit, whose comparisons all fail, and becomes 0 in
    // withoutNegativeZero; infinities already end at -1 or +1 in the clamp. Zero then reads "CORR
    // +0.00".
    const float c = withoutNegativeZero(juce::jlimit(-1.0f, 1.0f, correlation));
    return "CORR " + juce::String(c >= 0.0f ? "+" : "") + juce::String(c, 2);
}

// The crossover stays in whole hertz even from 1000 up, unlike in hzText.
juce::String imagerReadout(float rawCrossover, float rawImager)
{
    return juce::String(mapping::truncateForReadout(mapping::imagerCrossoverHz(rawCrossover))) + " HZ  " +
           percentText(rawImager, 100.0f);
}

// The scale is what a raw value of 1 reads as: 0.25 with a scale of 100 gives "25 %".
juce::String percentText(float raw, float scale)
{
    return juce::String(mapping::roundForReadout(raw * scale)) + " %";
}
} // namespace eqfx

namespace
{
const juce::Colour pageText(0xffd6ffe6);
const juce::Colour accent(0xff6dff7a);
const juce::Colour bright(0xffe4ffe6);
const juce::Colour panel(0xff081209);
const juce::Colour nodeReadoutColour(0xffdfffe4);
// Slightly transparent, while the panel behind the node menu and the edit box is opaque and hides
// the texts it covers.
const juce::Colour matchBoxFill(0xea061007);
const juce::Colour deleteColour(0xffcf6a5e);
const juce::Colour deleteHoverColour(0xffff8a7a);

enum Just
{
    L,
    R,
    C
};

// Draws with whatever colour and font the caller set last. The final argument lets a string too
// long for the rectangle end in an ellipsis rather than run out of it.
void text(juce::Graphics& g, const juce::String& s, float x, float y, float w, float h, Just j)
{
    const auto justification = j == L   ? juce::Justification::centredLeft
                               : j == R ? juce::Justification::centredRight
                                        : juce::Justification::centred;
    g.drawText(s, juce::Rectangle<float>(x, y, w, h), justification, true);
}

void font(juce::Graphics& g, float size)
{
    g.setFont(editorfonts::consolas(size));
}

// The rectangles are 20 wide and centred, which matches the 10 taken off each x in
// frequencyLabels. The caller sets font and colour.
void drawFrequencyLabels(juce::Graphics& g)
{
    for (const auto& label : eqfx::frequencyLabels())
        text(g, label.text, (float)label.x, 137.0f, 20.0f, 8.0f, C);
}

// Leaves the font at 6.5 and its last colour in the graphics context, so a caller that draws on
// afterwards has to set its own.
void drawKnob(juce::Graphics& g, int cx, int cy, float position, bool active, const char* label,
              const juce::String& value, int labelY)
{
    g.setColour(active ? bright : accent.withAlpha(0.8f));
    g.drawEllipse((float)cx - 8.0f, (float)cy - 8.0f, 16.0f, 16.0f, 1.2f);
    // Position 0..1 sweeps from -140 to +140 degrees, measured clockwise from straight up, hence
    // sine for x and minus cosine for y. Position 0.5 gives 0 degrees and points up; 0 points down
    // to the left.
    const float angle = juce::degreesToRadians(280.0f * position - 140.0f);
    g.drawLine((float)cx, (float)cy, (float)cx + 6.5f * std::sin(angle), (float)cy - 6.5f * std::cos(angle),
               1.4f);
    font(g, 6.5f);
    g.setColour(accent.withAlpha(0.7f));
    text(g, label, (float)cx - 16.0f, (float)labelY, 32.0f, 8.0f, C);
    g.setColour(active ? bright : accent.withAlpha(0.9f));
    text(g, value, (float)cx - 16.0f, (float)labelY + 9.0f, 32.0f, 8.0f, C);
}
} // namespace

// Paints back to front: page texts, match box, drag readout, message, node menu, edit box. Later
// parts cover earlier ones, so the order decides what stays readable.
void VekScreen::drawEqLayer()
{
    auto& tree = *parameters;
    paintLayer(
        eqLayer,
        [&](juce::Graphics& g)
        {
            g.setColour(pageText);
            font(g, 9.0f);
            text(g, "EQ", 8.0f, 6.0f, 40.0f, 10.0f, L);

            g.setColour(pageText.withAlpha(0.92f));
            font(g, 8.0f);
            drawFrequencyLabels(g);
            text(g, "+10", 2.0f, 27.0f, 18.0f, 8.0f, L);
            text(g, "0", 2.0f, 64.0f, 18.0f, 8.0f, L);
            text(g, "-10", 2.0f, 101.0f, 18.0f, 8.0f, L);

            const int lines = matchLines.size();
            if (lines > 0)
            {
                const auto box = eqfx::matchBoxArea(matchLines);
                g.setColour(matchBoxFill);
                g.fillRect(box);
                g.setColour(accent.withAlpha(0.55f));
                g.drawRect(box, 1);
                const auto lineX = (float)(box.getX() + eqfx::matchLineInset);
                const auto lineWidth = (float)(box.getWidth() - 2 * eqfx::matchLineInset);
                for (int i = 0; i < lines; ++i)
                {
                    g.setFont(eqfx::matchLineFont(i));
                    // The first line is bright, the last one faint and those between nearly full.
                    // A single line is both first and last, and the test on i == 0 comes first, so
                    // it is bright.
                    g.setColour(i == 0 ? bright : accent.withAlpha(i == lines - 1 ? 0.45f : 0.95f));
                    text(g, matchLines[i], lineX, 21.0f + 12.0f * (float)i, lineWidth, 11.0f, L);
                }
            }

            // Any number outside 0..9 means that no node is dragged and leaves the corner empty.
            if (eqDragNode >= 0 && eqDragNode <= 9)
            {
                font(g, 8.0f);
                g.setColour(nodeReadoutColour);
                text(g, eqfx::eqNodeReadout(tree, eqDragNode), 60.0f, 6.0f, 144.0f, 10.0f, R);
            }

            // Under the node menu and the edit box: what the user opened stays on top.
            drawMessageOverlay(g, eqPage);

            // Bands count from 1 here as well, so 0 or a negative number keeps the menu closed;
            // the check also keeps bandId within the existing bands.
            if (nodeMenuBand >= 1 && nodeMenuBand <= param::numBands)
            {
                const float mx = (float)nodeMenuX, my = (float)nodeMenuY;
                const bool spectral = rawValue(tree, bandId(nodeMenuBand, "dyn")) > 0.5f;
                g.setColour(panel);
                g.fillRect(mx, my, (float)eqfx::nodeMenuWidth, (float)eqfx::nodeMenuHeight);
                g.setColour(accent.withAlpha(0.7f));
                g.drawRect(mx, my, (float)eqfx::nodeMenuWidth, (float)eqfx::nodeMenuHeight, 1.0f);
                font(g, 8.0f);
                for (int i = 0; i < eqfx::nodeMenuItemCount; ++i)
                {
                    // The third item starts at 3 + 2 * 12 = 27 and ends at 39, which leaves the
                    // same 3 unit margin at the bottom of the 42 high menu.
                    const float y = my + (float)(eqfx::nodeMenuItemTop + eqfx::nodeMenuItemHeight * i);
                    const bool hovered = i == nodeMenuHover;
                    if (hovered)
                    {
                        g.setColour(accent.withAlpha(0.22f));
                        g.fillRect(mx + 2.0f, y, 72.0f, 12.0f);
                        g.setColour(accent);
                        g.fillRect(mx + 2.0f, y, 2.0f, 12.0f);
                    }
                    // Item 1 is "SPECTRAL" in nodeMenuItemNames; reordering the names would put
                    // the dot beside another item.
                    if (i == 1 && spectral)
                    {
                        g.setColour(accent);
                        g.fillEllipse(mx + 66.0f, y + 4.0f, 4.0f, 4.0f);
                    }
                    g.setColour(hovered ? bright : accent.withAlpha(0.88f));
                    text(g, eqfx::nodeMenuItemNames[i], mx + 8.0f, y, 60.0f, 12.0f, L);
                }
            }

            if (editBoxBand >= 1 && editBoxBand <= param::numBands)
            {
                const int band = editBoxBand;
                const int bx = editBoxX, by = editBoxY;
                const float fbx = (float)bx, fby = (float)by;
                g.setColour(panel);
                g.fillRect(fbx, fby, (float)eqfx::editBoxWidth, (float)eqfx::editBoxHeight);
                g.setColour(accent.withAlpha(0.7f));
                g.drawRect(fbx, fby, (float)eqfx::editBoxWidth, (float)eqfx::editBoxHeight, 1.0f);
                font(g, 8.0f);
                g.setColour(bright);
                text(g, "BAND " + juce::String(band), fbx + 6.0f, fby + 2.0f, 60.0f, 10.0f, L);
                g.setColour(editBoxHover == eqfx::partDelete ? deleteHoverColour : deleteColour);
                text(g, "DEL", fbx + 114.0f, fby + 2.0f, 18.0f, 10.0f, C);
                g.setColour(editBoxHover == eqfx::partClose ? bright : accent.withAlpha(0.75f));
                text(g, "X", fbx + 136.0f, fby + 2.0f, 10.0f, 10.0f, C);
                g.setColour(accent.withAlpha(0.35f));
                g.fillRect(fbx + 4.0f, fby + 12.0f, 142.0f, 1.0f);

                // drawKnob wants positions in 0..1. Frequency and Q are stored that way, but gain
                // is in decibels and has to be normalised first.
                const float knobPosition[3]{rawValue(tree, bandId(band, "f")),
                                            mapping::bandGainToNormalised(rawValue(tree, bandId(band, "g"))),
                                            rawValue(tree, bandId(band, "q"))};
                const char* const knobLabels[3]{"FREQ", "GAIN", "Q"};
                for (int k = 0; k < 3; ++k)
                {
                    // The loop index equals partFreqKnob, partGainKnob and partQKnob (0..2), so it
                    // can be compared with the hover and drag parts directly.
                    const bool active = editBoxHover == k || editBoxDrag == k;
                    drawKnob(g, bx + eqfx::editKnobCentreX[k], by + eqfx::editKnobCentreY, knobPosition[k],
                             active, knobLabels[k], eqfx::editKnobValueText(tree, band, k), by + 39);
                }

                const bool spectral = rawValue(tree, bandId(band, "dyn")) > 0.5f;
                const juce::String buttonTexts[3]{eqfx::bandTypeName(rawValue(tree, bandId(band, "t"))),
                                                  eqfx::channelName(rawValue(tree, bandId(band, "ch"))),
                                                  spectral ? "SPECT ON" : "SPECT OFF"};
                font(g, 6.5f);
                for (int j = 0; j < 3; ++j)
                {
                    // Buttons follow the knobs in EditBoxPart: j = 0, 1, 2 gives parts 3, 4, 5.
                    // buttonTexts and editButtonTop must keep the same order.
                    const int part = eqfx::partTypeButton + j;
                    const juce::Rectangle<float> area(
                        fbx + (float)eqfx::editButtonX, fby + (float)eqfx::editButtonTop[j],
                        (float)eqfx::editButtonWidth, (float)eqfx::editButtonHeight);
                    const bool hovered = editBoxHover == part;
                    if (hovered)
                    {
                        g.setColour(accent.withAlpha(0.2f));
                        g.fillRect(area);
                        g.setColour(accent.withAlpha(0.9f));
                    }
                    else
                        g.setColour(accent.withAlpha(0.45f));
                    g.drawRect(area, 1.0f);
                    if (j == 2 && spectral)
                        g.setColour(bright);
                    else
                        g.setColour(accent.withAlpha(hovered ? 1.0f : 0.85f));
                    text(g, buttonTexts[j], fbx + 106.0f, area.getY() + 1.0f, 38.0f, 10.0f, C);
                }
            }
        });
}

void VekScreen::drawFxLayer()
{
    // Copied once and captured by value, so the effect texts and the message overlay are painted
    // for the same page.
    const int shown = page;
    paintLayer(fxLayer,
               [this, shown](juce::Graphics& g)
               {
                   // A page without effect texts leaves the layer without the message overlay too,
                   // since the return comes before both.
                   const auto paintTexts = pageRow(shown).paintEffectTexts;
                   if (paintTexts == nullptr)
                       return;
                   (this->*paintTexts)(g);
                   drawMessageOverlay(g, shown);
               });
}

void VekScreen::paintDelayTexts(juce::Graphics& g) const
{
    auto& tree = *parameters;
    g.setColour(pageText);
    font(g, 9.0f);
    text(g, "DELAY", 8.0f, 6.0f, 60.0f, 10.0f, L);
    // A relaxed load is enough: the delay is a single number for display, and no other data is
    // read on the strength of it.
    text(g,
         eqfx::delayReadout(processor->echoDelayMs.load(std::memory_order_relaxed), rawValue(tree, "dlydiv")),
         114.0f, 6.0f, 88.0f, 10.0f, R);
    font(g, 8.0f);
    text(g, "SYNC", 33.0f, 19.0f, 40.0f, 8.0f, L);
    for (int i = 0; i < screencontrols::divisionCount; ++i)
    {
        // Works in fractions of the layer's width, as the track geometry does, then truncates to a
        // whole layer unit so that the labels sit on the grid.
        const float u = screencontrols::trackLeft + screencontrols::divisionCellWidth * (float)i;
        text(g, eqfx::delayDivisionName((float)i), (float)(int)(u * (float)layerWidth), 31.0f, 24.0f, 9.0f,
             C);
    }
    text(g, "AMOUNT", 33.0f, 63.0f, 60.0f, 8.0f, L);
    text(g, "PING-PONG", 33.0f, 93.0f, 60.0f, 8.0f, L);
    text(g, eqfx::percentText(rawValue(tree, "echo"), 100.0f), 144.0f, 63.0f, 40.0f, 8.0f, R);
    text(g, eqfx::percentText(rawValue(tree, "dlypp"), 100.0f), 144.0f, 93.0f, 40.0f, 8.0f, R);
    text(g, "REPEATS", 33.0f, 110.0f, 60.0f, 8.0f, L);
}

void VekScreen::paintStereoTexts(juce::Graphics& g) const
{
    g.setColour(pageText);
    font(g, 9.0f);
    text(g, "STEREO", 8.0f, 6.0f, 60.0f, 10.0f, L);
    text(g, eqfx::correlationReadout(processor->stereoCorrelation.load(std::memory_order_relaxed)), 134.0f,
         6.0f, 68.0f, 10.0f, R);
    font(g, 8.0f);
    text(g, "-1", 30.0f, 18.0f, 12.0f, 8.0f, R);
    text(g, "+1", 170.0f, 18.0f, 12.0f, 8.0f, L);
    text(g, "L", 70.0f, 43.0f, 10.0f, 8.0f, C);
    text(g, "R", 129.0f, 43.0f, 10.0f, 8.0f, C);
    text(g, "WIDTH", 33.0f, 115.0f, 60.0f, 8.0f, L);
    // With a scale of 200 the middle of the raw range, 0.5, reads "100 %".
    text(g, eqfx::percentText(rawValue(*parameters, "width"), 200.0f), 144.0f, 115.0f, 40.0f, 8.0f, R);
}

void VekScreen::paintImagerTexts(juce::Graphics& g) const
{
    auto& tree = *parameters;
    g.setColour(pageText);
    font(g, 9.0f);
    text(g, "IMAGER", 8.0f, 6.0f, 60.0f, 10.0f, L);
    text(g, eqfx::imagerReadout(rawValue(tree, "imgxov"), rawValue(tree, "imager")), 114.0f, 6.0f, 88.0f,
         10.0f, R);
    g.setColour(pageText.withAlpha(0.92f));
    font(g, 8.0f);
    // The labels keep the positions of the EQ page, so both pages share one frequency axis.
    drawFrequencyLabels(g);
    g.setColour(pageText);
    text(g, "MONO LOWS", 12.0f, 114.0f, 60.0f, 8.0f, L);
    text(g, "WIDE HIGHS", 114.0f, 37.0f, 60.0f, 8.0f, R);
    text(g, "AMT", 184.0f, 124.0f, 22.0f, 8.0f, C);
}

void VekScreen::refreshEqLayer()
{
    const auto raw = [this](int index) { return processor->raw(index); };
    // Each field has a factor of its own, so that different changes move the sum by different
    // amounts. Anything new that drawEqLayer shows needs a term here, or the layer goes on showing
    // its old value.
    double key = (matchLines.isEmpty() ? 0.0 : 999.0) + 977.0 * eqDragNode + lowCutHz + 3.1 * highCutHz +
                 37.7 * nodeMenuBand + 17.3 * nodeMenuHover + 0.11 * nodeMenuX + 0.13 * nodeMenuY +
                 61.1 * editBoxBand + 13.9 * editBoxHover + 0.17 * editBoxX + 0.19 * editBoxY +
                 211.7 * matchLinesVersion;
    for (int b = 0; b < param::numBands; ++b)
    {
        const auto field = [&raw, b](param::BandField name) { return raw(param::bandIndex(b, name)); };
        // Rounded and clamped to the four band types and three channels, so the key moves when the
        // shown name does and not with every small step of the raw value: 1.6 and 2.0 both count
        // as 2.
        const double type = juce::jlimit(0L, 3L, std::lround(field(param::bandType)));
        const double chan = juce::jlimit(0L, 2L, std::lround(field(param::bandChannel)));
        // The factor grows with the band, 11 for b = 0 and 24 for b = 1, so that equal changes on
        // two bands differ. Switching the spectral mode of b = 1 moves the key by 24 * 55 = 1320.
        key += (11.0 + 13.0 * b) * (field(param::bandFreq) + 0.7 * field(param::bandGain) +
                                    0.3 * field(param::bandQ) + (field(param::bandOn) > 0.5f ? 100.0 : 0.0) +
                                    (field(param::bandDyn) > 0.5f ? 55.0 : 0.0) + 7.7 * type + 3.3 * chan);
    }
    // The small tolerance absorbs rounding in the sum. The key is stored along with the redraw, so
    // an unchanged state costs only this comparison in later frames.
    if (std::abs(key - eqLayerKey) > 0.0001)
    {
        eqLayerKey = key;
        drawEqLayer();
    }
}

// Reads the values from frame, so readFrameInputs has to run earlier in the same frame, as
// renderFrame arranges.
void VekScreen::refreshFxLayer()
{
    const auto& f = frame;
    // The delay counts in steps of 20 ms, so that a drifting value does not redraw the layer each
    // frame: 390 ms gives 19 and 410 ms gives 20.
    double key = 1000.0 * page + 7.0 * f.echo + 13.0 * f.dlypp + 17.0 * f.width + 23.0 * f.imager +
                 31.0 * f.division + 41.0 * f.crossoverX + 0.37 * std::trunc(0.05f * f.echoDelayMs) +
                 97.0 * fxDragControl;
    // The STEREO readout shows the correlation with two decimals, so the
    // layer follows it at that step and no finer.
    if (page == stereoPage)
        key += 0.29 * std::lround(100.0f * f.corr);
    if (std::abs(key - fxLayerKey) > 0.0001)
    {
        fxLayerKey = key;
        drawFxLayer();
    }
}
