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
        const float noise = c[param::noise];
        advance(noise, c[param::filter]);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& cs = channels[ch];
            y[ch] = addNoise(lowpass(cs, ch, y[ch], cs.envelope), cs.envelope / (cs.envelope + 0.02f), noise);
        }
    }

private:
    double sampleRate = 48000.0;
    float noiseFactor = 1.0f;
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

    float lowpass(ChannelState& cs, int ch, float y, float envelope) noexcept
    {
        if (svfRefreshDue)
        {
            // The limits keep the sections stable at any rate.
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

        float u = y;
        for (int j = 0; j < 5; ++j)
        {
            float& s1 = cs.lowpassState[j];
            float& s2 = cs.lowpassState[5 + j];
            const float d = u - s2;
            const float bp = svfA1[ch][j] * s1 + svfA2[ch][j] * d;
            const float lp = s2 + svfA2[ch][j] * s1 + svfA3[ch][j] * d;
            s1 = 2.0f * bp - s1;
            s2 = 2.0f * lp - s2;
            u = lp;
        }
        return u * filterGain;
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
