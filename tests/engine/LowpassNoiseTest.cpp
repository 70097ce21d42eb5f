#include "StageRig.h"
#include "support/CaseNames.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
using Settings = std::initializer_list<std::pair<const char*, float>>;

// A bank of one character per noise bed (index = bed), so that the voicing
// and the recording are known whatever the factory set holds.
void useBank(ProcessorHarness& h, float noiseFactor)
{
    PresetSnapshot bank;
    for (int bed = 0; bed < 3; ++bed)
    {
        PresetRecord record;
        record.name = "BED" + juce::String(bed);
        record.voicing[voicingNoise] = noiseFactor;
        record.voicing[voicingDrive] = 1.0f;
        record.noiseType = bed;
        bank.presets.add(record);
    }
    h.proc.presetBank.setContent(bank);
}

std::unique_ptr<ProcessorHarness> makeChain(Settings settings, double sr = rate, int block = 512,
                                            float noiseFactor = 1.0f)
{
    auto h = std::make_unique<ProcessorHarness>(sr, block);
    h->setOpenChain();
    useBank(*h, noiseFactor);
    h->set("city", 0.0f);
    h->set("pitch", 0.5f);
    h->set("nspu", 0.0f);
    for (const auto& [id, value] : settings)
        h->set(id, value);
    h->prepare();
    return h;
}

juce::AudioBuffer<float> render(Settings settings, const juce::AudioBuffer<float>& input, double sr = rate,
                                float noiseFactor = 1.0f)
{
    return makeChain(settings, sr, 512, noiseFactor)->processCopy(input);
}

juce::AudioBuffer<float> difference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    juce::AudioBuffer<float> d(a);
    for (int ch = 0; ch < d.getNumChannels(); ++ch)
        d.addFrom(ch, 0, b, ch, 0, d.getNumSamples(), -1.0f);
    return d;
}

// The noise generator's output sample by sample, as a reference.
std::vector<float> spuReference(int numSamples)
{
    std::vector<float> out((size_t)numSamples);
    uint32_t reg = 19029;
    int counter = 0;
    float value = 0.0f, smoothed = 0.0f;
    for (auto& v : out)
    {
        if (++counter == 6)
        {
            counter = 0;
            const uint32_t bit = (reg ^ (reg >> 1)) & 1u;
            reg = (reg >> 1) | (bit << 14);
            value = ((float)(reg & 0x7FFFu) / 16384.0f - 1.0f) * 0.1f;
        }
        smoothed += (value - smoothed) * 0.45f;
        v = smoothed;
    }
    return out;
}

// At a 44.1 kHz host the k-th noise sample is the recording's sample k + 1.
std::vector<float> bedReference(int bed, int numSamples)
{
    const auto rec = noisebeds::get(bed);
    std::vector<float> out((size_t)numSamples);
    for (int k = 0; k < numSamples; ++k)
        out[(size_t)k] = noisebeds::sampleAt(rec, (k + 1) % (rec.numSamples - 1));
    return out;
}

// Least-squares gain of b against the reference and their correlation.
std::pair<double, double> fitAgainst(const juce::AudioBuffer<float>& b, const std::vector<float>& ref,
                                     int start)
{
    double sbr = 0.0, srr = 0.0, sbb = 0.0;
    for (int i = start; i < b.getNumSamples(); ++i)
    {
        const double x = b.getSample(0, i), r = ref[(size_t)i];
        sbr += x * r;
        srr += r * r;
        sbb += x * x;
    }
    return {srr > 0.0 ? sbr / srr : 0.0, (srr > 0.0 && sbb > 0.0) ? sbr / std::sqrt(srr * sbb) : 0.0};
}

double zeroCrossingsPerSecond(const juce::AudioBuffer<float>& b, int start, double sr)
{
    int crossings = 0;
    for (int i = start + 1; i < b.getNumSamples(); ++i)
        crossings += (b.getSample(0, i - 1) < 0.0f) != (b.getSample(0, i) < 0.0f) ? 1 : 0;
    return crossings * sr / (b.getNumSamples() - 1 - start);
}

