/*
 * Turns mouse events on the screen into parameter changes, page changes and on-screen messages. A
 * press first closes any leftover drag, then goes to an open EQ popup, the right-button handling
 * or the press handler of the current page. Handlers that start a drag record it in member flags,
 * and mouseDrag reads those flags to decide what to move. Host gestures opened by a press stay
 * open until endDrag closes them, on release, on a new press or when the page has changed under
 * the drag. Pointer positions are converted to layer units or to normalised u and v before they
 * are compared with the control layout.
 */
#include "editor/VekScreen.h"

#include "editor/PresetCode.h"
#include "editor/ScreenControls.h"
#include "engine/ParameterGesture.h"
#include "engine/VekAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace sc = screencontrols;

namespace
{
// Indexed by scopeMode, which pressScope keeps within 0 to 2.
constexpr const char* scopeModeNames[3]{"WAVE", "OSCILLOSCOPE", "RING"};
constexpr const char* divisionNames[6]{"FREE", "1/16", "1/8", "1/8D", "1/4", "1/2"};
// Setup buttons below this index open pages; this one starts or cancels listening.
constexpr int aiButton = 4;

// Each effect control's parameter and page.
struct FxControlPlace
{
    const char* parameterId;
    int page;
};
// An unknown control gives a null id and page -1, the value dragPage uses for no drag.
FxControlPlace fxControlPlace(int control)
{
    switch (control)
    {
    case VekScreen::echoControl:
        return {"echo", VekScreen::delayPage};
    case VekScreen::pingPongControl:
        return {"dlypp", VekScreen::delayPage};
    case VekScreen::widthControl:
        return {"width", VekScreen::stereoPage};
    case VekScreen::crossoverControl:
        return {"imgxov", VekScreen::imagerPage};
    case VekScreen::imagerControl:
        return {"imager", VekScreen::imagerPage};
    default:
        return {nullptr, -1};
    }
}

// Ends whatever drag is under way with every gesture it holds open, so that
// each begin the host saw gets its end, whatever order the events came in.
void endDrag(VekScreen& s)
{
    // Moving the edit box is left out because it changes no parameter, while turning one of its
    // knobs does. This has to be worked out before the flags are cleared below.
    const bool holdsGesture =
        s.editBoxDrag >= 0 || s.fxDragControl != VekScreen::noControl || s.setupBarDrag || s.tweakDrag;
    if (holdsGesture && s.gestureParameter != nullptr)
        s.gestureParameter->endChangeGesture();
    s.gestureParameter = nullptr;
    s.editBoxMoving = false;
    s.editBoxDrag = -1;
    s.fxDragControl = VekScreen::noControl;
    s.setupBarDrag = false;
    s.tweakDrag = false;
    s.eqDragNode = -1; // node drags hold no gesture
    // The pad drives two parameters at once, so its gestures are closed here and not through
    // gestureParameter.
    if (s.xyDragging)
    {
        s.xyDragging = false;
        if (s.amountParam != nullptr)
            s.amountParam->endChangeGesture();
        if (s.rateParam != nullptr)
            s.rateParam->endChangeGesture();
    }
}

// A broken event (or a test) may carry a position that is not a number; such
// an event moves, opens and writes nothing.
bool isUsable(const juce::MouseEvent& e)
{
    return std::isfinite(e.position.x) && std::isfinite(e.position.y);
}

// A drag never moves a control of a page other than the one it began on.
void endDragLeftBehind(VekScreen& s)
{
    const int dragPage = s.dragPage();
    if (dragPage >= 0 && dragPage != s.page)
        endDrag(s);
}
} // namespace

// Derives the page from the drag flags, so there is no separate page field to keep in step.
// Returns -1 when nothing is being dragged.
int VekScreen::dragPage() const
{
    if (xyDragging)
        return playPage;
    if (setupBarDrag)
        return setupPage;
    if (tweakDrag)
        return tweakPage;
    if (fxDragControl != noControl)
        return fxControlPlace(fxDragControl).page;
    if (eqDragNode >= 0 || editBoxDrag >= 0 || editBoxMoving)
        return eqPage;
    return -1;
}

