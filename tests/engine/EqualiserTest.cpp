/*
 * Measures what one equaliser band does to tones and noise sent through the whole processor, and
 * compares it with the gain the band was set to. A Band description is turned into parameters,
 * every stage is put at rest, the band is set, and only then is the processor prepared and fed.
 * Tone tests read the settled part of the output, at the centre frequency reported by the rig
 * itself; tests of inactive bands compare sample by sample. Spectral bands are checked through the
 * gain they publish, and the last test drives a bare stage to see its internal gain decay.
 */
#include "StageRig.h"
#include "support/CaseNames.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// The tests fill this by position, so the order of the fields matters: {bell, 9, 1000, 0.45, 2}
// means channel choice 2, and reordering fields would silently change the cases.
struct Band
{
    int type = mapping::bell;
    float gainDb = 0.0f;
    float hz = 1000.0f;
    float q = 0.45f; // normalised
    int channel = 0;
    bool spectral = false;
    bool on = true;
};

// Bands count from 1 in parameter names but from 0 in the processor's arrays: n = 1 writes "eq1g",
// and the gain that results is read from liveBandGainDb[0].
void setBand(ProcessorHarness& h, int n, const Band& band)
{
    const juce::String id = "eq" + juce::String(n);
    h.set(id + "on", band.on ? 1.0f : 0.0f);
    h.set(id + "g", band.gainDb);
    h.set(id + "dyn", band.spectral ? 1.0f : 0.0f);
    h.set(id + "t", (float)band.type);
    h.set(id + "ch", (float)band.channel);
    // A frequency that maps above 1 is held at 1, the top of the normalised range.
    h.set(id + "f", std::min(mapping::bandFrequencyToNormalised(band.hz), 1.0f));
    h.set(id + "q", band.q);
}

// Only the equaliser acts: the chain is mixed out and the later stages rest.
std::unique_ptr<ProcessorHarness> makeRig(const Band& band, double rate = 48000.0, int numChannels = 2)
{
    auto h = std::make_unique<ProcessorHarness>(rate, 512, numChannels);
    // The rest state must come before the band, or it could overwrite the band's own settings.
    // Preparing last means that processing begins with the final values already in place.
    h->setAllStagesAtRest();
    setBand(*h, 1, band);
    h->prepare();
    return h;
}

// The centre frequency as the band sees it, after the parameter's rounding.
double bandCentre(const ProcessorHarness& h, int n)
{
    // Tests take the probe tone from here and not from the requested frequency. A notch is deep
    // only very near its centre, so even a small rounding of the parameter would spoil the
    // reading.
    return mapping::bandFrequencyHz(h.get("eq" + juce::String(n) + "f"));
}

// Steady-state gain in dB of one tone through the rig, per channel.
double toneGainDb(ProcessorHarness& h, double hz, int channel, float amplitude = 0.25f)
{
    // One second is rendered and only its second half is measured, samples 24000 to 48000 at 48
    // kHz, so the filter's start-up transient does not enter the gain.
    const int n = (int)h.sampleRate;
    const auto out = h.processCopy(signals::sine(hz, amplitude, h.sampleRate, n, h.channels));
    return signals::toDb(signals::toneAmplitude(out, channel, hz, h.sampleRate, n / 2, n) / amplitude);
}

struct ShapeCase
{
    const char* name;
    int type;
    float gainDb;
    float hz;
    // The shelf case with ratio 16 probes near 12800 Hz for a corner near 800 Hz.
    double probeRatio; // probe frequency / centre; 1: the centre itself
    double expectedDb;
    double toleranceDb;
};

class EqualiserShape : public ::testing::TestWithParam<ShapeCase>
{
};
} // namespace

