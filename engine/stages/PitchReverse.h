#pragma once

#include "engine/ChannelState.h"
#include "engine/FastMath.h"
#include "engine/ValueMappings.h"
#include "engine/dsp/FractionalDelay.h"
#include "engine/dsp/RestGate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

    void beginBlock(double sampleRate) noexcept
    {
        pitchGlideStep = glideRate / (float)sampleRate;
        shiftWindow = shiftWindowSeconds * sampleRate;
        reverseWindow = reverseWindowSeconds * sampleRate;
    }

    // The phase steps and the reverse mix are the same for both channels.
    void step(float pitch, float reverse) noexcept
    {
        const int semitones = mapping::pitchSemitones(pitch);
        pitchRatio += (semitoneRatio[semitones + 3] - pitchRatio) * pitchGlideStep;
        shifting = std::abs(pitchRatio - 1.0f) > shifterThreshold;
        shiftPhaseStep = (float)((double)(1.0f - pitchRatio) / shiftWindow);
        reversing = stageIsOn(reverse);
        reversePhaseStep = (float)((double)(pitchRatio + 1.0f) / reverseWindow);
        reverseMix = std::min(reverse * 1.6f, 1.0f) * 0.9f;
    }

    float channelStep(ChannelState& cs, float y) const noexcept
    {
        cs.pitchLine[(size_t)cs.pitchWriteIndex] = y;

        if (shifting)
        {
            cs.pitchPhase = wrapPhase(cs.pitchPhase + shiftPhaseStep);
            y = windowPair(cs.pitchLine, cs.pitchWriteIndex, shiftWindow, cs.pitchPhase);
        }

        if (reversing)
        {
            cs.reversePhase = wrapPhase(cs.reversePhase + reversePhaseStep);
            const float r = windowPair(cs.pitchLine, cs.pitchWriteIndex, reverseWindow, cs.reversePhase);
            y = r * reverseMix + (1.0f - reverseMix) * y;
        }

        cs.pitchWriteIndex = (int)((uint32_t)(cs.pitchWriteIndex + 1) & ((uint32_t)cs.pitchLine.size() - 1u));
        return y;
    }

private:
    double shiftWindow = 0.0, reverseWindow = 0.0; // window lengths in samples
    bool shifting = false, reversing = false;
    float shiftPhaseStep = 0.0f, reversePhaseStep = 0.0f, reverseMix = 0.0f;

    static float wrapPhase(float p) noexcept { return p - std::floor(p); }

    // Two taps half a window apart, each faded to zero where its delay jumps.
    static float windowPair(const std::vector<float>& line, int writeIndex, double w, float phase) noexcept
    {
        const uint32_t mask = (uint32_t)line.size() - 1u;
        const auto tap = [&](float p) noexcept
        { return readFractional(line.data(), mask, (double)writeIndex - (w * (double)p + 2.0)); };
        const float p2 = wrapPhase(phase + 0.5f);
        const float w1 = fastSinPi(phase);
        const float w2 = fastSinPi(p2);
        const float sum = tap(phase) * w1 + tap(p2) * w2;
        return sum / std::max(w1 + w2, 0.7f);
    }
};
