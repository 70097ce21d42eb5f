#pragma once

#include "engine/FastMath.h"
#include "engine/NoiseBeds.h"
#include "engine/StageControls.h"
#include "engine/ValueMappings.h"
#include "engine/dsp/Lanes.h"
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

    // A run of samples with the envelope the drive left at each, in three
    // short loops with the arithmetic of one sample at a time: the sweep, the
    // noise source and the coefficient sets (whose calls would otherwise make
    // the compiler store and reload the sections' states around them), then
    // the sections with both channels side by side in one vector, then the
    // output gain and the noise.
    template<int numChannels>
    void process(const SampleControls* c, const float (*envelopes)[numChainChannels], ChannelState* channels,
                 float (*y)[numChainChannels], int numSamples) noexcept
    {
        Lanes s1[5], s2[5];
        for (int j = 0; j < 5; ++j)
        {
            s1[j] = Lanes{channels[0].lowpassState[j], channels[numChannels - 1].lowpassState[j], 0.0f, 0.0f};
            s2[j] = Lanes{channels[0].lowpassState[5 + j], channels[numChannels - 1].lowpassState[5 + j],
                          0.0f, 0.0f};
        }
        constexpr int most = 64;
        for (int start = 0; start < numSamples; start += most)
        {
            const int n = std::min(most, numSamples - start);
            float gain[most], noiseValue[most], noiseLevel[most];
            // The set in force before the run's first refresh, then one every 8th sample of the block.
            CoefficientSet k = currentSet<numChannels>();
            CoefficientSet sets[most / 8];
            int setAt[most], numSets = 0;
            for (int i = 0; i < n; ++i)
            {
                const float noise = c[start + i][param::noise];
                advance(noise, c[start + i][param::filter]);
                gain[i] = filterGain;
                noiseValue[i] = noiseSample;
                noiseLevel[i] = noise;
                setAt[i] = -1;
                if (svfRefreshDue)
                {
                    refreshCoefficients(envelopes[start + i][0], envelopes[start + i][numChannels - 1],
                                        numChannels);
                    sets[numSets] = currentSet<numChannels>();
                    setAt[i] = numSets++;
                }
            }

            Lanes filtered[most];
            for (int i = 0; i < n; ++i)
            {
                if (setAt[i] >= 0)
                    k = sets[setAt[i]];
                Lanes u{y[start + i][0], y[start + i][numChannels - 1], 0.0f, 0.0f};
                for (int j = 0; j < 5; ++j)
                {
                    const Lanes d = u - s2[j];
                    const Lanes bp = k.a1[j] * s1[j] + k.a2[j] * d;
                    const Lanes lp = s2[j] + k.a2[j] * s1[j] + k.a3[j] * d;
                    s1[j] = 2.0f * bp - s1[j];
                    s2[j] = 2.0f * lp - s2[j];
                    u = lp;
                }
                filtered[i] = u;
            }

            for (int i = 0; i < n; ++i)
            {
                const float* e = envelopes[start + i];
                const Lanes level{e[0], e[numChannels - 1], 1.0f, 1.0f};
                const Lanes envelopeNorm = level / (level + 0.02f);
                const Lanes out = addNoise(filtered[i] * gain[i], envelopeNorm, noiseValue[i], noiseLevel[i]);
                y[start + i][0] = out[0];
                if (numChannels > 1)
                    y[start + i][1] = out[1];
            }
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

    // The five sections' coefficients of both channels, each in a lane.
    struct CoefficientSet
    {
        Lanes a1[5], a2[5], a3[5];
    };
    template<int numChannels> CoefficientSet currentSet() const noexcept
    {
        CoefficientSet k;
        for (int j = 0; j < 5; ++j)
        {
            k.a1[j] = Lanes{svfA1[0][j], svfA1[numChannels - 1][j], 0.0f, 0.0f};
            k.a2[j] = Lanes{svfA2[0][j], svfA2[numChannels - 1][j], 0.0f, 0.0f};
            k.a3[j] = Lanes{svfA3[0][j], svfA3[numChannels - 1][j], 0.0f, 0.0f};
        }
        return k;
    }

    // The coefficients of the channels (of both side by side; a single channel keeps the second's as they
    // were).
    void refreshCoefficients(float envelope0, float envelope1, int numChannels) noexcept
    {
        const float envelope[2]{envelope0, envelope1};
        double corner[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            float fc = filterCutoffSwept + 450.0f * envelope[ch];
            fc = fc < 40.0f ? 40.0f : std::min(fc, 0.45f * (float)sampleRate);
            corner[ch] = juce::MathConstants<double>::pi * (double)fc / sampleRate;
        }
        float g[2];
        tanToFloat(corner[0], corner[1], g[0], g[1]);
        // Sections 0-3 of both channels, then section 4 of both, in lanes.
        const Lanes damping{sectionDamping[0], sectionDamping[1], sectionDamping[2], sectionDamping[3]};
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const Lanes gg = allLanes(g[ch]);
            const Lanes a1 = 1.0f / (1.0f + gg * (gg + damping));
            const Lanes a2 = gg * a1;
            const Lanes a3 = gg * a2;
            for (int j = 0; j < 4; ++j)
            {
                svfA1[ch][j] = a1[j];
                svfA2[ch][j] = a2[j];
                svfA3[ch][j] = a3[j];
            }
        }
        const Lanes g4{g[0], g[1], 1.0f, 1.0f};
        const Lanes a1 = 1.0f / (1.0f + g4 * (g4 + sectionDamping[4]));
        const Lanes a2 = g4 * a1;
        const Lanes a3 = g4 * a2;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            svfA1[ch][4] = a1[ch];
            svfA2[ch][4] = a2[ch];
            svfA3[ch][4] = a3[ch];
        }
    }
    int sampleInBlock = 0;
    float cutoffFilter = -1.0f, cutoffHz = 170.0f; // the cutoff law at the last filter value

    void advance(float noise, float filter) noexcept
    {
        filterSweepPhase += sweepStep;
        if (filterSweepPhase > twoPi)
            filterSweepPhase -= twoPi;

        noiseSample = stageIsOn(noise) ? nextNoise() : 0.0f;

        filterGain = (1.0f - filter) * 0.2f + 0.69f;

        svfRefreshDue = (sampleInBlock++ & 7) == 0;
        if (svfRefreshDue)
        {
            if (filter != cutoffFilter)
            {
                cutoffHz = mapping::filterHz(filter);
                cutoffFilter = filter;
            }
            filterCutoffSwept = cutoffHz * (1.0f + 0.09f * sinToFloat(filterSweepPhase));
        }
    }

    // The normalised envelope lets the noise in with the signal.
    Lanes addNoise(Lanes y, Lanes envelopeNorm, float noiseSampleValue, float noise) const noexcept
    {
        if (!stageIsOn(noise))
            return y;
        return y + envelopeNorm * noiseSampleValue * noise * noise * 0.65f * noiseFactor;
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
