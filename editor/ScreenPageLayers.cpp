/*
 * Paints the screen's still layers, text and plain shapes, into 32-bit pixel buffers that keep
 * their content until the next draw call. Each draw method hands paintLayer a painter, which runs
 * on a cleared canvas whose pixels are then copied out. The toast, the scroll position, the
 * hovered button and the parameter values are read at that moment, so a change to one of them
 * shows only after the matching draw method runs again. For the TWEAK value refreshTweakLayer sees
 * to that, by comparing the frame's value with the one last drawn.
 */
#include "editor/VekScreen.h"
#include "engine/ParameterChoices.h"

#include "editor/EditorFonts.h"
#include "editor/ScreenControls.h"
#include "engine/ValueMappings.h"
#include "engine/VekAudioProcessor.h"

#include <cstring>

// The order here is the scrolling order, and setupRow and setupScroll count in it. The third entry
// picks how drawSetupLayer shows the value: twelve blocks, ON or OFF, or a text.
const std::array<VekScreen::SetupRow, VekScreen::numSetupRows> VekScreen::setupRows{{
    {"DEPTH", param::amount, barRow},      {"RATE", param::rate, barRow},
    {"NOISE", param::noise, barRow},       {"FILTER", param::filter, barRow},
    {"LOW CUT", param::locut, barRow},     {"DRIVE", param::drive, barRow},
    {"CRUSH", param::crush, barRow},       {"MIX", param::mix, barRow},
    {"PITCH", param::pitch, barRow},       {"REVERSE", param::reverse, barRow},
    {"ECHO", param::echo, barRow},         {"REVERB", param::verb, barRow},
    {"TAPE WEAR", param::wear, barRow},    {"STEREO", param::stereo, switchRow},
    {"MEMCARD", param::adpcm, barRow},     {"ASSET RATE", param::srate, choiceRow},
    {"HALL", param::hall, barRow},         {"TV SET", param::tvset, barRow},
    {"DISC SKIP", param::skip, barRow},    {"SLAM", param::slam, barRow},
    {"SPU NOISE", param::nspu, switchRow}, {"MODE", param::city, choiceRow},
}};

// Indexed by tweakIndex. drawTweakLayer prints whichever item is chosen as a percentage of its
// normalised value, so a parameter with a switch or a list of choices would read wrongly here.
const std::array<VekScreen::TweakItem, VekScreen::numTweakItems> VekScreen::tweakItems{{
    {"DEPTH", param::amount},
    {"RATE", param::rate},
    {"NOISE", param::noise},
    {"FILTER", param::filter},
    {"LOW CUT", param::locut},
    {"DRIVE", param::drive},
    {"CRUSH", param::crush},
    {"MIX", param::mix},
    {"TAPE WEAR", param::wear},
}};

// The index is the button number that drawSetupLayer loops over. That method writes the fifth
// button's text itself, because it changes while the match is listening.
const std::array<const char*, 5> VekScreen::setupButtonLabels{{"EQ", "DELAY", "STEREO", "IMAGER", "AI"}};

namespace
{
const juce::Colour setupLight{0xfff2f4f8}, setupDark{0xff1c2c9c};
const juce::Colour tweakColour{0xffdfffe4};
const juce::Colour splashColour{0xfff4f5f8};
using screencontrols::setupButtonHeight, screencontrols::setupButtonWidth, screencontrols::setupButtonY,
    screencontrols::setupSlotPitch, screencontrols::setupSlotTop;

// Draws in the colour the caller has set. The rule under the title is centred on the 210 wide
// layer: (210 - 98) / 2 = 56.
void drawTitle(juce::Graphics& g, const char* title)
{
    g.setFont(editorfonts::consolas(12.0f));
    g.drawText(title, 0, 8, 210, 14, juce::Justification::centred, true);
    g.fillRect(56, 25, 98, 1);
}

// A four-pointed star of radius 3.4 in the current colour. The control points sit at 0.18 of the
// radius (0.612), close to the centre, which bends the sides inwards.
void drawSparkle(juce::Graphics& g, float cx, float cy)
{
    juce::Path sparkle;
    sparkle.startNewSubPath(cx, cy - 3.4f);
    sparkle.quadraticTo(cx + 0.612f, cy - 0.612f, cx + 3.4f, cy);
    sparkle.quadraticTo(cx + 0.612f, cy + 0.612f, cx, cy + 3.4f);
    sparkle.quadraticTo(cx - 0.612f, cy + 0.612f, cx - 3.4f, cy);
    sparkle.quadraticTo(cx - 0.612f, cy - 0.612f, cx, cy - 3.4f);
    sparkle.closeSubPath();
    g.fillPath(sparkle);
}
} // namespace