TEST_P(EqualiserShape, GainAtProbe)
{
    const auto& c = GetParam();
    // Only type, gain and frequency are given; Q, routing and the switches keep the defaults of
    // Band.
    auto h = makeRig({c.type, c.gainDb, c.hz});
    const double probe = bandCentre(*h, 1) * c.probeRatio;
    EXPECT_NEAR(toneGainDb(*h, probe, 0), c.expectedDb, c.toleranceDb) << c.name << " at " << probe << " Hz";
    // The published gain is the band's own setting and does not depend on the probe. In the
    // far-off bell case the tone near 50 Hz passes at about 0 dB while 9 dB is still published.
    EXPECT_NEAR(h->proc.liveBandGainDb[0].load(), c.gainDb, 1e-4);
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, and the case names
// contain spaces, so they are converted first.
static std::string shapeName(const ::testing::TestParamInfo<ShapeCase>& testCase)
{
    return casenames::word(testCase.param.name);
}

// Probes at the centre or corner have tight tolerances. Those far away allow more, because a
// bell's skirt and a shelf's plateau approach their final gain without quite reaching it.
INSTANTIATE_TEST_SUITE_P(
    Types, EqualiserShape,
    ::testing::Values(ShapeCase{"bell boost", mapping::bell, 9.0f, 1000.0f, 1.0, 9.0, 0.05},
                      ShapeCase{"bell cut", mapping::bell, -6.0f, 3000.0f, 1.0, -6.0, 0.05},
                      ShapeCase{"bell far off", mapping::bell, 9.0f, 1000.0f, 0.05, 0.0, 0.15},
                      // The cookbook shelves pass half their gain (in dB) at the corner.
                      ShapeCase{"low shelf corner", mapping::lowShelf, 8.0f, 800.0f, 1.0, 4.0, 0.05},
                      ShapeCase{"low shelf below", mapping::lowShelf, 8.0f, 800.0f, 0.05, 8.0, 0.15},
                      ShapeCase{"low shelf above", mapping::lowShelf, 8.0f, 800.0f, 16.0, 0.0, 0.15},
                      ShapeCase{"high shelf corner", mapping::highShelf, -8.0f, 1500.0f, 1.0, -4.0, 0.05},
                      ShapeCase{"high shelf above", mapping::highShelf, -8.0f, 1500.0f, 12.0, -8.0, 0.2},
                      ShapeCase{"high shelf below", mapping::highShelf, -8.0f, 1500.0f, 0.05, 0.0, 0.15},
                      ShapeCase{"notch beside", mapping::notch, 0.0f, 1000.0f, 0.1, 0.0, 0.1}),
    shapeName);

TEST(Equaliser, NotchIsDeepAtItsCentreWhateverItsGain)
{
    // A gain of 0 dB would switch a bell off, yet the notch has to act all the same. At -50 dB the
    // 0.25 tone is down to about 0.0008.
    for (float gainDb : {0.0f, 6.0f})
    {
        auto h = makeRig({mapping::notch, gainDb, 1000.0f});
        EXPECT_LT(toneGainDb(*h, bandCentre(*h, 1), 0), -50.0) << "gain " << gainDb;
        EXPECT_LT(toneGainDb(*h, bandCentre(*h, 1), 1), -50.0) << "gain " << gainDb;
    }
}

TEST(Equaliser, ChannelChoiceLeavesTheOtherChannelUntouched)
{
    struct Route
    {
        int channel;
        bool left, right;
    };
    // Choice 0 acts on both channels, 1 on the left and 2 on the right.
    for (const Route r : {Route{0, true, true}, Route{1, true, false}, Route{2, false, true}})
    {
        auto h = makeRig({mapping::bell, 9.0f, 1000.0f, 0.45f, r.channel});
        const double hz = bandCentre(*h, 1);
        const auto in = signals::sine(hz, 0.25f, 48000, 24000);
        const auto out = h->processCopy(in);
        for (int ch = 0; ch < 2; ++ch)
        {
            const bool expectChange = ch == 0 ? r.left : r.right;
            // Input and output are measured over the same stretch, from sample 12000 on, so
            // whatever the measurement itself adds cancels in the ratio.
            const double gain = signals::toDb(signals::toneAmplitude(out, ch, hz, 48000, 12000) /
                                              signals::toneAmplitude(in, ch, hz, 48000, 12000));
            if (expectChange)
            {
                EXPECT_NEAR(gain, 9.0, 0.05) << "routing " << r.channel << " channel " << ch;
                continue;
            }
            // An unrouted channel is compared sample by sample, which would also reveal a phase
            // shift or delay that a gain reading cannot show.
            for (int i = 0; i < in.getNumSamples(); ++i)
                ASSERT_NEAR(out.getSample(ch, i), in.getSample(ch, i), 1e-6)
                    << "routing " << r.channel << " channel " << ch << " sample " << i;
        }
    }
}

TEST(Equaliser, RightBandDoesNothingInMonoWhileLeftBandActs)
{
    // With one channel there is no right side for choice 2 to act on, so the signal has to pass
    // unchanged rather than fall back to the left.
    auto right = makeRig({mapping::bell, 9.0f, 1000.0f, 0.45f, 2}, 48000.0, 1);
    const auto in = signals::sine(1000, 0.25f, 48000, 24000, 1);
    const auto out = right->processCopy(in);
    for (int i = 0; i < in.getNumSamples(); ++i)
        ASSERT_NEAR(out.getSample(0, i), in.getSample(0, i), 1e-6) << "sample " << i;

    auto left = makeRig({mapping::bell, 9.0f, 1000.0f, 0.45f, 1}, 48000.0, 1);
    EXPECT_NEAR(toneGainDb(*left, bandCentre(*left, 1), 0), 9.0, 0.05);
}

TEST(Equaliser, BandsAtOrBelowTheThresholdAreInactive)
{
    // 0.05 dB or less is off; 0.06 dB is a (tiny) band.
    for (float gainDb : {0.05f, -0.05f, 0.0f})
    {
        auto h = makeRig({mapping::bell, gainDb, 1000.0f});
        // Noise has content at all frequencies, so a band that still acted anywhere would show up
        // in the samples.
        const auto in = signals::noise(4096, 0.3f);
        const auto out = h->processCopy(in);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < in.getNumSamples(); ++i)
                ASSERT_NEAR(out.getSample(ch, i), in.getSample(ch, i), 1e-7) << gainDb << " dB sample " << i;
        // An inactive band publishes exactly 0, not the 0.05 dB it was set to.
        EXPECT_EQ(h->proc.liveBandGainDb[0].load(), 0.0f);
    }

    auto h = makeRig({mapping::bell, 0.06f, 1000.0f});
    // The tolerance of 0.005 dB is narrow enough to tell 0.06 dB from both 0 and the 0.05 dB
    // threshold.
    EXPECT_NEAR(toneGainDb(*h, bandCentre(*h, 1), 0), 0.06, 0.005);
    EXPECT_NEAR(h->proc.liveBandGainDb[0].load(), 0.06f, 1e-4);
}

