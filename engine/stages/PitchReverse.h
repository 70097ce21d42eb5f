#pragma once

#include "engine/FastMath.h"
#include "engine/StageControls.h"
#include "engine/ValueMappings.h"
#include "engine/dsp/FractionalDelay.h"
#include "engine/dsp/Lanes.h"
#include "engine/dsp/Lines.h"
#include "engine/dsp/RestGate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

// Pitch shift and reverse: pairs of faded taps that sweep through one line,
// short windows for the shift and long ones played backwards.
struct PitchReverseStage
{
    // 2^(s / 12) for s = -3 .. 3, so the glide target costs no pow per sample.
    static constexpr float semitoneRatio[7]{0.840896415f, 0.890898718f, 0.943874313f, 1.0f,
                                            1.059463094f, 1.122462048f, 1.189207115f};
    static constexpr float shifterThreshold = 0.0006f;
    static constexpr float glideRate = 8.5f;
    static constexpr double shiftWindowSeconds = 0.064;
    static constexpr double reverseWindowSeconds = 0.6;

    float pitchRatio = 1.0f;
    float pitchGlideStep = 0.0f;

    void prepare(const StagePreparation& p)
    {
        const double sampleRate = p.sampleRate;
        for (int ch = 0; ch < numChainChannels; ++ch)
            sizeLine(p.channels[ch].pitchLine, nextPowerOfTwo((size_t)(0.75 * sampleRate)));
        pitchGlideStep = glideRate / (float)sampleRate;
        shiftWindow = shiftWindowSeconds * sampleRate;
        reverseWindow = reverseWindowSeconds * sampleRate;
        stepsRatio = std::numeric_limits<float>::quiet_NaN(); // the windows may have changed
    }

    void beginBlock(const BlockControls&) noexcept {}

    template<int numChannels> void step(const SampleControls& c, ChannelState* channels, float* y) noexcept
    {
        advance(c[param::pitch], c[param::reverse]);
        channelsStep<numChannels>(channels, y);
    }

private:
    double shiftWindow = 0.0, reverseWindow = 0.0; // window lengths in samples
    bool shifting = false, reversing = false;
    float shiftPhaseStep = 0.0f, reversePhaseStep = 0.0f, reverseMix = 0.0f;
    float stepsRatio = std::numeric_limits<float>::quiet_NaN(); // what the steps were computed from

    // The phase steps and the reverse mix are the same for both channels.
    void advance(float pitch, float reverse) noexcept
    {
        const int semitones = mapping::pitchSemitones(pitch);
        pitchRatio += (semitoneRatio[semitones + 3] - pitchRatio) * pitchGlideStep;
        shifting = std::abs(pitchRatio - 1.0f) > shifterThreshold;
        // Once the glide has arrived the ratio stops moving, and so do the steps.
        if (pitchRatio != stepsRatio)
        {
            shiftPhaseStep = (float)((double)(1.0f - pitchRatio) / shiftWindow);
            reversePhaseStep = (float)((double)(pitchRatio + 1.0f) / reverseWindow);
            stepsRatio = pitchRatio;
        }
        reversing = stageIsOn(reverse);
        reverseMix = std::min(reverse * 1.6f, 1.0f) * 0.9f;
    }

    // All channels side by side: each writes its line, then the shift and the
    // reverse read it.
    template<int numChannels> void channelsStep(ChannelState* channels, float* y) const noexcept
    {
        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch].pitchLine[(size_t)channels[ch].pitchWriteIndex] = y[ch];

        if (shifting)
        {
            float phases[(size_t)numChannels];
            for (int ch = 0; ch < numChannels; ++ch)
                phases[ch] = channels[ch].pitchPhase = wrapPhase(channels[ch].pitchPhase + shiftPhaseStep);
            windowPairs<numChannels>(channels, shiftWindow, phases, y);
        }

        if (reversing)
        {
            float phases[(size_t)numChannels], reversed[(size_t)numChannels];
            for (int ch = 0; ch < numChannels; ++ch)
                phases[ch] = channels[ch].reversePhase =
                    wrapPhase(channels[ch].reversePhase + reversePhaseStep);
            windowPairs<numChannels>(channels, reverseWindow, phases, reversed);
            for (int ch = 0; ch < numChannels; ++ch)
                y[ch] = reversed[ch] * reverseMix + (1.0f - reverseMix) * y[ch];
        }

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& cs = channels[ch];
            cs.pitchWriteIndex =
                (int)((uint32_t)(cs.pitchWriteIndex + 1) & ((uint32_t)cs.pitchLine.size() - 1u));
        }
    }

    // The phases move by far less than a window per sample, so they are almost
    // always within one of [0, 1); those cases skip the floor (which costs
    // more than the rest of a step) and give exactly what it would.
    static float wrapPhase(float p) noexcept
    {
        if (p >= 0.0f && p < 1.0f)
            return p;
        if (p >= 1.0f && p < 2.0f)
            return p - 1.0f;
        if (p >= -1.0f && p < 0.0f)
            return p + 1.0f;
        return p - std::floor(p);
    }

    // Per channel two taps half a window apart, each faded to zero where its
    // delay jumps. The fades and the normalisations of all taps run side by
    // side in vectors, with the arithmetic of one tap at a time.
    template<int numChannels>
    static void windowPairs(const ChannelState* channels, double w, const float* phases, float* out) noexcept
    {
        static_assert(numChannels <= 2, "two taps per channel fill one vector");
        Lanes p{};
        for (int ch = 0; ch < numChannels; ++ch)
            p[2 * ch] = p[2 * ch + 1] = phases[ch];
        // The second tap of a pair is half a window on, wrapped into [0, 1).
        const Lanes second = p + Lanes{0.0f, 0.5f, 0.0f, 0.5f};
        p = (LaneMask{0, -1, 0, -1} & (second >= 1.0f)) ? second - 1.0f
                                                        : (LaneMask{0, -1, 0, -1} ? second : p);
        const Lanes fade = fastSinPi(p);

        Lanes sum{0.0f, 0.0f, 0.0f, 0.0f}, weight{1.0f, 1.0f, 1.0f, 1.0f};
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto& line = channels[ch].pitchLine;
            const uint32_t mask = (uint32_t)line.size() - 1u;
            const int writeIndex = channels[ch].pitchWriteIndex;
            const auto position = [&](float phase) noexcept
            { return (double)writeIndex - (w * (double)phase + 2.0); };
            float tap1, tap2;
            readFractionalPair(line.data(), mask, position(p[2 * ch]), line.data(), mask,
                               position(p[2 * ch + 1]), tap1, tap2);
            const float w1 = fade[2 * ch], w2 = fade[2 * ch + 1];
            sum[ch] = tap1 * w1 + tap2 * w2;
            weight[ch] = std::max(w1 + w2, 0.7f);
        }
        const Lanes normalised = sum / weight;
        for (int ch = 0; ch < numChannels; ++ch)
            out[ch] = normalised[ch];
    }
};
