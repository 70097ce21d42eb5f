#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/ChannelState.h"
#include "engine/FilterDesign.h"
#include "engine/NoiseBeds.h"
#include "engine/ParameterTable.h"
#include "engine/PresetBank.h"
#include "engine/SampleRing.h"
#include "engine/StageControls.h"
#include "engine/ValueMappings.h"
#include "engine/dsp/Lines.h"
#include "engine/dsp/RestGate.h"
#include "engine/stages/AssetRateMemcard.h"
#include "engine/stages/AuxOutputs.h"
#include "engine/stages/ConsoleHall.h"
#include "engine/stages/DiscSkip.h"
#include "engine/stages/EchoReverb.h"
#include "engine/stages/Equaliser.h"
#include "engine/stages/LowCutDriveCrush.h"
#include "engine/stages/LowpassNoise.h"
#include "engine/stages/PitchReverse.h"
#include "engine/stages/Slam.h"
#include "engine/stages/TapeTransport.h"
#include "engine/stages/TvSet.h"
#include "engine/stages/WidthImager.h"

#include <array>
#include <atomic>
#include <cstdint>

enum class MatchState : int
{
    idle = 0,
    listening = 1,
    captured = 2
};

class VekAudioProcessor : public juce::AudioProcessor
{
public:
    VekAudioProcessor();
    ~VekAudioProcessor() override;

