/*
 * Handles the mouse on the EQ page: dragging nodes, the right-click menu of a band, the edit box
 * with its knobs and buttons, the wheel and the double click. A press picks the target with
 * findEqNodeAt, nodeMenuItemAt or hitTestPopup and stores it in members, and the drag methods then
 * work from that stored state. Menu and edit box exclude each other: opening one sets the other's
 * band to -1, which means closed. Clicks and wheel steps write in complete gestures, a box knob
 * opens a gesture on the press, and node drags write bare values.
 */
#include "editor/ScreenEqFxTexts.h"
#include "editor/VekScreen.h"
#include "engine/ParameterChoices.h"

#include "engine/ParameterGesture.h"
#include "engine/ValueMappings.h"
#include "engine/VekAudioProcessor.h"

#include <cmath>

namespace
{
// The component is 522 x 358: horizontal screen units count 1.458 times a vertical one.
constexpr float screenAspect = 1.458f;
// Squared, so that no root is needed; the radius is about 0.11 of a vertical unit.
constexpr float nodeGrabRadiusSquared = 0.012f;
// A knob's whole range takes 0.625 of the component's height.
constexpr float editKnobRangePerHeight = 1.6f;
constexpr float wheelQStep = 0.35f;
constexpr float newBandQ = 0.45f;

float frequencyAt(float u)
{
    return mapping::bandFrequencyHz(juce::jlimit(0.0f, 1.0f, u));
}

// A band's gain from the pointer's height: 0 dB at v = -0.08, 20 dB per screen unit.
float bandGainNormalisedAt(float v)
{
    // The inverse of gainToV in the display data, so a dragged node stays under the pointer: v =
    // -0.38 gives +6 dB.
    const float db = juce::jlimit(-12.0f, 12.0f, -(v + 0.08f) * 20.0f);
    return mapping::bandGainToNormalised(db);
}

juce::String bandId(int band, const char* suffix)
{
    return "eq" + juce::String(band) + suffix;
}

bool isBand(int node)
{
    // Leaves out nodes 0 and 9, the two cut filters, and -1 for no node.
    return node >= 1 && node <= param::numBands;
}

void toggleWithGesture(juce::RangedAudioParameter* parameter)
{
    if (parameter != nullptr)
        setParameterWithGesture(parameter, parameter->getValue() > 0.5f ? 0.0f : 1.0f);
}

// Steps a choice to its next entry, from the last back to the first.
void stepChoiceWithGesture(juce::RangedAudioParameter* parameter, int count)
{
    if (parameter == nullptr)
        return;
    // The choice index is normalised as index / (count - 1), so count must be at least 2. With 4
    // entries, 0.667 is index 2 and steps to 1.0; 1.0 is index 3 and wraps to 0.
    const int next = ((int)std::lroundf(parameter->getValue() * (float)(count - 1)) + 1) % count;
    setParameterWithGesture(parameter, (float)next / (float)(count - 1));
}
} // namespace

int VekScreen::findEqNodeAt(juce::Point<float> position) const
{
    const auto p = pointerUnitsAt(position);
    // Starting from the grab radius means a node must lie within it to be found at all; after that
    // the nearest wins, and on a tie the lower number.
    float best = nodeGrabRadiusSquared;
    int found = -1;
    for (int n = 0; n < 10; ++n)
    {
        if (!eqNodeShown[(size_t)n])
            continue;
        // u runs 0..1 while v runs -1..1, hence the factor 2; the aspect then makes the grab area
        // round on screen.
        const float dx = 2.0f * (p.u - eqNodeU[(size_t)n]) * screenAspect;
        const float dy = p.v - eqNodeV[(size_t)n];
        const float d2 = dx * dx + dy * dy;
        if (d2 < best)
        {
            best = d2;
            found = n;
        }
    }
    return found;
}

void VekScreen::openNodeMenu(int band, juce::Point<float> position)
{
    const auto p = pointerUnitsAt(position);
    // Setting the band is what opens the menu. The edit box is closed with it, so only one of the
    // two can take the next press.
    nodeMenuBand = band;
    nodeMenuHover = -1;
    editBoxBand = -1;
    editBoxHover = -1;
    // The menu opens slightly right of and below the pointer, held within fixed limits: at lx =
    // 150 it opens at 120.
    nodeMenuX = juce::jlimit(14, 120, 4 + (int)p.lx);
    nodeMenuY = juce::jlimit(12, 94, 3 + (int)p.ly);
}

