/*
 * Checks the hall reverb and the stereo width and imager stages, partly through the whole
 * processor and partly by stepping a bare hall stage. The harness tests put all stages at rest,
 * raise the controls under test, prepare and then compare the output with timings or gains worked
 * out by hand. The bare stage gives access to line lengths, outputs and counters, which show when
 * the tanks are running and when they have stopped. Width and imager tests reason in terms of the
 * sum and the difference of the two channels.
 */
#include <gtest/gtest.h>

#include "StageRig.h"
#include "support/ProcessorHarness.h"

#include <complex>

namespace
{
// The imager's rounding leaves crumbs far below this on a silent side.
int firstArrival(const juce::AudioBuffer<float>& b, int channel, int from)
{
    for (int i = from; i < b.getNumSamples(); ++i)
        if (std::abs(b.getSample(channel, i)) > 1.0e-5f)
            return i;
    return -1;
}

juce::AudioBuffer<float> stereoPair(std::function<float(int)> left, std::function<float(int)> right, int n)
{
    juce::AudioBuffer<float> b(2, n);
    for (int i = 0; i < n; ++i)
    {
        b.setSample(0, i, left(i));
        b.setSample(1, i, right(i));
    }
    return b;
}

float sineAt(double freq, float amplitude, int i, double rate = 48000.0)
{
    return (float)(amplitude * std::sin(juce::MathConstants<double>::twoPi * freq * i / rate));
}
} // namespace

TEST(ConsoleHall, FirstArrivalComesAfterPreDelayAndTank)
{
    for (double rate : {44100.0, 48000.0, 96000.0})
    {
        ProcessorHarness h(rate, 512);
        h.setAllStagesAtRest();
        h.set("hall", 1.0f);
        h.prepare();
        const auto out = h.processCopy(signals::impulse(20000));

        // The impulse needs a whole pre-delay and a whole tank line, each in
        // half-rate steps, before the tank speaks.
        ConsoleHallStage hall;
        // This second stage processes nothing; prepared at the same rate, it supplies the line
        // lengths for the expected arrival.
        prepareAt(hall, rate);
        const int left = firstArrival(out, 0, 1);
        const int right = firstArrival(out, 1, 1);
        EXPECT_EQ(left, 2 * (hall.hallPreDelayLength + hall.hallLine1Length) + 1) << rate;
        EXPECT_EQ(right, 2 * (hall.hallPreDelayLength + hall.hallLine3Length) + 1) << rate;
        if (rate == 48000.0)
        {
            EXPECT_EQ(left, 4023);
            EXPECT_EQ(right, 4219);
        }
        EXPECT_TRUE(signals::allFinite(out));
    }
}

TEST(ConsoleHall, TailDecaysAndStopsOnceHallIsTurnedDown)
{
    ProcessorHarness h(48000.0, 512);
    h.setAllStagesAtRest();
    h.set("hall", 1.0f);
    h.prepare();
    auto out = h.processCopy(signals::impulse(48000 * 4));
    const double early = signals::rms(out, 0, 4000, 28000);
    // The fourth second must be at least 20 dB below the half second that follows the first
    // arrival.
    const double late = signals::rms(out, 0, 48000 * 3, 48000 * 4);
    EXPECT_GT(early, 1e-3);
    EXPECT_LT(late, early * 0.1);

    // Turned down, the tail is no longer heard once the control has ramped
    // to 0, and the tanks stop when their output has died away.
    h.set("hall", 0.0f);
    auto rest = h.processCopy(signals::constant(0.0f, 48000 * 4));
    // The measurement starts at sample 1440, which is 30 ms at 48 kHz, to leave out the ramp. With
    // silent input the output must then be exactly 0, even if the tanks are still ringing.
    EXPECT_EQ(signals::peak(rest, 0, 1440), 0.0);
    EXPECT_EQ(signals::peak(rest, 1, 1440), 0.0);
}

