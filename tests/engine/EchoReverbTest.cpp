/*
 * Sends single pulses through the whole processor and judges the echo and the comb reverb by when,
 * where and how loudly the pulse returns. Each render sets its parameters on a fresh harness and
 * prepares it before processing; later calls on the same harness continue from the delay lines the
 * earlier ones left. At 48 kHz the free echo time of 0.34 s is 16320 samples, the distance most of
 * the echo tests are built around.
 */
#include "support/CaseNames.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
constexpr double rate = 48000.0;

// The per-channel chain with every colouring stage out of the way, so that the
// echo and the reverb act on (nearly) the input itself.
std::unique_ptr<ProcessorHarness> makeChainRig(int numChannels = 2)
{
    auto h = std::make_unique<ProcessorHarness>(rate, 512, numChannels);
    h->setOpenChain();
    h->set("pitch", 0.5f);
    h->set("srate", 0.0f);
    // Echoes stay on their own channel unless a test sets this again after the rig is made.
    h->set("dlypp", 0.0f);
    return h;
}

// First sample from `from` on whose magnitude exceeds `threshold`; -1 if none.
int firstAbove(const juce::AudioBuffer<float>& b, int channel, int from, double threshold)
{
    for (int i = from; i < b.getNumSamples(); ++i)
        if (std::abs(b.getSample(channel, i)) > threshold)
            return i;
    return -1;
}

juce::AudioBuffer<float> silence(int numSamples, int numChannels = 2)
{
    return signals::constant(0.0f, numSamples, numChannels);
}

// Leaves room for the windows that open 20 samples ahead of the pulse; with a pulse at 0 they
// would start at a negative index.
constexpr int pulseAt = 200;
} // namespace

TEST(EchoReverb, FreeEchoArrivesAfterThirtyFourHundredthsOfASecond)
{
    auto h = makeChainRig();
    h->set("echo", 1.0f);
    h->set("dlydiv", 0.0f);
    h->prepare();

    // The first echo lands near 200 + 16320 = 16520 and the second near 32840, so 20000 samples
    // hold just the first.
    const auto out = h->processCopy(signals::impulse(20000, pulseAt, 0.5f));
    const double dryPeak = signals::peak(out, 0, 0, 2000);
    // Both onsets use the same threshold. The echo starts at only 0.85 x 0.18 = 0.153 of the dry
    // level and may cross it slightly later, which the tolerance of 2 samples below allows for.
    const int dryOnset = firstAbove(out, 0, 0, 1.0e-3 * dryPeak);
    const int echoOnset = firstAbove(out, 0, dryOnset + 8000, 1.0e-3 * dryPeak);
    // A search that found nothing gives -1, which would send the loop below to negative sample
    // indices.
    ASSERT_GE(dryOnset, 0);
    ASSERT_GE(echoOnset, 0);
    EXPECT_NEAR(echoOnset - dryOnset, 16320, 2);

    // The first echo is the dry signal through the tap's damping (0.18) at
    // 0.85 x Echo; the dry region of the output is the echo's input.
    double state = 0.0, worst = 0.0, echoPeak = 0.0;
    // Runs the damping filter over the dry pulse from just before its onset, where the state is
    // still near zero, and compares each result with the output 16320 samples later.
    for (int i = dryOnset - 20; i < dryOnset + 600; ++i)
    {
        state += (out.getSample(0, i) - state) * 0.18;
        const double expected = 0.85 * state;
        worst = std::max(worst, std::abs(out.getSample(0, i + 16320) - expected));
        echoPeak = std::max(echoPeak, std::abs(expected));
    }
    EXPECT_GT(echoPeak, 0.05 * dryPeak);
    EXPECT_LT(worst, 1.0e-3 * echoPeak);
    EXPECT_NEAR(h->proc.echoDelayMs.load(), 340.0f, 0.05f);
}

namespace
{
struct SyncCase
{
    // Serves both as the value of the dlydiv parameter and as the index into the names in
    // syncName, so the two orders must agree.
    int division;
    double bpm; // 0: the host gives no tempo
    double expectedSeconds;
};

class EchoSync : public ::testing::TestWithParam<SyncCase>
{
};
} // namespace

