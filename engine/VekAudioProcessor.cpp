/*
 * Builds the processor around a stereo input and output and its parameter tree, then caches every
 * parameter's value pointer and default by layout index, which is what raw() reads from.
 */
#include "engine/VekAudioProcessor.h"

VekAudioProcessor::VekAudioProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr, "PARAMS", createParameterLayout())
{
    // Cached once so that the audio thread never searches the tree by id.
    for (int i = 0; i < param::count; ++i)
    {
        rawParameters[(size_t)i] = parameters.getRawParameterValue(param::idOf(i));
        rawDefaults[(size_t)i] = param::defaultOf(i);
        jassert(rawParameters[(size_t)i] != nullptr);
    }
}

VekAudioProcessor::~VekAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout VekAudioProcessor::createParameterLayout()
{
    return createKorvalenParameterLayout();
}

bool VekAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    // Input must equal output, so mono to mono and stereo to stereo pass while mono to stereo is
    // refused; a disabled main output has already failed above.
    return layouts.getMainInputChannelSet() == out;
}
