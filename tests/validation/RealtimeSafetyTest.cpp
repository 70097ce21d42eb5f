#include "ValidationFixture.h"

namespace korvalen::validation
{
namespace
{
// What JUCE 7.0.5 itself does in every processed block, measured and traced with
// ScopedProbe::recordCallers: the plug-in side's VST3 wrapper makes one small allocation and one
// free (JuceVST3Component::processAudio copies the input bus's channel mapping by value) and
// takes the processor's callback lock; the hosting side (VST3PluginInstance::processAudio and its
// MIDI event list) takes three locks of its own. Every steady block must show exactly this, at
// every rate, block size and setting: anything more is the plug-in's own processBlock.
constexpr std::uint64_t frameworkAllocatorCallsPerBlock = 2;
constexpr std::uint64_t frameworkLocksPerBlock = 4;
// A host parameter change arriving in a block costs two more framework locks, as traced: JUCE's
// AudioProcessorParameter and the parameter tree's adapter each lock their listener list.
constexpr std::uint64_t frameworkLocksPerParameterChange = 2;

// The first block after construction copies the preset bank's snapshot (a lock and a copy, by
// design); a few blocks of warm-up put that behind us.
constexpr int warmUpBlocks = 4;
constexpr int steadyBlocks = 24;

::testing::AssertionResult sameAsFramework(const ProbeCounts& counts, int parameterChanges)
{
    const auto locksAllowed =
        frameworkLocksPerBlock + frameworkLocksPerParameterChange * (std::uint64_t)parameterChanges;
    const bool locksMatch = parameterChanges == 0
                                ? counts.locks == frameworkLocksPerBlock
                                : counts.locks >= frameworkLocksPerBlock && counts.locks <= locksAllowed;

    if (counts.allocatorCalls() == frameworkAllocatorCallsPerBlock && locksMatch && counts.tryLocks == 0)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure()
           << counts.allocations << " allocations (" << counts.bytes << " bytes), " << counts.frees
           << " frees, " << counts.locks << " locks, " << counts.tryLocks << " try-locks";
}

struct RealtimeCase
{
    double rate;
    int blockSize; // 0: a random size up to 1024 for every block
};

std::string caseName(const ::testing::TestParamInfo<RealtimeCase>& info)
{
    return std::to_string((int)info.param.rate) + "Hz_" +
           (info.param.blockSize == 0 ? std::string("varying") : std::to_string(info.param.blockSize));
}

std::vector<RealtimeCase> everyRateAndBlockSize()
{
    std::vector<RealtimeCase> cases;

    for (double rate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0})
        for (int block : {64, 128, 256, 512, 1024, 1, 7, 333, 1023, 0})
            cases.push_back({rate, block});

    return cases;
}

class RealtimeSafety : public ::testing::TestWithParam<RealtimeCase>
{
protected:
    static void SetUpTestSuite() { shared = loadPlugin(); }
    static void TearDownTestSuite() { shared.reset(); }

    void SetUp() override
    {
        ASSERT_NE(shared, nullptr);

        if (!probeIsActive())
            std::printf("a sanitizer owns the allocator: processing without counting\n");
    }

    void TearDown() override
    {
        if (shared != nullptr)
        {
            shared->release();
            apply(*shared, Setting::defaults);
        }
    }

    static std::unique_ptr<HostedPlugin> shared;
};

std::unique_ptr<HostedPlugin> RealtimeSafety::shared;
} // namespace

TEST_P(RealtimeSafety, SteadyBlocksAllocateAndLockNoMoreThanTheFramework)
{
    const auto [rate, blockSize] = GetParam();
    const int maximumBlock = blockSize == 0 ? 1024 : blockSize;
    const auto seed = (juce::uint32)rate + (juce::uint32)blockSize;

    for (auto setting : {Setting::defaults, Setting::random, Setting::allZero, Setting::allOne})
    {
        for (bool automated : {false, true})
        {
            SCOPED_TRACE(std::string(nameOf(setting)) + (automated ? ", automated" : ""));
            apply(*shared, setting, seed);
            shared->prepare(rate, maximumBlock);
            BlockDriver driver(*shared, maximumBlock);
            driver.recordCallers(true);
            TestSignal signal(rate, seed);
            OutputStats stats;
            juce::Random random((juce::int64)seed);
            const auto own = ownParameters(*shared);

            for (int b = 0; b < warmUpBlocks + steadyBlocks; ++b)
            {
                const int count = blockSize == 0 ? 1 + random.nextInt(maximumBlock) : blockSize;

                if (automated && b >= warmUpBlocks)
                    own[(size_t)random.nextInt((int)own.size())]->setValueNotifyingHost(random.nextFloat());

                const auto counts = driver.process(count, &signal);
                stats.scan(driver.output(), count);

                if (b < warmUpBlocks || !probeIsActive())
                    continue;

                const auto verdict = sameAsFramework(counts, automated ? 1 : 0);
                EXPECT_TRUE(verdict) << "block " << b << " of " << count << " samples";

                if (!verdict)
                {
                    ADD_FAILURE() << "callers:\n" << ScopedProbe::describeRecordedCallers();
                    break;
                }
            }

            EXPECT_TRUE(stats.clean());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRateAndBlockSize, RealtimeSafety, ::testing::ValuesIn(everyRateAndBlockSize()),
                         caseName);

} // namespace korvalen::validation
