#pragma once

// What the editor's hostile-input, lifetime and threading tests share: a
// host's audio thread, and the checks every one of them ends with.

#include "editor/ScreenEqFxTexts.h"
#include "editor/VekScreen.h"
#include "engine/VekAudioProcessor.h"
#include "support/GestureRecorder.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace live
{
// Music-like stereo input: a chord gated every quarter second over quiet
// noise, so that a listen starts, fills and finds its loop.
inline void fillInput(juce::AudioBuffer<float>& buffer, int64_t firstSample, double rate)
{
    static constexpr double twoPi = 6.283185307179586;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const int64_t n = firstSample + i;
        const double t = (double)n / rate;
        const double gate = std::fmod(t, 0.25) < 0.15 ? 1.0 : 0.1;
        const auto hash = (uint32_t)(n * 2654435761u);
        const double noise = 0.01 * ((double)(hash >> 8) / 16777216.0 - 0.5);
        const double chord = 0.3 * std::sin(twoPi * 220.0 * t) + 0.2 * std::sin(twoPi * 330.0 * t) +
                             0.1 * std::sin(twoPi * 1760.0 * t);
        buffer.setSample(0, i, (float)(gate * chord + noise));
        if (buffer.getNumChannels() > 1)
            buffer.setSample(1, i, (float)(gate * 0.8 * chord - noise));
    }
}

// Blocks processed one after another on a thread of its own, as a host's
// audio thread does, until it is stopped.
class AudioThread
{
public:
    explicit AudioThread(VekAudioProcessor& p, int blockSize = 512, double rate = 48000.0)
        : processor(p), block(blockSize), sampleRate(rate)
    {
    }
    ~AudioThread() { stop(); }

    void start()
    {
        running.store(true);
        worker = std::thread([this] { run(); });
    }

    void stop()
    {
        running.store(false);
        if (worker.joinable())
            worker.join();
    }

    // Returns once at least n more blocks were processed.
    void waitForBlocks(int n) const
    {
        const int target = blocks.load() + n;
        while (blocks.load() < target && running.load())
            std::this_thread::yield();
    }

    // Processes until the processor's capture state is the wanted one; false
    // when a minute passes first.
    bool runUntil(MatchState wanted) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (processor.matchState.load() != (int)wanted)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            waitForBlocks(8);
        }
        return true;
    }

    std::atomic<int> blocks{0};

private:
    void run()
    {
        juce::AudioBuffer<float> buffer(2, block);
        juce::MidiBuffer midi;
        int64_t position = 0;
        while (running.load())
        {
            fillInput(buffer, position, sampleRate);
            position += block;
            processor.processBlock(buffer, midi);
            blocks.fetch_add(1);
        }
    }

    VekAudioProcessor& processor;
    int block;
    double sampleRate;
    std::atomic<bool> running{false};
    std::thread worker;
};

// A processing thread that runs blocks only when asked and returns once
// they are done, so that a sequence of events with audio between them
// replays exactly from its seed.
class SteppedAudioThread
{
public:
    explicit SteppedAudioThread(VekAudioProcessor& p, int blockSize = 512, double rate = 48000.0)
        : processor(p), block(blockSize), sampleRate(rate), worker([this] { run(); })
    {
    }

    ~SteppedAudioThread()
    {
        {
            const std::lock_guard<std::mutex> hold(mutex);
            quit = true;
        }
        wake.notify_all();
        worker.join();
    }

    void process(int blocks)
    {
        std::unique_lock<std::mutex> hold(mutex);
        pending += blocks;
        wake.notify_all();
        done.wait(hold, [this] { return pending == 0; });
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer(2, block);
        juce::MidiBuffer midi;
        int64_t position = 0;
        std::unique_lock<std::mutex> hold(mutex);
        while (true)
        {
            wake.wait(hold, [this] { return quit || pending > 0; });
            if (quit)
                return;
            while (pending > 0)
            {
                hold.unlock();
                fillInput(buffer, position, sampleRate);
                position += block;
                processor.processBlock(buffer, midi);
                hold.lock();
                --pending;
            }
            done.notify_all();
        }
    }

    VekAudioProcessor& processor;
    int block;
    double sampleRate;
    std::mutex mutex;
    std::condition_variable wake, done;
    int pending = 0;
    bool quit = false;
    std::thread worker;
};

// Every parameter's normalised value finite and in 0..1, its plain value
// finite and inside its range.
inline ::testing::AssertionResult parametersInRange(juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const float normalised = parameter->getValue();
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        const juce::String id = ranged != nullptr ? ranged->paramID : parameter->getName(32);
        if (!std::isfinite(normalised) || normalised < 0.0f || normalised > 1.0f)
            return ::testing::AssertionFailure() << id << " normalised " << normalised;
        if (ranged != nullptr)
        {
            const auto& range = ranged->getNormalisableRange();
            const float plain = ranged->convertFrom0to1(normalised);
            if (!std::isfinite(plain) || plain < range.start || plain > range.end)
                return ::testing::AssertionFailure() << id << " plain " << plain;
        }
    }
    return ::testing::AssertionSuccess();
}

// The parameters an equaliser node drag sets without a gesture, by design.
inline bool setByNodeDrag(const juce::String& id)
{
    if (id == "locut" || id == "filter")
        return true;
    return id.length() == 4 && id.startsWith("eq") && juce::String("12345678").containsChar(id[2]) &&
           (id[3] == 'f' || id[3] == 'g');
}

