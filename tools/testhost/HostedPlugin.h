#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace korvalen::testhost
{

// What the host's transport reports to the plug-in.
struct Transport
{
    bool hasTempo = true;
    double bpm = 120.0;
    int numerator = 4;
    int denominator = 4;
    bool playing = true;
    double ppqPosition = 0.0;
};

// A play head the caller sets; render() moves it on block by block while playing.
class SettablePlayHead final : public juce::AudioPlayHead
{
public:
    void setTransport(const Transport& newTransport);
    Transport getTransport() const { return transport; }
    void advance(int numSamples, double sampleRate);

    juce::Optional<PositionInfo> getPosition() const override;

private:
    Transport transport;
    juce::int64 timeInSamples = 0;
    double timeInSeconds = 0.0;
};

// One instance of a VST3 plug-in loaded from its bundle, as a DAW would host it.
class HostedPlugin
{
public:
    static std::unique_ptr<HostedPlugin> load(const juce::String& bundlePath, juce::String& error,
                                              double sampleRate = 48000.0, int blockSize = 512);
    ~HostedPlugin();

    juce::AudioPluginInstance& instance() noexcept { return *plugin; }
    juce::String getName() const { return plugin->getName(); }

    // Hosted parameters in the host's order (the plug-in's own, then the wrapper's bypass).
    juce::Array<juce::AudioProcessorParameter*> parameters() const;

    // The VST3 ParamID the JUCE wrapper derives from a string parameter id, in decimal.
    static juce::String hostedIdFor(const juce::String& pluginParameterId);

    // Finds a parameter by the plug-in's string id, by hosted decimal id or by display name.
    juce::AudioProcessorParameter* findParameter(const juce::String& idOrName) const;
    static juce::String hostedIdOf(const juce::AudioProcessorParameter&);

    bool setNormalised(const juce::String& id, float normalisedValue);
    bool setFromText(const juce::String& id, const juce::String& text);
    float getNormalised(const juce::String& id) const;
    juce::String getText(const juce::String& id) const;

    // "id=value" as korvalen-host's --set takes it; a value the parameter does not take sets nothing.
    bool applySetting(const juce::String& assignment, juce::String& error);

    // Bus layouts are only negotiable while the plug-in is not prepared.
    bool supportsLayout(const juce::AudioChannelSet& input, const juce::AudioChannelSet& output) const;
    bool setLayout(const juce::AudioChannelSet& input, const juce::AudioChannelSet& output);

    void prepare(double sampleRate, int blockSize);
    void release();
    bool isPrepared() const noexcept { return prepared; }
    double getSampleRate() const noexcept { return currentSampleRate; }
    int getBlockSize() const noexcept { return currentBlockSize; }

    // Processes the buffer in place in blocks of at most the prepared block size.
    void process(juce::AudioBuffer<float>& buffer);

    // Runs input through the plug-in, followed by tailSamples of silence.
    juce::AudioBuffer<float> render(const juce::AudioBuffer<float>& input, int tailSamples = 0);

    juce::MemoryBlock getState();
    // The wrapper pushes restored values to the host asynchronously, so this runs the message loop briefly.
    void setState(const void* data, size_t sizeInBytes);

    // The plug-in's own state block travels inside the host's, as the component state.
    juce::MemoryBlock getPluginState();
    void setPluginState(const void* data, size_t sizeInBytes);
    static juce::MemoryBlock pluginStateFromHostState(const juce::MemoryBlock& hostState);
    static juce::MemoryBlock hostStateFromPluginState(const void* data, size_t sizeInBytes);

    SettablePlayHead& playHead() noexcept { return transportHead; }

private:
    HostedPlugin() = default;

    juce::AudioPluginFormatManager formatManager;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    SettablePlayHead transportHead;
    juce::AudioBuffer<float> blockBuffer;
    juce::MidiBuffer midi;
    double currentSampleRate = 48000.0;
    int currentBlockSize = 512;
    bool prepared = false;
};

// The bundle to load when none is given: $KORVALEN_VST3, else the build tree's, else ~/.vst3.
juce::String defaultBundlePath();

void runMessageLoopFor(int milliseconds);

} // namespace korvalen::testhost