int VekScreen::nodeMenuItemAt(juce::Point<float> position) const
{
    if (nodeMenuBand < 1 || getWidth() <= 0 || getHeight() <= 0)
        return -1;
    const auto p = pointerUnitsAt(position);
    if (p.lx < (float)nodeMenuX || p.lx >= (float)(nodeMenuX + eqfx::nodeMenuWidth))
        return -1;
    // floor and not a plain cast: a cast would round -0.3 up to 0 and let a press just above the
    // list hit the first item.
    const int item = (int)std::floor((p.ly - (float)(nodeMenuY + eqfx::nodeMenuItemTop)) /
                                     (float)eqfx::nodeMenuItemHeight);
    return item >= 0 && item < eqfx::nodeMenuItemCount ? item : -1;
}

void VekScreen::applyNodeMenuItem(int item)
{
    const int band = nodeMenuBand;
    // The ids below are built from this number, so a closed menu's -1 must not get through.
    if (!isBand(band))
        return;
    auto* tree = parameters;
    switch (item)
    {
    // Removes the band: off, gain back to 0 dB, dyn off. deleteBand does the same for the edit
    // box, so the two should change together.
    case 0:
        setParameterWithGesture(tree->getParameter(bandId(band, "on")), 0.0f);
        setParameterWithGesture(tree->getParameter(bandId(band, "g")), 0.5f);
        setParameterWithGesture(tree->getParameter(bandId(band, "dyn")), 0.0f);
        break;
    case 1:
        toggleWithGesture(tree->getParameter(bandId(band, "dyn")));
        break;
    // Flattens the gain only; the band stays on.
    case 2:
        setParameterWithGesture(tree->getParameter(bandId(band, "g")), 0.5f);
        break;
    default:
        break;
    }
}

void VekScreen::placeEditBox(int band, juce::Point<float> position)
{
    const auto p = pointerUnitsAt(position);
    editBoxBand = band;
    editBoxHover = -1;
    nodeMenuBand = -1;
    nodeMenuHover = -1;
    // The box opens within tighter limits than moveEditBox allows, so it can still be moved a
    // little past each of them.
    editBoxX = juce::jlimit(12, 48, 6 + (int)p.lx);
    editBoxY = juce::jlimit(12, 72, (int)p.ly - 32);
}

int VekScreen::hitTestPopup(juce::Point<float> position) const
{
    using namespace eqfx;
    // Returns before the position is converted when no box is open or the component has no size.
    if (editBoxBand < 1 || getWidth() <= 0 || getHeight() <= 0)
        return partOutside;
    const auto p = pointerUnitsAt(position);
    const float bx = p.lx - (float)editBoxX;
    const float by = p.ly - (float)editBoxY;
    if (bx < 0.0f || by < 0.0f || bx >= (float)editBoxWidth || by >= (float)editBoxHeight)
        return partOutside;
    // Below the title strip the knobs come first, then the buttons; what is left is the body,
    // which moves the box.
    if (by >= (float)editBoxTitleHeight)
    {
        for (int k = 0; k < 3; ++k)
        {
            const float dx = bx - (float)editKnobCentreX[k];
            const float dy = by - (float)editKnobCentreY;
            // Adding the index relies on the three knob parts being numbered in sequence, in the
            // order of the centres. The buttons below rely on the same.
            if (dx * dx + dy * dy <= (float)(editKnobHitRadius * editKnobHitRadius))
                return partFreqKnob + k;
        }
        for (int j = 0; j < 3; ++j)
            if (bx >= (float)editButtonX && bx < (float)(editButtonX + editButtonWidth) &&
                by >= (float)editButtonTop[j] && by < (float)(editButtonTop[j] + editButtonHeight))
                return partTypeButton + j;
        return partBody;
    }
    // The title strip holds delete from 112 up to 134 and close from there to the right edge; the
    // rest of it moves the box.
    if (bx >= 112.0f && bx < 134.0f)
        return partDelete;
    if (bx >= 134.0f)
        return partClose;
    return partBody;
}

namespace
{
// Deleting switches the band off and resets what the user would have to undo
// by hand; its frequency, Q, type and channel stay for the next time.
void deleteBand(juce::AudioProcessorValueTreeState& tree, int band)
{
    setParameterWithGesture(tree.getParameter(bandId(band, "on")), 0.0f);
    setParameterWithGesture(tree.getParameter(bandId(band, "g")), 0.5f);
    setParameterWithGesture(tree.getParameter(bandId(band, "dyn")), 0.0f);
}
} // namespace

