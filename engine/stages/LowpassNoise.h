#pragma once

#include "engine/NoiseBeds.h"
#include "engine/StageControls.h"
#include "engine/ValueMappings.h"
#include "engine/dsp/RestGate.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

// The ten-pole low-pass, its cutoff swept slowly and opened by the chain's
// envelope, and the noise the envelope lets in.
struct LowpassNoiseStage
{
    // Damping 1 / Q of the five sections; together a ten-pole low-pass.
    static constexpr float sectionDamping[5]{1.9607843f, 1.7857143f, 1.4084507f, 0.9090909f, 0.625f};
    static constexpr double twoPi = juce::MathConstants<double>::twoPi;
    static constexpr double sweepRadiansPerSecond = 0.3455752; // 0.055 Hz
    static constexpr double recordingRate = 44100.0;
    static constexpr int spuShiftPeriod = 6;

    double filterSweepPhase = 0.0;
    double noiseBedPosition = 0.0;
    uint32_t spuNoiseRegister = 19029;
    int spuNoiseCounter = 0;
    float spuNoiseValue = 0.0f;
    float spuNoiseSmoothed = 0.0f;
    bool spuNoiseOn = false;
    float noiseSample = 0.0f;
    noisebeds::Recording noiseRecording{};
    float svfA1[2][5]{};
    float svfA2[2][5]{};
    float svfA3[2][5]{};
    float filterGain = 1.0f;
    bool svfRefreshDue = false;       // this sample's index in the block is a multiple of 8
    float filterCutoffSwept = 170.0f; // the swept cutoff before the envelope term
    double sweepStep = 0.0;           // sweep phase and recording position per sample
    double noiseBedStep = 0.0;

    void prepare(const StagePreparation& p) noexcept
    {
        sampleRate = p.sampleRate;
        sweepStep = sweepRadiansPerSecond / sampleRate;
        noiseBedStep = recordingRate / sampleRate;
        spuNoiseRegister = 19029;
        spuNoiseCounter = 0;
        spuNoiseValue = spuNoiseSmoothed = 0.0f;
    }

    void beginBlock(const BlockControls& b) noexcept
    {
        spuNoiseOn = b.spuNoise;
        noiseRecording = noisebeds::get(b.voicing.noiseBed);
        noiseFactor = b.voicing.noiseFactor;
        sampleInBlock = 0;
    }

    // The envelope of the drive, which runs before, opens the cutoff and lets the noise in.
    template<int numChannels> void step(const SampleControls& c, ChannelState* channels, float* y) noexcept
    {
        const float envelope[1][numChainChannels]{{channels[0].envelope, channels[numChannels - 1].envelope}};
        stepAsChunk<numChannels>(y, [&](float(*frame)[numChainChannels])
                                 { process<numChannels>(&c, envelope, channels, frame, 1); });
    }

    // A run of samples with the envelope the drive left at each: the
    // sections' states stay in registers, both channels side by side in one
    // vector, with the same arithmetic as one channel at a time.
    template<int numChannels>
    void process(const SampleControls* c, const float (*envelopes)[numChainChannels], ChannelState* channels,
                 float (*y)[numChainChannels], int numSamples) noexcept
    {
        using v4 = float __attribute__((vector_size(16)));
        v4 s1[5], s2[5];
        for (int j = 0; j < 5; ++j)
        {
            s1[j] = v4{channels[0].lowpassState[j], channels[numChannels - 1].lowpassState[j], 0.0f, 0.0f};
            s2[j] = v4{channels[0].lowpassState[5 + j], channels[numChannels - 1].lowpassState[5 + j], 0.0f,
                       0.0f};
        }
        v4 a1[5], a2[5], a3[5];
        const auto loadCoefficients = [&]
        {
            for (int j = 0; j < 5; ++j)
            {
                a1[j] = v4{svfA1[0][j], svfA1[numChannels - 1][j], 0.0f, 0.0f};
                a2[j] = v4{svfA2[0][j], svfA2[numChannels - 1][j], 0.0f, 0.0f};
                a3[j] = v4{svfA3[0][j], svfA3[numChannels - 1][j], 0.0f, 0.0f};
            }
        };
        loadCoefficients();
        for (int i = 0; i < numSamples; ++i)
        {
            const float noise = c[i][param::noise];
            advance(noise, c[i][param::filter]);
            const float e0 = envelopes[i][0], e1 = envelopes[i][numChannels - 1];
            if (svfRefreshDue)
            {
                refreshCoefficients(0, e0);
                if (numChannels > 1)
                    refreshCoefficients(1, e1);
                loadCoefficients();
            }
            v4 u{y[i][0], y[i][numChannels - 1], 0.0f, 0.0f};
            for (int j = 0; j < 5; ++j)
            {
                const v4 d = u - s2[j];
                const v4 bp = a1[j] * s1[j] + a2[j] * d;
                const v4 lp = s2[j] + a2[j] * s1[j] + a3[j] * d;
                s1[j] = 2.0f * bp - s1[j];
                s2[j] = 2.0f * lp - s2[j];
                u = lp;
            }
            y[i][0] = addNoise(u[0] * filterGain, e0 / (e0 + 0.02f), noise);
            if (numChannels > 1)
                y[i][1] = addNoise(u[1] * filterGain, e1 / (e1 + 0.02f), noise);
        }
        for (int ch = 0; ch < numChannels; ++ch)
            for (int j = 0; j < 5; ++j)
            {
                channels[ch].lowpassState[j] = s1[j][ch];
                channels[ch].lowpassState[5 + j] = s2[j][ch];
            }
    }

private:
    double sampleRate = 48000.0;
    float noiseFactor = 1.0f;

