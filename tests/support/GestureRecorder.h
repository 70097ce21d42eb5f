#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <map>
#include <vector>

// Records what a host would be told about parameter changes: every gesture
// begin and end and every notified value, in order, per parameter.
class GestureRecorder : private juce::AudioProcessorListener
{
public:
    enum class Kind
    {
        begin,
        set,
        end
    };

    struct Event
    {
        Kind kind;
        juce::String id;
        float value;
    };

    explicit GestureRecorder(juce::AudioProcessor& processorToWatch) : processor(processorToWatch)
    {
        processor.addListener(this);
    }

    ~GestureRecorder() override { processor.removeListener(this); }

    const std::vector<Event>& events() const { return recorded; }
    void clear() { recorded.clear(); }

    int count(Kind kind, const juce::String& id = {}) const
    {
        int n = 0;
        for (const auto& e : recorded)
            if (e.kind == kind && (id.isEmpty() || e.id == id))
                ++n;
        return n;
    }

    // Every begin has its end, per parameter, and no end or value arrives
    // for a parameter whose gesture was never opened (except where a caller
    // allows ungestured values, as the equaliser handles do).
    bool balanced(bool allowUngesturedValues = false) const
    {
        std::map<juce::String, int> open;
        for (const auto& e : recorded)
        {
            auto& depth = open[e.id];
            if (e.kind == Kind::begin)
                ++depth;
            else if (e.kind == Kind::end)
            {
                if (depth == 0)
                    return false;
                --depth;
            }
            else if (depth == 0 && !allowUngesturedValues)
                return false;
        }
        for (const auto& [id, depth] : open)
            if (depth != 0)
                return false;
        return true;
    }

    // The ids touched by any event, in first-touch order.
    std::vector<juce::String> touchedIds() const
    {
        std::vector<juce::String> ids;
        for (const auto& e : recorded)
            if (std::find(ids.begin(), ids.end(), e.id) == ids.end())
                ids.push_back(e.id);
        return ids;
    }

private:
    juce::String idOf(int index) const
    {
        const auto& all = processor.getParameters();
        if (index < 0 || index >= all.size())
            return "#" + juce::String(index);
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(all[index]))
            return withId->paramID;
        return "#" + juce::String(index);
    }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        recorded.push_back({Kind::set, idOf(index), value});
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        recorded.push_back({Kind::begin, idOf(index), 0.0f});
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        recorded.push_back({Kind::end, idOf(index), 0.0f});
    }

    juce::AudioProcessor& processor;
    std::vector<Event> recorded;
};
