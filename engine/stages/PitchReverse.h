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

    void beginBlock(double sampleRate) noexcept { pitchGlideStep = glideRate / (float)sampleRate; }

    void step(float pitch) noexcept
    {
        const int semitones = mapping::pitchSemitones(pitch);
        pitchRatio += (semitoneRatio[semitones + 3] - pitchRatio) * pitchGlideStep;
    }

    float channelStep(ChannelState& cs, float y, float reverse, double sampleRate) const noexcept
    {
        cs.pitchLine[(size_t)cs.pitchWriteIndex] = y;

        if (std::abs(pitchRatio - 1.0f) > shifterThreshold)
        {
            const double w = shiftWindowSeconds * sampleRate;
            cs.pitchPhase = wrapPhase(cs.pitchPhase + (float)((double)(1.0f - pitchRatio) / w));
            y = windowPair(cs.pitchLine, cs.pitchWriteIndex, w, cs.pitchPhase);
        }

        if (stageIsOn(reverse))
        {
            const double w2 = reverseWindowSeconds * sampleRate;
            cs.reversePhase = wrapPhase(cs.reversePhase + (float)((double)(pitchRatio + 1.0f) / w2));
            const float r = windowPair(cs.pitchLine, cs.pitchWriteIndex, w2, cs.reversePhase);
            const float m = std::min(reverse * 1.6f, 1.0f) * 0.9f;
            y = r * m + (1.0f - m) * y;
        }

        cs.pitchWriteIndex = (int)((uint32_t)(cs.pitchWriteIndex + 1) & ((uint32_t)cs.pitchLine.size() - 1u));
        return y;
    }

private:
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