// Magnitude of the five trapezoidal sections at cutoff fc, in dB.
double cascadeDb(double fc, double f, double sr)
{
    constexpr double damping[5]{1.9607843, 1.7857143, 1.4084507, 0.9090909, 0.625};
    const double g = std::tan(juce::MathConstants<double>::pi * fc / sr);
    const std::complex<double> z = std::polar(1.0, juce::MathConstants<double>::twoPi * f / sr);
    const std::complex<double> s = (z - 1.0) / (z + 1.0) / g;
    double db = 0.0;
    for (double k : damping)
        db += 20.0 * std::log10(std::abs(1.0 / (s * s + k * s + 1.0)));
    return db;
}

// The 30 Hz trapezoidal one-pole high-pass at "Low Cut" 0, in dB.
double lowCutDb(double f)
{
    const double g = std::tan(juce::MathConstants<double>::pi * 30.0 / rate);
    const std::complex<double> z = std::polar(1.0, juce::MathConstants<double>::twoPi * f / rate);
    const std::complex<double> s = (z - 1.0) / (z + 1.0) / g;
    return 20.0 * std::log10(std::abs(s / (s + 1.0)));
}

double toneDb(const juce::AudioBuffer<float>& b, double freq, int start, int end = -1, double sr = rate)
{
    return signals::toDb(signals::toneAmplitude(b, 0, freq, sr, start, end));
}

// The low cut and drive stage (whose envelope opens the cutoff and lets the
// noise in) and the low-pass and noise stage, on channel state of their own in
// the frame's order, with the low cut at its lowest, no drive, no crush and
// the controls held. Each run starts a block, as a host's call does.
struct FilterRig
{
    explicit FilterRig(float filterSetting = 1.0f, int block = 512) : filter(filterSetting), blockSize(block)
    {
        prepareAt(lowCut, rate, channels);
        prepareAt(lowpassNoise, rate, channels);
    }

    juce::AudioBuffer<float> run(const juce::AudioBuffer<float>& input)
    {
        juce::AudioBuffer<float> out(input);
        const auto controls = controlsWith({{param::crush, 0.0f},
                                            {param::locut, 0.0f},
                                            {param::drive, 0.0f},
                                            {param::filter, filter},
                                            {param::noise, noise}});
        BlockControls block;
        block.voicing.crushFactor = block.voicing.driveFactor = 1.0f;
        block.voicing.noiseFactor = noiseFactor;
        block.voicing.noiseBed = bed;
        block.spuNoise = spu;
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            if (i % blockSize == 0)
            {
                lowCut.beginBlock(block);
                lowpassNoise.beginBlock(block);
            }
            float left = out.getSample(0, i), right = out.getSample(out.getNumChannels() - 1, i);
            const bool stereo = out.getNumChannels() > 1;
            stepPair(lowCut, controls, channels, left, right, stereo);
            stepPair(lowpassNoise, controls, channels, left, right, stereo);
            out.setSample(0, i, left);
            if (stereo)
                out.setSample(1, i, right);
        }
        return out;
    }

    float filter;
    int blockSize;
    float noise = 0.0f, noiseFactor = 1.0f;
    bool spu = false;
    int bed = 0;
    LowCutDriveCrushStage lowCut;
    LowpassNoiseStage lowpassNoise;
    ChannelState channels[2];
};
} // namespace

struct FilterCase
{
    float filter;
    double freq;
    double minDb, maxDb;
};

class LowpassGain : public ::testing::TestWithParam<FilterCase>
{
};

// Gain of a quiet tone (so the envelope barely moves the cutoff) through the
// chain with everything but the low-pass near unity.
TEST_P(LowpassGain, QuietToneThroughTheCascade)
{
    const auto c = GetParam();
    const float amplitude = 0.01f;
    const auto out = render({{"filter", c.filter}}, signals::sine(c.freq, amplitude, rate, 24000));
    const double db = toneDb(out, c.freq, 12000) - signals::toDb(amplitude);
    EXPECT_GT(db, c.minDb) << "filter " << c.filter << " at " << c.freq << " Hz";
    EXPECT_LT(db, c.maxDb) << "filter " << c.filter << " at " << c.freq << " Hz";
}

