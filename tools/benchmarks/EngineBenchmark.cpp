// Times the whole engine against a plain reference chain and prints the
// figures: nanoseconds per stereo frame, the share of one core in real time
// and the ratio to the reference.
#include "ReferenceChain.h"
#include "engine/VekAudioProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
using Settings = std::vector<std::pair<std::string, float>>;

// One row of the results table. The settings are applied in list order, after the rest list where
// fromRest is set, and hold plain parameter values rather than 0..1 ones.
struct Configuration
{
    std::string name;
    Settings settings;
    // True silences the stages in atRest first, so the row times its own stages over a quiet
    // chain. False leaves whatever the settings don't name at the processor's defaults.
    bool fromRest;
};

// Written before a row's own settings, so a row can name one of these ids again and win: "crush"
// is set to 0 here and then to 1 by its row.
const Settings atRest{{"mix", 1.0f}, {"amount", 0.0f}, {"wear", 0.0f}, {"noise", 0.0f}, {"crush", 0.0f}};

// Builds the parameter ids from the band number. Band 3 gives eq3on 1, eq3g -6, eq3dyn 0 and eq3t
// 3; band 4 gives eq4on 1, eq4g +6, eq4dyn 1 and eq4t 0.
Settings everyBand()
{
    Settings s;
    for (int n = 1; n <= 8; ++n)
    {
        const std::string band = "eq" + std::to_string(n);
        s.push_back({band + "on", 1.0f});
        s.push_back({band + "g", n % 2 == 0 ? 6.0f : -6.0f});
        s.push_back({band + "dyn", n % 2 == 0 ? 1.0f : 0.0f});
        // Over eight bands each value from 0 to 3 comes up twice. The even bands, which have dyn
        // on, only get 0 and 2.
        s.push_back({band + "t", (float)(n % 4)});
    }
    return s;
}

std::vector<Configuration> configurations()
{
    Settings all{{"amount", 1.0f}, {"rate", 1.0f},  {"crush", 1.0f}, {"noise", 1.0f},  {"mix", 1.0f},
                 {"locut", 1.0f},  {"drive", 1.0f}, {"wear", 1.0f},  {"pitch", 1.0f},  {"reverse", 1.0f},
                 {"echo", 1.0f},   {"verb", 1.0f},  {"width", 1.0f}, {"imager", 1.0f}, {"dlypp", 1.0f},
                 {"dlydiv", 3.0f}, {"adpcm", 1.0f}, {"srate", 2.0f}, {"hall", 1.0f},   {"tvset", 1.0f},
                 {"skip", 1.0f},   {"slam", 1.0f},  {"nspu", 1.0f},  {"aux", 2.0f}};
    for (const auto& b : everyBand())
        all.push_back(b);

    // The second program argument is searched for inside these names, so wording matters:
    // "memcard" selects two rows, "tape" just one.
    return {
        {"defaults", {}, false},
        {"every stage at full", all, false},
        {"tape transport", {{"amount", 1.0f}, {"wear", 1.0f}}, true},
        {"disc skip", {{"skip", 1.0f}}, true},
        {"low cut + drive", {{"locut", 1.0f}, {"drive", 1.0f}}, true},
        {"crush", {{"crush", 1.0f}}, true},
        {"asset rate 24K", {{"srate", 2.0f}}, true},
        {"memcard", {{"adpcm", 1.0f}}, true},
        {"asset rate + memcard", {{"srate", 2.0f}, {"adpcm", 1.0f}}, true},
        {"pitch", {{"pitch", 1.0f}}, true},
        {"reverse", {{"reverse", 1.0f}}, true},
        {"noise beds", {{"noise", 1.0f}}, true},
        {"spu noise", {{"noise", 1.0f}, {"nspu", 1.0f}}, true},
        {"echo + ping-pong", {{"echo", 1.0f}, {"dlypp", 1.0f}}, true},
        {"comb reverb", {{"verb", 1.0f}}, true},
        {"equaliser, 8 bands", everyBand(), true},
        {"console hall", {{"hall", 1.0f}}, true},
        {"width + imager", {{"width", 1.0f}, {"imager", 1.0f}}, true},
        {"tv set", {{"tvset", 1.0f}}, true},
        {"phones", {{"aux", 1.0f}}, true},
        {"room", {{"aux", 2.0f}}, true},
        {"slam", {{"slam", 1.0f}}, true},
        {"chain at rest", {}, true},
    };
}

// An id that the processor doesn't have is skipped without a message, so a parameter renamed there
// has to be renamed in the tables above as well, or its row times the chain without it.
void setPlain(VekAudioProcessor& p, const std::string& id, float value)
{
    if (auto* prm = p.parameters.getParameter(id))
        prm->setValueNotifyingHost(prm->convertTo0to1(value));
}

juce::AudioBuffer<float> programme(double rate, int samples)
{
    juce::AudioBuffer<float> b(2, samples);
    // The fixed seed gives the same noise sequence on every run, which keeps figures comparable
    // between runs.
    juce::Random r(5);
    for (int i = 0; i < samples; ++i)
    {
        const double t = i / rate;
        const float tone = (float)(0.3 * std::sin(juce::MathConstants<double>::twoPi * 110.0 * t) +
                                   0.15 * std::sin(juce::MathConstants<double>::twoPi * 660.0 * t));
        // A 20 ms noise burst every half second: at 48 kHz, the first 960 of each 24000 frames. A
        // random number is drawn only inside a burst.
        const float hit =
            (i % (int)(rate / 2)) < (int)(rate / 50) ? 0.3f * (2.0f * r.nextFloat() - 1.0f) : 0.0f;
        // The burst goes in with opposite signs and the tone at unequal levels, so the channels
        // differ and stereo stages get a side signal. The sum stays within 0.75 of full scale.
        b.setSample(0, i, tone + hit);
        b.setSample(1, i, 0.9f * tone - hit);
    }
    return b;
}

