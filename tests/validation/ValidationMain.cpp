#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The main thread owns the MessageManager: it is the hosted plug-in's message thread.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
