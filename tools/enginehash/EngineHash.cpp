// Runs the engine over five configurations (defaults, every stage at full and
// three varied ones, with automation, a character, both layouts) at several
// rates and block sizes, and prints a 64-bit FNV-1a hash of every output bit.
//
// Usage: korvalen_engine_hash [expected-hash]
// With an expected hash the exit code says whether the output still matches.
#include "engine/VekAudioProcessor.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using Settings = std::vector<std::pair<std::string, float>>;

// Renders a fixed test signal through a fresh processor for each pairing of configuration and run,
// and folds the output samples into a hash. The run hashes are folded into one hash per
// configuration, and those into the final one, so a mismatch can be traced to a configuration from
// the printed lines. Random sources are seeded with constants. The order of configurations, runs,
// channels and samples is part of the result: reordering them changes the final hash even if the
// engine is the same.
struct Configuration
{
    const char* name;
    // Parameter ids with plain, unnormalised values, applied before the processor is prepared.
    Settings settings;
    // Applied in turn, one every quarter second, so that the smoothers ramp.
    std::vector<Settings> moves;
    // 1 selects a mono layout; the table otherwise uses 2 for stereo.
    int numChannels;
};

struct Run
{
    double rate;
    int blockSize; // 0: block sizes vary from block to block
};

// Switches on all eight bands and spreads their settings by taking remainders of the band number,
// so that neighbouring bands differ.
Settings bands(bool spectral)
{
    Settings s;
    for (int n = 1; n <= 8; ++n)
    {
        const std::string band = "eq" + std::to_string(n);
        s.push_back({band + "on", 1.0f});
        // Cycles through three gains: band 1 gets 0, band 2 gets 7.5 and band 3 gets -7.5.
        s.push_back({band + "g", (float)((n % 3) - 1) * 7.5f});
        // With the flag set, the even bands get 1 here; without it, every band gets 0.
        s.push_back({band + "dyn", spectral && n % 2 == 0 ? 1.0f : 0.0f});
        s.push_back({band + "t", (float)(n % 4)});
        s.push_back({band + "ch", (float)(n % 3)});
        s.push_back({band + "q", 0.1f * (float)n});
    }
    return s;
}

std::vector<Configuration> configurations()
{
    Settings full{{"amount", 1.0f}, {"rate", 1.0f},  {"crush", 1.0f}, {"noise", 1.0f},  {"mix", 1.0f},
                  {"locut", 1.0f},  {"drive", 1.0f}, {"wear", 1.0f},  {"pitch", 1.0f},  {"reverse", 1.0f},
                  {"echo", 1.0f},   {"verb", 1.0f},  {"width", 1.0f}, {"imager", 1.0f}, {"dlypp", 1.0f},
                  {"dlydiv", 3.0f}, {"adpcm", 1.0f}, {"srate", 2.0f}, {"hall", 1.0f},   {"tvset", 1.0f},
                  {"skip", 1.0f},   {"slam", 1.0f},  {"nspu", 1.0f},  {"aux", 2.0f}};
    for (const auto& b : bands(true))
        full.push_back(b);

    Settings phones{{"amount", 0.7f}, {"rate", 0.3f},   {"crush", 0.4f},  {"noise", 0.5f},   {"locut", 0.6f},
                    {"drive", 0.8f},  {"wear", 0.6f},   {"pitch", 0.75f}, {"reverse", 0.3f}, {"echo", 0.5f},
                    {"dlypp", 0.4f},  {"dlydiv", 1.0f}, {"verb", 0.6f},   {"width", 0.8f},   {"imager", 0.5f},
                    {"imgxov", 0.6f}, {"adpcm", 0.5f},  {"srate", 1.0f},  {"hall", 0.4f},    {"tvset", 0.5f},
                    {"skip", 0.5f},   {"slam", 0.5f},   {"aux", 1.0f},    {"stereo", 0.0f},  {"city", 3.0f}};
    for (const auto& b : bands(false))
        phones.push_back(b);

    Settings room{{"mix", 0.6f},   {"pitch", 0.1f},  {"srate", 3.0f},  {"aux", 2.0f},  {"city", 7.0f},
                  {"crush", 0.8f}, {"filter", 0.2f}, {"noise", 0.9f},  {"verb", 0.3f}, {"echo", 0.2f},
                  {"tvset", 0.9f}, {"hall", 0.8f},   {"adpcm", 0.25f}, {"skip", 0.2f}};
    for (const auto& b : bands(true))
        room.push_back(b);

    // A run has room for five moves, at 0.25 to 1.25 s, so this list of four wraps and its first
    // entry is applied again at the end.
    const std::vector<Settings> roomMoves{{{"mix", 1.0f}, {"pitch", 0.9f}, {"drive", 1.0f}, {"filter", 0.9f}},
                                          {{"power", 0.0f}},
                                          {{"power", 1.0f}, {"locut", 0.0f}, {"echo", 0.9f}, {"srate", 1.0f}},
                                          {{"reverse", 1.0f}, {"slam", 1.0f}, {"eq2g", -12.0f}}};
    const std::vector<Settings> monoMoves{{{"crush", 0.0f}, {"amount", 0.2f}, {"width", 0.0f}},
                                          {{"noise", 0.0f}, {"verb", 1.0f}, {"pitch", 0.0f}},
                                          {{"skip", 1.0f}, {"aux", 0.0f}, {"tvset", 1.0f}}};

    // The names are printed but not hashed, so rewording one leaves the figures alone.
    return {
        {"defaults", {}, {}, 2},
        {"every stage at full", full, {}, 2},
        {"phones, character 4, flutter shared", phones, {}, 2},
        {"room, character 8, automated", room, roomMoves, 2},
        {"mono, automated", phones, monoMoves, 1},
    };
}

