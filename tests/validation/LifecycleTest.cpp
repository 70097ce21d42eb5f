#include "ValidationFixture.h"

#include <filesystem>
#include <fstream>
#include <thread>

namespace korvalen::validation
{
namespace
{
int threadCount()
{
    int count = 0;

    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;

    return count;
}

std::string threadNames()
{
    std::string names;

    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names += "\n  " + entry.path().filename().string() + " " + name;
    }

    return names;
}

// Threads end a moment after they are told to.
int threadCountSettlingTo(int expected)
{
    int count = threadCount();

    for (int tries = 0; tries < 50 && count != expected; ++tries)
    {
        testhost::runMessageLoopFor(10);
        count = threadCount();
    }

    return count;
}

::testing::AssertionResult processesCleanly(HostedPlugin& hosted, double rate, int blockSize, int blocks)
{
    hosted.prepare(rate, blockSize);
    BlockDriver driver(hosted, blockSize);
    TestSignal signal(rate);
    OutputStats stats;

    for (int b = 0; b < blocks; ++b)
    {
        driver.process(blockSize, &signal);
        stats.scan(driver.output(), blockSize);
    }

    return stats.clean();
}
} // namespace

TEST(Lifecycle, OpensColdAndWarmTwice)
{
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round == 0 ? "cold" : "warm");
        auto hosted = loadPlugin();
        ASSERT_NE(hosted, nullptr);
        EXPECT_TRUE(processesCleanly(*hosted, 48000.0, 512, 50));
        hosted->release();
        hosted.reset();
    }
}

TEST(Lifecycle, SecondInstanceWhileTheFirstLives)
{
    auto first = loadPlugin();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(processesCleanly(*first, 48000.0, 512, 20));

    {
        auto second = loadPlugin();
        ASSERT_NE(second, nullptr);
        EXPECT_TRUE(processesCleanly(*second, 44100.0, 256, 20));
        EXPECT_TRUE(processesCleanly(*first, 96000.0, 128, 20));
        second->release();
    }

    // Prepared again without a release in between, released twice, then prepared once more.
    EXPECT_TRUE(processesCleanly(*first, 22050.0, 1024, 10));
    EXPECT_TRUE(processesCleanly(*first, 192000.0, 64, 10));
    first->instance().releaseResources();
    first->release();
    EXPECT_TRUE(processesCleanly(*first, 48000.0, 333, 10));
}

// While any instance exists the framework runs threads of its own: the VST3 wrapper's Linux
// message thread and the plug-in side's JUCE timer thread (the framework's parameter tree starts
// a timer in its constructor); the host side's timer thread lives until the host shuts down. A
// keeper instance holds those, so any further thread would be the plug-in's.
TEST(Lifecycle, UnpreparedInstancesStartNothingAndLeaveNothingRunning)
{
    {
        auto warmUp = loadPlugin();
        ASSERT_NE(warmUp, nullptr);
        testhost::runMessageLoopFor(100);
    }

    testhost::runMessageLoopFor(50);
    const int atStart = threadCount();

    {
        auto keeper = loadPlugin();
        ASSERT_NE(keeper, nullptr);
        testhost::runMessageLoopFor(100);
        const int withKeeper = threadCount();

        for (int round = 0; round < 3; ++round)
        {
            auto unprepared = loadPlugin();
            ASSERT_NE(unprepared, nullptr);
            testhost::runMessageLoopFor(50);
            EXPECT_EQ(threadCount(), withKeeper) << "round " << round << threadNames();
            unprepared.reset();
            EXPECT_EQ(threadCountSettlingTo(withKeeper), withKeeper) << "round " << round << threadNames();
        }
    }

    EXPECT_EQ(threadCountSettlingTo(atStart), atStart) << threadNames();
}

// Counts only what the plug-in library allocates (the host's own bookkeeping is not the plug-in's).
// An audio buffer would show as one large block: a second of mono audio at the lowest rate is 88 kB.
TEST(Lifecycle, ConstructionAllocatesNoAudioBuffers)
{
    auto keeper = loadPlugin();
    ASSERT_NE(keeper, nullptr);
    ASSERT_TRUE(attributeToLibrary(".vst3/Contents/"));

    ProbeCounts counts;
    {
        ScopedProbe probe;
        probe.attributeAllocations();
        auto unprepared = loadPlugin();
        ASSERT_NE(unprepared, nullptr);
        counts = probe.counts();
    }

    if (!probeIsActive())
        GTEST_SKIP() << "a sanitizer owns the allocator";

    constexpr std::uint64_t secondOfStereoAt192k = 192000 * 2 * sizeof(float);
    EXPECT_GT(counts.libraryAllocations, 0u);
    EXPECT_LT(counts.libraryLargest, 64u * 1024u);
    EXPECT_LT(counts.libraryBytes, secondOfStereoAt192k / 2) << counts.libraryAllocations << " allocations";

    // The same probe does see the buffers a preparation makes.
    ProbeCounts preparing;
    {
        ScopedProbe probe;
        probe.attributeAllocations();
        keeper->prepare(48000.0, 512);
        preparing = probe.counts();
    }
    EXPECT_GT(preparing.libraryLargest, counts.libraryLargest);
}

} // namespace korvalen::validation
