#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <type_traits>
#include <utility>

// A framework parameter that never takes a value that is not a finite number.
// Every way a value arrives ends in setValue: the VST3 controller and the
// parameter changes of a process call (both through setValueNotifyingHost),
// the editor, the analysis and a restored state (through the tree). Such a
// value is dropped there and the parameter keeps the one it had.
//
// The framework's classes keep setValue private, so an override cannot hand
// a good value on to them: this class holds the value itself, in the form the
// base class would (plain for floats and choices, 0..1 for switches), and
// answers getValue from it. The base class's own accessors (get, getIndex,
// the conversion operators and operator=) read a value that is never written
// again; everything here reads through getValue, as the tree and the wrapper do.
//
// setValueNotifyingHost still hands the dropped value to every listener, and
// the framework's attachments act on that value rather than on the parameter.
// So the parameter answers for it three times: its range converts a value
// that is not a number to the value it holds; a listener it adds before
// anyone else (listeners are told in reverse order, so it hears last) tells
// everyone the value it kept at once, before an attachment delivers what it
// was told; and once the write has returned it says so again for the host's
// side, because the wrapper ignores whatever is said while it writes.
template<typename Base>
class FiniteParameter final : public Base,
                              private juce::AudioProcessorParameter::Listener,
                              private juce::AsyncUpdater
{
public:
    template<typename... Args>
    explicit FiniteParameter(Args&&... args)
        : Base(std::forward<Args>(args)...), guardedRange(makeGuardedRange(Base::getNormalisableRange())),
          held(baseDefault())
    {
        Base::addListener(this);
    }

    ~FiniteParameter() override
    {
        Base::removeListener(this);
        cancelPendingUpdate();
    }

    float getValue() const override
    {
        if constexpr (std::is_same_v<Base, juce::AudioParameterBool>)
            return held.load();
        else
            return Base::convertTo0to1(held.load());
    }

    void setValue(float newValue) override
    {
        if (!std::isfinite(newValue))
        {
            triggerAsyncUpdate();
            return;
        }
        if constexpr (std::is_same_v<Base, juce::AudioParameterBool>)
            held.store(newValue);
        else
            held.store(Base::convertFrom0to1(newValue));
    }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return guardedRange; }

private:
    float baseDefault() const
    {
        if constexpr (std::is_same_v<Base, juce::AudioParameterBool>)
            return Base::get() ? 1.0f : 0.0f;
        else if constexpr (std::is_same_v<Base, juce::AudioParameterChoice>)
            return (float)Base::getIndex();
        else
            return Base::get();
    }

    juce::NormalisableRange<float> makeGuardedRange(const juce::NormalisableRange<float>& original)
    {
        juce::NormalisableRange<float> guarded{
            original.start, original.end,
            [this, original](float, float, float v)
            { return std::isfinite(v) ? original.convertFrom0to1(v) : held.load(); },
            [original](float, float, float v) { return original.convertTo0to1(v); },
            [this, original](float, float, float v)
            { return std::isfinite(v) ? original.snapToLegalValue(v) : held.load(); }};
        guarded.interval = original.interval;
        guarded.skew = original.skew;
        guarded.symmetricSkew = original.symmetricSkew;
        return guarded;
    }

    void parameterValueChanged(int, float toldValue) override
    {
        if (!std::isfinite(toldValue))
            Base::sendValueChangedMessageToListeners(getValue());
    }

    void parameterGestureChanged(int, bool) override {}

    void handleAsyncUpdate() override { Base::sendValueChangedMessageToListeners(getValue()); }

    juce::NormalisableRange<float> guardedRange;
    std::atomic<float> held;
};
