/*
 * Loads a VST3 bundle and drives it as a host does: parameters, bus layouts, block-wise
 * processing, transport and state. load() is the way to get an instance, and it returns null with
 * a message when any step fails. Audio passes through blockBuffer in pieces of at most the
 * prepared size, and the play head moves on after each piece, so the plug-in sees a running
 * transport. State calls convert between the host's XML wrapper and the plug-in's own bytes. The
 * free functions at the end choose a bundle path and run the message loop.
 */
#include "HostedPlugin.h"

#include "ParameterCatalogue.h"

#include <cmath>

namespace korvalen::testhost
{

void SettablePlayHead::setTransport(const Transport& newTransport)
{
    // The musical position starts where the caller puts it, while the sample and second counters
    // go back to zero.
    transport = newTransport;
    timeInSamples = 0;
    timeInSeconds = 0.0;
}

void SettablePlayHead::advance(int numSamples, double sampleRate)
{
    if (!transport.playing)
        return;

    timeInSamples += numSamples;

    if (sampleRate > 0.0)
        timeInSeconds += (double)numSamples / sampleRate;

    // Quarter notes passed: 480 samples at 48000 Hz and 120 bpm are 0.01 s, which adds 0.02.
    // Without a tempo the position stays put while the clock still runs.
    if (transport.hasTempo && sampleRate > 0.0)
        transport.ppqPosition += (double)numSamples / sampleRate * transport.bpm / 60.0;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> SettablePlayHead::getPosition() const
{
    PositionInfo info;
    info.setIsPlaying(transport.playing);
    info.setTimeInSamples(timeInSamples);

    if (transport.hasTempo)
    {
        // Bar length in quarter notes: 6/8 gives 6 * 4 / 8 = 3. At position 7.5 the last bar then
        // started at floor(7.5 / 3) * 3 = 6. The lower limit on the denominator prevents a
        // division by zero.
        const auto beatsPerBar = transport.numerator * 4.0 / juce::jmax(1, transport.denominator);
        info.setBpm(transport.bpm);
        info.setTimeSignature(TimeSignature{transport.numerator, transport.denominator});
        info.setPpqPosition(transport.ppqPosition);
        info.setPpqPositionOfLastBarStart(std::floor(transport.ppqPosition / beatsPerBar) * beatsPerBar);
    }

    info.setTimeInSeconds(timeInSeconds);

    return info;
}

std::unique_ptr<HostedPlugin> HostedPlugin::load(const juce::String& bundlePath, juce::String& error,
                                                 double sampleRate, int blockSize)
{
    // The constructor is private, so std::make_unique cannot be used here.
    std::unique_ptr<HostedPlugin> hosted(new HostedPlugin());
    auto* format = new juce::VST3PluginFormat();
    // The manager owns the format from here on; the plain pointer is kept for the scan below.
    hosted->formatManager.addFormat(format);

    if (!juce::File(bundlePath).exists())
    {
        error = "no plug-in bundle at " + bundlePath;
        return nullptr;
    }

    juce::OwnedArray<juce::PluginDescription> types;
    format->findAllTypesForFile(types, bundlePath);

    if (types.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundlePath;
        return nullptr;
    }

    // A bundle may describe several plug-ins; the first one is used.
    hosted->plugin = hosted->formatManager.createPluginInstance(*types[0], sampleRate, blockSize, error);

    if (hosted->plugin == nullptr)
    {
        // Keeps the format's own message when there is one, so a failure never comes back without
        // a reason.
        if (error.isEmpty())
            error = "could not create an instance of " + types[0]->name;
        return nullptr;
    }

    hosted->currentSampleRate = sampleRate;
    hosted->currentBlockSize = blockSize;
    // The plug-in holds a plain pointer to a member of this object, so the instance must not
    // outlive it.
    hosted->plugin->setPlayHead(&hosted->transportHead);
    return hosted;
}

HostedPlugin::~HostedPlugin()
{
    if (plugin != nullptr)
    {
        release();
        // Members are destroyed in reverse order, which would take transportHead away before the
        // plug-in that points to it. Resetting here reverses that. The null check covers an object
        // that load() gave up on halfway.
        plugin.reset();
    }
}

juce::Array<juce::AudioProcessorParameter*> HostedPlugin::parameters() const
{
    return plugin->getParameters();
}

juce::String HostedPlugin::hostedIdFor(const juce::String& pluginParameterId)
{
    // JUCE's VST3 wrapper hashes the string id and clears the sign bit (Studio One compatible ids).
    const auto hash = (juce::uint32)pluginParameterId.hashCode() & 0x7fffffffu;
    return juce::String(hash);
}

// Gives an empty string for a parameter that carries no hosted id.
juce::String HostedPlugin::hostedIdOf(const juce::AudioProcessorParameter& parameter)
{
    if (auto* hostedParameter = dynamic_cast<const juce::HostedAudioProcessorParameter*>(&parameter))
        return hostedParameter->getParameterID();

    return {};
}

// Three full passes, so that an id match anywhere in the list wins over a display name that
// happens to be equal. The name has to match exactly, including case. Null means that nothing
// matched.
juce::AudioProcessorParameter* HostedPlugin::findParameter(const juce::String& idOrName) const
{
    const auto all = parameters();
    const auto hashed = hostedIdFor(idOrName);

    for (auto* parameter : all)
        if (hostedIdOf(*parameter) == hashed)
            return parameter;

    for (auto* parameter : all)
        if (hostedIdOf(*parameter) == idOrName)
            return parameter;

    for (auto* parameter : all)
        if (parameter->getName(1024) == idOrName)
            return parameter;

    return nullptr;
}

bool HostedPlugin::setNormalised(const juce::String& id, float normalisedValue)
{
    auto* parameter = findParameter(id);

    if (parameter == nullptr)
        return false;

    // Values outside 0 to 1 are clamped, not refused; false is returned only for an unknown id.
    parameter->setValueNotifyingHost(juce::jlimit(0.0f, 1.0f, normalisedValue));
    return true;
}

bool HostedPlugin::setFromText(const juce::String& id, const juce::String& text)
{
    auto* parameter = findParameter(id);

    if (parameter == nullptr)
        return false;

    // The parameter itself turns the text into a normalised value, so units and choice names are
    // read by its own rules.
    parameter->setValueNotifyingHost(juce::jlimit(0.0f, 1.0f, parameter->getValueForText(text)));
    return true;
}

float HostedPlugin::getNormalised(const juce::String& id) const
{
    if (auto* parameter = findParameter(id))
        return parameter->getValue();

    // NaN marks an unknown id, since every number from 0 to 1 is a real value. Test for it with
    // std::isnan, because NaN equals nothing.
    return std::nanf("");
}

juce::String HostedPlugin::getText(const juce::String& id) const
{
    if (auto* parameter = findParameter(id))
        return parameter->getText(parameter->getValue(), 1024);

    return {};
}

bool HostedPlugin::applySetting(const juce::String& assignment, juce::String& error)
{
    return ParameterCatalogue(*this).apply(assignment, error);
}

bool HostedPlugin::supportsLayout(const juce::AudioChannelSet& input,
                                  const juce::AudioChannelSet& output) const
{
    auto layout = plugin->getBusesLayout();

    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return false;

    // Only the main input and output are replaced; further buses stay in the query as they are
    // now. The layout is a copy, so asking changes nothing in the plug-in.
    layout.inputBuses.getReference(0) = input;
    layout.outputBuses.getReference(0) = output;
    return plugin->checkBusesLayoutSupported(layout);
}

bool HostedPlugin::setLayout(const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    auto layout = plugin->getBusesLayout();

    // A plug-in without an input or an output bus is refused, as there is no first bus to replace.
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return false;

    layout.inputBuses.getReference(0) = input;
    layout.outputBuses.getReference(0) = output;
    return plugin->setBusesLayout(layout);
}

void HostedPlugin::prepare(double sampleRate, int blockSize)
{
    // Calling this again is allowed: the earlier preparation is undone first, so each
    // prepareToPlay is paired with one releaseResources.
    if (prepared)
        release();

    currentSampleRate = sampleRate;
    // process() steps forward by this size, so a zero would keep its loop from ever ending.
    currentBlockSize = juce::jmax(1, blockSize);
    plugin->setRateAndBufferSizeDetails(sampleRate, currentBlockSize);
    plugin->prepareToPlay(sampleRate, currentBlockSize);
    // Processing is in place, so the buffer needs room for whichever side has more channels.
    blockBuffer.setSize(juce::jmax(plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()),
                        currentBlockSize);
    prepared = true;
}

void HostedPlugin::release()
{
    // The flag makes repeated calls harmless, which prepare() and the destructor rely on.
    if (prepared)
    {
        plugin->releaseResources();
        prepared = false;
    }
}

void HostedPlugin::process(juce::AudioBuffer<float>& buffer)
{
    // A caller may skip prepare(); the last known rate and block size are then used.
    if (!prepared)
        prepare(currentSampleRate, currentBlockSize);

    const int channels = blockBuffer.getNumChannels();

    for (int start = 0; start < buffer.getNumSamples(); start += currentBlockSize)
    {
        // The last block may be shorter: 1200 samples in blocks of 512 run as 512, 512 and 176.
        const int count = juce::jmin(currentBlockSize, buffer.getNumSamples() - start);
        // The final argument keeps the memory already allocated, so a short last block and the
        // return to full size need no new allocation.
        blockBuffer.setSize(channels, count, false, false, true);

        for (int ch = 0; ch < channels; ++ch)
        {
            // Plug-in channels that the caller does not supply get silence, not what the previous
            // block left there.
            if (ch < buffer.getNumChannels())
                blockBuffer.copyFrom(ch, 0, buffer, ch, start, count);
            else
                blockBuffer.clear(ch, 0, count);
        }

        // The plug-in may write events into this buffer, and they must not come back as input to
        // the next block.
        midi.clear();
        plugin->processBlock(blockBuffer, midi);
        // Moved only after the block, so that during processBlock the play head reports the
        // position of the block's first sample.
        transportHead.advance(count, currentSampleRate);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            if (ch < channels)
                buffer.copyFrom(ch, start, blockBuffer, ch, 0, count);
            else
                buffer.clear(ch, start, count);
        }
    }
}

juce::AudioBuffer<float> HostedPlugin::render(const juce::AudioBuffer<float>& input, int tailSamples)
{
    // One channel at least, even for a plug-in without outputs.
    const int channels = juce::jmax(plugin->getTotalNumOutputChannels(), 1);
    juce::AudioBuffer<float> output(channels, input.getNumSamples() + juce::jmax(0, tailSamples));
    output.clear();

    for (int ch = 0; ch < channels; ++ch)
        if (input.getNumChannels() > 0)
            output.copyFrom(ch, 0, input, juce::jmin(ch, input.getNumChannels() - 1), 0,
                            input.getNumSamples());

    process(output);
    return output;
}

juce::MemoryBlock HostedPlugin::getState()
{
    juce::MemoryBlock block;
    plugin->getStateInformation(block);
    return block;
}

void HostedPlugin::setState(const void* data, size_t sizeInBytes)
{
    plugin->setStateInformation(data, (int)sizeInBytes);
    runMessageLoopFor(50);
}

// JUCE's VST3 host stores the component's and the controller's streams as base64 inside this element.
static const char* const hostStateTag = "VST3PluginState";
static const char* const componentStateTag = "IComponent";

juce::MemoryBlock HostedPlugin::pluginStateFromHostState(const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock pluginState;

    if (auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), (int)hostState.getSize()))
        if (auto* component = xml->getChildByName(componentStateTag))
            if (!pluginState.fromBase64Encoding(component->getAllSubText()))
                pluginState.reset();

    return pluginState;
}

