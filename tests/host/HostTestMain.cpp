#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The hosted plug-in's state and parameter calls belong on the message thread.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