TEST(Equaliser, SwitchedOffBandIsInactive)
{
    // The last two values are spectral and on, both false here; the 12 dB gain would be plainly
    // audible if the switch were ignored.
    auto h = makeRig({mapping::bell, 12.0f, 1000.0f, 0.45f, 0, false, false});
    const auto in = signals::sine(1000, 0.25f, 48000, 4096);
    const auto out = h->processCopy(in);
    for (int i = 0; i < in.getNumSamples(); ++i)
        ASSERT_NEAR(out.getSample(0, i), in.getSample(0, i), 1e-7) << "sample " << i;
    EXPECT_EQ(h->proc.liveBandGainDb[0].load(), 0.0f);
}

namespace
{
struct LimitCase
{
    double rate;
    double expectedHz;
};

class EqualiserFrequencyLimit : public ::testing::TestWithParam<LimitCase>
{
};
} // namespace

// At 32 kHz the expected centre of 14400 Hz is 0.45 of the rate and lies below the Nyquist
// frequency of 16 kHz. At 48 kHz the same fraction is 21600 Hz, above the 18000 Hz top of the
// range, so the top stands.
TEST_P(EqualiserFrequencyLimit, TopOfTheRangeStaysBelowNyquist)
{
    const auto& c = GetParam();
    auto h = std::make_unique<ProcessorHarness>(c.rate, 512);
    h->setAllStagesAtRest();
    setBand(*h, 1, {mapping::bell, 12.0f, 18000.0f, 1.0f});
    // This replaces the mapped frequency with exactly 1, so the test does not depend on how 18000
    // Hz rounds.
    h->set("eq1f", 1.0f);
    h->prepare();

    // A narrow band (Q 6): the full gain appears only at the right centre.
    EXPECT_NEAR(toneGainDb(*h, c.expectedHz, 0), 12.0, 0.2) << "at " << c.rate << " Hz";
    EXPECT_LT(toneGainDb(*h, c.expectedHz * 0.8, 0), 6.0);
    const auto out = h->processCopy(signals::noise((int)c.rate, 0.3f));
    EXPECT_TRUE(signals::allFinite(out));
    // 12 dB is a factor of about 4, so noise of 0.3 should stay near 1.2. A peak of 10 would point
    // to a filter that is running away.
    EXPECT_LT(signals::peak(out, 0), 10.0);
}

static std::string limitName(const ::testing::TestParamInfo<LimitCase>& testCase)
{
    return "At" + casenames::number(testCase.param.rate) + "Hz";
}