// Uses the caller's font but sets its own colours and leaves the light one behind, so a caller
// that goes on drawing must set its colour again. Both the shadow and the text are drawn twice,
// one pixel apart, which thickens the strokes.
void drawShadowedText(juce::Graphics& g, const juce::String& text, int x, int y, int width,
                      juce::Justification justification)
{
    constexpr int height = 15;
    g.setColour(juce::Colour(0xff050507));
    g.drawText(text, x + 1, y + 1, width, height, justification, true);
    g.drawText(text, x + 2, y + 1, width, height, justification, true);
    g.setColour(juce::Colour(0xfff4f4f6));
    g.drawText(text, x, y, width, height, justification, true);
    g.drawText(text, x + 1, y, width, height, justification, true);
}

// Runs the painter before it returns, so painters may capture the caller's locals by reference.
// The layer's former content is replaced as a whole; whatever the painter leaves alone comes out
// transparent.
void VekScreen::paintLayer(Layer& layer, const std::function<void(juce::Graphics&)>& painter)
{
    juce::Image canvas(juce::Image::ARGB, layerWidth, layerHeight, true, juce::SoftwareImageType());
    {
        // The inner block ends the Graphics object before the pixels are read, so that its drawing
        // is complete by then.
        juce::Graphics g(canvas);
        painter(g);
    }
    layer.resize(layerPixels);
    // Copied line by line, because an image's lines may be further apart in memory than their
    // visible width.
    const juce::Image::BitmapData data(canvas, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < layerHeight; ++y)
        std::memcpy(layer.data() + (size_t)(y * layerWidth), data.getLinePointer(y),
                    sizeof(uint32_t) * (size_t)layerWidth);
}

void VekScreen::drawMessageOverlay(juce::Graphics& g, int shownPage) const
{
    // With no toast nothing is drawn and the colour and font stay as they were; otherwise both are
    // changed.
    if (!toastVisible || toastText.isEmpty())
        return;
    const auto& place = pageRow(shownPage).message;
    g.setFont(editorfonts::consolas(12.0f));
    drawShadowedText(g, toastText, place.x, place.y, place.width, place.justification);
}

void VekScreen::drawPlayLayer()
{
    paintLayer(playLayer,
               [this](juce::Graphics& g)
               {
                   g.setFont(editorfonts::consolas(14.0f));
                   // The literal holds UTF-8 bytes beyond ASCII, which juce::String's plain char
                   // constructor does not take, hence fromUTF8.
                   drawShadowedText(g, juce::String::fromUTF8("PLAY\xe2\x96\xb6"), 15, 10, 96,
                                    juce::Justification::centredLeft);
                   g.setFont(editorfonts::consolas(12.0f));
                   drawShadowedText(g, "SP", 15, 123, 40, juce::Justification::centredLeft);
                   drawShadowedText(g, "--:--", 148, 123, 46, juce::Justification::centredRight);
                   drawMessageOverlay(g, playPage);
               });
}

void VekScreen::drawScopeMessageLayer()
{
    paintLayer(scopeMessageLayer, [this](juce::Graphics& g) { drawMessageOverlay(g, scopePage); });
}