void VekScreen::editBoxMouseDown(const juce::MouseEvent& e)
{
    // Copied first because closeBox clears editBoxBand.
    const int band = editBoxBand;
    const auto closeBox = [this]
    {
        editBoxBand = -1;
        editBoxHover = -1;
    };

    // A right press closes the box in any case, and opens the menu if it lands on a band's node,
    // so one press can go from the box to another band.
    if (e.mods.isRightButtonDown())
    {
        closeBox();
        const int node = findEqNodeAt(e.position);
        if (isBand(node))
            openNodeMenu(node, e.position);
        return;
    }

    auto& tree = *parameters;
    const int part = hitTestPopup(e.position);
    switch (part)
    {
    case eqfx::partFreqKnob:
    case eqfx::partGainKnob:
    case eqfx::partQKnob:
    {
        // Indexed by the part itself, so the knob parts must be 0, 1 and 2 in this order.
        static const char* const suffixes[3]{"f", "g", "q"};
        if (auto* knobParameter = tree.getParameter(bandId(band, suffixes[part])))
        {
            editBoxDrag = part;
            // Value and height at the press are kept, because turnEditBoxKnob works from the start
            // and not from the last movement.
            editKnobStartValue = knobParameter->getValue();
            editKnobStartY = e.position.y;
            // The gesture is left open here, so the host sees the whole turn as one change;
            // gestureParameter remembers which parameter it belongs to.
            gestureParameter = knobParameter;
            knobParameter->beginChangeGesture();
        }
        break;
    }
    // The counts must match the parameters' choices: four band types here, three channel settings
    // below.
    case eqfx::partTypeButton:
        stepChoiceWithGesture(tree.getParameter(bandId(band, "t")), 4);
        break;
    case eqfx::partChannelButton:
        stepChoiceWithGesture(tree.getParameter(bandId(band, "ch")), 3);
        break;
    case eqfx::partSpectralButton:
        toggleWithGesture(tree.getParameter(bandId(band, "dyn")));
        break;
    case eqfx::partDelete:
        deleteBand(tree, band);
        closeBox();
        break;
    case eqfx::partBody:
    {
        const auto p = pointerUnitsAt(e.position);
        editBoxMoving = true;
        // Remembers where in the box the press landed, so the box does not jump to the pointer
        // when it starts to move.
        editBoxGrabX = p.lx - (float)editBoxX;
        editBoxGrabY = p.ly - (float)editBoxY;
        break;
    }
    default: // "X" and anywhere outside the box
        closeBox();
        break;
    }
}

void VekScreen::nodeMenuMouseDown(const juce::MouseEvent& e)
{
    const bool right = e.mods.isRightButtonDown();
    if (!right && getWidth() > 0 && getHeight() > 0)
    {
        const int item = nodeMenuItemAt(e.position);
        if (item >= 0)
            applyNodeMenuItem(item);
    }
    // Closed only after the item was applied, since applyNodeMenuItem reads nodeMenuBand. A left
    // press closes the menu even when it misses every item.
    nodeMenuBand = -1;
    nodeMenuHover = -1;
    if (right)
    {
        const int node = findEqNodeAt(e.position);
        if (isBand(node))
            openNodeMenu(node, e.position);
    }
}

bool VekScreen::eqRightMouseDown(const juce::MouseEvent& e)
{
    const int node = findEqNodeAt(e.position);
    // False tells the caller that no band was hit and no menu opened; the cut filters have none.
    if (!isBand(node))
        return false;
    openNodeMenu(node, e.position);
    return true;
}

void VekScreen::eqLeftMouseDown(const juce::MouseEvent& e)
{
    // Only this press may start a node drag; nothing earlier carries over.
    eqDragNode = -1;

    const int lines = matchLines.size();
    if (lines > 0)
    {
        const auto p = pointerUnitsAt(e.position);
        const auto box = eqfx::matchBoxArea(matchLines).toFloat();
        // A press on the box of match lines dismisses it and ends here, so it cannot grab a node
        // lying underneath.
        if (p.lx >= box.getX() && p.lx < box.getRight() && p.ly >= box.getY() && p.ly < box.getBottom())
        {
            matchLines.clear();
            ++matchLinesVersion;
            return;
        }
    }

    eqDragNode = findEqNodeAt(e.position);
    // The press already counts as the first drag step, so the node moves to the pointer even
    // without any movement.
    if (eqDragNode >= 0)
        dragEqNode(e);
}

