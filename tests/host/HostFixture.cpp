/*
 * Loads the bundle once for a suite and keeps that one plug-in, or the error text of a failed
 * load, in statics that the suite's tests share. SetUp stops a test when nothing was loaded, and
 * TearDown undoes what the test changed so that the next one starts from the defaults. A second
 * copy from loadFresh belongs to the caller, and neither of them touches it.
 */
#include "HostFixture.h"

#include "DemoSignal.h"

#include <cmath>

namespace korvalen::hosttest
{

std::unique_ptr<HostedPlugin> HostedKorvalenTest::shared;
juce::String HostedKorvalenTest::loadError;

// The build tree's bundle, unless KORVALEN_VST3 names another copy (an installed one, say).
static juce::String bundlePath()
{
    return juce::SystemStats::getEnvironmentVariable("KORVALEN_VST3", KORVALEN_TEST_BUNDLE);
}

void HostedKorvalenTest::SetUpTestSuite()
{
    loadError.clear();
    shared = HostedPlugin::load(bundlePath(), loadError);
}

void HostedKorvalenTest::TearDownTestSuite()
{
    shared.reset();
    testhost::runMessageLoopFor(10);
}

void HostedKorvalenTest::SetUp()
{
    ASSERT_NE(shared, nullptr) << loadError.toStdString();
}

void HostedKorvalenTest::TearDown()
{
    // GoogleTest calls TearDown even after a fatal failure in SetUp, so a failed load arrives here
    // with null.
    if (shared == nullptr)
        return;

    shared->release();
    // Comes after the release, since JUCE expects bus layouts to change only while a plug-in is
    // not prepared.
    shared->setLayout(juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    resetToDefaults(*shared);
}

std::unique_ptr<HostedPlugin> HostedKorvalenTest::loadFresh()
{
    juce::String error;
    auto fresh = HostedPlugin::load(bundlePath(), error);
    EXPECT_NE(fresh, nullptr) << error.toStdString();
    return fresh;
}

std::map<juce::String, juce::String> HostedKorvalenTest::parameterTexts(HostedPlugin& hosted)
{
    std::map<juce::String, juce::String> texts;

    for (const auto& expected : expectedParameters())
        texts[expected.id] = hosted.getText(expected.id);

    return texts;
}

void HostedKorvalenTest::resetToDefaults(HostedPlugin& hosted)
{
    // Walks the host's own list, so the bypass goes back too and not just the 85 parameters.
    for (auto* parameter : hosted.parameters())
        parameter->setValueNotifyingHost(parameter->getDefaultValue());
}

::testing::AssertionResult HostedKorvalenTest::processesFiniteAudio(HostedPlugin& hosted, int channels)
{
    const double rate = 48000.0;
    hosted.prepare(rate, 512);

    const auto phrase = testhost::makeDemoPhrase(rate);
    juce::AudioBuffer<float> input(channels, (int)rate);

    // The modulo reuses the phrase's channels when more are asked for: with a stereo phrase,
    // channel 2 gets channel 0 again.
    for (int ch = 0; ch < channels; ++ch)
        input.copyFrom(ch, 0, phrase, ch % phrase.getNumChannels(), 0, input.getNumSamples());

    const auto output = hosted.render(input);
    hosted.release();

    if (output.getNumChannels() != channels)
        return ::testing::AssertionFailure() << "output has " << output.getNumChannels() << " channels";

    for (int ch = 0; ch < output.getNumChannels(); ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const float sample = output.getSample(ch, i);

            // 64 is about 36 dB above full scale. The finite check is needed because NaN would
            // slip past the comparison.
            if (!std::isfinite(sample) || std::abs(sample) > 64.0f)
                return ::testing::AssertionFailure()
                       << "sample " << i << " of channel " << ch << " is " << sample;
        }

    return ::testing::AssertionSuccess();
}

} // namespace korvalen::hosttest
