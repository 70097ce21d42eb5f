#include "editor/VekEditor.h"

#include "editor/ChassisArtwork.h"
#include "editor/DirectDraw.h"
#include "engine/ParameterGesture.h"
#include "engine/ValueMappings.h"
#include "engine/VekAudioProcessor.h"

#include <cmath>

namespace
{
constexpr int editorWidth = 680, editorHeight = 692;

// A control's 0..1 value as the messages show it: a whole percentage.
juce::String percent(double value)
{
    return juce::String(mapping::roundForReadout(value * 100.0));
}

// The value a control bound to the parameter shows for what it holds.
double heldValue(juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1(parameter.getValue());
}

// A control tells what it was set to only once it shows what its parameter
// holds and that differs from what it told last: the value an attachment
// hands on from a write the parameter refused is neither.
struct Announcement
{
    juce::RangedAudioParameter& parameter;
    double told;

    bool isNew(double shown)
    {
        if (std::abs(shown - heldValue(parameter)) > 1.0e-6 || shown == told)
            return false;
        told = shown;
        return true;
    }
};

// Through the VST3 wrapper the editor is built before the host's thread has
// become the framework's message thread, so an attachment's first update
// arrives only later, after the callbacks are set; a control that already
// shows its parameter's value takes that update as no change.
Announcement showHeldValue(juce::AudioProcessorValueTreeState& tree, juce::Slider& slider, const char* id)
{
    auto& parameter = *tree.getParameter(id);
    slider.setValue(heldValue(parameter), juce::dontSendNotification);
    return {parameter, heldValue(parameter)};
}

Announcement showHeldValue(juce::AudioProcessorValueTreeState& tree, juce::Button& button, const char* id)
{
    auto& parameter = *tree.getParameter(id);
    button.setToggleState(heldValue(parameter) >= 0.5, juce::dontSendNotification);
    return {parameter, button.getToggleState() ? 1.0 : 0.0};
}

// The lamps come on quickly and fade slowly; a fade ends exactly at dark.
float easeLamp(float level, bool on)
{
    if (on)
        return level + (1.0f - level) * 0.75f;
    const float faded = level + (0.0f - level) * 0.16f;
    return faded < 0.004f ? 0.0f : faded;
}

constexpr float jackHitRadius = 13.0f;
} // namespace

VekEditor::VekEditor(VekAudioProcessor& p)
    : juce::AudioProcessorEditor(p), audioProcessor(p), screen(p), cityDisplay(p.parameters, &screen)
{
    setLookAndFeel(&lookAndFeel);
    addAndMakeVisible(screen);

    setupKnob(depthKnob, "amount", "DEPTH");
    setupKnob(rateKnob, "rate", "RATE");
    setupKnob(noiseKnob, "noise", "NOISE");
    setupKnob(filterKnob, "filter", "FILTER");
    setupKnob(crushKnob, "crush", "CRUSH");
    setupKnob(mixKnob, "mix", "MIX");
    knobs = {&depthKnob, &rateKnob, &noiseKnob, &filterKnob, &crushKnob, &mixKnob};

    auto& tree = audioProcessor.parameters;

    wearSlider.setSliderStyle(juce::Slider::LinearHorizontal);
    wearSlider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    addAndMakeVisible(wearSlider);
    sliderAttachments.push_back(
        std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(tree, "wear", wearSlider));
    wearSlider.onValueChange = [this, announcement = showHeldValue(tree, wearSlider, "wear")]() mutable
    {
        if (announcement.isNew(wearSlider.getValue()))
            screen.showMessage("TAPE WEAR " + percent(wearSlider.getValue()));
    };

    stereoSwitch.setBufferedToImage(true);
    powerKey.setBufferedToImage(true);
    wearSlider.setBufferedToImage(true);
    cityDisplay.setBufferedToImage(true);

    stereoSwitch.setClickingTogglesState(true);
    addAndMakeVisible(stereoSwitch);
    stereoAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(tree, "stereo", stereoSwitch);
    stereoSwitch.onClick = [this, announcement = showHeldValue(tree, stereoSwitch, "stereo")]() mutable
    {
        if (announcement.isNew(stereoSwitch.getToggleState() ? 1.0 : 0.0))
            screen.showMessage(stereoSwitch.getToggleState() ? "STEREO" : "MONO");
    };

    addAndMakeVisible(cityDisplay);

    powerKey.setClickingTogglesState(true);
    addAndMakeVisible(powerKey);
    powerAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(tree, "power", powerKey);
    powerKey.onClick = [this, announcement = showHeldValue(tree, powerKey, "power")]() mutable
    {
        if (!announcement.isNew(powerKey.getToggleState() ? 1.0 : 0.0))
            return;
        screen.setPower(powerKey.getToggleState());
        repaint();
    };

    screen.setPower(tree.getRawParameterValue("power")->load() > 0.5f);

    setSize(editorWidth, editorHeight);
    startTimerHz(26);
    screen.followOwnersTimer();
}