void VekScreen::dragEqNode(const juce::MouseEvent& e)
{
    if (eqDragNode < 0 || eqDragNode > 9)
        return;
    if (page != eqPage)
    {
        // The page changed under the drag: the node is no longer on screen.
        eqDragNode = -1;
        return;
    }
    auto& tree = *parameters;
    const auto p = pointerUnitsAt(e.position);
    const float u = juce::jlimit(0.0f, 1.0f, p.u);
    // Only the two cut filters need the frequency in Hz. A band stores its place on the axis, so u
    // is its value as it stands.
    const float hz = frequencyAt(u);

    // Node drags set their values without a gesture: the host sees the values alone.
    if (eqDragNode == 0)
        setParameterValue(tree.getParameter("locut"), mapping::lowCutToNormalised(hz));
    else if (eqDragNode == 9)
        setParameterValue(tree.getParameter("filter"), mapping::filterToNormalised(hz));
    else
    {
        setParameterValue(tree.getParameter(bandId(eqDragNode, "f")), u);
        setParameterValue(tree.getParameter(bandId(eqDragNode, "g")), bandGainNormalisedAt(p.v));
    }
}

void VekScreen::turnEditBoxKnob(const juce::MouseEvent& e)
{
    if (editBoxDrag < 0 || gestureParameter == nullptr)
        return;
    // At least 1, so that a component without height does not divide by zero.
    const float h = (float)std::max(getHeight(), 1);
    // Moving up raises the value: 50 pixels in a height of 400 add 50 / 400 * 1.6 = 0.2 to the
    // value at the press.
    setParameterValue(gestureParameter,
                      editKnobStartValue + (editKnobStartY - e.position.y) / h * editKnobRangePerHeight);
}

void VekScreen::moveEditBox(const juce::MouseEvent& e)
{
    const auto p = pointerUnitsAt(e.position);
    editBoxX = juce::jlimit(4, 56, (int)(p.lx - editBoxGrabX));
    editBoxY = juce::jlimit(4, 80, (int)(p.ly - editBoxGrabY));
}

void VekScreen::eqMouseDoubleClick(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;
    const int node = findEqNodeAt(e.position);
    // On a band the double click opens its edit box; on a cut filter it does nothing; on an empty
    // place it adds a band.
    if (isBand(node))
    {
        eqDragNode = -1;
        placeEditBox(node, e.position);
        return;
    }
    if (node != -1)
        return;

    auto& tree = *parameters;
    // Takes the lowest band that is off. When all are on, nothing happens.
    for (int band = 1; band <= param::numBands; ++band)
    {
        auto* on = tree.getParameter(bandId(band, "on"));
        if (on == nullptr || on->getValue() > 0.5f)
            continue;
        const auto p = pointerUnitsAt(e.position);
        setParameterWithGesture(tree.getParameter(bandId(band, "f")), juce::jlimit(0.0f, 1.0f, p.u));
        setParameterWithGesture(tree.getParameter(bandId(band, "g")), bandGainNormalisedAt(p.v));
        setParameterWithGesture(tree.getParameter(bandId(band, "q")), newBandQ);
        // Switched on last, so the band does not sound with its old frequency, gain and Q. Type,
        // channel and dyn keep what they had.
        setParameterWithGesture(on, 1.0f);
        // The double click arrives after its release, so no drag is under way:
        // leaving eqDragNode clear keeps the next drag and the wheel from taking this band.
        eqDragNode = -1;
        return;
    }
}

void VekScreen::eqMouseWheelMove(const juce::MouseWheelDetails& wheel)
{
    // jlimit lets a NaN through, and a parameter must never hold one.
    if (!std::isfinite(wheel.deltaY))
        return;
    // A band being dragged keeps the wheel even if the pointer is nearer to another node.
    const int node = isBand(eqDragNode) ? eqDragNode : findEqNodeAt({pointerX, pointerY});
    if (!isBand(node))
        return;
    // A wheel movement of 0.2 adds 0.07, so a Q of 0.45 becomes 0.52.
    if (auto* q = parameters->getParameter(bandId(node, "q")))
        setParameterWithGesture(q, juce::jlimit(0.0f, 1.0f, q->getValue() + wheel.deltaY * wheelQStep));
}