TEST_P(EchoSync, DelaySettlesOnTheDivision)
{
    const auto& c = GetParam();
    auto h = makeChainRig(1);
    h->set("echo", 1.0f);
    h->set("dlydiv", (float)c.division);
    if (c.bpm > 0.0)
    {
        h->playHead.setTempo(c.bpm);
        h->attachPlayHead();
    }
    h->prepare();

    // Let the glide from the prepared 0.34 s reach the division.
    h->processCopy(silence(60000, 1));
    // The glide has had 60000 samples, or 1.25 s, by now. Feeding silence until it settles keeps
    // the pulse below from being read by a moving tap.
    h->processCopy(silence(512, 1));
    EXPECT_NEAR(h->proc.echoDelayMs.load(), c.expectedSeconds * 1000.0, 0.05);

    const int expected = (int)std::lround(c.expectedSeconds * rate);
    const auto out = h->processCopy(signals::impulse(expected + 4000, pulseAt, 0.5f, 1));
    const double dryPeak = signals::peak(out, 0, 0, 2000);
    const int dryOnset = firstAbove(out, 0, 0, 1.0e-3 * dryPeak);
    // Starts only 1000 samples after the dry onset because the shortest case, 0.15 s, echoes after
    // 7200.
    const int echoOnset = firstAbove(out, 0, dryOnset + 1000, 1.0e-3 * dryPeak);
    ASSERT_GE(echoOnset, 0);
    EXPECT_NEAR(echoOnset - dryOnset, expected, 2);
}

static std::string syncName(const ::testing::TestParamInfo<SyncCase>& testCase)
{
    const char* const divisions[]{"Free", "Sixteenth", "Eighth", "DottedEighth", "Quarter", "Half"};
    const auto& c = testCase.param;
    // The conditional yields a std::string, so the + joins text to a char pointer. The tempo keeps
    // names unique where a division occurs twice, as with DottedEighth and Half.
    return divisions[c.division] + (c.bpm > 0.0 ? "At" + casenames::number(c.bpm) + "Bpm" : "WithoutTempo");
}

// Without a usable tempo the expected times are those of 120 bpm: 1/2 gives 1 s and 1/8D 0.375 s.
// At 21 bpm a half note would last 2 x 60 / 21 = 5.71 s, or about 274286 samples, so the delay
// stops at 131064.
INSTANTIATE_TEST_SUITE_P(Divisions, EchoSync,
                         ::testing::Values(SyncCase{4, 120.0, 0.5},             // 1/4 at 120 bpm
                                           SyncCase{1, 100.0, 0.15},            // 1/16 at 100 bpm
                                           SyncCase{3, 100.0, 0.45},            // 1/8D at 100 bpm
                                           SyncCase{5, 0.0, 1.0},               // 1/2, no tempo
                                           SyncCase{3, 0.0, 0.375},             // 1/8D, no tempo
                                           SyncCase{2, 15.0, 0.25},             // 20 bpm or below: no tempo
                                           SyncCase{5, 21.0, 131064.0 / rate}), // limited by the line
                         syncName);

TEST(EchoReverb, PingPongAlternatesTheEchoesBetweenChannels)
{
    constexpr int delay = 16320;
    auto render = [](float pingPong)
    {
        auto h = makeChainRig();
        h->set("echo", 1.0f);
        h->set("dlypp", pingPong);
        h->prepare();
        auto in = signals::impulse(4 * delay, pulseAt, 0.5f);
        in.clear(1, 0, in.getNumSamples()); // left only
        return h->processCopy(in);
    };
    // Peak around the k-th echo: for k = 2 the window runs from 32820 to 33440, well clear of its
    // neighbours.
    auto echoPeak = [](const juce::AudioBuffer<float>& b, int channel, int k)
    { return signals::peak(b, channel, pulseAt + k * delay - 20, pulseAt + k * delay + 600); };

    const auto straight = render(0.0f);
    const auto pingPong = render(1.0f);

    for (int k = 1; k <= 3; ++k)
    {
        EXPECT_GT(echoPeak(straight, 0, k), 1.0e-3) << "echo " << k;
        EXPECT_LT(echoPeak(straight, 1, k), 1.0e-7) << "echo " << k;
    }

    // Odd echoes on the left, even ones on the right.
    const double first = echoPeak(pingPong, 0, 1);
    EXPECT_GT(first, 1.0e-2);
    EXPECT_LT(echoPeak(pingPong, 1, 1), 1.0e-7);
    EXPECT_GT(echoPeak(pingPong, 1, 2), 1.0e-3);
    // The left channel has sounded by now, so its silence is measured against the first echo, 80
    // dB down, rather than by the absolute limit used above.
    EXPECT_LT(echoPeak(pingPong, 0, 2), 1.0e-4 * first);
    EXPECT_GT(echoPeak(pingPong, 0, 3), 1.0e-4);
    EXPECT_LT(echoPeak(pingPong, 1, 3), 1.0e-4 * first);
}

