/*
 * Runs the plug-in's screen: a 26 Hz timer advances the animation and the power sequence, renders
 * a frame and asks for a repaint. setPower starts the sequence in either direction, and the timer
 * makes the timed moves from line to flash to on, or from collapse to off. Page contents live in
 * layer buffers that are redrawn on events such as a preset change or a message. The buffers must
 * have their sizes before the first layer is drawn.
 */
#include "editor/VekScreen.h"

#include "engine/VekAudioProcessor.h"

namespace
{
// Added once per tick rather than measured, so late ticks stretch the sequence. The limits are
// passed on the 5th tick for the line, the 19th for the flash and the 10th for the collapse.
constexpr float tickSeconds = 0.03846154f; // one 26 Hz tick
constexpr float lineSeconds = 0.16f, flashSeconds = 0.7f, collapseSeconds = 0.36f;
} // namespace

VekScreen::VekScreen(VekAudioProcessor& p)
    : processor(&p), parameters(&p.parameters), amountParam(p.parameters.getParameter("amount")),
      rateParam(p.parameters.getParameter("rate"))
{
    // Cleared: the window may paint before the first tick has rendered a frame.
    picture = juce::Image(juce::Image::ARGB, pictureWidth, pictureHeight, true, juce::SoftwareImageType());

    framePixels.assign(picturePixels, 0u);
    brightnessMap.assign(picturePixels, 0);
    rowJitter.assign(pictureHeight, 0.0f);
    for (auto* layer : {&playLayer, &setupLayer, &splashLayer, &tweakLayer, &eqLayer, &fxLayer})
        layer->assign(layerPixels, 0u);
    scopeEnvelope.assign(pictureWidth, 0.0f);
    scopeTrace.assign(pictureWidth, 0.0f);

    drawSplashLayer();
    drawPlayLayer();
    drawScopeMessageLayer();
    drawSetupLayer();
    drawTweakLayer();

    // The bank belongs to the processor, not to this component, so the callback goes through a
    // pointer that turns null once the screen is deleted.
    processor->presetBank.setChangeCallback(
        [safe = juce::Component::SafePointer<VekScreen>(this)]
        {
            if (auto* screen = safe.getComponent())
            {
                screen->drawSplashLayer();
                screen->drawSetupLayer();
                screen->repaint();
            }
        });

    const auto* power = parameters->getRawParameterValue("power");
    powerOn = power != nullptr && power->load(std::memory_order_relaxed) > 0.5f;
    // A screen opened with the power already on starts at the flash and skips the line.
    powerState = powerOn ? flashState : offState;

    setMouseCursor(juce::MouseCursor::NoCursor);
    startTimerHz(26);
}

VekScreen::~VekScreen()
{
    processor->presetBank.setChangeCallback({});

    // A window closed during a drag never sees the release: the host still
    // gets the end of every gesture the drag holds open.
    if (gestureParameter != nullptr)
        gestureParameter->endChangeGesture();
    if (xyDragging)
        for (auto* parameter : {amountParam, rateParam})
            if (parameter != nullptr)
                parameter->endChangeGesture();
}

void VekScreen::timerCallback()
{
    if (powerState == offState)
    {
        // Once the off picture is drawn, a tick ends here, so nothing animates and no message
        // expires until the power returns.
        if (offFrameDrawn)
            return;
        offFrameDrawn = true;
    }
    else
    {
        offFrameDrawn = false;

        // The rate's 0 to 1 value gives steps of 0.016 to 0.066 per tick; the fallback matches a
        // value of 0.3.
        animPhase += rateParam != nullptr ? 0.016f + 0.05f * rateParam->getValue() : 0.031f;

        rollY += 2.0f;
        if (rollY > 308.0f)
            rollY = -60.0f;

        stateTime += tickSeconds;
        const auto enter = [this](int state)
        {
            powerState = state;
            stateTime = 0.0f;
        };
        // At most one move happens per tick, and each restarts the state's clock at 0.
        if (powerState == lineState && stateTime > lineSeconds)
            enter(flashState);
        else if (powerState == flashState && stateTime > flashSeconds)
            enter(onState);
        else if (powerState == collapseState && stateTime > collapseSeconds)
        {
            // This tick's frame is the off picture; the off state then renders nothing more.
            enter(offState);
            offFrameDrawn = true;
        }

        if (toastVisible && now() >= toastExpiry)
        {
            toastVisible = false;
            messageChanged();
        }

        if (!matchLines.isEmpty() && now() >= matchLinesExpiry)
        {
            matchLines.clear();
            ++matchLinesVersion;
        }

        if (powerState == onState)
        {
            // The SETUP layer follows automation and the listen state; drawn again only when they moved.
            const unsigned steps = pageRow(page).steps;
            if ((steps & setupLayerStep) != 0 && setupLayerChanged())
                drawSetupLayer();
            else if ((steps & spectrumStep) != 0 && powerOn)
                updateSpectrum();
        }

        if (processor->matchState.load() == (int)MatchState::captured)
            runMatch();
    }

    renderFrame();
    repaint();
}

// Compares a snapshot of what the SETUP layer shows with the last one and stores it if different.
// A true result is given once per change, so the caller must redraw on it. Anything new that the
// layer shows has to join the snapshot, or its changes will not trigger a redraw here.
bool VekScreen::setupLayerChanged()
{
    SetupShown now;
    for (size_t i = 0; i < setupRows.size(); ++i)
        now.values[i] = processor->raw(setupRows[i].parameter);
    now.scroll = setupScroll;
    now.row = setupRow;
    now.hover = setupHoverButton;
    now.bankVersion = processor->presetBank.getVersion();
    now.listening = processor->matchState.load() == (int)MatchState::listening;
    now.toast = toastVisible;
    now.toastText = toastText;
    if (now == setupShown)
        return false;
    setupShown = std::move(now);
    return true;
}

// Repeating the current setting restarts nothing. Switching on during the collapse begins again at
// the line, and switching off during the line or flash goes straight to the collapse.
void VekScreen::setPower(bool on)
{
    powerOn = on;
    if (on && (powerState == offState || powerState == collapseState))
    {
        powerState = lineState;
        stateTime = 0.0f;
    }
    else if (!on && (powerState == lineState || powerState == flashState || powerState == onState))
    {
        powerState = collapseState;
        stateTime = 0.0f;
    }
}

// A second message replaces the first and restarts its time. The fields are set before the layers
// are redrawn from them.
void VekScreen::showMessage(const juce::String& text)
{
    toastText = text;
    toastExpiry = now() + messageDurationMs;
    toastVisible = true;
    messageChanged();
}

void VekScreen::messageChanged()
{
    // Every page layer shows the message; the SETUP layer is redrawn on the
    // next tick anyway, the EQ and effect layers on the next frame.
    drawPlayLayer();
    drawScopeMessageLayer();
    drawSetupLayer();
    drawTweakLayer();
    eqLayerKey = fxLayerKey = -1.0e9;
}
