/*
 * Turns a stereo capture into the spectral, level, rhythm and noise measures that a match works
 * from. The capture is checked for length and mixed to mono, then a chain of steps fills one
 * MatchFeatures. Their order matters: the band edges serve the spectrum pass, its magnitude sums
 * give the centroid and fundamental, and the shares at the end read those along with crest and
 * onset rate. Every transform overwrites the caller's scratch buffers, so two measurements must
 * not use the same scratch at once.
 */
#include "match/MatchFeatures.h"
#include "engine/ValueMappings.h"

#include "engine/dsp/FftInPlace.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
constexpr int N = MatchFeatures::transformLength;
constexpr int bins = MatchFeatures::binCount;
constexpr int bands = MatchFeatures::bandCount;

// Zero power would give minus infinity, so callers add a small floor first.
float powerToDb(double power) noexcept
{
    return (float)(10.0 * std::log10(power));
}

void setUpBands(MatchFeatures& f)
{
    for (int k = 0; k < bands; ++k)
    {
        // Centres run evenly in log frequency from 40 Hz at k = 0 to 40 * 400 = 16000 Hz at k =
        // 47.
        const double centre = 40.0 * std::pow(400.0, k / 47.0);
        f.bandCentreHz[(size_t)k] = (float)centre;
        // The factor 1.122 is about a sixth of an octave, so a band spans a third. At 48 kHz a bin
        // is 11.72 Hz wide and the 40 Hz band covers 35.7 to 44.9 Hz, which truncates to bin 3 at
        // both ends. The lower limit of 1 keeps DC out.
        f.bandLowBin[(size_t)k] = std::max(1, (int)(centre / 1.122 / f.binHz));
        f.bandHighBin[(size_t)k] = std::min(bins - 1, (int)(centre * 1.122 / f.binHz));
    }
}

// Windows one frame of a signal into the scratch, transforms it and leaves
// the power of bins 0..2047 in `power`.
void framePower(const float* signal, const MatchScratch& scratch, double* power)
{
    for (int i = 0; i < N; ++i)
    {
        scratch.re[i] = scratch.window[i] * signal[i];
        // The transform works in place, so the previous frame's imaginary output must be cleared.
        scratch.im[i] = 0.0f;
    }
    fftInPlace(scratch.re, scratch.im, N);
    for (int k = 0; k < bins; ++k)
        power[k] = (double)scratch.re[k] * scratch.re[k] + (double)scratch.im[k] * scratch.im[k];
}

double bandPower(const MatchFeatures& f, int b, const double* power) noexcept
{
    double sum = 0.0;
    for (int k = f.bandLowBin[(size_t)b]; k <= f.bandHighBin[(size_t)b]; ++k)
        sum += power[k];
    return sum;
}