static std::string filterName(const ::testing::TestParamInfo<FilterCase>& testCase)
{
    return "Filter" + casenames::number(testCase.param.filter) + "At" +
           casenames::number(testCase.param.freq) + "Hz";
}

INSTANTIATE_TEST_SUITE_P(LowpassNoise, LowpassGain,
                         ::testing::Values(FilterCase{0.0f, 100.0, -3.0, 1.0},      // passes, gain 0.89
                                           FilterCase{0.0f, 1000.0, -200.0, -90.0}, // far below
                                           FilterCase{0.0f, 340.0, -70.0, -45.0},
                                           FilterCase{1.0f, 1000.0, -3.6, -2.3}, // gain 0.69
                                           FilterCase{1.0f, 4000.0, -4.5, -1.0}),
                         filterName);

// A very quiet tone, with the sweep held near its zero crossing, follows the
// ten-pole response at 170 x 62^filter with the output gain of the setting.
TEST(LowpassNoise, QuietToneFollowsTheTenPoleResponse)
{
    const double sweepRate = 0.3455752;
    for (float filter : {0.0f, 0.5f, 1.0f})
    {
        const double fc = 170.0 * std::pow(62.0, (double)filter);
        for (double ratio : {0.5, 1.0, 1.5})
        {
            const double f = 2.0 * std::round(fc * ratio / 2.0); // whole cycles in 0.5 s
            FilterRig rig(filter);
            rig.lowpassNoise.filterSweepPhase = juce::MathConstants<double>::pi - sweepRate * 0.35;
            const auto out = rig.run(signals::sine(f, 1.0e-4f, rate, (int)(0.6 * rate)));
            const double g = 0.4 * ((1.0 - filter) * 0.9 + 1.0);
            const double cutoff = fc + 450.0 * rig.channels[0].envelope;
            const double expected = lowCutDb(f) + signals::toDb(g / std::tanh(g)) +
                                    cascadeDb(cutoff, f, rate) + signals::toDb((1.0 - filter) * 0.2 + 0.69);
            EXPECT_NEAR(toneDb(out, f, (int)(0.1 * rate)) + 80.0, expected, 0.04)
                << "filter " << filter << " at " << f << " Hz";
        }
    }
}

// The coefficients are refreshed on in-block samples 0, 8, 16, ... from the
// envelope of that very sample.
TEST(LowpassNoise, CoefficientsFollowTheEnvelopeEveryEighthSample)
{
    FilterRig rig(0.0f, 9);
    // Only the left channel hears the impulse; the right keeps its own, closed cutoff.
    auto block = signals::impulse(9, 8, 0.5f, 1);
    block.setSize(2, 9, true, true);
    rig.run(block);
    ASSERT_GT(rig.channels[0].envelope, 0.002);
    ASSERT_EQ(rig.channels[1].envelope, 0.0f);

    for (int ch = 0; ch < 2; ++ch)
    {
        const double fc =
            170.0 * (1.0 + 0.09 * std::sin(9.0 * 0.3455752 / rate)) + 450.0 * rig.channels[ch].envelope;
        const double g = std::tan(juce::MathConstants<double>::pi * fc / rate);
        constexpr double damping[5]{1.9607843, 1.7857143, 1.4084507, 0.9090909, 0.625};
        for (int j = 0; j < 5; ++j)
        {
            const double a1 = 1.0 / (1.0 + g * (g + damping[j]));
            EXPECT_NEAR(rig.lowpassNoise.svfA1[ch][j], a1, 1e-6 * a1) << "channel " << ch << " section " << j;
            EXPECT_NEAR(rig.lowpassNoise.svfA2[ch][j], g * a1, 1e-5 * g * a1)
                << "channel " << ch << " section " << j;
            EXPECT_NEAR(rig.lowpassNoise.svfA3[ch][j], g * g * a1, 1e-5 * g * g * a1)
                << "channel " << ch << " section " << j;
        }
    }
    EXPECT_LT(rig.lowpassNoise.svfA1[0][0], rig.lowpassNoise.svfA1[1][0]);
}