// Stricter than the recorder's balance: every begin ends, no end without its
// begin, no gesture opened twice on one parameter, and no value outside a
// gesture except those of a node drag.
inline ::testing::AssertionResult gesturesClosed(const GestureRecorder& recorder)
{
    std::map<juce::String, int> open;
    int index = 0;
    for (const auto& e : recorder.events())
    {
        auto& depth = open[e.id];
        if (e.kind == GestureRecorder::Kind::begin)
        {
            if (++depth > 1)
                return ::testing::AssertionFailure()
                       << "gesture on " << e.id << " begun twice (event " << index << ")";
        }
        else if (e.kind == GestureRecorder::Kind::end)
        {
            if (depth == 0)
                return ::testing::AssertionFailure()
                       << "end on " << e.id << " without a begin (event " << index << ")";
            --depth;
        }
        else if (depth == 0 && !setByNodeDrag(e.id))
            return ::testing::AssertionFailure()
                   << "value " << e.value << " for " << e.id << " outside a gesture (event " << index << ")";
        ++index;
    }
    for (const auto& [id, depth] : open)
        if (depth != 0)
            return ::testing::AssertionFailure() << "gesture on " << id << " never ended";
    return ::testing::AssertionSuccess();
}

// The screen's page, table, menu and box indices in the ranges they are read with.
inline ::testing::AssertionResult screenIndicesInRange(const VekScreen& s)
{
    const auto inRange = [](int value, int lo, int hi) { return value >= lo && value <= hi; };
    const auto bandOrNone = [](int value) { return value == -1 || (value >= 1 && value <= 8); };
    std::vector<std::string> wrong;
    const auto check = [&wrong](bool ok, const char* what, int value)
    {
        if (!ok)
            wrong.push_back(std::string(what) + "=" + std::to_string(value));
    };
    check(inRange(s.page, 0, VekScreen::numPages - 1), "page", s.page);
    check(inRange(s.powerState, VekScreen::offState, VekScreen::collapseState), "powerState", s.powerState);
    check(inRange(s.setupRow, 0, VekScreen::numSetupRows - 1), "setupRow", s.setupRow);
    check(inRange(s.setupScroll, 0, VekScreen::maxSetupScroll), "setupScroll", s.setupScroll);
    check(inRange(s.setupHoverButton, -1, 4), "setupHoverButton", s.setupHoverButton);
    check(inRange(s.tweakIndex, 0, VekScreen::numTweakItems - 1), "tweakIndex", s.tweakIndex);
    check(inRange(s.scopeMode, 0, 2), "scopeMode", s.scopeMode);
    check(inRange(s.fxDragControl, 0, 5), "fxDragControl", s.fxDragControl);
    check(inRange(s.eqDragNode, -1, 9), "eqDragNode", s.eqDragNode);
    check(bandOrNone(s.nodeMenuBand), "nodeMenuBand", s.nodeMenuBand);
    check(inRange(s.nodeMenuHover, -1, eqfx::nodeMenuItemCount - 1), "nodeMenuHover", s.nodeMenuHover);
    check(bandOrNone(s.editBoxBand), "editBoxBand", s.editBoxBand);
    check(inRange(s.editBoxHover, eqfx::partBody, eqfx::partClose), "editBoxHover", s.editBoxHover);
    check(inRange(s.editBoxDrag, -1, 2), "editBoxDrag", s.editBoxDrag);
    // The menu and the box stay on the page layer.
    check(s.nodeMenuX >= 0 && s.nodeMenuX + eqfx::nodeMenuWidth <= VekScreen::layerWidth, "nodeMenuX",
          s.nodeMenuX);
    check(s.nodeMenuY >= 0 && s.nodeMenuY + eqfx::nodeMenuHeight <= VekScreen::layerHeight, "nodeMenuY",
          s.nodeMenuY);
    check(s.editBoxX >= 0 && s.editBoxX + eqfx::editBoxWidth <= VekScreen::layerWidth, "editBoxX",
          s.editBoxX);
    check(s.editBoxY >= 0 && s.editBoxY + eqfx::editBoxHeight <= VekScreen::layerHeight, "editBoxY",
          s.editBoxY);
    // A drag holds a parameter exactly while a gesture of it is open.
    const bool holdsGesture = s.editBoxDrag >= 0 || s.fxDragControl != 0 || s.setupBarDrag || s.tweakDrag;
    check(holdsGesture == (s.gestureParameter != nullptr), "drag holding a gesture", holdsGesture ? 1 : 0);
    if (wrong.empty())
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    for (const auto& w : wrong)
        failure << w << " ";
    return failure;
}

// A mouse event on a component, as the framework would deliver it.
inline juce::MouseEvent mouseEvent(juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods,
                                   int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(
        juce::Desktop::getInstance().getMainMouseSource(), at, mods, juce::MouseInputSource::defaultPressure,
        juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
        juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &target, &target, now, at,
        now, clicks, false);
}

inline juce::Image paintComponent(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, std::max(component.getWidth(), 1),
                      std::max(component.getHeight(), 1), true, juce::SoftwareImageType());
    juce::Graphics g(image);
    component.paintEntireComponent(g, true);
    return image;
}
} // namespace live