VekEditor::~VekEditor()
{
    stopTimer();
    setLookAndFeel(nullptr);
}

void VekEditor::setupKnob(juce::Slider& knob, const char* parameterId, const char* label)
{
    knob.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    knob.setBufferedToImage(true);
    addAndMakeVisible(knob);
    sliderAttachments.push_back(std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(
        audioProcessor.parameters, parameterId, knob));

    knob.onValueChange =
        [this, &knob, text = juce::String(label),
         announcement = showHeldValue(audioProcessor.parameters, knob, parameterId)]() mutable
    {
        if (announcement.isNew(knob.getValue()))
            screen.showMessage(text + " " + percent(knob.getValue()));
    };
    // The pointer hides and the mouse may travel past the screen's edge while a knob turns.
    knob.onDragStart = [&knob]
    {
        knob.setMouseCursor(juce::MouseCursor::NoCursor);
        juce::Desktop::getInstance().getMainMouseSource().enableUnboundedMouseMovement(true, false);
    };
    knob.onDragEnd = [&knob] { knob.setMouseCursor(juce::MouseCursor::NormalCursor); };
}

void VekEditor::resized()
{
    // The window has one size: a host or window manager that hands it another
    // gets the fixed frame back, with its layout and chassis picture.
    if (getWidth() != editorWidth || getHeight() != editorHeight)
    {
        setSize(editorWidth, editorHeight);
        return;
    }
    screen.setBounds(79, 61, 522, 358);
    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i]->setBounds(150 + 64 * (int)i, 574, 50, 50);
    powerKey.setBounds(60, 578, 50, 70);
    stereoSwitch.setBounds(132, 493, 44, 24);
    wearSlider.setBounds(290, 488, 146, 34);
    cityDisplay.setBounds(446, 486, 142, 38);
    renderChassis();
}

void VekEditor::renderChassis()
{
    chassisImage = chassis::renderPicture(getWidth(), getHeight());
    screen.setBackdrop(chassisImage, screen.getPosition());
}

namespace
{
bool drawsScaled(juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f;
}
} // namespace

lightspill::Inputs VekEditor::currentSpillInputs() const
{
    lightspill::Inputs inputs;
    inputs.grid = screen.spillGrid;
    inputs.tint = screen.spillTint;
    inputs.power = audioProcessor.parameters.getRawParameterValue("power")->load() > 0.5f;
    inputs.powerLevel = powerLevel;
    inputs.stereoLevel = stereoLevel;
    return inputs;
}

void VekEditor::refreshSpill(const lightspill::Inputs& inputs)
{
    if (spillImage.isValid() && inputs == spillInputs)
        return;
    spillTransparent = lightspill::compute(spillImage, inputs);
    spillInputs = inputs;
    ++spillComputations;
}

const juce::Image& VekEditor::composedPicture()
{
    const float aux = audioProcessor.parameters.getRawParameterValue("aux")->load();
    if (!backdrop.isValid() || aux != backdropAux || powerLevel != backdropLamp)
    {
        backdrop = chassisImage.createCopy();
        juce::Graphics g(backdrop);
        chassis::drawCable(g, aux);
        chassis::drawPowerLamp(g, powerLevel);
        backdropAux = aux;
        backdropLamp = powerLevel;
        ++backdropVersion;
    }

    const auto inputs = currentSpillInputs();
    if (lightspill::isDark(inputs))
        return backdrop;
    refreshSpill(inputs);
    if (!composed.isValid() || composedBackdrop != backdropVersion || composedSpill != spillComputations)
    {
        // Under the screen nothing of it shows: the screen paints its own backdrop.
        juce::RectangleList<int> children;
        for (auto* child : getChildren())
            if (child->isVisible() && child != &screen)
                children.add(child->getBounds());
        // With the same backdrop and areas only what the spill's changed pixels reach is made again.
        const bool onlyChanges = composed.isValid() && composedBackdrop == backdropVersion &&
                                 composedFrom.isValid() && composedTransparent == spillTransparent;
        lightspill::stretchAndCompose(spillImage, spillTransparent, backdrop, children, screen.getBounds(),
                                      spillStretched, composed, composedFrom, onlyChanges);
        composedTransparent = spillTransparent;
        composedBackdrop = backdropVersion;
        composedSpill = spillComputations;
    }
    return composed;
}