void measureSpectrum(MatchFeatures& f, const float* mono, const float* left, const float* right,
                     const MatchScratch& scratch)
{
    std::vector<double> power((size_t)bins);
    std::array<double, bands> leftEnergy{}, rightEnergy{};
    f.bandLevels.resize((size_t)f.frameCount * bands);
    f.frameRms.resize((size_t)f.frameCount);
    float* levels = f.bandLevels.data();

    for (int frame = 0; frame < f.frameCount; ++frame)
    {
        const int start = MatchFeatures::hop * frame;
        // The mono readings below must be finished before the left and right transforms reuse the
        // same power buffer.
        framePower(mono + start, scratch, power.data());

        double squares = 0.0;
        for (int i = 0; i < N; ++i)
            squares += (double)mono[start + i] * mono[start + i];
        f.frameRms[(size_t)frame] = (float)std::sqrt(squares / N);

        // Magnitudes are summed, not powers, so a few loud frames dominate the total less. Bin 0
        // stays zero.
        for (int k = 1; k < bins; ++k)
            f.magnitudeSum[(size_t)k] += std::sqrt(power[(size_t)k]);
        for (int b = 0; b < bands; ++b)
        {
            // At a low sample rate a band can lie above the last bin, with its low edge past its
            // high edge. Its sum is then empty, and the width of 1 avoids dividing by zero or a
            // negative count; the floor makes the level -160 dB.
            const int width = std::max(1, f.bandHighBin[(size_t)b] - f.bandLowBin[(size_t)b] + 1);
            levels[frame * bands + b] = powerToDb(bandPower(f, b, power.data()) / width + 1e-16);
        }

        framePower(left + start, scratch, power.data());
        for (int b = 0; b < bands; ++b)
            leftEnergy[(size_t)b] += bandPower(f, b, power.data());
        framePower(right + start, scratch, power.data());
        for (int b = 0; b < bands; ++b)
            rightEnergy[(size_t)b] += bandPower(f, b, power.data());
    }

    std::vector<float> column((size_t)f.frameCount);
    // Position of the 90th percentile: 20 frames give index 18, 8 frames give index 7.
    const int loudIndex = std::clamp((9 * f.frameCount) / 10, 0, f.frameCount - 1);
    f.maxMeanLevel = -120.0f;
    for (int b = 0; b < bands; ++b)
    {
        double sum = 0.0;
        for (int frame = 0; frame < f.frameCount; ++frame)
        {
            // A copy is needed because nth_element reorders it, while the count below still reads
            // the levels frame by frame.
            column[(size_t)frame] = levels[frame * bands + b];
            sum += column[(size_t)frame];
        }
        const float meanLevel = (float)(sum / f.frameCount);
        // Only the loud level's value matters, not the full order.
        std::nth_element(column.begin(), column.begin() + loudIndex, column.end());
        const float loud = column[(size_t)loudIndex];
        int near = 0;
        for (int frame = 0; frame < f.frameCount; ++frame)
            if (levels[frame * bands + b] > loud - 9.0f)
                ++near;
        f.meanLevel[(size_t)b] = meanLevel;
        // The share of frames within 9 dB of the band's loud level: a band with constant level
        // gives 1, one that sounds only now and then gives much less.
        f.presence[(size_t)b] = (float)near / (float)f.frameCount;
        f.maxMeanLevel = std::max(f.maxMeanLevel, meanLevel);
        // Positive means the left is stronger: four times the power on the left gives about +6 dB.
        // The equal floors make a band silent on both sides read 0 dB.
        f.balance[(size_t)b] = powerToDb((leftEnergy[(size_t)b] + 1e-16) / (rightEnergy[(size_t)b] + 1e-16));
    }
}

void measureCrest(MatchFeatures& f, const float* mono, int n)
{
    float peak = 0.0f;
    double squares = 0.0;
    for (int i = 0; i < n; ++i)
    {
        peak = std::max(peak, std::abs(mono[i]));
        squares += (double)mono[i] * mono[i];
    }
    // Peak level minus RMS level in dB. The floors match, since 1e-7 squared is 1e-14, so silence
    // gives 0 dB instead of an undefined value; a steady sine gives about 3 dB.
    f.crest = (float)(20.0 * std::log10(peak + 1e-7) - 10.0 * std::log10(squares / n + 1e-14));
}

void measureCentroidAndFundamental(MatchFeatures& f)
{
    const double* m = f.magnitudeSum.data();
    double weighted = 0.0, total = 0.0;
    for (int k = 1; k < bins; ++k)
    {
        weighted += k * f.binHz * m[k] * m[k];
        total += m[k] * m[k];
    }
    // Silence has no centre of weight, and the fixed value avoids 0 / 0.
    f.centroid = total > 0.0 ? (float)(weighted / total) : 1000.0f;

    double best = -1e30;
    // Candidates rise by about a quarter of a semitone. Each is scored by the strongest magnitude
    // near its first three harmonics; at 48 kHz, 100 Hz looks around bins 8, 17 and 25, one bin to
    // each side.
    for (double candidate = 40.0; candidate < 500.0; candidate *= 1.0146)
    {
        double partial[3]{};
        for (int h = 1; h <= 3; ++h)
        {
            const int c = (int)(h * candidate / f.binHz);
            if (c >= 1 && c + 1 < bins)
                for (int k = std::max(1, c - 1); k <= std::min(bins - 1, c + 1); ++k)
                    partial[h - 1] = std::max(partial[h - 1], m[k]);
        }
        // Adding logs acts like a weighted product, so a candidate missing one partial scores
        // poorly even if another is very strong.
        const double score = std::log(partial[0] + 1e-12) + 0.8 * std::log(partial[1] + 1e-12) +
                             0.6 * std::log(partial[2] + 1e-12);
        // The strict comparison keeps the lowest candidate on a tie, so silence ends at 40 Hz.
        if (score > best)
        {
            best = score;
            f.fundamental = (float)candidate;
        }
    }
    f.rootName = noteNameOf(f.fundamental);
}

