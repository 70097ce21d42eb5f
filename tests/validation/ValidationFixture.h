#pragma once

#include "HostedPlugin.h"
#include "support/RealtimeProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace korvalen::validation
{

using realtime::attributeToLibrary;
using realtime::ProbeCounts;
using realtime::probeIsActive;
using realtime::ScopedProbe;
using testhost::HostedPlugin;

juce::String bundlePath();

// A fresh instance of the built bundle, unprepared, stereo.
std::unique_ptr<HostedPlugin> loadPlugin();

// The plug-in's own parameters: everything the host lists except the wrapper's bypass.
std::vector<juce::AudioProcessorParameter*> ownParameters(HostedPlugin&);

bool isStepped(const juce::AudioProcessorParameter&);
// The nearest valid value of a stepped parameter; continuous values pass through.
float snapped(const juce::AudioProcessorParameter&, float normalised);

enum class Setting
{
    defaults,
    random,
    allZero,
    allOne
};
const char* nameOf(Setting);

// Sets every own parameter as the host would; random values are valid steps and repeat for a seed.
void apply(HostedPlugin&, Setting, juce::uint32 seed = 1);
void setParameter(juce::AudioProcessorParameter&, float normalised);
// Sets the named parameter of ours by its plug-in id.
void setById(HostedPlugin&, const juce::String& id, float normalised);

// The wrapper pushes restored values to the host asynchronously.
void settleMessages();

// Sine plus fixed-seed noise at about -6 dBFS, continuous across blocks.
class TestSignal
{
public:
    explicit TestSignal(double sampleRate, juce::int64 seed = 4242);
    void fill(juce::AudioBuffer<float>&, int numSamples);

private:
    double phase = 0.0, increment;
    juce::Random random;
};

// Loads the bundle once per test suite; every test ends unprepared, at the defaults.
template<typename Base = ::testing::Test> class SharedPluginSuite : public Base
{
protected:
    static void SetUpTestSuite() { shared = loadPlugin(); }
    static void TearDownTestSuite() { shared.reset(); }
    void SetUp() override { ASSERT_NE(shared, nullptr); }
    void TearDown() override
    {
        if (shared != nullptr)
        {
            shared->release();
            apply(*shared, Setting::defaults);
        }
    }

    static inline std::unique_ptr<HostedPlugin> shared;
};

// What a strict validator rejects in an output block.
struct OutputStats
{
    juce::int64 samples = 0, nonFinite = 0, subnormal = 0, outOfBounds = 0;
    float peak = 0.0f;
    juce::String firstFault;

    void scan(const juce::AudioBuffer<float>&, int numSamples, float bound = 10.0f);
    ::testing::AssertionResult clean() const;
};

// Drives processBlock directly, the way a host's audio callback does.
class BlockDriver
{
public:
    BlockDriver(HostedPlugin&, int maximumBlockSize);

    // Processes one block of numSamples taken from the signal (silence when none); the counts
    // cover the host's processBlock call only.
    ProbeCounts process(int numSamples, TestSignal* signal);
    juce::AudioBuffer<float>& output() noexcept { return buffer; }
    // Keeps the call stacks of each block's first events (ScopedProbe::describeRecordedCallers).
    void recordCallers(bool shouldRecord) noexcept { recording = shouldRecord; }

private:
    HostedPlugin& hosted;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    bool recording = false;
};

} // namespace korvalen::validation
