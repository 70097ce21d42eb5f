/*
 * Shows the current preset's name as a dot matrix and turns clicks into preset changes. A click
 * goes from mouseDown to stepPreset or, through a menu, to choosePreset; both set the city
 * parameter, apply the matching bank record and repaint, and paint then works the text out afresh.
 * While the screen is on its tweak page, clicks move through tweak items instead. The choice list
 * is read once at construction and the bank on each use, so the code allows for different lengths
 * and for having no screen.
 */
#include "editor/CityDisplay.h"

#include "editor/EditorFonts.h"
#include "editor/KorvalenMenuLnF.h"
#include "editor/PresetCode.h"
#include "editor/VekScreen.h"
#include "engine/ParameterGesture.h"
#include "engine/VekAudioProcessor.h"

#include <cmath>

namespace
{
constexpr int copyCodeItem = 1;

// The arrows take columns 0 to 3 and 53 to 56 and the text columns 6 to 50, which leaves two blank
// columns on each side.
constexpr int matrixWidth = 57;
constexpr int matrixHeight = 11;
constexpr int matrixLitAlpha = 100;
constexpr float dotPitch = 2.0f;

const juce::Colour litLed(0xffff8a1a);
const juce::Colour darkLed(0xff3a2410);
const juce::Colour bevelBase(0xff1d1d23);

// The bevel's faces are one colour lit from above: each channel scaled and
// truncated.
juce::Colour bevelShade(float factor)
{
    auto channel = [factor](juce::uint8 c) { return (juce::uint8)juce::jmin(255, (int)((float)c * factor)); };
    return juce::Colour(channel(bevelBase.getRed()), channel(bevelBase.getGreen()),
                        channel(bevelBase.getBlue()));
}

void fillQuad(juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c,
              juce::Point<float> d, float factor)
{
    juce::Path p;
    p.startNewSubPath(a);
    p.lineTo(b);
    p.lineTo(c);
    p.lineTo(d);
    p.closeSubPath();
    g.setColour(bevelShade(factor));
    g.fillPath(p);
}

// The four quads share their corner points, so the bevel meets in mitres. The dark top and bright
// bottom make the frame look sunken under light from above. The glass is inset by 6.5 with radius
// 2, values that drawGlow repeats.
void drawBezel(juce::Graphics& g, juce::Rectangle<float> r)
{
    const float X = r.getX(), Y = r.getY(), W = r.getWidth(), H = r.getHeight();
    const juce::Rectangle<float> inner(X + 5.0f, Y + 5.0f, juce::jmax(W - 10.0f, 0.0f),
                                       juce::jmax(H - 10.0f, 0.0f));
    const juce::Point<float> tl(X, Y), tr(X + W, Y), br(X + W, Y + H), bl(X, Y + H);

    fillQuad(g, tl, tr, inner.getTopRight(), inner.getTopLeft(), 0.3f);
    fillQuad(g, inner.getBottomLeft(), inner.getBottomRight(), br, bl, 1.55f);
    fillQuad(g, tl, inner.getTopLeft(), inner.getBottomLeft(), bl, 0.62f);
    fillQuad(g, inner.getTopRight(), tr, br, inner.getBottomRight(), 0.95f);

    g.setColour(juce::Colour(0xff060607));
    g.fillRoundedRectangle(inner, 2.5f);
    g.setColour(juce::Colour(0xff030304));
    g.fillRoundedRectangle(X + 6.5f, Y + 6.5f, juce::jmax(W - 13.0f, 0.0f), juce::jmax(H - 13.0f, 0.0f),
                           2.0f);

    g.setColour(juce::Colours::black.withAlpha(0.75f));
    g.drawRoundedRectangle(X + 0.5f, Y + 0.5f, juce::jmax(W - 1.0f, 0.0f), juce::jmax(H - 1.0f, 0.0f), 4.0f,
                           1.1f);
    g.setColour(juce::Colours::white.withAlpha(0.06f));
    g.drawRoundedRectangle(X - 0.6f, Y + 0.2f, W + 1.2f, H + 1.2f, 4.5f, 1.0f);
}

// The text and the two arrows as the pixels of the LED matrix.
juce::Image renderMatrix(const juce::String& text, juce::Colour led)
{
    juce::Image matrix(juce::Image::ARGB, matrixWidth, matrixHeight, true, juce::SoftwareImageType());
    juce::Graphics g(matrix);
    g.setColour(led);
    // Each arrow is four columns, 1, 3, 5 and 7 dots high around row 5, with the tip on the outer
    // edge.
    for (int i = 0; i < 4; ++i)
    {
        g.fillRect(i, 5 - i, 1, 2 * i + 1);
        g.fillRect(matrixWidth - 1 - i, 5 - i, 1, 2 * i + 1);
    }
    g.setFont(editorfonts::consolas(10.0f));
    g.drawText(text, juce::Rectangle<int>(6, 0, 45, matrixHeight), juce::Justification::centred, true);
    return matrix;
}

void drawDots(juce::Graphics& g, const juce::Image& matrix, juce::Rectangle<float> r, bool lit,
              juce::Colour led)
{
    // At two pixels per dot the matrix is drawn twice matrixWidth wide, so half of it is
    // matrixWidth itself. This holds only for a dotPitch of 2.
    const float ox = r.getX() + r.getWidth() / 2.0f - (float)matrixWidth;
    const float oy = r.getY() + r.getHeight() / 2.0f - (float)matrixHeight;
    const auto halo = led.withAlpha(0.42f);
    const auto body = led.brighter(0.25f).withAlpha(0.85f);
    const juce::Colour core(0xffffeda0);

    const juce::Image::BitmapData pixels(matrix, juce::Image::BitmapData::readOnly);
    for (int py = 0; py < matrixHeight; ++py)
        for (int px = 0; px < matrixWidth; ++px)
        {
            // Text can come out antialiased; the threshold turns each cell fully on or off.
            if (pixels.getPixelColour(px, py).getAlpha() < matrixLitAlpha)
                continue;
            const float cx = ox + dotPitch * (float)px, cy = oy + dotPitch * (float)py;
            if (lit)
            {
                // Halos are 5 pixels wide at a pitch of 2, so they spill over neighbours. Each dot
                // is finished before the next, so a later halo also tints dots already drawn.
                g.setColour(halo);
                g.fillEllipse(cx - 1.5f, cy - 1.5f, 5.0f, 5.0f);
                g.setColour(body);
                g.fillEllipse(cx - 0.6f, cy - 0.6f, 3.2f, 3.2f);
                g.setColour(core);
                g.fillEllipse(cx + 0.15f, cy + 0.15f, 1.55f, 1.55f);
                g.setColour(juce::Colours::white);
                g.fillEllipse(cx + 0.45f, cy + 0.4f, 1.05f, 1.05f);
            }
            else
            {
                g.setColour(led);
                g.fillEllipse(cx + 0.45f, cy + 0.45f, 0.95f, 0.95f);
            }
        }
}

// Orange light leaking out of the glass onto the bezel, falling off with the
// distance from the glass's rounded outline.
void drawGlow(juce::Graphics& g, juce::Rectangle<float> r)
{
    // Image coordinates are taken as r's own, so r has to start at (0, 0), as the local bounds
    // passed by paint do.
    const int w = (int)std::ceil(r.getWidth()), h = (int)std::ceil(r.getHeight());
    if (w <= 0 || h <= 0)
        return;
    const juce::Rectangle<float> glass(r.getX() + 6.5f, r.getY() + 6.5f,
                                       juce::jmax(r.getWidth() - 13.0f, 0.0f),
                                       juce::jmax(r.getHeight() - 13.0f, 0.0f));
    const float sx = glass.getCentreX(), sy = glass.getCentreY();
    const float hx = glass.getWidth() / 2.0f, hy = glass.getHeight() / 2.0f;

    juce::Image glow(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    {
        juce::Image::BitmapData out(glow, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < h; ++y)
        {
            const float qy = std::abs((float)y + 0.5f - sy) - (hy - 2.0f);
            auto* row = reinterpret_cast<juce::PixelARGB*>(out.getLinePointer(y));
            for (int x = 0; x < w; ++x)
            {
                const float qx = std::abs((float)x + 0.5f - sx) - (hx - 2.0f);
                const float ax = juce::jmax(qx, 0.0f), ay = juce::jmax(qy, 0.0f);
                const float d = std::sqrt(ax * ax + ay * ay) + juce::jmin(juce::jmax(qx, qy), 0.0f) - 2.0f;
                if (d <= 0.0f)
                    continue;
                const float a = 0.2f * std::exp(-d / 3.8f);
                // PixelARGB holds premultiplied values, so the orange (255, 150, 40) is scaled by
                // a. At d = 3.8, a is about 0.074 and the pixel gets alpha 18, red 18, green 11
                // and blue 2.
                row[x].setARGB((juce::uint8)(255.0f * a), (juce::uint8)(255.0f * a),
                               (juce::uint8)(150.0f * a), (juce::uint8)(40.0f * a));
            }
        }
    }
    g.drawImageAt(glow, 0, 0);
}
PresetSnapshot bankSnapshot(const VekScreen* screen)
{
    if (screen == nullptr || screen->processor == nullptr)
        return {};
    return screen->processor->presetBank.getSnapshot();
}

// Writing index i sets i / (n - 1); a list of one choice has only index 0.
float indexToNormalised(int index, int n)
{
    return n > 1 ? (float)index / (float)(n - 1) : 0.0f;
}

} // namespace

// If city is missing or not a choice parameter, choiceNames stays empty, and painting and stepping
// do nothing.
CityDisplay::CityDisplay(juce::AudioProcessorValueTreeState& parameterTree, VekScreen* screenToUse)
    : parameters(&parameterTree), screen(screenToUse), cityParameter(parameterTree.getParameter("city"))
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(cityParameter))
        choiceNames = choice->choices;
    setRepaintsOnMouseActivity(true);
}

