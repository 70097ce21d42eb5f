// Synthesises the three looping noise beds and writes them as raw signed 16-bit
// little-endian mono PCM at 44.1 kHz: standard.raw, radio.raw, lamp.raw.
//
// The output must be the same bytes on every machine, so everything is built
// from integer random numbers and the four basic floating-point operations
// (exp and sin are evaluated by series here rather than by the C library).
//
// Each bed is periodic over its first N - 1 samples, which is the span the
// player loops over; the last sample repeats the first so that the player's
// interpolation from s[N-2] through s[N-1] lands where s[0] starts.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// Each recipe prepares its fixed ingredients once from seeded noise, then mixes them for any
// requested tone. The fitting step calls the recipe repeatedly, searching for the tone and click
// gain whose rendered PCM meets the target level, peak and zero-crossing rate. Ingredients are one
// sample shorter than the finished bed, and rendering adds the repeated sample. Seeds and the
// order of random draws are part of the output: one extra draw changes everything drawn after it
// from the same generator.
constexpr double sampleRate = 44100.0;
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;

using Signal = std::vector<double>;

// ---------------------------------------------------------------- arithmetic

double floorOf(double x)
{
    // The cast truncates towards zero, so negative fractions need one more step down: -2.5 becomes
    // -2, then -3. The value must fit in 64 bits.
    auto t = (double)(int64_t)x;
    return t > x ? t - 1.0 : t;
}

// Newton's iteration, with 0 returned for zero or negative input.
double squareRoot(double x)
{
    if (x <= 0.0)
        return 0.0;
    // Starts at or above the root, from where the steps only descend: for 4 they go 4, 2.5, 2.05
    // and on towards 2.
    double r = x > 1.0 ? x : 1.0;
    for (int i = 0; i < 200; ++i)
    {
        double next = 0.5 * (r + x / r);
        // Once rounding stops the descent, the root is as close as it will get.
        if (next >= r)
            break;
        r = next;
    }
    return r;
}

// Halves the argument until a short series is accurate, then undoes each halving by squaring. For
// x = 1 that takes seven halvings, down to 1/128.
double expOf(double x)
{
    int halvings = 0;
    while (x > 0.01 || x < -0.01)
    {
        x *= 0.5;
        ++halvings;
    }
    double term = 1.0, sum = 1.0;
    for (int k = 1; k < 12; ++k)
    {
        term *= x / k;
        sum += term;
    }
    while (halvings-- > 0)
        sum *= sum;
    return sum;
}

double sinOf(double x)
{
    // Brings the angle to within half a turn of zero, where the series converges quickly: 4
    // becomes about -2.283.
    x -= twoPi * floorOf(x / twoPi + 0.5);
    double x2 = x * x, term = x, sum = x;
    for (int k = 1; k < 14; ++k)
    {
        term *= -x2 / ((2.0 * k) * (2.0 * k + 1.0));
        sum += term;
    }
    return sum;
}

double cosOf(double x)
{
    return sinOf(x + 0.5 * pi);
}

// Exactly periodic over the loop: `cycles` whole periods in `length` samples.
double loopSine(int64_t cycles, int64_t n, int64_t length, double phase)
{
    // The remainder is taken in integers, so the angle stays within one turn and sample `length`
    // gives exactly the value of sample 0. The product needs 64 bits: 10800 cycles times 793798 is
    // about 8.6 billion.
    return sinOf(twoPi * (double)((cycles * n) % length) / (double)length + phase);
}

// Rounds to whole cycles, at least one, so the sine closes on itself. 0.17 Hz over 792064 samples
// is 3.05 cycles and becomes 3.
int64_t cyclesFor(double hz, int64_t length)
{
    auto c = (int64_t)floorOf(hz * (double)length / sampleRate + 0.5);
    return c < 1 ? 1 : c;
}

// ---------------------------------------------------------------- randomness

struct Random
{
    uint64_t state;