// Times one pass over the source in blocks; returns nanoseconds per frame.
template<typename Process>
double timePass(Process&& process, const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& block)
{
    const int blockSize = block.getNumSamples();
    // Whole blocks only, and the average counts just those frames. Four seconds at 44.1 kHz is
    // 176400 frames, of which 344 blocks cover 176128 and the last 272 are left out. The source
    // must hold at least one block, or the division at the end is by zero.
    const int samples = source.getNumSamples() / blockSize * blockSize;
    const auto start = std::chrono::steady_clock::now();
    for (int pos = 0; pos < samples; pos += blockSize)
    {
        // Processing overwrites the block, so it is refilled each time. The copy falls inside the
        // timed span, at the same cost for engine and reference.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::copy(block.getWritePointer(ch), source.getReadPointer(ch, pos),
                                              blockSize);
        process(block);
    }
    const auto elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start);
    return elapsed.count() / (double)samples;
}

struct Timing
{
    // Both start far above any real time, so the first pass always replaces them in the min.
    double engine = 1e300;
    double reference = 1e300;
    double ratio = 0.0; // the median over the passes of each pass's ratio
};

// The engine and the reference take turns, so that a change of clock speed
// or of load on the machine touches both figures alike.
template<typename Process>
Timing timeAgainstReference(Process&& process, ReferenceChain& reference,
                            const juce::AudioBuffer<float>& source, int blockSize, int passes)
{
    juce::AudioBuffer<float> block(2, blockSize);
    Timing t;
    std::vector<double> ratios;
    for (int pass = 0; pass < passes; ++pass)
    {
        const double r = timePass([&](auto& b) { reference.process(b); }, source, block);
        const double e = timePass(process, source, block);
        t.reference = std::min(t.reference, r);
        t.engine = std::min(t.engine, e);
        ratios.push_back(e / r);
    }
    // A pass that another process interrupted moves its own ratio only.
    std::nth_element(ratios.begin(), ratios.begin() + (long)ratios.size() / 2, ratios.end());
    // With 9 passes this is index 4, the true median; with an even count it is the upper of the
    // two middle values. At least one pass is needed, which the clamp in main ensures.
    t.ratio = ratios[ratios.size() / 2];
    return t;
}
} // namespace

int main(int argc, char** argv)
{
    // Declared first so that it outlives every processor created below.
    juce::ScopedJuceInitialiser_GUI juce;
    // Arguments: seconds of audio per pass, then optionally a part of a
    // configuration's name to time only those (for profiling; "" for all),
    // then the number of passes (more of them steady the figures on a busy machine).
    const double seconds = argc > 1 ? std::max(0.1, std::atof(argv[1])) : 4.0;
    const std::string only = argc > 2 ? argv[2] : "";
    // Text that isn't a number reads as 0 and is raised to 1 pass, just as the seconds are raised
    // to 0.1, which still fills several blocks at 44.1 kHz.
    const int passes = argc > 3 ? std::clamp(std::atoi(argv[3]), 1, 1000) : 9;
    constexpr int blockSize = 512;

    std::printf("KORVALEN engine benchmark: stereo, %d-sample blocks, %.1f s of audio per pass, %d passes\n"
                "(ns: the best pass; x ref: the median of the passes' ratios)\n",
                blockSize, seconds, passes);

    for (double rate : {44100.0, 48000.0, 96000.0})
    {
        const auto source = programme(rate, (int)(rate * seconds));

        // Its coefficients depend on the rate, so there is one per rate. It keeps running through
        // all configurations at that rate without a reset.
        ReferenceChain reference;
        reference.prepare(rate);
        // The time one frame lasts in real time, about 20833 ns at 48 kHz; an engine taking 208 ns
        // per frame there uses 1 % of a core.
        const double frameNs = 1e9 / rate;

        std::printf("\n%.1f kHz\n", rate / 1000.0);
        std::printf("  %-24s %10s %10s %10s %8s\n", "configuration", "ns/frame", "% of core", "ref ns",
                    "x ref");

        for (const auto& c : configurations())
        {
            if (!only.empty() && c.name.find(only) == std::string::npos)
                continue;
            // A new processor for each row, so no setting or audio tail carries over from the row
            // before.
            VekAudioProcessor p;
            if (c.fromRest)
                for (const auto& [id, v] : atRest)
                    setPlain(p, id, v);
            for (const auto& [id, v] : c.settings)
                setPlain(p, id, v);
            // prepareToPlay doesn't store the rate and block size in the JUCE base class, so they
            // are set first for code that asks getSampleRate or getBlockSize.
            p.setRateAndBufferSizeDetails(rate, blockSize);
            p.prepareToPlay(rate, blockSize);
            juce::MidiBuffer midi;
            const auto t = timeAgainstReference([&](auto& b) { p.processBlock(b, midi); }, reference, source,
                                                blockSize, passes);
            // The share of a core comes from the best pass and the last column from the median
            // ratio, so that column need not equal ns/frame divided by ref ns.
            std::printf("  %-24s %10.1f %9.2f%% %10.1f %8.2f\n", c.name.c_str(), t.engine,
                        100.0 * t.engine / frameNs, t.reference, t.ratio);
        }
    }
    return 0;
}