const Run runs[]{{44100.0, 512}, {48000.0, 37}, {96000.0, 4096}, {8000.0, 1}, {192000.0, 0}};

// Converts a plain value to the normalised range the host interface expects. An unknown id is
// reported on stderr and skipped, and the run goes on without it.
void setPlain(VekAudioProcessor& p, const std::string& id, float value)
{
    if (auto* prm = p.parameters.getParameter(id))
        prm->setValueNotifyingHost(prm->convertTo0to1(value));
    else
        std::fprintf(stderr, "no parameter %s\n", id.c_str());
}

// Tones, bursts of noise, a loud stretch and silence: every stage's gates
// open and close.
float programme(int ch, int i, double rate, juce::Random& r)
{
    const double t = i / rate;
    const double phase = juce::MathConstants<double>::twoPi * t;
    // Position within the current second; the pattern of bursts, loud stretch and silence repeats
    // from it.
    const double seg = std::fmod(t, 1.0);
    // The silent tail returns before drawing a random number, so it does not advance the
    // generator.
    if (seg > 0.85)
        return 0.0f;
    // The low tone is 110 Hz on channel 0 and 130 Hz on channel 1. The second tone's phase grows
    // with t squared, so it glides from 660 Hz at the start to 2640 Hz at 1.5 s.
    float x =
        (float)(0.3 * std::sin(phase * (110.0 + 20.0 * ch)) + 0.15 * std::sin(phase * 660.0 * (1.0 + t)));
    if (seg < 0.05 || (seg > 0.5 && seg < 0.53))
        x += 0.4f * (2.0f * r.nextFloat() - 1.0f);
    // The two tones reach at most 0.45 together, so tripling them can push the input to 1.35,
    // beyond full scale.
    if (seg > 0.6 && seg < 0.7)
        x *= 3.0f;
    return x;
}

struct Fnv
{
    uint64_t h = 1469598103934665603ull;
    void add(const void* data, size_t n)
    {
        const auto* b = static_cast<const unsigned char*>(data);
        // The multiplication wraps modulo 2^64 by design. Bytes are taken in memory order, so a
        // change in a single bit counts, even 0.0 against -0.0.
        for (size_t k = 0; k < n; ++k)
            h = (h ^ b[k]) * 1099511628211ull;
    }
};

// A new processor for every run keeps the state of one run out of the next. Layout and settings
// come before preparation, and preparation before the first block.
uint64_t hashRun(const Configuration& c, const Run& run)
{
    VekAudioProcessor p;
    p.seedTapeRandom(7);
    const auto layout = c.numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add(layout);
    buses.outputBuses.add(layout);
    p.setBusesLayout(buses);
    for (const auto& [id, v] : c.settings)
        setPlain(p, id, v);
    // 1024 is the largest entry in the varied block list, so no block exceeds what the processor
    // was prepared for.
    const int maxBlock = run.blockSize > 0 ? run.blockSize : 1024;
    p.setRateAndBufferSizeDetails(run.rate, maxBlock);
    p.prepareToPlay(run.rate, maxBlock);

    const int total = (int)(run.rate * 1.5);
    const int moveEvery = (int)(run.rate * 0.25);
    static constexpr int varied[]{1, 7, 64, 513, 1024, 200, 3};
    juce::Random r(11);
    juce::AudioBuffer<float> block(c.numChannels, maxBlock);
    juce::MidiBuffer midi;
    Fnv fnv;
    int move = 0, blockCount = 0;
    for (int pos = 0; pos < total;)
    {
        // Moves take effect at the first block start at or after their time. With 4096-sample
        // blocks at 96 kHz, the move due at sample 24000 happens at 24576.
        if (!c.moves.empty() && pos >= (move + 1) * moveEvery)
        {
            for (const auto& [id, v] : c.moves[(size_t)move % c.moves.size()])
                setPlain(p, id, v);
            ++move;
        }
        // The last block is cut short so that the run ends at exactly the total length.
        const int n = std::min(
            total - pos, run.blockSize > 0 ? run.blockSize : varied[(size_t)blockCount % std::size(varied)]);
        // Reuses the allocation made at the largest size. Old contents need no clearing because
        // every sample is written below.
        block.setSize(c.numChannels, n, false, false, true);
        // Samples run in the outer loop because both channels draw from one generator; swapping
        // the loops would hand out the noise differently.
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < c.numChannels; ++ch)
                block.setSample(ch, i, programme(ch, pos + i, run.rate, r));
        p.processBlock(block, midi);
        for (int ch = 0; ch < c.numChannels; ++ch)
            fnv.add(block.getReadPointer(ch), sizeof(float) * (size_t)n);
        pos += n;
        ++blockCount;
    }
    return fnv.h;
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Fnv all;
    for (const auto& c : configurations())
    {
        Fnv configuration;
        for (const auto& run : runs)
        {
            const uint64_t h = hashRun(c, run);
            configuration.add(&h, sizeof h);
        }
        std::printf("%016" PRIx64 "  %s\n", configuration.h, c.name);
        all.add(&configuration.h, sizeof configuration.h);
    }
    // Sixteen hex digits and the terminator.
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, all.h);
    std::printf("%s  all\n", text);
    if (argc > 1)
    {
        // Compared as text, so the argument needs all sixteen lower-case digits, leading zeros
        // included.
        const bool same = std::strcmp(argv[1], text) == 0;
        // The first format has no placeholder, and printf ignores the surplus argument.
        std::printf(same ? "unchanged\n" : "CHANGED (expected %s)\n", argv[1]);
        return same ? 0 : 1;
    }
    return 0;
}