// The slow sweep moves the cutoff by +-9 %: a quiet 300 Hz tone differs
// between the sweep's crest and trough by what the cascade predicts.
TEST(LowpassNoise, CutoffSweepsByNinePercent)
{
    auto measure = [](double phase)
    {
        FilterRig rig(0.0f);
        rig.lowpassNoise.filterSweepPhase = phase;
        const auto out = rig.run(signals::sine(300.0, 1.0e-4f, rate, 14400));
        return toneDb(out, 300.0, 4800);
    };
    const double pi = juce::MathConstants<double>::pi;
    const double crest = measure(0.5 * pi), trough = measure(1.5 * pi);
    const double expected = cascadeDb(170.0 * 1.09, 300.0, rate) - cascadeDb(170.0 * 0.91, 300.0, rate);
    EXPECT_NEAR(crest - trough, expected, 1.0);
    EXPECT_GT(expected, 10.0);
}

// The phase advances 0.055 Hz and carries over a new preparation.
TEST(LowpassNoise, SweepPhaseAdvancesAndSurvivesPreparation)
{
    FilterRig rig;
    rig.run(signals::constant(0.0f, 48000));
    EXPECT_NEAR(rig.lowpassNoise.filterSweepPhase, 0.3455752, 1e-6);
    prepareAt(rig.lowpassNoise, rate, rig.channels);
    EXPECT_NEAR(rig.lowpassNoise.filterSweepPhase, 0.3455752, 1e-6);
}

// A loud tone opens the cutoff by 450 Hz per unit of envelope. The loud tone
// lies far above the cutoff; two quiet probes below see the same drive, so
// their ratio is the low-cut and the cascade at the opened cutoff alone.
TEST(LowpassNoise, CutoffOpensWithTheEnvelope)
{
    const int n = 24000;
    auto input = signals::sine(3000.0, 0.5f, rate, n);
    const auto low = signals::sine(100.0, 1.0e-3f, rate, n);
    const auto high = signals::sine(400.0, 1.0e-3f, rate, n);
    for (int ch = 0; ch < 2; ++ch)
    {
        input.addFrom(ch, 0, low, ch, 0, n);
        input.addFrom(ch, 0, high, ch, 0, n);
    }
    FilterRig rig(0.0f);
    rig.lowpassNoise.filterSweepPhase = 0.0;
    const auto out = rig.run(input);
    const double envelope = rig.channels[0].envelope;
    ASSERT_GT(envelope, 0.4);

    const double fc = 170.0 * (1.0 + 0.09 * std::sin(0.3455752 * 0.375)) + 450.0 * envelope;
    const double expected =
        lowCutDb(400.0) + cascadeDb(fc, 400.0, rate) - lowCutDb(100.0) - cascadeDb(fc, 100.0, rate);
    const double measured = toneDb(out, 400.0, 12000) - toneDb(out, 100.0, 12000);
    EXPECT_NEAR(measured, expected, 0.5) << "cutoff " << fc;

    FilterRig quiet(0.0f);
    quiet.lowpassNoise.filterSweepPhase = 0.0;
    const double closed = toneDb(quiet.run(high), 400.0, 12000);
    EXPECT_GT(toneDb(out, 400.0, 12000) - closed, 25.0);
}