CityDisplay::~CityDisplay() = default;

// Inverse of indexToNormalised: with five choices, a value of 0.75 gives lround(3.0) = 3. Returns
// -1 when there is nothing to select; a value that is not finite gives 0, because lround has no
// defined result for it.
int CityDisplay::selectedIndex() const
{
    const int n = choiceNames.size();
    if (cityParameter == nullptr || n == 0)
        return -1;
    const float value = cityParameter->getValue();
    if (!std::isfinite(value))
        return 0;
    return juce::jlimit(0, n - 1, (int)std::lround(value * (float)(n - 1)));
}

bool CityDisplay::onTweakPage() const
{
    return screen != nullptr && screen->page == VekScreen::tweakPage;
}

juce::String CityDisplay::displayText() const
{
    if (onTweakPage())
        return VekScreen::tweakItems[(size_t)juce::jlimit(0, VekScreen::numTweakItems - 1,
                                                          screen->tweakIndex)]
            .label;

    const auto bank = bankSnapshot(screen);
    const int idx = selectedIndex();
    if (juce::isPositiveAndBelow(idx, bank.presets.size()))
        return bank.presets.getReference(idx).name;
    return "---";
}

void CityDisplay::paint(juce::Graphics& g)
{
    if (cityParameter == nullptr || choiceNames.isEmpty())
        return;

    const auto text = displayText();
    const auto* power = parameters->getRawParameterValue("power");
    // A missing power parameter counts as off. The flag is read on its own, so relaxed ordering is
    // enough.
    const bool lit = power != nullptr && power->load(std::memory_order_relaxed) > 0.5f;
    const auto led = lit ? litLed : darkLed;
    const auto r = getLocalBounds().toFloat();

    drawBezel(g, r);
    drawDots(g, renderMatrix(text, led), r, lit, led);
    if (lit)
        drawGlow(g, r);
}