    const juce::String getName() const override { return "KORVALEN"; }
    void prepareToPlay(double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.1; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    // The engine alone has no window; the bundle's processor adds it.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    void startListening();
    void cancelListening();

    // 1. The parameter tree.
    juce::AudioProcessorValueTreeState parameters;

    // 2. Display data published to the editor (audio thread writes, editor reads without a lock).
    std::atomic<float> liveBandGainDb[param::numBands]{};
    std::atomic<float> echoDelayMs{340.0f};
    std::atomic<float> stereoCorrelation{1.0f};
    SampleRing<2048> scopeMonoRing;
    std::atomic<uint32_t> scopeMonoWriteCount{0};
    SampleRing<2048> scopeLeftRing;
    SampleRing<2048> scopeRightRing;
    std::atomic<uint32_t> scopeStereoWriteCount{0};
    SampleRing<4096> analyserRing;
    std::atomic<uint32_t> analyserWriteCount{0};

    // 3. Listen capture.
    std::atomic<int> matchState{(int)MatchState::idle};
    std::atomic<float> matchProgress{0.0f};
    float captureBpm = 0.0f;
    std::vector<float> captureLeft;
    std::vector<float> captureRight;
    int capturedSamples = 0;

    // 4. Sample rate.
    double sampleRate = 48000.0;

    // 5. Preset bank.
    PresetBank presetBank;

    // How the audio thread has set up the current listen.
    struct ListenSetUp
    {
        int barSamples, captureTarget, captureWaited, captureSyncCountdown;
        bool captureQuietSeen;
        int captureHop;
        size_t envelopeSize;
    };

    // Read-only views of what only the processor derives (the lines its
    // preparation sizes, the smoothed controls, the voicing and preset
    // snapshot of the current block, the dry copy, the listen's set-up from
    // the host's position), for the tests; nothing else reads them.
    const ChannelState& channelState(int channel) const noexcept { return channels[channel]; }
    const juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>&
    smoother(param::Index p) const noexcept
    {
        return smoothers[smootherOf(p)];
    }
    const CharacterVoicing& characterVoicing() const noexcept { return block.voicing; }
    const BlockControls& blockControls() const noexcept { return block; }
    const PresetSnapshot& presetSnapshotInUse() const noexcept { return presetSnapshot; }
    int presetSnapshotVersionInUse() const noexcept { return presetSnapshotVersion; }
    const juce::AudioBuffer<float>& dryCopy() const noexcept { return dryBuffer; }
    ListenSetUp listenSetUp() const noexcept
    {
        return {barSamples,       captureTarget, captureWaited,         captureSyncCountdown,
                captureQuietSeen, captureHop,    captureEnvelope.size()};
    }

    // The tape transport's random source is seeded from the clock; a run
    // that must repeat bit for bit (the engine's output hash) seeds it here.
    void seedTapeRandom(juce::int64 seed) noexcept { tape.tapeRandom.setSeed(seed); }

    // Raw parameter value by layout index; non-finite values read as the default.
    float raw(int index) const noexcept
    {
        const float v = rawParameters[(size_t)index]->load(std::memory_order_relaxed);
        return std::isfinite(v) ? v : rawDefaults[(size_t)index];
    }

private:
    PresetSnapshot presetSnapshot;
    int presetSnapshotVersion = -1;

    // Effect-chain state (audio thread only).
    ChannelState channels[2];
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoothers[numSmoothers];

    // Stages before the mix, in chain order.
    DiscSkipStage discSkip;
    TapeTransportStage tape;
    LowCutDriveCrushStage lowCutDriveCrush;
    AssetRateMemcardStage assetRateMemcard;
    PitchReverseStage pitchReverse;
    LowpassNoiseStage lowpassNoise;
    EchoReverbStage echoReverb;

    // Stages after the mix, in chain order.
    EqualiserStage equaliser;
    ConsoleHallStage hall;
    WidthImagerStage widthImager;
    TvSetStage tvSet;
    AuxOutputsStage auxOutputs;
    SlamStage slam;

    // Every stage in chain order, for what all of them do alike; their
    // per-sample steps run in the frame, where the mix sits among them.
    template<typename Visit> void forEachStage(Visit&& visit)
    {
        visit(discSkip);
        visit(tape);
        visit(lowCutDriveCrush);
        visit(assetRateMemcard);
        visit(pitchReverse);
        visit(lowpassNoise);
        visit(echoReverb);
        visit(equaliser);
        visit(hall);
        visit(widthImager);
        visit(tvSet);
        visit(auxOutputs);
        visit(slam);
    }

    // What the stages read: the controls of the current block and the
    // smoothed controls of the current sample.
    BlockControls block;
    SampleControls ctl;
    // The smoothers still ramping in this block; the others hold their value.
    int rampingSmoothers[numSmoothers]{};
    int numRampingSmoothers = 0;

    uint32_t scopeMonoDecimator = 0;
    uint32_t scopeStereoDecimator = 0;

    // Listen bookkeeping of the audio thread.
    int captureTarget = 0;
    int barSamples = 0;
    bool captureQuietSeen = false;
    int captureWaited = 0;
    int captureSyncCountdown = -1;
    std::vector<float> captureEnvelope;
    int captureHop = 480;
    juce::AudioBuffer<float> dryBuffer;
    float captureLevel = 0.0f;
    bool captureLoudSeen = false;
    int captureHopCount = 0;
    float captureHopSum = 0.0f;
    float listenFade = 0.0f;
    // Bumped by every start, so that the audio thread resets its bookkeeping
    // itself and never hands over a capture that belongs to an older listen.
    std::atomic<uint32_t> listenGeneration{0};
    uint32_t captureGeneration = 0;

    struct ListenFade
    {
        bool active;
        float target, coeff;
        const float* const* dry;
    };
    // The samples the chain runs stage after stage, with what each of them carries between stages.
    static constexpr int chunkLength = 64;
    struct Chunk
    {
        SampleControls controls[chunkLength];
        float y[chunkLength][numChainChannels];
        float dry[chunkLength][numChainChannels];
        float envelope[chunkLength][numChainChannels];
    };
    Chunk chunk;

    template<int numChannels, typename Stage> void runStage(Stage& stage, int numSamples) noexcept;
    template<int numChannels>
    void runChain(float* const* io, int numSamples, const ListenFade& fade) noexcept;
    void refreshPresetSnapshot();
    void readBlockControls();
    void readCharacterVoicing();
    void beginStageBlocks() noexcept;
    void advanceSmoothers() noexcept;
    void writeDisplayRings(float left, float right) noexcept;
    void updateCorrelation(const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    BandControls readBandControls(int band) const noexcept;

    void captureInput(const float* left, const float* right, int numSamples);
    void setUpCapture();

    std::array<std::atomic<float>*, param::count> rawParameters{};
    std::array<float, param::count> rawDefaults{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VekAudioProcessor)
};
