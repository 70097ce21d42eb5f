/*
 * Plays half a second of signal through the hosted plug-in at three sample rates while its own
 * parameters keep jumping. The seed of each run drives the starting setting, the signal and the
 * jumps, and the trace prints it so that a failing run can be identified. Every output block is
 * scanned into one set of statistics, judged at the end of the run.
 */
#include "ValidationFixture.h"

namespace korvalen::validation
{

// A host's automation lane: every 32 samples a few parameters jump to random values. Stepped
// parameters get arbitrary normalised values half of the time, as hosts do send them.
TEST(Automation, RandomJumpsEvery32SamplesStayFiniteAndBounded)
{
    auto hosted = loadPlugin();
    ASSERT_NE(hosted, nullptr);
    const auto own = ownParameters(*hosted);
    ASSERT_FALSE(own.empty());

    struct Run
    {
        double rate;
        int maximumBlock;
        juce::uint32 seed;
    };

    for (const auto& run : {Run{48000.0, 512, 11u}, Run{44100.0, 32, 12u}, Run{192000.0, 1024, 13u}})
    {
        SCOPED_TRACE(std::to_string((int)run.rate) + " Hz, seed " + std::to_string(run.seed));
        juce::Random random((juce::int64)run.seed);
        apply(*hosted, Setting::random, run.seed);
        hosted->prepare(run.rate, run.maximumBlock);
        BlockDriver driver(*hosted, run.maximumBlock);
        TestSignal signal(run.rate, run.seed);
        OutputStats stats;
        // Whole blocks only: 48000 Hz gives 750, and 44100 Hz gives 689 with the remainder
        // dropped.
        const int blocks = (int)(run.rate * 0.5) / 32;

        for (int b = 0; b < blocks; ++b)
        {
            // One to four changes per block; the same parameter may be drawn twice.
            for (int changes = 1 + random.nextInt(4); --changes >= 0;)
            {
                auto& parameter = *own[(size_t)random.nextInt((int)own.size())];
                const float value =
                    random.nextBool() ? snapped(parameter, random.nextFloat()) : random.nextFloat();
                parameter.setValueNotifyingHost(value);
            }

            driver.process(32, &signal);
            stats.scan(driver.output(), 32);
        }

        EXPECT_TRUE(stats.clean());
        hosted->release();
    }
}

} // namespace korvalen::validation