// The menus answer later, when this component may be gone, so their callbacks hold a SafePointer.
// The middle 30 percent opens the preset menu and the sides step: at width 200, x = 60 steps back
// and x = 100 opens the menu. On the tweak page any click but a right click steps, in the
// direction of the half it falls in.
void CityDisplay::mouseDown(const juce::MouseEvent& event)
{
    juce::Component::SafePointer<CityDisplay> safe(this);
    if (event.mods.isRightButtonDown())
    {
        makeCodeMenu().showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this),
                                     [safe](int result) { codeMenuResult(safe, result); });
        return;
    }

    const float u = event.position.x / (float)juce::jmax(getWidth(), 1);
    if (u < 0.35f || u > 0.65f || onTweakPage())
    {
        stepPreset(u < 0.5f ? -1 : 1);
        return;
    }

    auto menu = makePresetMenu();
    if (menu.getNumItems() == 0)
        return;
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this),
                       [safe](int result) { presetMenuResult(safe, result); });
}

juce::PopupMenu CityDisplay::makePresetMenu() const
{
    juce::PopupMenu menu;
    if (cityParameter == nullptr)
        return menu;
    const auto bank = bankSnapshot(screen);
    const int idx = selectedIndex();
    // Only slots present in both lists are offered. Ids start at 1 because a dismissed menu
    // reports 0.
    const int count = juce::jmin(bank.presets.size(), choiceNames.size());
    for (int i = 0; i < count; ++i)
        menu.addItem(i + 1, bank.presets.getReference(i).name, true, i == idx);
    return menu;
}