void VekScreen::drawSetupLayer()
{
    paintLayer(
        setupLayer,
        [this](juce::Graphics& g)
        {
            g.setColour(setupLight);
            if (toastVisible && toastText.isNotEmpty())
            {
                // The message takes the title's place: every row and button stays readable.
                g.fillRect(56, 25, 98, 1);
                drawMessageOverlay(g, setupPage);
                g.setColour(setupLight);
            }
            else
            {
                drawTitle(g, "SETUP");
            }

            // Limits a local copy only; setupScroll itself keeps its value. The rows and both
            // arrows below use this copy, so they agree with each other.
            const int scroll = juce::jlimit(0, maxSetupScroll, setupScroll);
            g.setColour(setupLight.withAlpha(0.85f));
            for (int i = 0; i < 4; ++i)
            {
                // Four lines, 1, 3, 5 and 7 pixels wide, build a triangle. This one has its tip at
                // the top, at y 26, and shows while rows are hidden above; the other has its tip
                // at y 115 and shows while rows are hidden below.
                if (scroll > 0)
                    g.fillRect(198 - i, 26 + i, 1 + 2 * i, 1);
                if (scroll < maxSetupScroll)
                    g.fillRect(198 - i, 115 - i, 1 + 2 * i, 1);
            }

            std::unique_ptr<PresetSnapshot> bank; // taken only when the MODE row shows
            for (int i = 0; i < numVisibleSetupRows; ++i)
            {
                const int y = setupSlotTop + setupSlotPitch * i;
                const int r = scroll + i;
                if (r >= numSetupRows)
                    break;
                const auto& row = setupRows[(size_t)r];

                juce::Colour text = setupLight;
                if (r == setupRow)
                {
                    // The chosen row gets a light bar and dark text. The value further down uses
                    // the same text colour, so that it stays readable on the bar.
                    g.setColour(setupLight);
                    g.fillRect(8, y - 1, 194, 9);
                    text = setupDark;
                }
                g.setColour(text);
                g.setFont(editorfonts::consolas(9.0f));
                g.drawText(row.label, 14, y, 86, 9, juce::Justification::centredLeft, true);

                auto* p = parameters->getParameter(param::idOf(row.parameter));
                // A row whose parameter does not exist keeps its label and shows no value.
                if (p == nullptr)
                    continue;
                const float v = p->getValue();

                if (row.kind == barRow)
                {
                    // A value of 0.5 gives 6, so the blocks at x 104 to 144 are full squares and
                    // the remaining six are thin dashes.
                    const int lit = mapping::roundForReadout(v * 12.0f);
                    for (int k = 0; k < 12; ++k)
                    {
                        const int x = 104 + 8 * k;
                        if (k < lit)
                        {
                            g.setColour(text);
                            g.fillRect(x, y + 1, 6, 6);
                        }
                        else
                        {
                            g.setColour(text.withAlpha(0.55f));
                            g.fillRect(x, y + 3, 6, 2);
                        }
                    }
                }
                else
                {
                    juce::String value;
                    if (row.kind == switchRow)
                        value = v > 0.5f ? "ON" : "OFF";
                    else if (row.parameter == param::city)
                    {
                        // One snapshot serves the whole draw, and none is taken while the row is
                        // scrolled out of view.
                        if (bank == nullptr)
                            bank = std::make_unique<PresetSnapshot>(processor->presetBank.getSnapshot());
                        // Turns the normalised value back into a choice index. With 11 characters,
                        // for example, 0.5 * 10 gives index 5.
                        const int idx = (int)juce::jlimit(0L, (long)param::numCharacters - 1,
                                                          std::lround(v * (float)(param::numCharacters - 1)));
                        // The bank may hold fewer presets than there are characters, so the index
                        // is checked against its size before use.
                        value = idx < bank->presets.size() ? bank->presets.getReference(idx).name
                                                           : juce::String("---");
                    }
                    else
                        value = p->getCurrentValueAsText();
                    g.setColour(text);
                    g.drawText(value, 104, y, 96, 9, juce::Justification::centredLeft, true);
                }
            }

            g.setColour(setupLight.withAlpha(0.95f));
            g.fillRect(8, 119, 194, 1);

            // Read once, so that the button's fill and its text cannot disagree if the state
            // changes during the draw.
            const bool listening = processor->matchState.load() == (int)MatchState::listening;
            for (int b = 0; b < 5; ++b)
            {
                const int x = screencontrols::setupButtonLeft(b);
                const bool lit = (b == 4 && listening) || b == setupHoverButton;
                juce::Colour text = setupLight;
                if (lit)
                {
                    g.setColour(setupLight);
                    g.fillRect(x, setupButtonY, setupButtonWidth, setupButtonHeight);
                    text = setupDark;
                }
                else
                {
                    g.setColour(setupLight.withAlpha(0.85f));
                    g.drawRect(x, setupButtonY, setupButtonWidth, setupButtonHeight, 1);
                }
                g.setColour(text);
                g.setFont(editorfonts::consolas(8.0f));
                if (b == 4 && !listening)
                {
                    drawSparkle(g, (float)x + 10.8f, 133.5f);
                    g.drawText("AI", x + 12, setupButtonY, 24, setupButtonHeight,
                               juce::Justification::centred, true);
                }
                else
                {
                    g.drawText(b == 4 ? "AI..." : setupButtonLabels[(size_t)b], x, setupButtonY,
                               setupButtonWidth, setupButtonHeight, juce::Justification::centred, true);
                }
            }
        });
}