INSTANTIATE_TEST_SUITE_P(Rates, EqualiserFrequencyLimit,
                         ::testing::Values(LimitCase{48000.0, 18000.0}, LimitCase{32000.0, 14400.0}),
                         limitName);

TEST(Equaliser, SpectralBandFollowsTheLevelAtItsFrequency)
{
    const Band band{mapping::bell, 12.0f, 1000.0f, 0.45f, 0, true};
    // Each amplitude gets a fresh rig, so no level carries over from one tone to the next. The rig
    // is returned with its state intact, because the loud one is fed silence later.
    auto render = [&band](float amplitude, juce::AudioBuffer<float>* output)
    {
        auto h = makeRig(band);
        const double hz = bandCentre(*h, 1);
        auto out = h->processCopy(signals::sine(hz, amplitude, 48000, 48000));
        if (output != nullptr)
            *output = out;
        return h;
    };

    juce::AudioBuffer<float> loudOut;
    auto loud = render(0.5f, &loudOut);
    auto quiet = render(0.005f, nullptr);
    const float loudDb = loud->proc.liveBandGainDb[0].load();
    const float quietDb = quiet->proc.liveBandGainDb[0].load();
    EXPECT_GT(loudDb, 9.0f);
    EXPECT_LT(loudDb, 12.0f);
    EXPECT_GT(quietDb, 0.2f);
    EXPECT_LT(quietDb, 2.0f);

    // The published gain is what the loud tone actually got at the end.
    const double hz = bandCentre(*loud, 1);
    // Only the last quarter of the second is measured, once the gain has settled; 0.5 is the
    // amplitude of the loud input.
    const double applied = signals::toDb(signals::toneAmplitude(loudOut, 0, hz, 48000, 36000) / 0.5);
    EXPECT_NEAR(applied, loudDb, 0.3);

    // On silence the gain falls back towards 0 dB.
    loud->processCopy(signals::constant(0.0f, 96000));
    EXPECT_LT(loud->proc.liveBandGainDb[0].load(), 0.1f);
}

TEST(Equaliser, SpectralBandListensOnlyAroundItsFrequency)
{
    auto gainFor = [](double hz)
    {
        auto h = makeRig({mapping::bell, 12.0f, 1000.0f, 0.45f, 0, true});
        // A frequency of 0 stands for the band's own centre, which is known only after the rig has
        // rounded it.
        h->processCopy(signals::sine(hz > 0.0 ? hz : bandCentre(*h, 1), 0.1f, 48000, 48000));
        return h->proc.liveBandGainDb[0].load();
    };
    const float centre = gainFor(0.0);
    // 8000 Hz is three octaves above the band, so the same amplitude should hardly raise its gain.
    const float far = gainFor(8000.0);
    EXPECT_GT(centre, 6.0f);
    EXPECT_LT(far, 2.0f);
}

TEST(Equaliser, SwitchedOffBandDecaysItsSpectralGain)
{
    constexpr double rate = 48000.0;
    // A bare stage is used here because the test reads the tracked gain as well as the applied
    // one.
    StageDriver<EqualiserStage> driver{rate};
    EqualiserStage& eq = driver.stage;
    // This is a reference to the driver's own array, so switching the band off later takes effect
    // in the next run.
    BandControls(&bands)[param::numBands] = driver.block.bands;
    bands[0].on = true;
    bands[0].gainDb = 12.0f;
    bands[0].dynamic = true;
    bands[0].type = mapping::bell;
    bands[0].frequency = mapping::bandFrequencyToNormalised(1000.0f);
    bands[0].q = 0.45f;
    const auto run = [&](const juce::AudioBuffer<float>& input) { driver.process(input); };

    run(signals::sine(mapping::bandFrequencyHz(bands[0].frequency), 0.5f, rate, 48000));
    const float before = eq.bandGain[0];
    ASSERT_GT(before, 9.0f);

    bands[0].on = false;
    run(signals::constant(0.0f, 512 * 3));
    // The applied gain is exactly 0 as soon as the band is off, while the tracked gain fades.
    // Three steps of 0.8 would take 10 dB to 8, 6.4 and 5.12.
    EXPECT_EQ(eq.appliedGainDb[0], 0.0f);
    EXPECT_NEAR(eq.bandGain[0], before * 0.8f * 0.8f * 0.8f, 1e-4f);
}