// Silence stays silent whatever the noise: the noise follows the signal.
TEST(LowpassNoise, SilentInputAddsNoNoise)
{
    for (float spu : {0.0f, 1.0f})
        for (int bed = 0; bed < 3; ++bed)
        {
            auto h = makeChain({{"noise", 1.0f}, {"nspu", spu}, {"city", (float)bed}});
            auto out = h->processCopy(signals::constant(0.0f, 24000));
            EXPECT_EQ(signals::peak(out, 0), 0.0) << "spu " << spu << " bed " << bed;
            EXPECT_EQ(signals::peak(out, 1), 0.0) << "spu " << spu << " bed " << bed;
        }
}

// At 0.001 and below no noise is added and neither source moves.
TEST(LowpassNoise, NoiseAtThresholdChangesNothing)
{
    const auto input = signals::sine(1000.0, 0.5f, rate, 12000);
    const auto reference = render({{"noise", 0.0f}}, input);
    for (float spu : {0.0f, 1.0f})
    {
        auto h = makeChain({{"noise", 0.001f}, {"nspu", spu}});
        const auto out = h->processCopy(input);
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_EQ(out.getSample(0, i), reference.getSample(0, i)) << "spu " << spu << " sample " << i;
        FilterRig rig;
        rig.noise = 0.001f;
        rig.spu = spu > 0.5f;
        rig.run(input);
        EXPECT_EQ(rig.lowpassNoise.spuNoiseRegister, 19029u);
        EXPECT_EQ(rig.lowpassNoise.noiseBedPosition, 0.0);
    }
}

// The register starts at 19029 after every preparation and shifts on every
// 6th sample; the first output 0.058069 arrives smoothed as 0.026131.
TEST(LowpassNoise, SpuGeneratorStartsTheSameAfterEveryPreparation)
{
    FilterRig rig(1.0f, 1);
    rig.noise = 1.0f;
    rig.spu = true;
    const auto ref = spuReference(48);
    EXPECT_NEAR(ref[5], 0.026131, 1e-6);
    EXPECT_NEAR(ref[5] / 0.45, 0.058069, 1e-6);
    for (int pass = 0; pass < 2; ++pass)
    {
        uint32_t previous = rig.lowpassNoise.spuNoiseRegister;
        EXPECT_EQ(previous, 19029u);
        for (int k = 0; k < 48; ++k)
        {
            rig.run(signals::constant(0.0f, 1));
            EXPECT_FLOAT_EQ(rig.lowpassNoise.noiseSample, ref[(size_t)k]) << "sample " << k;
            EXPECT_EQ(rig.lowpassNoise.spuNoiseRegister != previous, k % 6 == 5) << "sample " << k;
            previous = rig.lowpassNoise.spuNoiseRegister;
        }
        prepareAt(rig.lowpassNoise, rate, rig.channels);
    }
}

// A maximal-length register: 32767 shifts, so 196602 samples, before the
// start value comes back.
TEST(LowpassNoise, SpuGeneratorPeriod)
{
    FilterRig rig(1.0f, 6);
    rig.noise = 1.0f;
    rig.spu = true;
    juce::AudioBuffer<float> stereoBlock(2, 6);
    stereoBlock.clear();
    int shifts = 0;
    do
    {
        rig.run(stereoBlock);
        ++shifts;
    } while (rig.lowpassNoise.spuNoiseRegister != 19029u && shifts < 40000);
    EXPECT_EQ(shifts, 32767);
    EXPECT_EQ(shifts * 6, 196602);
}

struct NoiseCase
{
    int source; // -1: the generator, else the recording
    float noise;
    float noiseFactor;
};

class NoiseAdd : public ::testing::TestWithParam<NoiseCase>
{
};

