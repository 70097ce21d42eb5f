#include "ValidationFixture.h"

#include <atomic>
#include <thread>

namespace korvalen::validation
{

// The message thread moves every parameter as a host's automation or editor would, with gestures,
// while the audio thread processes. Under ThreadSanitizer this shows any unsynchronised sharing.
TEST(ThreadSafety, ParametersSetWithNotificationWhileProcessing)
{
    auto hosted = loadPlugin();
    ASSERT_NE(hosted, nullptr);
    const auto own = ownParameters(*hosted);
    hosted->prepare(48000.0, 32);

    std::atomic<bool> done{false}, moving{false};
    OutputStats stats;
    std::thread audio(
        [&]
        {
            // Processing starts once the parameters move: on a loaded machine the
            // blocks could otherwise all be done before the first sweep.
            while (!moving.load())
                std::this_thread::yield();
            BlockDriver driver(*hosted, 32);
            TestSignal signal(48000.0);

            for (int b = 0; b < 500; ++b)
            {
                driver.process(32, &signal);
                stats.scan(driver.output(), 32);
            }

            done = true;
        });

    juce::Random random(31337);
    int sweeps = 0;

    do
    {
        moving = true;
        for (auto* parameter : own)
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost(snapped(*parameter, random.nextFloat()));
            parameter->endChangeGesture();
        }

        ++sweeps;
        testhost::runMessageLoopFor(1);
    } while (!done.load());

    audio.join();
    settleMessages();

    EXPECT_GT(sweeps, 0);
    EXPECT_EQ(stats.samples, 500 * 32);
    EXPECT_TRUE(stats.clean());
}

} // namespace korvalen::validation
