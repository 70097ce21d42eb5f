#include "ValidationFixture.h"

namespace korvalen::validation
{
namespace
{
constexpr int varyingBlocks = 0; // a random size from 1 to the prepared maximum, block by block
constexpr int largestVarying = 1024;

struct ProcessingCase
{
    double rate;
    int blockSize;
};

std::string caseName(const ::testing::TestParamInfo<ProcessingCase>& info)
{
    const auto block =
        info.param.blockSize == varyingBlocks ? std::string("varying") : std::to_string(info.param.blockSize);
    return std::to_string((int)info.param.rate) + "Hz_" + block;
}

std::vector<ProcessingCase> everyRateAndBlockSize()
{
    std::vector<ProcessingCase> cases;

    for (double rate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0})
        for (int block : {64, 128, 256, 512, 1024, 1, 7, 333, 1023, varyingBlocks})
            cases.push_back({rate, block});

    return cases;
}

class Processing : public SharedPluginSuite<::testing::TestWithParam<ProcessingCase>>
{
protected:
    int maximumBlock() const
    {
        return GetParam().blockSize == varyingBlocks ? largestVarying : GetParam().blockSize;
    }

    // A quarter of a second is plenty to reach every stage; single-sample blocks run a shorter stretch.
    int samplesToRun() const
    {
        const double seconds = GetParam().blockSize == 1 ? 0.04 : 0.25;
        return (int)(GetParam().rate * seconds);
    }

    // Prepares afresh and runs the signal (or silence) through; the block sizes repeat for a seed.
    OutputStats run(TestSignal* signal, juce::uint32 seed)
    {
        auto& hosted = *shared;
        hosted.prepare(GetParam().rate, maximumBlock());
        BlockDriver driver(hosted, maximumBlock());
        juce::Random sizes((juce::int64)seed * 31 + 7);
        OutputStats stats;
        const int total = samplesToRun();

        for (int done = 0; done < total;)
        {
            int count = GetParam().blockSize == varyingBlocks ? 1 + sizes.nextInt(largestVarying)
                                                              : GetParam().blockSize;
            count = juce::jmin(count, total - done);
            driver.process(count, signal);
            stats.scan(driver.output(), count);
            done += count;
        }

        return stats;
    }
};

} // namespace

TEST_P(Processing, OutputIsFiniteNormalAndBounded)
{
    const juce::uint32 seed = (juce::uint32)GetParam().rate + (juce::uint32)GetParam().blockSize * 7919u;

    for (auto setting : {Setting::defaults, Setting::random, Setting::allZero, Setting::allOne})
    {
        SCOPED_TRACE(nameOf(setting));
        apply(*shared, setting, seed);
        TestSignal signal(GetParam().rate, seed);
        const auto stats = run(&signal, seed);
        EXPECT_TRUE(stats.clean());
        EXPECT_GT(stats.peak, 1.0e-3f) << "the signal did not come through";
    }
}

// With both noise sources off nothing may come out of silence, from the first sample of a fresh
// preparation: no hiss, hum, offset or denormal residue, whatever the other settings. Measured:
// exactly zero in every case, so the check is exact.
TEST_P(Processing, SilenceInGivesSilenceOutWithTheNoiseOff)
{
    const juce::uint32 seed = (juce::uint32)GetParam().rate * 3u + (juce::uint32)GetParam().blockSize;

    for (auto setting : {Setting::defaults, Setting::random, Setting::allZero, Setting::allOne})
    {
        SCOPED_TRACE(nameOf(setting));
        apply(*shared, setting, seed);
        setById(*shared, "noise", 0.0f);
        setById(*shared, "nspu", 0.0f);

        const auto stats = run(nullptr, seed);
        EXPECT_TRUE(stats.clean());
        EXPECT_EQ(stats.peak, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRateAndBlockSize, Processing, ::testing::ValuesIn(everyRateAndBlockSize()),
                         caseName);

} // namespace korvalen::validation