void VekScreen::drawSplashLayer()
{
    // Lives until paintLayer has returned, which the painter's reference to it relies on.
    const auto bank = processor->presetBank.getSnapshot();
    paintLayer(splashLayer,
               [&bank](juce::Graphics& g)
               {
                   g.setColour(splashColour);
                   g.setFont(editorfonts::consolas(30.0f));
                   g.drawText(bank.title, 0, 36, 210, 34, juce::Justification::centred, true);
                   g.setFont(editorfonts::consolas(11.0f));
                   g.drawText(bank.channelLabel, 0, 84, 210, 14, juce::Justification::centred, true);
               });
}

void VekScreen::drawTweakLayer()
{
    // The index is limited to the table, so one out of range shows the first or last item. A
    // missing parameter reads as 0 %.
    const auto& item = tweakItems[(size_t)juce::jlimit(0, numTweakItems - 1, tweakIndex)];
    const auto* p = parameters->getParameter(param::idOf(item.parameter));
    const float v = p != nullptr ? p->getValue() : 0.0f;
    // Kept for refreshTweakLayer, which measures the next change from the value drawn here.
    tweakValue = v;

    paintLayer(tweakLayer,
               [this, &item, v](juce::Graphics& g)
               {
                   g.setColour(tweakColour);
                   drawTitle(g, "TWEAK");
                   drawMessageOverlay(g, tweakPage);
                   // The overlay may have left its own colour behind.
                   g.setColour(tweakColour);
                   g.setFont(editorfonts::consolas(16.0f));
                   g.drawText(item.label, 0, 44, 210, 18, juce::Justification::centred, true);
                   g.setFont(editorfonts::consolas(24.0f));
                   g.drawText(juce::String(mapping::roundForReadout(v * 100.0f)) + " %", 0, 96, 210, 26,
                              juce::Justification::centred, true);
               });
}

void VekScreen::refreshTweakLayer()
{
    // Changes are measured from the last drawn value, not from the last frame, so a slow drift
    // adds up: from 0.500, a move to 0.503 keeps the layer and 0.505 redraws it.
    if (std::abs(frame.tv - tweakValue) > 0.004f)
        drawTweakLayer();
}
