/*
 * Writes each channel's sound into a power-of-two ring and reads it back at a sliding delay,
 * forwards to shift the pitch and backwards to reverse it. The block setup turns the sample rate
 * into a glide step, the sample step moves one ratio shared by the channels, and the channel step
 * uses that ratio for both effects. The ratio therefore has to move once per sample, not once per
 * channel.
 */
#include "engine/VekAudioProcessor.h"

#include "engine/FastMath.h"

namespace
{
// 2^(s / 12) for s = -3 .. 3, so the glide target costs no pow per sample.
constexpr float semitoneRatio[7]{0.840896415f, 0.890898718f, 0.943874313f, 1.0f,
                                 1.059463094f, 1.122462048f, 1.189207115f};

constexpr float shifterThreshold = 0.0006f;
constexpr float glideRate = 8.5f;
constexpr double shiftWindowSeconds = 0.064;
constexpr double reverseWindowSeconds = 0.6;

// One interpolated read of a window tap at phase p, window length w samples.
float windowTap(const std::vector<float>& line, int writeIndex, double w, float p) noexcept
{
    const uint32_t mask = (uint32_t)line.size() - 1u;
    // The extra 2 samples keep the interpolation neighbour behind the write position: at p = 0 the
    // read uses writeIndex - 2 and writeIndex - 1.
    const double rp = (double)writeIndex - (w * (double)p + 2.0);
    const double fl = std::floor(rp);
    const float f = (float)(rp - fl);
    const uint32_t i = (uint32_t)(int)fl; // negative positions wrap through the mask
    return (1.0f - f) * line[(size_t)(i & mask)] + f * line[(size_t)((i + 1u) & mask)];
}

float wrapPhase(float p) noexcept
{
    return p - std::floor(p);
}

// Two taps half a window apart, each faded to zero where its delay jumps.
float windowPair(const std::vector<float>& line, int writeIndex, double w, float phase) noexcept
{
    const float p2 = wrapPhase(phase + 0.5f);
    const float w1 = fastSinPi(phase);
    const float w2 = fastSinPi(p2);
    const float sum = windowTap(line, writeIndex, w, phase) * w1 + windowTap(line, writeIndex, w, p2) * w2;
    // Dividing by the summed weights keeps the level even while the taps trade places.
    return sum / std::max(w1 + w2, 0.7f);
}
} // namespace

void VekAudioProcessor::pitchBlockSetup() noexcept
{
    pitchGlideStep = glideRate / (float)sampleRate;
}

void VekAudioProcessor::pitchSampleStep() noexcept
{
    const int semitones = mapping::pitchSemitones(ctl[sPitch]);
    pitchRatio += (semitoneRatio[semitones + 3] - pitchRatio) * pitchGlideStep;
}

float VekAudioProcessor::pitchReverseChannel(ChannelState& cs, float y) noexcept
{
    cs.pitchLine[(size_t)cs.pitchWriteIndex] = y;

    if (std::abs(pitchRatio - 1.0f) > shifterThreshold)
    {
        const double w = shiftWindowSeconds * sampleRate;
        // The delay changes by 1 - ratio per sample, so the read point advances by ratio. At
        // 1.1225 the delay shrinks by 0.1225 samples each time.
        cs.pitchPhase = wrapPhase(cs.pitchPhase + (float)((double)(1.0f - pitchRatio) / w));
        y = windowPair(cs.pitchLine, cs.pitchWriteIndex, w, cs.pitchPhase);
    }

    const float reverse = ctl[sReverse];
    if (stageIsOn(reverse))
    {
        const double w2 = reverseWindowSeconds * sampleRate;
        // Growing the delay by ratio + 1 while the write point advances by 1 moves the read point
        // backwards at ratio, so the reversed sound is pitched too.
        cs.reversePhase = wrapPhase(cs.reversePhase + (float)((double)(pitchRatio + 1.0f) / w2));
        const float r = windowPair(cs.pitchLine, cs.pitchWriteIndex, w2, cs.reversePhase);
        const float m = std::min(reverse * 1.6f, 1.0f) * 0.9f;
        y = r * m + (1.0f - m) * y;
    }

    cs.pitchWriteIndex = (int)((uint32_t)(cs.pitchWriteIndex + 1) & ((uint32_t)cs.pitchLine.size() - 1u));
    return y;
}
