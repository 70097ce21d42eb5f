/*
 * Checks through the hosted plug-in which channel layouts it accepts, that mono and stereo audio
 * comes out finite, and what tail length it reports. The tests that prepare the plug-in themselves
 * keep one order: settings first, then prepare for a rate and block size, then render or query,
 * then release. The loops over layouts and settings bring it back to stereo or to its defaults, so
 * that one case does not colour the next.
 */
#include "HostFixture.h"

namespace korvalen::hosttest
{

class BusLayouts : public HostedKorvalenTest
{
};

TEST_F(BusLayouts, DefaultIsStereoInStereoOut)
{
    auto& instance = plugin().instance();
    ASSERT_EQ(instance.getBusCount(true), 1);
    ASSERT_EQ(instance.getBusCount(false), 1);
    EXPECT_EQ(instance.getChannelLayoutOfBus(true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ(instance.getChannelLayoutOfBus(false, 0), juce::AudioChannelSet::stereo());
    EXPECT_FALSE(instance.acceptsMidi());
    EXPECT_FALSE(instance.producesMidi());
}

TEST_F(BusLayouts, OnlyMatchingMonoOrStereoIsAccepted)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        const char* name;
        Set input, output;
        bool accepted;
    };

    const Case cases[]{
        {"stereo -> stereo", Set::stereo(), Set::stereo(), true},
        {"mono -> mono", Set::mono(), Set::mono(), true},
        {"stereo -> mono", Set::stereo(), Set::mono(), false},
        {"mono -> stereo", Set::mono(), Set::stereo(), false},
        {"5.1 -> 5.1", Set::create5point1(), Set::create5point1(), false},
        {"stereo -> 5.1", Set::stereo(), Set::create5point1(), false},
        {"quadraphonic -> quadraphonic", Set::quadraphonic(), Set::quadraphonic(), false},
    };

    for (const auto& c : cases)
    {
        // The query comes before the change and both must agree with the table: a layout that is
        // reported as supported but cannot be set, or the reverse, fails one of these two lines.
        EXPECT_EQ(plugin().supportsLayout(c.input, c.output), c.accepted) << c.name;
        EXPECT_EQ(plugin().setLayout(c.input, c.output), c.accepted) << c.name;
        // Back to stereo, so that the next case starts from the default layout whether this one
        // was taken or refused.
        plugin().setLayout(Set::stereo(), Set::stereo());
    }
}

TEST_F(BusLayouts, MonoLayoutProcessesMonoAudio)
{
    ASSERT_TRUE(plugin().setLayout(juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono()));
    EXPECT_EQ(plugin().instance().getTotalNumOutputChannels(), 1);
    EXPECT_TRUE(processesFiniteAudio(plugin(), 1));
}

TEST_F(BusLayouts, StereoLayoutProcessesAcrossRatesAndBlockSizes)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
        for (const int block : {32, 512, 4096})
        {
            SCOPED_TRACE(std::to_string(rate) + " Hz, block " + std::to_string(block));
            plugin().prepare(rate, block);
            // A quarter of a second: 11025 samples at 44100 Hz, which is no multiple of 32, 512 or
            // 4096.
            juce::AudioBuffer<float> input(2, (int)(rate * 0.25));

            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                const auto sample = 0.5f * std::sin(0.05f * (float)i);
                input.setSample(0, i, sample);
                // The right channel is the left one inverted, so a sum to mono would be silent
                // while the channels themselves are not.
                input.setSample(1, i, -sample);
            }

            const auto output = plugin().render(input);
            plugin().release();

            ASSERT_EQ(output.getNumChannels(), 2);
            bool finite = true;

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < output.getNumSamples(); ++i)
                    finite = finite && std::isfinite(output.getSample(ch, i));

            EXPECT_TRUE(finite);
        }
}

TEST_F(BusLayouts, TailIsATenthOfASecondWhateverTheSettings)
{
    const std::vector<juce::StringArray> settings{
        {}, {"echo=1", "verb=1", "hall=1"}, {"echo=1", "dlydiv=1/2", "aux=ROOM"}};

    for (const auto& assignments : settings)
        for (const double rate : {44100.0, 48000.0})
        {
            // Without this, the echo of one list would carry over into the next run.
            resetToDefaults(plugin());

            for (const auto& assignment : assignments)
            {
                juce::String error;
                ASSERT_TRUE(plugin().applySetting(assignment, error)) << error;
            }

            plugin().prepare(rate, 512);
            EXPECT_NEAR(plugin().instance().getTailLengthSeconds(), 0.1, 1.0e-4)
                << assignments.joinIntoString(" ") << " at " << rate;
            plugin().release();
        }
}

} // namespace korvalen::hosttest
