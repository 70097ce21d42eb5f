/*
 * Hands the plugin wrapper a new processor, which it then owns.
 */
#include "editor/KorvalenPluginProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KorvalenPluginProcessor();
}