// u runs from 0 at the left to 1 at the right, v from -1 at the top to 1 at the bottom. On a 200
// by 100 screen the point (50, 75) gives u 0.25 and v 0.5. Sizes are raised to at least 1 so that
// an empty component does not divide by zero.
VekScreen::PointerUnits VekScreen::pointerUnitsAt(juce::Point<float> position) const
{
    const float w = (float)std::max(getWidth(), 1), h = (float)std::max(getHeight(), 1);
    return {position.x / w * (float)layerWidth, position.y / h * (float)layerHeight, position.x / w,
            2.0f * position.y / h - 1.0f};
}

// Does nothing while no drag is under way or the dragged control belongs to the current page.
void VekScreen::endDragLeftOnOtherPage()
{
    endDragLeftBehind(*this);
}

int VekScreen::setupButtonAt(juce::Point<float> position) const
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return -1;
    const auto p = pointerUnitsAt(position);
    // Written as a negated range so that a NaN coordinate fails it too. The top edge belongs to
    // the button, the bottom edge does not.
    if (!(p.ly >= (float)sc::setupButtonPressTop && p.ly < (float)sc::setupButtonPressBottom))
        return -1;
    for (int b = 0; b < (int)setupButtonLabels.size(); ++b)
    {
        const auto left = (float)sc::setupButtonLeft(b);
        if (p.lx >= left && p.lx < left + (float)sc::setupButtonWidth)
            return b;
    }
    return -1;
}

int VekScreen::setupRowAt(juce::Point<float> position) const
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return -1;
    const auto p = pointerUnitsAt(position);
    // Floor matters above the list: half a slot above the top gives -0.5, which floors to -1 and
    // is rejected, while a plain cast to int would turn it into slot 0.
    const float slot = std::floor((p.ly - (float)sc::setupSlotTop) / (float)sc::setupSlotPitch);
    if (!(slot >= 0.0f && slot < (float)numVisibleSetupRows))
        return -1;
    // Slots are counted from the top of the visible list, so slot 2 with a scroll of 3 is row 5.
    const int row = (int)slot + setupScroll;
    return row >= 0 && row < numSetupRows ? row : -1;
}

void VekScreen::applyXyPad(juce::Point<float> position)
{
    // A margin of 26 pixels on every side; up is a high rate.
    const float ax = juce::jlimit(0.0f, 1.0f, (position.x - 26.0f) / (float)std::max(getWidth() - 52, 1));
    const float ay = juce::jlimit(0.0f, 1.0f, (position.y - 26.0f) / (float)std::max(getHeight() - 52, 1));
    setParameterValue(amountParam, ax);
    setParameterValue(rateParam, 1.0f - ay);
}

juce::Point<float> VekScreen::xyPadDot(const ScreenFrame& f) const
{
    // While dragged, under the pointer even inside the margin.
    if (xyDragging && f.pointerValid)
        return {f.pu * f.iH, f.pv * f.iV};
    // Maps values of 0 to 1 onto -1 to 1 with y pointing down, so a rate of 1 puts the dot at -1,
    // the top. This mirrors the inversion in applyXyPad.
    return {2.0f * f.amount - 1.0f, 1.0f - 2.0f * f.rate};
}

void VekScreen::applyFxDrag(juce::Point<float> position)
{
    if (fxDragControl == noControl || gestureParameter == nullptr)
        return;
    const auto p = pointerUnitsAt(position);
    // A drag can carry the pointer past the edge of the screen, so u is held within the range.
    const float u = juce::jlimit(0.0f, 1.0f, p.u);
    float value = 0.0f;
    if (fxDragControl == crossoverControl)
        value = sc::crossoverValueAt(u);
    else if (fxDragControl == imagerControl)
        value = sc::imagerValueAt(p.v);
    else
        value = sc::sliderValueAt(u);
    setParameterValue(gestureParameter, value);
}