void measureOnsetsAndTempo(MatchFeatures& f, const float* mono, int n, double rate, float captureBpm)
{
    // The envelope has one RMS value per 10 ms, 480 samples at 48 kHz; a shorter remainder at the
    // end is dropped.
    const int block = std::max(1, (int)(0.01 * rate));
    const int count = n / block;
    std::vector<float> env((size_t)count), flux((size_t)count, 0.0f);
    for (int j = 0; j < count; ++j)
    {
        double squares = 0.0;
        for (int i = j * block; i < (j + 1) * block; ++i)
            squares += (double)mono[i] * mono[i];
        env[(size_t)j] = (float)std::sqrt(squares / block);
    }

    // The follower starts from nothing, so the first onset never counts.
    float follower = 0.0f;
    int onsets = 0;
    for (int j = 1; j < count; ++j)
    {
        const float e = env[(size_t)j];
        // Tested before the follower moves. With the follower at 0.1, a block of 0.3 counts and
        // lifts it to 0.15; a second block of 0.3 is below 2.4 * 0.15 = 0.36, so the same onset is
        // not counted twice.
        if (follower > 1e-5f && e > 2.4f * follower)
            ++onsets;
        flux[(size_t)j] = std::max(e - env[(size_t)j - 1], 0.0f);
        follower += (e - follower) * 0.25f;
    }
    f.onsetRate = (float)(onsets / (n / rate));

    f.tempo = 0.0f;
    f.tempoConfidence = 0.0f;
    if (count > 140)
    {
        // Without removing the mean, a constant part of the flux would correlate at every lag and
        // hide the beat.
        const float mean = (float)(std::accumulate(flux.begin(), flux.end(), 0.0) / count);
        double energy = 1e-12;
        for (auto& x : flux)
        {
            x -= mean;
            energy += (double)x * x;
        }
        int bestLag = 0;
        double bestCorrelation = 0.0;
        // Lags of 15 to 120 blocks are beat periods of 0.15 to 1.2 s, or 400 down to 50 BPM. The
        // half-length limit keeps enough overlap in short captures.
        for (int lag = 15; lag <= 120 && lag < count / 2; ++lag)
        {
            double c = 0.0;
            for (int j = 0; j + lag < count; ++j)
                c += (double)flux[(size_t)(j + lag)] * flux[(size_t)j];
            if (c > bestCorrelation)
            {
                bestCorrelation = c;
                bestLag = lag;
            }
        }
        if (bestLag > 0)
        {
            float tempo = (float)(60.0 / (bestLag * 0.01));
            // Folds the tempo by octaves into 70..180: a lag of 20 gives 300, then 150. Halving a
            // value above 180 leaves more than 90, so the second loop cannot undo the first.
            while (tempo > 180.0f)
                tempo *= 0.5f;
            while (tempo < 70.0f)
                tempo *= 2.0f;
            f.tempo = tempo;
            // Relative to the flux energy at lag zero, so it does not depend on how loud the
            // capture is.
            f.tempoConfidence = (float)(bestCorrelation / energy);
        }
    }
    // A tempo supplied with the capture overrides the estimate, so this must come last.
    if (captureBpm > 20.0f)
    {
        f.tempo = captureBpm;
        f.tempoConfidence = 1.0f;
    }
}

void measureQuietFrames(MatchFeatures& f)
{
    std::vector<int> order((size_t)f.frameCount);
    std::iota(order.begin(), order.end(), 0);
    sortIndicesByKey(order, f.frameRms);
    // The quietest fifth of the frames, at least one, stands for the background between the notes.
    const int quiet = std::max(1, f.frameCount / 5);

    double logSum = 0.0, powerSum = 0.0, highSum = 0.0;
    int highCount = 0;
    for (int b = 0; b < bands; ++b)
    {
        double sum = 0.0;
        for (int q = 0; q < quiet; ++q)
            sum += f.bandLevels[(size_t)(order[(size_t)q] * bands + b)];
        const float qm = (float)(sum / quiet);
        logSum += qm;
        powerSum += std::pow(10.0, qm / 10.0);
        const float centre = f.bandCentreHz[(size_t)b];
        if (centre > 2000.0f && centre < 12000.0f)
        {
            highSum += qm;
            ++highCount;
        }
    }
    // Geometric mean over arithmetic mean of the band powers; averaging dB values yields the
    // former. Equal bands give about 1, a few dominant bands give a value near 0.
    f.flatness = (float)(std::pow(10.0, logSum / bands / 10.0) / (powerSum / bands + 1e-16));
    f.quietHighLevel = highCount > 0 ? (float)(highSum / highCount) : -120.0f;
    // An even spectrum alone is not enough: the upper bands must also lie within 42 dB of the
    // loudest band's mean, which measureSpectrum has set.
    f.noisy = f.flatness > 0.3f && f.quietHighLevel > f.maxMeanLevel - 42.0f;
}