    void refreshCoefficients(int ch, float envelope) noexcept
    {
        float fc = filterCutoffSwept + 450.0f * envelope;
        fc = fc < 40.0f ? 40.0f : std::min(fc, 0.45f * (float)sampleRate);
        const float g = (float)std::tan(juce::MathConstants<double>::pi * (double)fc / sampleRate);
        for (int j = 0; j < 5; ++j)
        {
            const float a1 = 1.0f / (1.0f + g * (g + sectionDamping[j]));
            svfA1[ch][j] = a1;
            svfA2[ch][j] = g * a1;
            svfA3[ch][j] = g * svfA2[ch][j];
        }
    }
    int sampleInBlock = 0;

    void advance(float noise, float filter) noexcept
    {
        filterSweepPhase += sweepStep;
        if (filterSweepPhase > twoPi)
            filterSweepPhase -= twoPi;

        noiseSample = stageIsOn(noise) ? nextNoise() : 0.0f;

        filterGain = (1.0f - filter) * 0.2f + 0.69f;

        svfRefreshDue = (sampleInBlock++ & 7) == 0;
        if (svfRefreshDue)
            filterCutoffSwept =
                mapping::filterHz(filter) * (1.0f + 0.09f * (float)std::sin(filterSweepPhase));
    }

    // The normalised envelope lets the noise in with the signal.
    float addNoise(float y, float envelopeNorm, float noise) const noexcept
    {
        if (!stageIsOn(noise))
            return y;
        return y + envelopeNorm * noiseSample * noise * noise * 0.65f * noiseFactor;
    }

    float nextNoise() noexcept
    {
        if (spuNoiseOn)
        {
            if (++spuNoiseCounter >= spuShiftPeriod)
            {
                spuNoiseCounter = 0;
                const uint32_t bit = (spuNoiseRegister ^ (spuNoiseRegister >> 1)) & 1u;
                spuNoiseRegister = (spuNoiseRegister >> 1) | (bit << 14);
                spuNoiseValue = ((float)(spuNoiseRegister & 0x7FFFu) / 16384.0f - 1.0f) * 0.1f;
            }
            spuNoiseSmoothed += (spuNoiseValue - spuNoiseSmoothed) * 0.45f;
            return spuNoiseSmoothed;
        }
        if (noiseRecording.bytes != nullptr && noiseRecording.numSamples >= 2)
        {
            // The loop covers the first N - 1 samples; the last one only
            // partners the interpolation.
            const double loopLength = (double)(noiseRecording.numSamples - 1);
            noiseBedPosition += noiseBedStep;
            if (noiseBedPosition >= loopLength)
                noiseBedPosition = std::fmod(noiseBedPosition, loopLength);
            const int i = (int)noiseBedPosition;
            const float s0 = noisebeds::sampleAt(noiseRecording, i);
            const float s1 = noisebeds::sampleAt(noiseRecording, i + 1);
            return s0 + (s1 - s0) * (float)(noiseBedPosition - (double)i);
        }
        return 0.0f;
    }
};