void VekScreen::mouseMove(const juce::MouseEvent& e)
{
    if (!isUsable(e))
        return;
    pointerX = e.position.x;
    pointerY = e.position.y;
    if (nodeMenuBand >= 1)
        nodeMenuHover = nodeMenuItemAt(e.position);
    if (editBoxBand >= 1)
        editBoxHover = hitTestPopup(e.position);
    if (page == setupPage)
    {
        const int b = setupButtonAt(e.position);
        // The layer is redrawn only when the hovered button changes, not on each move; leaving all
        // buttons gives -1 and counts as a change.
        if (b != setupHoverButton)
        {
            setupHoverButton = b;
            drawSetupLayer();
        }
    }
}

void VekScreen::mouseExit(const juce::MouseEvent&)
{
    // Parks the pointer well outside the screen so that it no longer lies over a control.
    pointerX = pointerY = -500.0f;
    if (setupHoverButton != -1)
    {
        setupHoverButton = -1;
        if (page == setupPage)
            drawSetupLayer();
    }
}

void VekScreen::mouseDown(const juce::MouseEvent& e)
{
    if (!isUsable(e))
        return;
    pointerX = e.position.x;
    pointerY = e.position.y;
    // A press whose predecessor never saw its release ends that drag first;
    // only what this press picks may be dragged.
    endDrag(*this);

    // The order matters. An open popup takes the press whichever button made it, and the right
    // button is handled before the power check because it also works while the screen is not on.
    if (pressOpenEqPopup(e) || pressRightButton(e) || powerState != onState)
        return;
    if (auto press = pageRow(page).press)
        (this->*press)(e);
}

// Returns true when a popup took the press, so nothing beneath it reacts. The edit box goes before
// the node menu.
bool VekScreen::pressOpenEqPopup(const juce::MouseEvent& e)
{
    if (page != eqPage || powerState != onState)
        return false;
    if (editBoxBand >= 1)
        editBoxMouseDown(e);
    else if (nodeMenuBand >= 1)
        nodeMenuMouseDown(e);
    else
        return false;
    return true;
}

bool VekScreen::pressRightButton(const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown())
        return false;
    // The EQ page gets the first chance at a right press; if it declines, the press turns the
    // page.
    if (page == eqPage && powerState == onState && eqRightMouseDown(e))
        return true;
    cyclePage(); // in every power state
    return true;
}

void VekScreen::pressPlay(const juce::MouseEvent& e)
{
    // Both gestures begin before applyXyPad writes, so the jump to the pressed point falls inside
    // them.
    xyDragging = true;
    if (amountParam != nullptr)
        amountParam->beginChangeGesture();
    if (rateParam != nullptr)
        rateParam->beginChangeGesture();
    applyXyPad(e.position);
}

void VekScreen::pressSetup(const juce::MouseEvent& e)
{
    const int b = setupButtonAt(e.position);
    if (b >= 0)
    {
        // The buttons act on a double click; a single one says so.
        if (e.getNumberOfClicks() == 1)
        {
            const bool listening = processor->matchState.load() == (int)MatchState::listening;
            showMessage(b == aiButton && listening ? "DOUBLE-CLICK TO CANCEL" : "DOUBLE-CLICK");
        }
        return;
    }
    const int rowIndex = setupRowAt(e.position);
    if (rowIndex >= 0)
        pressSetupRow(rowIndex, e.position);
}