void VekEditor::paint(juce::Graphics& g)
{
    ++paintCount;
    if (!chassisImage.isValid() || drawsScaled(g))
    {
        if (chassisImage.isValid())
            g.drawImageAt(chassisImage, 0, 0);
        chassis::drawCable(g, audioProcessor.parameters.getRawParameterValue("aux")->load());
        chassis::drawPowerLamp(g, powerLevel);
        return;
    }
    if (screen.isVisible() && screen.coversBounds(g))
        g.excludeClipRegion(screen.getBounds());
    directdraw::drawImageAt(g, composedPicture(), 0, 0);

    // The tick repaints only where the spill it last saw has changed; a
    // spill that moved since (the power switched from the host between two
    // ticks) may have changed anywhere.
    if (const auto inputs = currentSpillInputs(); !lightspill::isDark(inputs) && inputs != paintedInputs)
    {
        paintedInputs = {};
        paintedSpill = {};
        repaint();
    }
}

void VekEditor::paintOverChildren(juce::Graphics& g)
{
    const auto inputs = currentSpillInputs();
    if (lightspill::isDark(inputs))
        return;
    refreshSpill(inputs);

    if (!chassisImage.isValid() || drawsScaled(g))
    {
        lightspill::draw(g, spillImage, spillTransparent);
        return;
    }
    // Elsewhere the composed picture already holds the spill; over the
    // children it lays what it kept of the stretched spill.
    (void)composedPicture();
    juce::RectangleList<int> children;
    for (auto* child : getChildren())
        if (child->isVisible())
            children.add(child->getBounds());
    lightspill::drawStretchedOver(g, spillTransparent, spillStretched, children);
}

void VekEditor::mouseDown(const juce::MouseEvent& event)
{
    auto* aux = audioProcessor.parameters.getParameter("aux");
    if (aux == nullptr)
        return;

    // Plugging one jack unplugs the other; clicking the plugged one unplugs it.
    const int current = (int)std::lround(2.0f * aux->getValue());
    const auto position = event.position;
    int selected;
    if (position.getDistanceFrom(chassis::headphonesJack) < jackHitRadius)
        selected = current == 1 ? 0 : 1;
    else if (position.getDistanceFrom(chassis::roomJack) < jackHitRadius)
        selected = current == 2 ? 0 : 2;
    else
        return;

    setParameterWithGesture(aux, (float)selected * 0.5f);
    static const char* const names[] = {"LINE OUT", "HEADPHONES", "ROOM CAM"};
    screen.showMessage(names[selected]);
}

void VekEditor::timerCallback()
{
    screen.tick();
    tick();
    // Painted while the frame just made is still in the caches, in the same
    // wake of the message thread, rather than at the window's own repaint
    // timer a few milliseconds on, when both have gone cold.
    if (auto* peer = getPeer())
        peer->performAnyPendingRepaintsNow();
}

void VekEditor::tick()
{
    auto& tree = audioProcessor.parameters;
    const int city = (int)std::lround(tree.getRawParameterValue("city")->load());
    const bool power = tree.getRawParameterValue("power")->load() > 0.5f;
    const int version = audioProcessor.presetBank.getVersion();
    if (city != lastCity || power != lastPower || screen.page != lastPage ||
        screen.tweakIndex != lastTweakIndex || version != lastBankVersion)
    {
        lastCity = city;
        lastPower = power;
        lastPage = screen.page;
        lastTweakIndex = screen.tweakIndex;
        lastBankVersion = version;
        cityDisplay.repaint();
    }

    powerLevel = easeLamp(powerLevel, power);

    const bool stereoLit = power && tree.getRawParameterValue("stereo")->load() > 0.5f;
    const float previous = stereoLevel;
    stereoLevel = easeLamp(stereoLevel, stereoLit);

    if (std::abs(stereoLevel - previous) > 0.002f || std::abs(stereoLevel - stereoSwitch.level) > 0.002f)
    {
        stereoSwitch.level = stereoLevel;
        stereoSwitch.repaint();
    }

    // The screen repaints itself; the rest of the window only when the cable
    // or the power lamp changes, and where the spill's changed pixels reach.
    const auto inputs = currentSpillInputs();
    const float aux = tree.getRawParameterValue("aux")->load();
    const bool dark = lightspill::isDark(inputs);
    if (aux != paintedAux || powerLevel != paintedInputs.powerLevel ||
        dark != lightspill::isDark(paintedInputs))
    {
        repaint();
        if (dark)
            paintedSpill = {};
        else
        {
            refreshSpill(inputs);
            (void)lightspill::reachOfChanges(spillImage, paintedSpill);
        }
    }
    else if (!dark && inputs != paintedInputs)
    {
        refreshSpill(inputs);
        for (const auto& area : lightspill::reachOfChanges(spillImage, paintedSpill))
            repaint(area);
    }
    paintedInputs = inputs;
    paintedAux = aux;
}