    uint64_t next()
    {
        // The state moves by a fixed odd step and the mixing works on a copy, so any seed will do,
        // zero included.
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53: the
    // result is at least 0 and below 1.
    double uniform() { return (double)(next() >> 11) * (1.0 / 9007199254740992.0); }

    // Sum of six uniforms: close enough to Gaussian for hiss, and bounded.
    double gauss()
    {
        double s = 0.0;
        for (int i = 0; i < 6; ++i)
            s += uniform();
        // Six uniforms have mean 3 and variance 0.5, so this gives mean 0 and variance 1, bounded
        // by about 4.24 either way.
        return (s - 3.0) * 1.4142135623730951;
    }

    double sign() { return (next() >> 63) != 0 ? 1.0 : -1.0; }
};

Signal whiteNoise(int64_t length, uint64_t seed)
{
    Random rng{seed};
    Signal s((size_t)length);
    for (auto& v : s)
        v = rng.gauss();
    return s;
}

// ---------------------------------------------------------------- filters

struct Biquad
{
    // Coefficients are already divided by a0; the defaults pass the signal through unchanged.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;

    double process(double x)
    {
        double y = b0 * x + z1;
        // Must run before the next line, since it needs z2 from the previous sample.
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Unity gain at DC. The frequency has to stay below half the sample rate.
Biquad lowpass(double hz, double q)
{
    double w = twoPi * hz / sampleRate, alpha = sinOf(w) / (2.0 * q), c = cosOf(w), a0 = 1.0 + alpha;
    Biquad f;
    f.b0 = (1.0 - c) * 0.5 / a0;
    f.b1 = (1.0 - c) / a0;
    f.b2 = f.b0;
    f.a1 = -2.0 * c / a0;
    f.a2 = (1.0 - alpha) / a0;
    return f;
}

// Blocks DC and reaches unity gain at half the sample rate.
Biquad highpass(double hz, double q)
{
    double w = twoPi * hz / sampleRate, alpha = sinOf(w) / (2.0 * q), c = cosOf(w), a0 = 1.0 + alpha;
    Biquad f;
    f.b0 = (1.0 + c) * 0.5 / a0;
    f.b1 = -(1.0 + c) / a0;
    f.b2 = f.b0;
    f.a1 = -2.0 * c / a0;
    f.a2 = (1.0 - alpha) / a0;
    return f;
}

// Gain is 1 at the centre frequency whatever q is, so q changes the width alone.
Biquad bandpass(double hz, double q)
{
    double w = twoPi * hz / sampleRate, alpha = sinOf(w) / (2.0 * q), c = cosOf(w), a0 = 1.0 + alpha;
    Biquad f;
    f.b0 = alpha / a0;
    f.b1 = 0.0;
    f.b2 = -alpha / a0;
    f.a1 = -2.0 * c / a0;
    f.a2 = (1.0 - alpha) / a0;
    return f;
}

// Filters a periodic signal as if it had always been looping: one pass to
// settle the state, then the pass that is kept, so the result stays periodic.
void filterLooped(Signal& s, Biquad f)
{
    // The output is dropped here; the pass leaves the filter in the state it would have at the
    // loop point. The filter is a copy, so the caller's is untouched.
    for (double v : s)
        f.process(v);
    for (double& v : s)
        v = f.process(v);
}

// ---------------------------------------------------------------- helpers

double rmsOf(const Signal& s)
{
    double sum = 0.0;
    for (double v : s)
        sum += v * v;
    return squareRoot(sum / (double)s.size());
}

// Scales to an RMS of 1, so that mixing weights elsewhere compare directly. An all-zero signal is
// left as it is.
void normalise(Signal& s)
{
    double r = rmsOf(s);
    if (r > 0.0)
        for (double& v : s)
            v /= r;
}

struct Click
{
    // Counts clusters, not single clicks.
    double ratePerSecond;
    double clusterSpread; // samples over which a cluster's clicks scatter (0: single clicks)
    // A cluster holds 1 to this many clicks, evenly distributed.
    int maxPerCluster;
    double minDecay, maxDecay; // time constants in samples
    double amplitudeShape;     // amplitude = u^shape: higher gives rarer loud clicks
    double toneHz;             // low-pass that sets how dull the clicks are
};

// Sparse decaying clicks, wrapped around the loop.
Signal crackles(int64_t length, uint64_t seed, const Click& c)
{
    Random rng{seed};
    Signal s((size_t)length, 0.0);
    // A rate of 2.5 over 792064 samples is 44.9, hence 45 clusters.
    auto clusters = (int64_t)floorOf(c.ratePerSecond * (double)length / sampleRate + 0.5);
    for (int64_t k = 0; k < clusters; ++k)
    {
        auto centre = (int64_t)(rng.uniform() * (double)length);
        int count = 1 + (int)(rng.uniform() * c.maxPerCluster);
        double clusterLevel = rng.uniform();
        for (int j = 0; j < count; ++j)
        {
            auto start = centre + (int64_t)(rng.uniform() * c.clusterSpread);
            double amp = rng.sign() * (0.05 + 0.95 * clusterLevel) * (0.3 + 0.7 * rng.uniform());
            double u = rng.uniform(), a = 1.0;
            // One multiplication per whole unit of shape: with 3.0, a draw of 0.5 becomes 0.125.
            for (double p = c.amplitudeShape; p >= 1.0; p -= 1.0)
                a *= u;
            amp *= a;
            double tau = c.minDecay + (c.maxDecay - c.minDecay) * rng.uniform();
            double decay = expOf(-1.0 / tau), env = 1.0;
            // Eight time constants, after which the click has decayed to about 0.0003 of its
            // start.
            auto len = (int64_t)(tau * 8.0) + 1;
            for (int64_t n = 0; n < len; ++n)
            {
                // Clicks add where they overlap, and one that runs past the end continues at the
                // start of the loop.
                s[(size_t)((start + n) % length)] += amp * env;
                env *= decay;
            }
        }
    }
    filterLooped(s, lowpass(c.toneHz, 0.7071));
    filterLooped(s, highpass(40.0, 0.7071));
    return s;
}

// Entry h sets the level of harmonic h + 1. A zero level still draws a phase, so silencing one
// harmonic does not shift the phases of those after it.
Signal hum(int64_t length, double fundamentalHz, const std::vector<double>& harmonicLevels, uint64_t seed)
{
    Random rng{seed};
    Signal s((size_t)length, 0.0);
    for (size_t h = 0; h < harmonicLevels.size(); ++h)
    {
        auto cycles = cyclesFor(fundamentalHz * (double)(h + 1), length);
        double phase = twoPi * rng.uniform();
        for (int64_t n = 0; n < length; ++n)
            s[(size_t)n] += harmonicLevels[h] * loopSine(cycles, n, length, phase);
    }
    normalise(s);
    return s;
}

// A slow level drift made of a few whole-loop sines.
Signal drift(int64_t length, const std::vector<std::pair<double, double>>& hzAndDepth, uint64_t seed)
{
    Random rng{seed};
    // Starts from 1 because the result is used as a gain. Depths must total less than 1 to keep it
    // positive; 0.16, 0.08 and 0.04 keep it within 0.72 to 1.28.
    Signal s((size_t)length, 1.0);
    for (auto [hz, depth] : hzAndDepth)
    {
        auto cycles = cyclesFor(hz, length);
        double phase = twoPi * rng.uniform();
        for (int64_t n = 0; n < length; ++n)
            s[(size_t)n] += depth * loopSine(cycles, n, length, phase);
    }
    return s;
}

// ---------------------------------------------------------------- the beds

struct Target
{
    const char* name;
    // Length of the finished bed, including the repeated last sample.
    int64_t samples;
    // Level in dB relative to full scale, and peak as a fraction of full scale.
    double rmsDb, peak, zeroCrossingsPerSecond;
};

// A bed is a steady part whose brightness follows `toneHz` (searched so that
// the zero-crossing rate comes out right) plus clicks whose gain is searched
// so that the peak comes out right.
struct Parts
{
    Signal steady, clicks;
};

struct Recipe
{
    virtual ~Recipe() = default;
    // Called once per search step, so work that does not depend on the tone belongs in the
    // constructor. Both returned signals must have the same length.
    virtual Parts make(double toneHz) const = 0;
};

struct StandardRecipe : Recipe
{
    int64_t length;
    Signal white, rumble, mains, wobble, clickPart, shape;

    explicit StandardRecipe(int64_t n) : length(n)
    {
        white = whiteNoise(n, 0x5354414E44415232ull);
        rumble = whiteNoise(n, 0x5354414E44415231ull);
        filterLooped(rumble, lowpass(90.0, 0.7071));
        // The second pass doubles the slope, leaving little but the lowest rumble.
        filterLooped(rumble, lowpass(90.0, 0.7071));
        normalise(rumble);
        mains = hum(n, 50.0, {1.0, 0.45, 0.3, 0.08, 0.12}, 0x48554D3530ull);
        wobble = drift(n, {{0.17, 0.07}, {0.41, 0.04}}, 0x574F42ull);
        clickPart = crackles(n, 0x435241434B31ull, {2.5, 0.0, 1, 3.0, 14.0, 4.0, 2600.0});

        // Silent head and tail with short fades, so the loop restarts from silence.
        const int64_t silent = 256, fade = 2205;
        // The fade of 2205 samples lasts 50 ms.
        shape.assign((size_t)n, 1.0);
        for (int64_t i = 0; i < n; ++i)
        {
            // Distance to the nearer end, which makes head and tail mirror images.
            int64_t fromEdge = i < n - 1 - i ? i : n - 1 - i;
            if (fromEdge < silent)
                shape[(size_t)i] = 0.0;
            else if (fromEdge < silent + fade)
                shape[(size_t)i] = 0.5 - 0.5 * cosOf(pi * (double)(fromEdge - silent) / (double)fade);
        }
    }

    Parts make(double toneHz) const override
    {
        Signal body = white;
        filterLooped(body, lowpass(toneHz, 0.7071));
        filterLooped(body, highpass(60.0, 0.7071));
        // Levelling after the filters lets the tone change the brightness but not the balance
        // against rumble and mains.
        normalise(body);
        Parts p{Signal((size_t)length), clickPart};
        for (size_t i = 0; i < p.steady.size(); ++i)
            p.steady[i] = wobble[i] * (body[i] + 0.9 * rumble[i]) + 0.55 * mains[i];
        for (size_t i = 0; i < p.steady.size(); ++i)
        {
            // Both parts are shaped, or a click could still sound in the silent head or tail.
            p.steady[i] *= shape[i];
            p.clicks[i] *= shape[i];
        }
        return p;
    }
};

struct RadioRecipe : Recipe
{
    int64_t length;
    Signal white, band, fading, clickPart;

    explicit RadioRecipe(int64_t n) : length(n)
    {
        white = whiteNoise(n, 0x524144494F48ull);
        band = whiteNoise(n, 0x524144494F42ull);
        filterLooped(band, bandpass(1400.0, 0.9));
        normalise(band);
        fading = drift(n, {{0.23, 0.16}, {0.61, 0.08}, {1.3, 0.04}}, 0x464144ull);
        // Up to six very short clicks scatter over 900 samples, about 20 ms, so they are heard as
        // bursts.
        clickPart = crackles(n, 0x5354415449430ull, {1.6, 900.0, 6, 0.6, 3.0, 3.0, 9000.0});
    }

    Parts make(double toneHz) const override
    {
        Signal hiss = white;
        filterLooped(hiss, lowpass(toneHz, 0.7071));
        filterLooped(hiss, highpass(500.0, 0.7071));
        normalise(hiss);
        Parts p{Signal((size_t)length), clickPart};
        for (size_t i = 0; i < p.steady.size(); ++i)
            p.steady[i] = fading[i] * (hiss[i] + 0.35 * band[i]);
        return p;
    }
};

struct LampRecipe : Recipe
{
    int64_t length;
    Signal white, buzz, ripple, wobble, clickPart;

    explicit LampRecipe(int64_t n) : length(n)
    {
        white = whiteNoise(n, 0x4C414D504Eull);
        buzz = hum(n, 100.0, {1.0, 0.6, 0.35, 0.2, 0.0, 0.1}, 0x4C414D5042ull);
        // Swings the hiss level by a quarter either way, at the same rate as the fundamental of
        // the buzz.
        ripple = drift(n, {{100.0, 0.25}}, 0x524950ull);
        wobble = drift(n, {{0.13, 0.05}, {0.37, 0.03}}, 0x4C574Full);
        clickPart = crackles(n, 0x504F5053ull, {0.6, 0.0, 1, 4.0, 18.0, 2.0, 5000.0});
    }

    Parts make(double toneHz) const override
    {
        Signal body = white;
        filterLooped(body, lowpass(toneHz, 0.7071));
        filterLooped(body, highpass(150.0, 0.7071));
        normalise(body);
        Parts p{Signal((size_t)length), clickPart};
        // The buzz is added after the modulation and stays steady.
        for (size_t i = 0; i < p.steady.size(); ++i)
            p.steady[i] = wobble[i] * ripple[i] * body[i] + 0.3 * buzz[i];
        return p;
    }
};

// ---------------------------------------------------------------- fitting

double dbToGain(double db)
{
    // -20 dB gives 0.1.
    return expOf(db * 0.11512925464970229);
} // ln(10) / 20

struct Bed
{
    std::vector<int16_t> pcm;
    // The settings that produced the PCM, kept for the report.
    double toneHz = 0.0, clickGain = 0.0;
};

// Peak over RMS does not depend on the overall scale, so the click gain can be found before the
// level is set.
double crestOf(const Parts& p, double k)
{
    double sum = 0.0, peak = 0.0;
    for (size_t i = 0; i < p.steady.size(); ++i)
    {
        double v = p.steady[i] + k * p.clicks[i];
        sum += v * v;
        double a = v < 0 ? -v : v;
        if (a > peak)
            peak = a;
    }
    return peak / squareRoot(sum / (double)p.steady.size());
}

std::vector<int16_t> render(const Parts& p, double k, double rms, int64_t total)
{
    double sum = 0.0;
    for (size_t i = 0; i < p.steady.size(); ++i)
    {
        double v = p.steady[i] + k * p.clicks[i];
        sum += v * v;
    }
    // Measured over one loop without the repeated sample, with the clicks included, so the mix as
    // a whole gets the requested level.
    double scale = rms / squareRoot(sum / (double)p.steady.size());
    std::vector<int16_t> pcm((size_t)total);
    for (int64_t i = 0; i < total; ++i)
    {
        size_t j = (size_t)(i % (int64_t)p.steady.size()); // the last sample repeats the first
        // Adding 0.5 before the floor rounds to the nearest step; the next line clamps what would
        // overflow 16 bits.
        double q = floorOf((p.steady[j] + k * p.clicks[j]) * scale * 32768.0 + 0.5);
        pcm[(size_t)i] = (int16_t)(q > 32767.0 ? 32767.0 : q < -32768.0 ? -32768.0 : q);
    }
    return pcm;
}

double zeroCrossingRate(const std::vector<int16_t>& pcm)
{
    int64_t count = 0;
    // Zero counts as non-negative, so a run of silence adds no crossings, and going from 1 to 0 is
    // none while -1 to 0 is one.
    for (size_t i = 1; i < pcm.size(); ++i)
        count += (pcm[i - 1] < 0) != (pcm[i] < 0) ? 1 : 0;
    return (double)count * sampleRate / (double)pcm.size();
}

// Two nested bisections. They rely on the crest factor rising with the click gain and the crossing
// rate rising with the tone. A target beyond the search range raises no error: the search ends
// near a limit, and the report shows what was reached.
Bed fit(const Recipe& recipe, const Target& t)
{
    // For the standard bed, -24.9 dB is about 0.0569, so a peak of 0.712 asks for a crest factor
    // of about 12.5.
    const double rms = dbToGain(t.rmsDb), crest = t.peak / rms;
    Bed bed;
    double lo = 100.0, hi = 18000.0;
    for (int outer = 0; outer < 24; ++outer)
    {
        // The geometric mean halves the range in pitch rather than in hertz; the first try is
        // about 1342 Hz.
        double tone = squareRoot(lo * hi);
        Parts parts = recipe.make(tone);
        double kLo = 0.0, kHi = 64.0;
        // 32 halvings narrow the gain range of 64 to about 0.00000001.
        for (int inner = 0; inner < 32; ++inner)
        {
            double k = 0.5 * (kLo + kHi);
            (crestOf(parts, k) < crest ? kLo : kHi) = k;
        }
        double k = 0.5 * (kLo + kHi);
        // Overwritten on every pass, so PCM, tone and gain all belong to the last one.
        bed.pcm = render(parts, k, rms, t.samples);
        bed.toneHz = tone;
        bed.clickGain = k;
        (zeroCrossingRate(bed.pcm) < t.zeroCrossingsPerSecond ? lo : hi) = tone;
    }
    return bed;
}

bool writeRaw(const std::string& path, const std::vector<int16_t>& pcm)
{
    std::vector<unsigned char> bytes(pcm.size() * 2);
    for (size_t i = 0; i < pcm.size(); ++i)
    {
        // Going through unsigned and splitting by hand fixes the byte order on any host: -2
        // becomes FE FF.
        auto u = (uint16_t)pcm[i];
        bytes[2 * i] = (unsigned char)(u & 0xFF);
        bytes[2 * i + 1] = (unsigned char)(u >> 8);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing comes first in the expression so that the file is closed even after a short write,
    // and an error while flushing counts as failure.
    return std::fclose(f) == 0 && ok;
}

// Measures the finished PCM again, so the printed figures include rounding and clamping.
void report(const Target& t, const Bed& bed)
{
    double sum = 0.0;
    int peak = 0;
    for (int16_t v : bed.pcm)
    {
        sum += (double)v * v;
        // The negation happens in int, so -32768 gives 32768 without overflow.
        int a = v < 0 ? -v : v;
        peak = a > peak ? a : peak;
    }
    double r = squareRoot(sum / (double)bed.pcm.size()) / 32768.0;
    // 20 log10 by bisection on the series exp, to stay free of the C library.
    double dbLo = -120.0, dbHi = 0.0;
    for (int i = 0; i < 60; ++i)
    {
        double mid = 0.5 * (dbLo + dbHi);
        (dbToGain(mid) < r ? dbLo : dbHi) = mid;
    }
    std::printf(
        "%-8s %7lld samples  rms %.2f dBFS  peak %.4f  zero crossings %.0f/s  (tone %.0f Hz, clicks %.3f)\n",
        t.name, (long long)bed.pcm.size(), dbLo, peak / 32768.0, zeroCrossingRate(bed.pcm), bed.toneHz,
        bed.clickGain);
}

} // namespace

int main(int argc, char** argv)
{
    // Exit codes: 2 for wrong usage, 1 for a failed write, 0 when all three beds are written.
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];

    const Target standard{"standard", 792065, -24.9, 0.712, 1700.0};
    const Target radio{"radio", 793800, -20.1, 0.893, 6300.0};
    const Target lamp{"lamp", 793800, -18.2, 0.708, 4200.0};

    // Holds references, so the targets and recipes must be named objects that outlive the loop.
    struct Job
    {
        const Target& target;
        const Recipe& recipe;
    };
    // One sample less than the target, since the recipes work on the loop itself.
    const StandardRecipe standardRecipe(standard.samples - 1);
    const RadioRecipe radioRecipe(radio.samples - 1);
    const LampRecipe lampRecipe(lamp.samples - 1);

    for (const Job& job : {Job{standard, standardRecipe}, Job{radio, radioRecipe}, Job{lamp, lampRecipe}})
    {
        Bed bed = fit(job.recipe, job.target);
        report(job.target, bed);
        // The directory must already exist. The first failure ends the program, and beds written
        // before it stay on disk.
        if (!writeRaw(dir + "/" + job.target.name + ".raw", bed.pcm))
        {
            std::fprintf(stderr, "cannot write %s/%s.raw\n", dir.c_str(), job.target.name);
            return 1;
        }
    }
    return 0;
}