// The row becomes the selected one even if its parameter is missing. Switches flip and choices
// step at once, each in its own complete gesture, while other kinds start a drag that stays open
// until endDrag.
void VekScreen::pressSetupRow(int rowIndex, juce::Point<float> position)
{
    setupRow = rowIndex;
    const SetupRow& row = setupRows[(size_t)rowIndex];
    auto* parameter = parameters->getParameter(param::idOf(row.parameter));
    if (parameter == nullptr)
    {
        drawSetupLayer();
        return;
    }
    if (row.kind == switchRow)
        setParameterWithGesture(parameter, parameter->getValue() > 0.5f ? 0.0f : 1.0f);
    else if (row.kind == choiceRow)
    {
        // At least two choices are assumed, so the divisions by n - 1 below cannot divide by zero.
        int n = 2;
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(parameter))
            n = std::max(choice->choices.size(), 2);
        // Steps to the next choice and wraps. With six choices a value of 0.4 is index 2, so k is
        // 3 and 0.6 is written; from index 5 the step returns to 0.
        const int k = ((int)std::lroundf(parameter->getValue() * (float)(n - 1)) + 1) % n;
        setParameterWithGesture(parameter, (float)k / (float)(n - 1));
        // Choosing a city also loads the preset with the same index. The snapshot is held in a
        // local so that the size check and the record come from the same bank; an index past its
        // end loads nothing.
        if (row.parameter == param::city)
        {
            const auto bank = processor->presetBank.getSnapshot();
            if (k < bank.presets.size())
                applyPresetRecord(*parameters, bank.presets.getReference(k));
        }
    }
    else
    {
        // The press changes nothing: 260 pixels of movement span the range from here.
        setupBarDrag = true;
        gestureParameter = parameter;
        setupDragStartX = position.x;
        setupDragStartValue = parameter->getValue();
        parameter->beginChangeGesture();
    }
    drawSetupLayer();
}

void VekScreen::pressScope(const juce::MouseEvent&)
{
    // Clamping first keeps the index into scopeModeNames valid whatever scopeMode held before;
    // mode 2 wraps to 0.
    scopeMode = (juce::jlimit(0, 2, scopeMode) + 1) % 3;
    showMessage(scopeModeNames[scopeMode]);
}

void VekScreen::pressTweak(const juce::MouseEvent& e)
{
    const auto& item = tweakItems[(size_t)juce::jlimit(0, numTweakItems - 1, tweakIndex)];
    auto* parameter = parameters->getParameter(param::idOf(item.parameter));
    if (parameter == nullptr)
        return;
    tweakDrag = true;
    gestureParameter = parameter;
    parameter->beginChangeGesture();
    // Unlike the setup bar, the value jumps to the pointer on the press itself.
    setParameterValue(parameter, sc::tweakValueAt(pointerUnitsAt(e.position).u));
}

void VekScreen::pressDelay(const juce::MouseEvent& e)
{
    const auto p = pointerUnitsAt(e.position);
    // The strip is tested before the sliders and acts as a click, with no drag. A press beside the
    // track falls through to the slider tests.
    if (std::abs(p.v - sc::divisionStripV) < sc::divisionStripPressReach && p.u >= sc::trackLeft &&
        p.u < sc::trackRight)
    {
        const int i = sc::divisionAt(p.u);
        // The index is spread evenly over 0 to 1: with six divisions, index 2 is written as 0.4.
        setParameterWithGesture(parameters->getParameter("dlydiv"),
                                (float)i / (float)(sc::divisionCount - 1));
        showMessage(divisionNames[i]);
        return;
    }
    if (std::abs(p.v - sc::echoSliderV) < sc::sliderPressReach)
        beginFxDrag(echoControl, e.position);
    else if (std::abs(p.v - sc::pingPongSliderV) < sc::sliderPressReach)
        beginFxDrag(pingPongControl, e.position);
}

void VekScreen::pressStereo(const juce::MouseEvent& e)
{
    // Only the height is tested, so a press left or right of the slider still grabs it and the
    // value clamps to the nearer end.
    if (std::abs(pointerUnitsAt(e.position).v - sc::widthSliderV) < sc::sliderPressReach)
        beginFxDrag(widthControl, e.position);
}

void VekScreen::pressImager(const juce::MouseEvent& e)
{
    const auto p = pointerUnitsAt(e.position);
    if (p.u > sc::imagerFaderPressLeft)
        beginFxDrag(imagerControl, e.position); // the fader on the right, at any height
    else if (std::abs(p.v - sc::crossoverKnobV) < sc::crossoverPressReach)
        beginFxDrag(crossoverControl, e.position);
}