void measureShares(MatchFeatures& f)
{
    // Brightness is 0 at 700 Hz and reaches 1 three octaves up, at 5600 Hz.
    f.brightness = std::clamp(std::log2(f.centroid / 700.0f) / 3.0f, 0.0f, 1.0f);
    f.busy = std::clamp(f.onsetRate * 0.125f, 0.0f, 1.0f);
    f.dynamics = std::clamp((f.crest - 8.0f) / 12.0f, 0.0f, 1.0f);

    // The tiny start value makes the shares 0 for silence.
    double total = 1e-30, low = 0.0, high = 0.0, harmonic = 0.0;
    for (int k = 1; k < bins; ++k)
    {
        const double p = f.magnitudeSum[(size_t)k] * f.magnitudeSum[(size_t)k];
        const double fk = k * f.binHz;
        total += p;
        if (fk < 150.0)
            low += p;
        if (fk > 4000.0)
            high += p;
        for (int h = 1; h <= 6; ++h)
        {
            const double ratio = fk / (h * (double)f.fundamental);
            if (ratio > 0.891 && ratio < 1.122)
            {
                harmonic += p;
                // Windows of neighbouring harmonics can overlap: 5.5 times the fundamental fits
                // both the fifth and the sixth. Stopping at the first keeps the bin from counting
                // twice.
                break;
            }
        }
    }
    f.lowShare = (float)(low / total);
    f.highShare = (float)(high / total);
    f.harmonicShare = (float)(harmonic / total);
}
} // namespace

double matchSampleRate(double storedRate) noexcept
{
    return mapping::preparedRateOr48k(storedRate);
}

std::optional<int> usableCaptureLength(const MatchCapture& capture) noexcept
{
    const int n = std::min(capture.capturedSamples, (int)std::min<size_t>(capture.left.size(), 1u << 30));
    // Equal lengths let one sample count index both channels.
    if (n < MatchFeatures::minimumSamples || capture.right.size() != capture.left.size())
        return std::nullopt;
    // Eight frames need 4096 + 7 * 2048 = 18432 samples, so this is the stricter length test.
    const int frames = n >= N ? (n - N) / MatchFeatures::hop + 1 : 0;
    if (frames < MatchFeatures::minimumFrames)
        return std::nullopt;
    return n;
}

std::optional<MatchFeatures> measureMatchFeatures(const MatchCapture& capture, const MatchScratch& scratch)
{
    const auto usable = usableCaptureLength(capture);
    if (!usable)
        return std::nullopt;
    const int n = *usable;
    const double rate = matchSampleRate(capture.sampleRate);

    std::vector<float> mono((size_t)n);
    const float* left = capture.left.data();
    const float* right = capture.right.data();
    for (int i = 0; i < n; ++i)
        mono[(size_t)i] = (left[i] + right[i]) * 0.5f;

    MatchFeatures f;
    f.sampleCount = n;
    f.binHz = rate / N;
    // Must agree with the count in usableCaptureLength, so that the last frame ends within the n
    // samples.
    f.frameCount = (n - N) / MatchFeatures::hop + 1;
    setUpBands(f);
    measureSpectrum(f, mono.data(), left, right, scratch);
    measureCrest(f, mono.data(), n);
    measureCentroidAndFundamental(f);
    measureOnsetsAndTempo(f, mono.data(), n, rate, capture.captureBpm);
    measureQuietFrames(f);
    measureShares(f);
    return f;
}

void sortIndicesByKey(std::vector<int>& indices, const std::vector<float>& keys)
{
    std::stable_sort(indices.begin(), indices.end(),
                     [&keys](int a, int b) { return keys[(size_t)a] < keys[(size_t)b]; });
}

juce::String noteNameOf(float frequencyHz)
{
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // 440 Hz gives 69, whose remainder 9 is A and whose octave is 69 / 12 - 1 = 4, hence "A4". The
    // frequency must be above zero.
    const long midi = std::lround(12.0f * std::log2(frequencyHz / 440.0f) + 69.0f);
    return juce::String(names[((midi % 12) + 12) % 12]) + juce::String(midi / 12 - 1);
}
