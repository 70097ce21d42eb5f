#pragma once

#include "ExpectedParameters.h"
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <map>

namespace korvalen::hosttest
{

using testhost::HostedPlugin;

// Loads the built bundle once per test suite; every test starts from the defaults, unprepared, stereo.
class HostedKorvalenTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static HostedPlugin& plugin() { return *shared; }
    static std::unique_ptr<HostedPlugin> loadFresh();

    // The text the host shows for each of the plug-in's parameters, by id.
    static std::map<juce::String, juce::String> parameterTexts(HostedPlugin&);
    static void resetToDefaults(HostedPlugin&);

    // Prepares, runs a second of music through and releases; fails when any sample is not finite or is
    // absurdly loud.
    static ::testing::AssertionResult processesFiniteAudio(HostedPlugin&, int channels = 2);

private:
    static std::unique_ptr<HostedPlugin> shared;
    static juce::String loadError;
};

} // namespace korvalen::hosttest