// On a loud tone (envelope far above 0.02, so its norm is near 1) the added
// noise is the source x noise^2 x 0.65 x the character's noise factor.
TEST_P(NoiseAdd, SourceIsAddedScaledByTheEnvelope)
{
    const auto c = GetParam();
    const double sr = 44100.0;
    const int n = 22050;
    const float spu = c.source < 0 ? 1.0f : 0.0f;
    const float city = (float)std::max(c.source, 0);
    const auto input = signals::sine(1000.0, 0.5f, sr, n);
    const auto clean = render({{"noise", 0.0f}, {"nspu", spu}, {"city", city}}, input, sr, c.noiseFactor);
    const auto noisy = render({{"noise", c.noise}, {"nspu", spu}, {"city", city}}, input, sr, c.noiseFactor);
    const auto added = difference(noisy, clean);

    const auto ref = c.source < 0 ? spuReference(n) : bedReference(c.source, n);
    const auto [gain, correlation] = fitAgainst(added, ref, 4410);
    const double envelopeNorm = gain / (c.noise * c.noise * 0.65 * c.noiseFactor);
    EXPECT_GT(envelopeNorm, 0.9);
    EXPECT_LT(envelopeNorm, 1.0);
    EXPECT_GT(correlation, 0.99);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_GT(signals::rms(added, ch, 4410), 0.0);
}

static std::string noiseName(const ::testing::TestParamInfo<NoiseCase>& testCase)
{
    const char* const sources[]{"Spu", "Standard", "Radio", "Lamp"};
    const auto& c = testCase.param;
    return sources[c.source + 1] + std::string("Noise") + casenames::number(c.noise) + "Factor" +
           casenames::number(c.noiseFactor);
}

INSTANTIATE_TEST_SUITE_P(LowpassNoise, NoiseAdd,
                         ::testing::Values(NoiseCase{-1, 1.0f, 1.0f}, NoiseCase{-1, 0.5f, 1.0f},
                                           NoiseCase{-1, 1.0f, 0.4f}, NoiseCase{0, 1.0f, 1.0f},
                                           NoiseCase{1, 1.0f, 1.0f}, NoiseCase{2, 0.7f, 1.3f}),
                         noiseName);

// The character's bed decides the noise colour: the added noise crosses zero
// at about 1700, 6300 and 4200 times per second.
TEST(LowpassNoise, BedChoiceChangesTheNoiseCharacter)
{
    const int n = 96000;
    const auto input = signals::sine(40.0, 0.5f, rate, n);
    double zcr[3]{};
    for (int bed = 0; bed < 3; ++bed)
    {
        const auto clean = render({{"noise", 0.0f}, {"city", (float)bed}}, input);
        const auto noisy = render({{"noise", 1.0f}, {"city", (float)bed}}, input);
        zcr[bed] = zeroCrossingsPerSecond(difference(noisy, clean), 4800, rate);
    }
    EXPECT_NEAR(zcr[0], 1700.0, 350.0);
    EXPECT_NEAR(zcr[1], 6300.0, 1300.0);
    EXPECT_NEAR(zcr[2], 4200.0, 850.0);
    EXPECT_GT(zcr[1], 2.0 * zcr[0]);
}

// At 48 kHz the position moves 0.91875 per sample; past the loop end it wraps
// over the first N - 1 samples, and a change of recording keeps it.
TEST(LowpassNoise, RecordingPositionAdvancesAndWraps)
{
    FilterRig rig;
    rig.noise = 1.0f;
    rig.run(signals::constant(0.0f, 1000));
    EXPECT_NEAR(rig.lowpassNoise.noiseBedPosition, 918.75, 1e-6);

    const int n = noisebeds::get(0).numSamples;
    rig.lowpassNoise.noiseBedPosition = (double)(n - 1) - 0.5;
    const auto one = signals::constant(0.0f, 1);
    rig.run(one);
    EXPECT_NEAR(rig.lowpassNoise.noiseBedPosition, 0.41875, 1e-6);

    // Radio is longer than standard; a position beyond standard's loop wraps
    // when standard comes back.
    const int radio = noisebeds::get(1).numSamples;
    ASSERT_GT(radio, n);
    rig.bed = 1;
    rig.run(one);
    rig.lowpassNoise.noiseBedPosition = (double)(n + 100);
    rig.bed = 0;
    rig.run(one);
    EXPECT_NEAR(rig.lowpassNoise.noiseBedPosition, std::fmod(n + 100 + 0.91875, (double)(n - 1)), 1e-6);
}
