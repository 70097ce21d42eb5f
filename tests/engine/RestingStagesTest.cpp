// A stage whose control holds at the rest level through a whole block may
// skip the block's samples; what it then gives, and how it resumes, must be
// what its per-sample steps give.
#include "StageRig.h"
#include "engine/VekAudioProcessor.h"
#include "support/CaseNames.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// The control goes through cycles: on for some blocks, down to rest (a ramp
// over one block, then held at zero and at the rest level itself, block
// after block) and on again. Short rests resume while tails still ring; the
// long one lets the hall's tanks die away, with the input silent from ten
// blocks into it until ten blocks before its end.
struct Cycle
{
    int blocksOn;
    int blocksResting; // after the ramp
    bool silentInside;
};

constexpr Cycle cycles[]{{24, 20, false}, {24, 20, false}, {40, 260, true}, {24, 20, false}, {24, 20, false},
                         {24, 40, true},  {24, 20, false}, {24, 20, false}, {24, 20, false}, {24, 20, false},
                         {24, 20, false}, {24, 20, false}, {60, 0, false}};

enum class Phase
{
    on,
    ramp,
    resting,
    restingSilent
};

constexpr int numBlocks = []
{
    int n = 0;
    for (const auto& c : cycles)
        n += c.blocksOn + 1 + c.blocksResting;
    return n;
}();

Phase phaseOf(int block)
{
    for (const auto& c : cycles)
    {
        if (block < c.blocksOn)
            return Phase::on;
        if (block == c.blocksOn)
            return Phase::ramp;
        const int intoRest = block - c.blocksOn - 1;
        if (intoRest < c.blocksResting)
            return c.silentInside && intoRest >= 10 && intoRest < c.blocksResting - 10 ? Phase::restingSilent
                                                                                       : Phase::resting;
        block -= c.blocksOn + 1 + c.blocksResting;
    }
    return Phase::on;
}

float controlAt(int block, int i)
{
    switch (phaseOf(block))
    {
    case Phase::on:
        return 0.8f;
    case Phase::ramp:
        return 0.8f * (1.0f - (float)i / blockSize);
    case Phase::resting:
    case Phase::restingSilent:
        break;
    }
    return block % 2 == 0 ? 0.0f : stageRestLevel;
}

bool blockRests(int block)
{
    const auto phase = phaseOf(block);
    return phase == Phase::resting || phase == Phase::restingSilent;
}

juce::AudioBuffer<float> input(int numChannels)
{
    auto b = signals::noise(numBlocks * blockSize, 0.5f, 7, numChannels);
    for (int block = 0; block < numBlocks; ++block)
        if (phaseOf(block) == Phase::restingSilent)
            for (int ch = 0; ch < numChannels; ++ch)
                b.clear(ch, block * blockSize, blockSize);
    return b;
}

// Runs the stage block by block, either one step per sample with no block
// marked as resting, or in runs of 64 as the frame runs it, with the resting
// blocks marked.
template<typename Stage>
juce::AudioBuffer<float> run(param::Index control, const BlockControls& setUp, int numChannels, bool inRuns)
{
    Stage stage;
    ChannelState channels[numChainChannels];
    stage.prepare({rate, channels});
    auto buffer = input(numChannels);
    SampleControls controls[64];
    float y[64][numChainChannels];
    for (int block = 0; block < numBlocks; ++block)
    {
        BlockControls b = setUp;
        b.restingThroughout[smootherOf(control)] = inRuns && blockRests(block);
        stage.beginBlock(b);
        for (int start = 0; start < blockSize; start += 64)
        {
            for (int i = 0; i < 64; ++i)
            {
                controls[i].set(control, controlAt(block, start + i));
                for (int ch = 0; ch < numChannels; ++ch)
                    y[i][ch] = buffer.getSample(ch, block * blockSize + start + i);
                y[i][1] = y[i][numChannels - 1];
            }
            if (inRuns)
            {
                if (numChannels > 1)
                    stage.template process<2>(controls, channels, y, 64);
                else
                    stage.template process<1>(controls, channels, y, 64);
            }
            else
            {
                for (int i = 0; i < 64; ++i)
                    stepPair(stage, controls[i], channels, y[i][0], y[i][1], numChannels > 1);
            }
            for (int i = 0; i < 64; ++i)
                for (int ch = 0; ch < numChannels; ++ch)
                    buffer.setSample(ch, block * blockSize + start + i, y[i][ch]);
        }
    }
    return buffer;
}

