#pragma once

#include "engine/ChannelState.h"
#include "engine/ParameterTable.h"
#include "engine/ValueMappings.h"
#include "engine/dsp/RestGate.h"

#include <iterator>

// What every stage of the chain is handed, in the same shape for all:
// prepare(const StagePreparation&) sizes its own lines and resets its state,
// beginBlock(const BlockControls&) cooks what holds for a block, and
// step<numChannels>(const SampleControls&, ChannelState*, float* y) runs one
// sample of every channel in place.

// Both channels, left then right; the chain runs one or both.
constexpr int numChainChannels = 2;

struct StagePreparation
{
    double sampleRate;
    ChannelState* channels; // numChainChannels records, already reset
};

// The parameters the chain's smoothers follow, in the smoothers' order.
constexpr param::Index smoothedParameters[]{
    param::amount, param::rate,  param::crush, param::filter, param::noise, param::mix,
    param::power,  param::wear,  param::locut, param::drive,  param::pitch, param::reverse,
    param::echo,   param::verb,  param::width, param::imager, param::dlypp, param::adpcm,
    param::hall,   param::tvset, param::skip,  param::slam};
constexpr int numSmoothers = (int)std::size(smoothedParameters);

struct SmootherIndex
{
    int of[param::count];
};
constexpr SmootherIndex makeSmootherIndex() noexcept
{
    SmootherIndex index{};
    for (auto& s : index.of)
        s = -1;
    for (int s = 0; s < numSmoothers; ++s)
        index.of[smoothedParameters[s]] = s;
    return index;
}
// The smoother of each parameter; -1 for one that is read once per block.
inline constexpr SmootherIndex smootherIndex = makeSmootherIndex();

constexpr int smootherOf(param::Index p) noexcept
{
    return smootherIndex.of[p];
}

constexpr bool everySmoothedParameterOnce() noexcept
{
    for (int s = 0; s < numSmoothers; ++s)
        if (smootherOf(smoothedParameters[s]) != s)
            return false;
    return true;
}
static_assert(everySmoothedParameterOnce());

// The smoothed controls of one sample, read by parameter.
struct SampleControls
{
    float value[numSmoothers]{};
    float operator[](param::Index p) const noexcept { return value[smootherOf(p)]; }
    void set(param::Index p, float v) noexcept { value[smootherOf(p)] = v; }
};

// The factors the selected character applies to the chain.
struct CharacterVoicing
{
    float rateFactor = 1.0f, depthFactor = 1.0f, noiseFactor = 1.0f, crushFactor = 1.0f, driveFactor = 1.15f,
          driftFactor = 1.0f;
    int noiseBed = 0;
};

// One equaliser band's controls as the block reads them (frequency and Q normalised).
struct BandControls
{
    enum Routing : int
    {
        routeStereo = 0,
        routeLeft = 1,
        routeRight = 2
    };
    bool on = false;
    float gainDb = 0.0f;
    bool dynamic = false;
    int type = mapping::bell;
    int channel = routeStereo;
    float frequency = 0.0f;
    float q = 0.0f;
};

// What holds for a whole block: the unsmoothed controls, the character and the host's tempo.
struct BlockControls
{
    CharacterVoicing voicing;
    double hostBpm = 0.0;     // 0 when the host gives none
    bool stereoSwitch = true; // off: the right channel follows the left's flutter
    bool spuNoise = false;
    int assetRateIndex = 0;
    int delayDivision = 0;
    float imagerCrossoverHz = 0.0f;
    int auxChoice = 0;
    BandControls bands[param::numBands];
    // The smoothed controls that hold at the rest level through the whole
    // block, by smoother: a stage resting throughout may skip its samples.
    bool restingThroughout[numSmoothers]{};

    bool restsThroughout(param::Index p) const noexcept { return restingThroughout[smootherOf(p)]; }
};

// A stage's per-sample steps over a run of samples.
template<int numChannels, typename Stage>
void stepEach(Stage& stage, const SampleControls* c, ChannelState* channels, float (*y)[numChainChannels],
              int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        stage.template step<numChannels>(c[i], channels, y[i]);
}

// The per-sample step of a stage that runs chunks: its run over one sample.
template<int numChannels, typename RunChunk> void stepAsChunk(float* y, RunChunk&& run) noexcept
{
    float frame[1][numChainChannels]{{y[0], y[numChannels - 1]}};
    run(frame);
    for (int ch = 0; ch < numChannels; ++ch)
        y[ch] = frame[0][ch];
}
