/*
 * Synthesises a fixed eight-beat stereo phrase by adding every sound into one cleared buffer. The
 * chords go in first, then a pass over sixteen eighth notes lays kick, snare and hi-hat on top.
 * All lengths and start points derive from the beat length and sample rate, and each inner loop
 * also stops at the end of the buffer. A generator with a constant seed supplies the noise, which
 * makes the result repeatable for the same arguments.
 */
#include "DemoSignal.h"

#include <array>
#include <cmath>

namespace korvalen::testhost
{
namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Equal temperament around note 69 at 440 Hz; note 57 is twelve steps lower and gives 220 Hz.
double midiToHz(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// A few harmonics of a saw, enough to give the effect something to chew on without aliasing.
double softSaw(double phase)
{
    double value = 0.0;

    // The highest chord note is about 442 Hz with its detuning, so the seventh harmonic stays near
    // 3.1 kHz.
    for (int harmonic = 1; harmonic <= 7; ++harmonic)
        value += std::sin(phase * harmonic) / harmonic;

    return value * 0.55;
}
} // namespace

juce::AudioBuffer<float> makeDemoPhrase(double sampleRate, double bpm)
{
    // The limits also keep a zero or negative tempo out of the division below.
    bpm = juce::jlimit(40.0, 300.0, bpm);
    const double beatSeconds = 60.0 / bpm;
    const int beats = 8;
    // At 120 bpm and 48000 Hz a beat lasts 0.5 s, so the phrase is 8 * 0.5 * 48000 = 192000
    // samples.
    const int totalSamples = (int)std::ceil(beats * beatSeconds * sampleRate);

    juce::AudioBuffer<float> buffer(2, totalSamples);
    buffer.clear();
    auto* left = buffer.getWritePointer(0);
    auto* right = buffer.getWritePointer(1);

    // A minor, F major, C major, G major; two beats each.
    const std::array<std::array<int, 4>, 4> chords{
        {{57, 60, 64, 69}, {53, 57, 60, 65}, {48, 55, 60, 64}, {55, 59, 62, 67}}};
    // The share of each voice that goes right; the rest goes left, so the lowest voice is split
    // 0.7 left and 0.3 right.
    const std::array<float, 4> voicePan{0.3f, 0.45f, 0.55f, 0.7f};

    for (int chord = 0; chord < 4; ++chord)
    {
        const int start = (int)(chord * 2 * beatSeconds * sampleRate);
        const int length = (int)(2 * beatSeconds * sampleRate);

        for (size_t voice = 0; voice < chords[(size_t)chord].size(); ++voice)
        {
            // Each voice is 0.15 % sharper than the one before, up to 0.45 % for the fourth, which
            // makes the chord beat slowly.
            const double hz = midiToHz(chords[(size_t)chord][voice]) * (1.0 + 0.0015 * (double)voice);
            const double step = twoPi * hz / sampleRate;

            for (int i = 0; i < length && start + i < totalSamples; ++i)
            {
                const double t = i / sampleRate;
                const double attack = juce::jmin(1.0, t / 0.01);
                // Fades the last 30 ms down to almost nothing, so that the next chord starts
                // without a click.
                const double release = juce::jmin(1.0, (length - i) / (0.03 * sampleRate));
                // The level falls from full towards 0.6 while the chord is held.
                const double envelope = attack * release * (0.6 + 0.4 * std::exp(-t * 3.0));
                const auto sample = (float)(softSaw(step * i) * envelope * 0.08);
                left[start + i] += sample * (1.0f - voicePan[voice]);
                right[start + i] += sample * voicePan[voice];
            }
        }
    }

    // Snare and hi-hat draw from this one sequence, so changing the length or order of either
    // alters all the noise after it.
    juce::Random noise(20240611);

    for (int eighth = 0; eighth < beats * 2; ++eighth)
    {
        const int start = (int)(eighth * 0.5 * beatSeconds * sampleRate);
        const bool onBeat = eighth % 2 == 0;
        const int beat = eighth / 2;

        if (onBeat && beat % 2 == 0)
        {
            // Kick: a falling sine.
            double phase = 0.0;

            for (int i = 0; i < (int)(0.35 * sampleRate) && start + i < totalSamples; ++i)
            {
                const double t = i / sampleRate;
                // The pitch drops from 120 Hz towards 45 Hz. The phase is summed step by step
                // because multiplying a changing frequency by time would bend the pitch wrongly.
                phase += twoPi * (45.0 + 75.0 * std::exp(-t * 30.0)) / sampleRate;
                const auto sample = (float)(std::sin(phase) * std::exp(-t * 9.0) * 0.5);
                left[start + i] += sample;
                right[start + i] += sample;
            }
        }

        if (onBeat && beat % 2 == 1)
        {
            // Snare: a noise burst over a short tone.
            for (int i = 0; i < (int)(0.2 * sampleRate) && start + i < totalSamples; ++i)
            {
                const double t = i / sampleRate;
                const double body = std::sin(twoPi * 185.0 * t) * std::exp(-t * 25.0) * 0.2;
                const double rattle = (noise.nextFloat() * 2.0 - 1.0) * std::exp(-t * 18.0) * 0.22;
                left[start + i] += (float)(body + rattle);
                // Slightly less noise on the right keeps the snare from being purely mono.
                right[start + i] += (float)(body + rattle * 0.9);
            }
        }

        // Hi-hat click on every eighth: differentiated noise is bright.
        float previous = 0.0f;

        for (int i = 0; i < (int)(0.04 * sampleRate) && start + i < totalSamples; ++i)
        {
            const double t = i / sampleRate;
            const float white = noise.nextFloat() * 2.0f - 1.0f;
            // Subtracting the previous noise value weakens the lows; clicks on the beat are louder
            // than those between.
            const auto sample = (float)((white - previous) * std::exp(-t * 120.0) * (onBeat ? 0.09 : 0.06));
            previous = white;
            left[start + i] += sample * 0.4f;
            right[start + i] += sample * 0.6f;
        }
    }

    return buffer;
}

} // namespace korvalen::testhost
