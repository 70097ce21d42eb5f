/*
 * Implements what the validation tests share: loading the bundle, setting its parameters as a host
 * would, feeding it a test signal and judging the output. A test usually calls apply, prepares the
 * plug-in, then repeats BlockDriver::process and OutputStats::scan for each block and asks for the
 * verdict at the end. Random settings and the signal's noise come from seeds, so the same calls
 * give the same input. TestSignal and OutputStats carry their position from block to block, so one
 * object of each belongs to one continuous run.
 */
#include "ValidationFixture.h"

#include <cmath>

namespace korvalen::validation
{

juce::String bundlePath()
{
    // The compiled-in path is the fallback for when the variable is not set.
    return juce::SystemStats::getEnvironmentVariable("KORVALEN_VST3", KORVALEN_TEST_BUNDLE);
}

std::unique_ptr<HostedPlugin> loadPlugin()
{
    juce::String error;
    auto hosted = HostedPlugin::load(bundlePath(), error);
    // A fatal ASSERT needs a void function, so this records the failure and still returns null,
    // which callers must check.
    EXPECT_NE(hosted, nullptr) << error.toStdString();
    return hosted;
}

std::vector<juce::AudioProcessorParameter*> ownParameters(HostedPlugin& hosted)
{
    std::vector<juce::AudioProcessorParameter*> own;
    // May be null when there is no bypass; the comparison below then excludes nothing.
    auto* bypass = hosted.instance().getBypassParameter();

    for (auto* parameter : hosted.parameters())
        if (parameter != bypass)
            own.push_back(parameter);

    return own;
}

// The lower limit on the steps also keeps snapped from dividing by zero intervals.
bool isStepped(const juce::AudioProcessorParameter& parameter)
{
    return parameter.isDiscrete() && parameter.getNumSteps() > 1 &&
           parameter.getNumSteps() != juce::AudioProcessor::getDefaultNumParameterSteps();
}

float snapped(const juce::AudioProcessorParameter& parameter, float normalised)
{
    if (!isStepped(parameter))
        return normalised;

    // With 60 steps there are 59 intervals: 0.07 becomes 4.13, rounds to 4 and returns 4/59, about
    // 0.068.
    const auto intervals = (float)(parameter.getNumSteps() - 1);
    return std::round(juce::jlimit(0.0f, 1.0f, normalised) * intervals) / intervals;
}

const char* nameOf(Setting setting)
{
    switch (setting)
    {
    case Setting::defaults:
        return "defaults";
    case Setting::random:
        return "random";
    case Setting::allZero:
        return "all0";
    case Setting::allOne:
        return "all1";
    }

    // Reached only by a value outside the enumeration; without a default case, compilers can warn
    // when a new setting lacks a name.
    return "?";
}

void setParameter(juce::AudioProcessorParameter& parameter, float normalised)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost(normalised);
    parameter.endChangeGesture();
}

// One random number is drawn per parameter in list order, so adding or moving a parameter changes
// the values a seed gives to those after it. The other settings ignore the seed.
void apply(HostedPlugin& hosted, Setting setting, juce::uint32 seed)
{
    juce::Random random((juce::int64)seed);

    for (auto* parameter : ownParameters(hosted))
    {
        float value = parameter->getDefaultValue();

        if (setting == Setting::allZero)
            value = 0.0f;
        else if (setting == Setting::allOne)
            value = 1.0f;
        else if (setting == Setting::random)
            value = snapped(*parameter, random.nextFloat());

        setParameter(*parameter, value);
    }
}

void setById(HostedPlugin& hosted, const juce::String& id, float normalised)
{
    auto* parameter = hosted.findParameter(id);
    // This leaves only setById; the calling test carries on with the failure recorded.
    ASSERT_NE(parameter, nullptr) << id;
    setParameter(*parameter, normalised);
}

void settleMessages()
{
    testhost::runMessageLoopFor(50);
}

// At 48000 Hz the 220 Hz tone advances about 0.0288 radians per sample, or some 218 samples per
// cycle.
TestSignal::TestSignal(double sampleRate, juce::int64 seed)
    : increment(juce::MathConstants<double>::twoPi * 220.0 / sampleRate), random(seed)
{
}

void TestSignal::fill(juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float tone = 0.35f * (float)std::sin(phase);
        // Wrapping keeps the phase small, so its precision does not fade over a long run.
        phase = std::fmod(phase + increment, juce::MathConstants<double>::twoPi);

        // The tone is the same in every channel but the noise is drawn anew for each, so the
        // channels differ. The sum stays within 0.35 + 0.15 = 0.5.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample(ch, i, tone + 0.15f * (2.0f * random.nextFloat() - 1.0f));
    }
}

void OutputStats::scan(const juce::AudioBuffer<float>& buffer, int numSamples, float bound)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const float* data = buffer.getReadPointer(ch);

        for (int i = 0; i < numSamples; ++i)
        {
            const float x = data[i];
            const char* fault = nullptr;

            // Tested first because NaN would slip through the bound comparison. A sample counts
            // under one fault only, and an exact zero is not subnormal.
            if (!std::isfinite(x))
            {
                ++nonFinite;
                fault = "not finite";
            }
            else if (std::fpclassify(x) == FP_SUBNORMAL)
            {
                ++subnormal;
                fault = "subnormal";
            }
            else if (std::abs(x) >= bound)
            {
                ++outOfBounds;
                fault = "out of bounds";
            }

            if (std::isfinite(x))
                peak = std::max(peak, std::abs(x));

            // Channels are scanned one after the other, so a fault at sample 200 of channel 0 is
            // reported ahead of one at sample 3 of channel 1.
            if (fault != nullptr && firstFault.isEmpty())
                firstFault = juce::String(fault) + " at sample " + juce::String(samples + i) +
                             " of channel " + juce::String(ch) + ": " + juce::String(x, 12);
        }
    }

    // Counts sample positions, not samples times channels, and moves on only after the last
    // channel so that all of them report the same positions.
    samples += numSamples;
}

::testing::AssertionResult OutputStats::clean() const
{
    if (nonFinite == 0 && subnormal == 0 && outOfBounds == 0)
        return ::testing::AssertionSuccess() << "peak " << peak;

    return ::testing::AssertionFailure()
           << nonFinite << " not finite, " << subnormal << " subnormal, " << outOfBounds
           << " out of bounds; first " << firstFault.toStdString();
}

// The one buffer carries input in and output back, so it needs the larger of the two channel
// counts.
BlockDriver::BlockDriver(HostedPlugin& h, int maximumBlockSize)
    : hosted(h),
      buffer(juce::jmax(h.instance().getTotalNumInputChannels(), h.instance().getTotalNumOutputChannels()),
             maximumBlockSize)
{
    midi.ensureSize(256);
}

ProbeCounts BlockDriver::process(int numSamples, TestSignal* signal)
{
    // The last argument avoids reallocation: any size up to the constructor's maximum reuses the
    // existing memory.
    buffer.setSize(buffer.getNumChannels(), numSamples, false, false, true);

    if (signal != nullptr)
        signal->fill(buffer, numSamples);
    else
        buffer.clear();

    midi.clear();
    // Starts after the buffers are filled, and is read before the play head moves, so neither adds
    // to the counts.
    ScopedProbe probe;

    if (recording)
        probe.recordCallers();

    hosted.instance().processBlock(buffer, midi);
    const auto counts = probe.counts();
    hosted.playHead().advance(numSamples, hosted.getSampleRate());
    return counts;
}

} // namespace korvalen::validation