TEST(ConsoleHall, TanksStopOnceTheirOutputHasDiedAway)
{
    ConsoleHallStage hall;
    prepareAt(hall, 48000.0);
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> control;
    control.reset(48000.0, 0.03);
    control.setCurrentAndTargetValue(1.0f);
    // The ramp moves on by one step each time this is called, so it has to be called once per
    // sample pair for 30 ms to last 1440 samples.
    const auto run = [&](int, float& l, float& r, bool stereo) {
        stepPair(hall, controlsWith({{param::hall, control.getNextValue()}}), nullptr, l, r, stereo);
    };
    runPair(signals::impulse(48000 * 4), run);
    control.setTargetValue(0.0f);
    runPair(signals::constant(0.0f, 48000 * 4), run);
    EXPECT_LE(std::abs(hall.hallOutL), 1e-6f);
    EXPECT_LE(std::abs(hall.hallOutR), 1e-6f);
    // Both values are remembered once the tanks are quiet. Loud noise with the control at 0 must
    // leave them as they are, which shows that the stage no longer takes in its input.
    const int toggle = hall.hallToggle;
    const float acc = hall.hallAccL;
    runPair(signals::noise(4096, 0.5f), run);
    EXPECT_EQ(hall.hallToggle, toggle);
    EXPECT_EQ(hall.hallAccL, acc);
}

TEST(ConsoleHall, AtZeroWithSilentTanksChangesNothing)
{
    for (int channels : {1, 2})
    {
        ProcessorHarness h(48000.0, 512, channels);
        h.setAllStagesAtRest();
        h.prepare();
        const auto input = signals::noise(24000, 0.8f, 5, channels);
        const auto out = h.processCopy(input);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR(out.getSample(ch, i), input.getSample(ch, i), 1e-6f) << ch << " " << i;

        // The whole processor is allowed a rounding error of 1e-6, but the stage on its own must
        // hand the samples through bit for bit and keep its state at zero.
        ConsoleHallStage hall;
        prepareAt(hall, 48000.0);
        const auto untouched =
            runPair(input,
                    [&](int, float& l, float& r, bool stereo) {
                        stepPair(hall, controlsWith({{param::hall, 0.0f}}), nullptr, l, r, stereo);
                    });
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ(untouched.getSample(ch, i), input.getSample(ch, i)) << ch << " " << i;
        EXPECT_EQ(hall.hallToggle, 0);
        EXPECT_EQ(hall.hallAccL, 0.0f);
        EXPECT_EQ(hall.hallInput, 0.0f);
    }
}

TEST(ConsoleHall, MonoHearsTheLeftTankOnly)
{
    ProcessorHarness mono(48000.0, 512, 1);
    ProcessorHarness stereo(48000.0, 512, 2);
    for (auto* h : {&mono, &stereo})
    {
        h->setAllStagesAtRest();
        h->set("hall", 0.8f);
        h->prepare();
    }
    const auto input = signals::noise(12000, 0.5f, 9, 1);
    // The mono signal goes to both sides, so the left channels of the two processors receive the
    // same input.
    juce::AudioBuffer<float> both(2, input.getNumSamples());
    both.copyFrom(0, 0, input, 0, 0, input.getNumSamples());
    both.copyFrom(1, 0, input, 0, 0, input.getNumSamples());

    const auto outMono = mono.processCopy(input);
    const auto outStereo = stereo.processCopy(both);
    // With the same signal on both sides the stereo left channel carries the
    // left tank, and the right one the right tank, which arrives later.
    for (int i = 0; i < input.getNumSamples(); ++i)
        ASSERT_NEAR(outMono.getSample(0, i), outStereo.getSample(0, i), 1e-5f) << i;
    // Between samples 4023 and 4219 the left tank already sounds and the right one does not, so
    // the right output must still equal its dry input.
    EXPECT_GT(signals::rms(outStereo, 0, 4023, 4219), 1e-3);
    for (int i = 4023; i < 4219; ++i)
        ASSERT_NEAR(outStereo.getSample(1, i), both.getSample(1, i), 1e-6f) << i;
}