// Sets both gestureParameter and fxDragControl before applyFxDrag, which returns early without
// either. With no parameter found, fxDragControl stays unset and no drag starts.
void VekScreen::beginFxDrag(int control, juce::Point<float> position)
{
    gestureParameter = parameters->getParameter(fxControlPlace(control).parameterId);
    if (gestureParameter == nullptr)
        return;
    fxDragControl = control;
    gestureParameter->beginChangeGesture();
    applyFxDrag(position);
}

void VekScreen::mouseDrag(const juce::MouseEvent& e)
{
    if (!isUsable(e))
        return;
    pointerX = e.position.x;
    pointerY = e.position.y;
    // With the right button held the pointer is still tracked, but nothing is dragged.
    if (e.mods.isRightButtonDown())
        return;
    endDragLeftBehind(*this);

    if (editBoxMoving)
        moveEditBox(e);
    else if (editBoxDrag >= 0 && gestureParameter != nullptr)
        turnEditBoxKnob(e);
    else if (fxDragControl != noControl)
        applyFxDrag(e.position);
    else if (setupBarDrag && gestureParameter != nullptr)
    {
        // Measured from the press and not from the previous event, so rounding does not build up.
        // From 0.25, moving 130 pixels to the right gives 0.75.
        setParameterValue(gestureParameter, setupDragStartValue + (e.position.x - setupDragStartX) / 260.0f);
        drawSetupLayer();
    }
    else if (tweakDrag && gestureParameter != nullptr)
    {
        const auto p = pointerUnitsAt(e.position);
        setParameterValue(gestureParameter, sc::tweakValueAt(p.u));
    }
    else if (eqDragNode >= 0)
        dragEqNode(e);
    else if (xyDragging)
        applyXyPad(e.position);
}

// The position is not checked here, so a release with an unusable one still closes the open
// gestures.
void VekScreen::mouseUp(const juce::MouseEvent&)
{
    endDrag(*this);
}

void VekScreen::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (!isUsable(e))
        return;
    if (e.mods.isRightButtonDown() || powerState != onState)
        return;
    if (auto doubleClick = pageRow(page).doubleClick)
        (this->*doubleClick)(e);
}

void VekScreen::setupMouseDoubleClick(const juce::MouseEvent& e)
{
    const int b = setupButtonAt(e.position);
    if (b < 0)
        return;
    if (b < aiButton)
    {
        endDrag(*this);
        // Button b opens the page b places after eqPage, so the pages must keep the same order as
        // the buttons.
        setPage(eqPage + b);
        showMessage(pageRow(page).name);
        return;
    }
    if (processor->matchState.load() == (int)MatchState::listening)
    {
        processor->cancelListening();
        showMessage("AI CANCELLED");
    }
    else
    {
        // Listening starts only on a prepared processor with no capture
        // waiting; the message says so only when it did.
        const int before = processor->matchState.load();
        processor->startListening();
        if (before == (int)MatchState::idle && processor->matchState.load() != (int)MatchState::idle)
            showMessage("AI LISTENING");
    }
    drawSetupLayer();
}

void VekScreen::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (powerState != onState)
        return;
    // The wheel may turn a control on the current page, so a drag begun on another page is closed
    // first.
    endDragLeftBehind(*this);
    if (auto turn = pageRow(page).wheel)
        (this->*turn)(wheel);
}

void VekScreen::scrollSetup(const juce::MouseWheelDetails& wheel)
{
    // Moves one row per wheel event, whatever the size of the delta; a positive delta scrolls
    // towards the first row.
    const int step = wheel.deltaY > 0.0f ? -1 : 1;
    const int scroll = juce::jlimit(0, maxSetupScroll, setupScroll + step);
    if (scroll != setupScroll)
    {
        setupScroll = scroll;
        drawSetupLayer();
    }
}