juce::MemoryBlock HostedPlugin::hostStateFromPluginState(const void* data, size_t sizeInBytes)
{
    juce::XmlElement xml(hostStateTag);
    // MemoryBlock has its own base64 form with the size in front, so the text has to be written
    // and read by its matching pair of methods. No controller element is added here.
    xml.createNewChildElement(componentStateTag)
        ->addTextElement(juce::MemoryBlock(data, sizeInBytes).toBase64Encoding());

    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary(xml, hostState);
    return hostState;
}

juce::MemoryBlock HostedPlugin::getPluginState()
{
    return pluginStateFromHostState(getState());
}

void HostedPlugin::setPluginState(const void* data, size_t sizeInBytes)
{
    const auto hostState = hostStateFromPluginState(data, sizeInBytes);
    setState(hostState.getData(), hostState.getSize());
}

juce::String defaultBundlePath()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable("KORVALEN_VST3", {});

    // A path from the environment is returned without checking that it exists, so a wrong one
    // shows up as an error from load() and does not silently fall back to another bundle.
    if (fromEnvironment.isNotEmpty())
        return fromEnvironment;

#ifdef KORVALEN_BUILT_VST3
    if (juce::File(KORVALEN_BUILT_VST3).exists())
        return KORVALEN_BUILT_VST3;
#endif

    return juce::File::getSpecialLocation(juce::File::userHomeDirectory)
        .getChildFile(".vst3/KORVALEN.vst3")
        .getFullPathName();
}

void runMessageLoopFor(int milliseconds)
{
    // Without a message manager this returns at once and does not wait. Otherwise it must be
    // called on the message thread, and timers and asynchronous updates run meanwhile.
    if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating())
        messageManager->runDispatchLoopUntil(milliseconds);
}

} // namespace korvalen::testhost
