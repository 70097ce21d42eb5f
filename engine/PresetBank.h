#pragma once

#include <juce_core/juce_core.h>

#include "engine/ParameterChoices.h"
#include "engine/ParameterTable.h"

#include <atomic>
#include <functional>
#include <memory>

// The noise recording a character plays. Any value other than radio and lamp
// plays the standard recording.
enum class NoiseBed : int
{
    standard = 0,
    radio = 1,
    lamp = 2
};

// Positions in PresetRecord::voicing: the factors a character applies to the
// chain, and one that only the preset code carries.
enum Voicing : int
{
    voicingRate,
    voicingDepth,
    voicingCodeOnly,
    voicingNoise,
    voicingCrush,
    voicingDrive,
    voicingDrift,
    presetVoicingCount
};
constexpr int presetKnobCount = 25;
constexpr int presetBandCount = param::numBands;

struct PresetBand
{
    float f = 0.0f;   // normalised frequency
    float g = 0.0f;   // dB, -12..12
    float q = 0.45f;  // normalised Q
    float dyn = 0.0f; // spectral flag, 0 or 1
};

struct PresetRecord
{
    juce::String name;
    float voicing[presetVoicingCount]{1.0f, 1.0f, 0.35f, 1.0f, 1.0f, 1.15f, 1.0f};
    // Normalised values in the order of presetKnobs.
    float knobs[presetKnobCount]{};
    int bandCount = 0;
    PresetBand bands[presetBandCount]{};
    int noiseType = static_cast<int>(NoiseBed::standard);
};

// The parameters of PresetRecord::knobs, in their order. Note that "dlydiv"
// comes before "dlypp" here, unlike the parameter layout.
extern const param::Index presetKnobs[presetKnobCount];

struct PresetSnapshot
{
    juce::Array<PresetRecord> presets;
    juce::String title{"KORVALEN"};
    juce::String channelLabel{"VIDEO 1"};
};

// Holds the character presets and the splash texts. Copies are handed out
// under the lock; the version lets the audio thread copy only after a change.
class PresetBank
{
public:
    PresetBank();
    ~PresetBank();

    PresetSnapshot getSnapshot() const;

    // Audio-thread variant: never waits for the lock. Returns false (dest
    // untouched) when the message thread holds it; the caller retries next block.
    // On success versionOut is the version of the copied content and dest's
    // list storage is reused, so an unchanged list size needs no allocation.
    bool tryGetSnapshot(PresetSnapshot& dest, int& versionOut) const;

    int getVersion() const noexcept { return version.load(std::memory_order_acquire); }

    void setChangeCallback(std::function<void()> callback);

    // Message thread. Out-of-range or non-finite record values are clamped
    // into their ranges, the version changes and the callback fires once.
    void setContent(PresetSnapshot newContent);

    static void sanitise(PresetRecord& record);

private:
    void notifyChange();

    mutable juce::CriticalSection lock;
    PresetSnapshot content;
    std::function<void()> changeCallback;
    std::atomic<int> version{0};
    // Cleared by the destructor; a change notice posted from another thread
    // checks it before touching the bank.
    std::shared_ptr<std::atomic<bool>> alive;
};

// The built-in character set: 60 records spanning the three noise beds.
PresetSnapshot makeFactoryPresetSnapshot();
