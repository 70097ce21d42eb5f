/*
 * Keeps the current presets behind a lock and replaces them as a whole. New content is cleaned
 * first, swapped in together with a new version, and then announced on the message thread, either
 * directly or through a posted call. Readers take copies, by waiting for the lock or by giving up
 * at once when it is busy.
 */
#include "engine/PresetBank.h"

#include "engine/ParameterTable.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>

const param::Index presetKnobs[presetKnobCount] = {
    param::amount, param::rate,   param::crush,  param::filter,  param::noise, param::mix,   param::locut,
    param::drive,  param::wear,   param::pitch,  param::reverse, param::echo,  param::verb,  param::width,
    param::imager, param::imgxov, param::dlydiv, param::dlypp,   param::adpcm, param::srate, param::hall,
    param::tvset,  param::skip,   param::slam,   param::nspu,
};

namespace
{
constexpr float maxVoicing = 4.0f;
constexpr float maxBandGainDb = 12.0f;

// The finite test comes first because std::clamp hands a NaN straight back. Infinities take the
// fallback too, not the nearest limit.
float clampOr(float value, float lo, float hi, float fallback) noexcept
{
    return std::isfinite(value) ? std::clamp(value, lo, hi) : fallback;
}
} // namespace

PresetBank::PresetBank() : content(makeFactoryPresetSnapshot()) {}

PresetBank::~PresetBank()
{
    const juce::ScopedLock sl(lock);
    // The flag exists only once setContent has run off the message thread.
    if (alive != nullptr)
        alive->store(false);
}

PresetSnapshot PresetBank::getSnapshot() const
{
    const juce::ScopedLock sl(lock);
    return content;
}

bool PresetBank::tryGetSnapshot(PresetSnapshot& dest, int& versionOut) const
{
    const juce::ScopedTryLock stl(lock);
    if (!stl.isLocked())
        return false;

    // The version changes only under the lock, so this one belongs to the copy.
    versionOut = version.load(std::memory_order_acquire);
    dest.presets.clearQuick();
    dest.presets.addArray(content.presets);
    dest.title = content.title;
    dest.channelLabel = content.channelLabel;
    return true;
}

void PresetBank::setChangeCallback(std::function<void()> callback)
{
    const juce::ScopedLock sl(lock);
    changeCallback = std::move(callback);
}

void PresetBank::setContent(PresetSnapshot newContent)
{
    // Cleaning works on the caller's copy before the lock is taken, so readers wait only for a
    // swap.
    for (auto& record : newContent.presets)
        sanitise(record);

    {
        const juce::ScopedLock sl(lock);
        std::swap(content, newContent);

        // Unsigned arithmetic so the wrap is defined; -1 is reserved for "never copied".
        auto next = static_cast<int>(static_cast<unsigned int>(version.load(std::memory_order_relaxed)) + 1u);
        // The count steps from -2 straight to 0.
        if (next == -1)
            next = 0;
        version.store(next, std::memory_order_release);
    }

    // The old content (now in newContent) is freed after the lock is released.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // On the message thread the callback has finished by the time setContent returns.
        notifyChange();
        return;
    }

    std::shared_ptr<std::atomic<bool>> flag;
    {
        const juce::ScopedLock sl(lock);
        if (alive == nullptr)
            alive = std::make_shared<std::atomic<bool>>(true);
        flag = alive;
    }

    // The lambda holds its own share of the flag, which therefore outlives the bank and can be
    // read before this is touched.
    juce::MessageManager::callAsync(
        [this, flag]
        {
            if (flag->load())
                notifyChange();
        });
}

void PresetBank::notifyChange()
{
    std::function<void()> callback;
    {
        const juce::ScopedLock sl(lock);
        // Calling a copy lets the callback be replaced, even from within itself, without
        // destroying the function that is running.
        callback = changeCallback;
    }

    // Called without the lock: the callback takes snapshots itself.
    if (callback)
        callback();
}

void PresetBank::sanitise(PresetRecord& record)
{
    const PresetRecord defaults;
    for (int i = 0; i < presetVoicingCount; ++i)
        record.voicing[i] = clampOr(record.voicing[i], 0.0f, maxVoicing, defaults.voicing[i]);

    for (auto& knob : record.knobs)
        knob = clampOr(knob, 0.0f, 1.0f, 0.0f);

    record.bandCount = std::clamp(record.bandCount, 0, presetBandCount);

    const PresetBand bandDefaults;
    // Every band is cleaned, including those past bandCount.
    for (int i = 0; i < presetBandCount; ++i)
    {
        auto& band = record.bands[i];
        // The fallback frequency comes from the parameter table because it belongs to the band's
        // position; PresetBand's own default is 0 for all.
        band.f = clampOr(band.f, 0.0f, 1.0f, param::defaultOf(param::bandIndex(i, param::bandFreq)));
        band.g = clampOr(band.g, -maxBandGainDb, maxBandGainDb, bandDefaults.g);
        band.q = clampOr(band.q, 0.0f, 1.0f, bandDefaults.q);
        band.dyn = (std::isfinite(band.dyn) && band.dyn > 0.5f) ? 1.0f : 0.0f;
    }

    // An unknown bed becomes standard instead of being clamped, so 7 does not turn into lamp.
    const auto noise = record.noiseType;
    if (noise != static_cast<int>(NoiseBed::standard) && noise != static_cast<int>(NoiseBed::radio) &&
        noise != static_cast<int>(NoiseBed::lamp))
        record.noiseType = static_cast<int>(NoiseBed::standard);
}