TEST(WidthImager, WidthScalesTheSideAndKeepsTheMid)
{
    // The two sides differ in frequency, level and offset, so both the sum and the difference
    // carry signal, including a constant part.
    const auto input = stereoPair([](int i) { return sineAt(440.0, 0.5f, i); },
                                  [](int i) { return sineAt(660.0, 0.3f, i) + 0.1f; }, 4800);
    for (float width : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        ProcessorHarness h(48000.0, 512);
        h.setAllStagesAtRest();
        h.set("width", width);
        h.prepare();
        const auto out = h.processCopy(input);
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const float inL = input.getSample(0, i), inR = input.getSample(1, i);
            const float l = out.getSample(0, i), r = out.getSample(1, i);
            ASSERT_NEAR(l + r, inL + inR, 1e-5f) << width << " " << i;
            // A width of 0.5 is neutral, 0 gives mono and 1 doubles the difference. With 0.4 and
            // 0.2 at width 1 the sum stays 0.6 and the difference becomes 0.4, giving 0.5 and 0.1.
            ASSERT_NEAR(l - r, (inL - inR) * 2.0f * width, 1e-5f) << width << " " << i;
            if (width == 0.0f)
            {
                ASSERT_EQ(l, r) << i;
            }
            if (width == 0.5f)
            {
                ASSERT_NEAR(l, inL, 1e-6f) << i;
            }
        }
    }
}

TEST(WidthImager, ImagerRemovesAConstantSide)
{
    ProcessorHarness h(48000.0, 512);
    h.setAllStagesAtRest();
    h.set("imager", 1.0f);
    h.set("imgxov", 0.0f);
    h.prepare();
    const auto out = h.processCopy(stereoPair([](int) { return 0.3f; }, [](int) { return 0.1f; }, 9600));
    // A constant side lies wholly in the low band, which the full imager removes, so both channels
    // meet at the middle, (0.3 + 0.1) / 2 = 0.2. The first 0.1 s is skipped while the crossover
    // filter settles.
    for (int i = 4800; i < 9600; ++i)
    {
        ASSERT_NEAR(out.getSample(0, i), 0.2f, 1e-5f) << i;
        ASSERT_NEAR(out.getSample(1, i), 0.2f, 1e-5f) << i;
    }
}

// The side gain of a pure side tone, from the one-pole split at the crossover.
TEST(WidthImager, SideGainFollowsTheCrossover)
{
    struct Case
    {
        double freq;
        float imager, xover;
    };
    for (const Case c : {Case{5000.0, 1.0f, 0.0f}, Case{200.0, 1.0f, 0.0f}, Case{200.0, 1.0f, 1.0f},
                         Case{1000.0, 1.0f, 1.0f}, Case{300.0, 0.5f, 0.5f}})
    {
        ProcessorHarness h(48000.0, 512);
        h.setAllStagesAtRest();
        h.set("imager", c.imager);
        h.set("imgxov", c.xover);
        h.prepare();
        // Opposite signs make the sum zero, so the output of either channel is the side signal
        // alone.
        const auto input = stereoPair([&](int i) { return sineAt(c.freq, 0.25f, i); },
                                      [&](int i) { return -sineAt(c.freq, 0.25f, i); }, 48000);
        const auto out = h.processCopy(input);

        // The crossover runs from 80 Hz at 0 to 600 Hz at 1; a setting of 0.5 gives about 219 Hz.
        const double hz = 80.0 * std::pow(7.5, (double)c.xover);
        const double k = 1.0 - std::exp(-juce::MathConstants<double>::twoPi * hz / 48000.0);
        const std::complex<double> z =
            std::polar(1.0, -juce::MathConstants<double>::twoPi * c.freq / 48000.0);
        // This is the response of a one-pole low-pass with coefficient k, where z stands for a
        // delay of one sample. The high part is whatever the low part leaves over.
        const std::complex<double> low = k / (1.0 - (1.0 - k) * z);
        // The high part is raised by up to 1.9 and the low part is cut down to 0. They differ in
        // phase, so they are added as complex numbers before the magnitude is taken.
        const double expected = std::abs((1.0 + 0.9 * c.imager) * (1.0 - low) + (1.0 - c.imager) * low);

        const double gain = signals::toneAmplitude(out, 0, c.freq, 48000.0, 24000) / 0.25;
        EXPECT_NEAR(gain, expected, expected * 0.005) << c.freq << " " << c.imager << " " << c.xover;
        if (c.freq == 5000.0)
        {
            EXPECT_NEAR(gain, 1.9, 0.02);
        }
        EXPECT_NEAR(signals::toneAmplitude(out, 1, c.freq, 48000.0, 24000), gain * 0.25, 1e-4);
    }
}