// The first sample at which two runs differ, or -1.
int firstDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    int first = -1;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::memcmp(a.getReadPointer(ch, i), b.getReadPointer(ch, i), sizeof(float)) != 0)
            {
                if (first < 0 || i < first)
                    first = i;
                break;
            }
    return first;
}

struct RestingCase
{
    const char* name;
    // The first sample at which the runs differ (-1 for none), by number of channels.
    std::function<int(int numChannels)> firstDifference;
};

void PrintTo(const RestingCase& c, std::ostream* os)
{
    *os << c.name;
}

template<typename Stage>
RestingCase restingCase(const char* name, param::Index control, BlockControls setUp = {})
{
    return {name, [=](int numChannels)
            {
                return firstDifference(run<Stage>(control, setUp, numChannels, false),
                                       run<Stage>(control, setUp, numChannels, true));
            }};
}

class RestingThroughABlock : public ::testing::TestWithParam<RestingCase>
{
};

TEST_P(RestingThroughABlock, GivesWhatThePerSampleStepsGive)
{
    for (int numChannels : {1, 2})
    {
        const int at = GetParam().firstDifference(numChannels);
        EXPECT_EQ(at, -1) << numChannels << " channel(s): first differs in block " << at / blockSize;
    }
}

// Long events at a slow tempo, so that those soon after a rest replay what
// the skip recorded while it rested.
BlockControls slowTempo()
{
    BlockControls b;
    b.hostBpm = 40.0;
    return b;
}

BlockControls assetRate24k()
{
    BlockControls b;
    b.assetRateIndex = 2;
    return b;
}

INSTANTIATE_TEST_SUITE_P(Stages, RestingThroughABlock,
                         ::testing::Values(restingCase<DiscSkipStage>("DiscSkip", param::skip, slowTempo()),
                                           restingCase<AssetRateMemcardStage>("Memcard", param::adpcm),
                                           restingCase<AssetRateMemcardStage>("MemcardBehindTheResampler",
                                                                              param::adpcm, assetRate24k()),
                                           restingCase<ConsoleHallStage>("ConsoleHall", param::hall),
                                           restingCase<TvSetStage>("TvSet", param::tvset),
                                           restingCase<SlamStage>("Slam", param::slam)),
                         [](const ::testing::TestParamInfo<RestingCase>& c)
                         { return casenames::word(c.param.name); });

// The frame marks a control as resting only for a block it holds at the
// rest level from the first sample to the last.
TEST(RestingThroughABlock, OnlyAControlHeldAtRestMarksTheBlock)
{
    ProcessorHarness h(rate, blockSize);
    h.setAllStagesAtRest();
    h.prepare();
    auto silence = signals::constant(0.0f, blockSize);
    h.process(silence);
    EXPECT_TRUE(h.proc.blockControls().restsThroughout(param::tvset));
    EXPECT_FALSE(h.proc.blockControls().restsThroughout(param::power));

    // A move of the control: the block it ramps in, then the block after it has settled.
    const auto move = [&](float value, bool restsWhenSettled, const char* what)
    {
        h.set("tvset", value);
        h.process(silence);
        EXPECT_FALSE(h.proc.blockControls().restsThroughout(param::tvset)) << what << ", ramping";
        for (int k = 0; k < 4; ++k)
            h.process(silence);
        EXPECT_EQ(h.proc.blockControls().restsThroughout(param::tvset), restsWhenSettled)
            << what << ", settled";
    };
    move(0.5f, false, "up");
    move(0.0f, true, "down to rest");
}
} // namespace