TEST(EchoReverb, PingPongDoesNothingInMono)
{
    auto render = [](float pingPong)
    {
        auto h = makeChainRig(1);
        h->set("echo", 0.8f);
        h->set("dlypp", pingPong);
        h->prepare();
        return h->processCopy(signals::impulse(40000, pulseAt, 0.5f, 1));
    };
    const auto a = render(0.0f);
    const auto b = render(1.0f);
    // Proves that an echo is present, near sample 16520, so the exact comparison below covers more
    // than the dry pulse.
    EXPECT_GT(signals::peak(a, 0, 16000, 17000), 1.0e-3);
    for (int i = 0; i < a.getNumSamples(); ++i)
        ASSERT_EQ(a.getSample(0, i), b.getSample(0, i)) << "sample " << i;
}

TEST(EchoReverb, LineIsFedWhileEchoIsOffAndHeardOnceTurnedUp)
{
    auto h = makeChainRig();
    h->set("echo", 0.0f);
    h->prepare();

    // Stops at 8000 samples, before the pulse written at 200 can return at 16520.
    const auto quiet = h->processCopy(signals::impulse(8000, pulseAt, 0.5f));
    const double dryPeak = signals::peak(quiet, 0, 0, 2000);
    EXPECT_GT(dryPeak, 0.1);

    // Turned up halfway through the first echo time: the pulse is already in the line.
    h->set("echo", 1.0f);
    const auto later = h->processCopy(silence(12000));
    // Position within the second buffer: 200 + 16320 - 8000 = 8520. It holds only because prepare
    // is not called again between the two renders.
    const int echoAt = pulseAt + 16320 - 8000;
    EXPECT_LT(signals::peak(later, 0, 0, echoAt - 50), 1.0e-6);
    EXPECT_GT(signals::peak(later, 0, echoAt - 10, echoAt + 400), 0.05 * dryPeak);
}

TEST(EchoReverb, CombReverbFirstReflections)
{
    auto h = makeChainRig();
    h->set("verb", 1.0f);
    h->prepare();
    // A separate stage, prepared at the harness's sample rate just to read its comb lengths; the
    // audio below comes from the harness.
    EchoReverbStage stage;
    ChannelState channels[numChainChannels];
    stage.prepare({h->sampleRate, channels});
    ASSERT_EQ(stage.combLength[0], 1214);
    ASSERT_EQ(stage.combLength[1], 1291);
    ASSERT_EQ(stage.combLength[2], 1392);

    const auto out = h->processCopy(signals::impulse(3000, pulseAt, 0.5f));
    const int dryAt = signals::peakIndex(out, 0, 0, 1000);
    const float dry = out.getSample(0, dryAt);
    ASSERT_GT(std::abs(dry), 0.1f);
    // The dry pulse has died away here and the shortest comb, 1214 samples, has not yet answered.
    EXPECT_LT(signals::peak(out, 0, dryAt + 600, dryAt + 1200), 5.0e-3 * std::abs(dry));

    // Each comb's first return, through the all-pass's direct path (-0.5) and
    // the wet gain: -(1/3) x 0.5 x 0.38 of the pulse.
    for (int offset : {1214, 1291, 1392})
    {
        // The closest two combs are 77 samples apart, so windows of 30 on either side cannot pick
        // up a neighbour's return.
        const int at = signals::peakIndex(out, 0, dryAt + offset - 30, dryAt + offset + 30);
        EXPECT_EQ(at - dryAt, offset);
        EXPECT_NEAR(out.getSample(0, at) / dry, -0.38 / 6.0, 0.003) << "reflection at +" << offset;
    }
}

TEST(EchoReverb, ReverbAtRestLeavesTheChainAlone)
{
    auto render = [](float verb)
    {
        auto h = makeChainRig();
        h->set("verb", verb);
        h->prepare();
        return h->processCopy(signals::impulse(3000, pulseAt, 0.5f));
    };
    const auto off = render(0.0f);
    const auto barely = render(0.001f);
    const auto on = render(0.01f);
    // Exact equality shows that a setting of 0.001 still leaves the reverb out entirely, not
    // merely quiet; 0.01 must be heard.
    for (int i = 0; i < off.getNumSamples(); ++i)
        ASSERT_EQ(off.getSample(0, i), barely.getSample(0, i)) << "sample " << i;
    // Samples 1400 to 1700 take in the first return of all three combs, at 1414, 1491 and 1592.
    EXPECT_GT(signals::peak(on, 0, pulseAt + 1200, pulseAt + 1500), 1.0e-5);
}