juce::PopupMenu CityDisplay::makeCodeMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel(&getMenuLookAndFeel());
    menu.addItem(copyCodeItem, "COPY PRESET CODE");
    return menu;
}

void CityDisplay::presetMenuResult(juce::Component::SafePointer<CityDisplay> display, int result)
{
    if (auto* d = display.getComponent())
        d->choosePreset(result);
}

void CityDisplay::codeMenuResult(juce::Component::SafePointer<CityDisplay> display, int result)
{
    if (result != copyCodeItem)
        return;
    if (auto* d = display.getComponent())
        d->copyPresetCode();
}

// Moves one step and wraps at both ends. The early return applies on the tweak page too, and a
// true onTweakPage guarantees that screen is not null.
void CityDisplay::stepPreset(int direction)
{
    const int n = choiceNames.size();
    if (cityParameter == nullptr || n == 0)
        return;

    if (onTweakPage())
    {
        const int current = juce::jlimit(0, VekScreen::numTweakItems - 1, screen->tweakIndex);
        screen->tweakIndex = ((current + direction) % VekScreen::numTweakItems + VekScreen::numTweakItems) %
                             VekScreen::numTweakItems;
        screen->drawTweakLayer();
        repaint();
        return;
    }

    // A negative left operand gives a negative remainder in C++, so n is added before the second
    // one: from index 0 with direction -1 and n = 5, -1 becomes 4.
    const int next = ((selectedIndex() + direction) % n + n) % n;
    setParameterWithGesture(cityParameter, indexToNormalised(next, n));
    const auto bank = bankSnapshot(screen);
    // The slot's record is applied after the selection moves; past the end of the bank only the
    // city parameter is set.
    if (juce::isPositiveAndBelow(next, bank.presets.size()))
        applyPresetRecord(*parameters, bank.presets.getReference(next));
    repaint();
}

// Takes the menu's one-based id. The range test rejects 0 from a dismissed menu, and the bank is
// read again because it may have changed while the menu was open.
void CityDisplay::choosePreset(int result)
{
    const int n = choiceNames.size();
    if (cityParameter == nullptr || result < 1 || result > n)
        return;

    const int i = result - 1;
    setParameterWithGesture(cityParameter, indexToNormalised(i, n));
    const auto bank = bankSnapshot(screen);
    if (juce::isPositiveAndBelow(i, bank.presets.size()))
        applyPresetRecord(*parameters, bank.presets.getReference(i));
    repaint();
}

juce::String CityDisplay::presetCodeText() const
{
    return buildPresetCode(*parameters, bankSnapshot(screen), selectedIndex());
}

// The clipboard is filled even without a screen; only the confirmation message needs one.
void CityDisplay::copyPresetCode()
{
    juce::SystemClipboard::copyTextToClipboard(presetCodeText());
    if (screen != nullptr)
        screen->showMessage("PRESET CODE COPIED");
}
