/*
 * Adds a reverb whose tanks run on every second sample. Pairs of input samples are averaged,
 * smoothed and sent through a pre-delay and two all-passes into four delay lines, two per side,
 * with each side feeding the other. The tank outputs then lose their lows and are added to the dry
 * signal in proportion to the control.
 */
#include "engine/VekAudioProcessor.h"

namespace
{
constexpr float hallAllpassGain = 0.6f;
constexpr float hallInputSmoothing = 0.55f;
constexpr float hallDamping = 0.34f;
constexpr float hallCrossFeed = 0.35f;
// Below this the tanks are taken as silent and stop running.
constexpr float hallSilence = 1.0e-6f;

// Reads the oldest value of a circular line, writes the new one in its place
// and moves on.
inline float exchange(std::vector<float>& line, int& index, int length, float value) noexcept
{
    const float oldest = line[(size_t)index];
    line[(size_t)index] = value;
    if (++index >= length)
        index = 0;
    return oldest;
}

// Reads the slot before exchange overwrites it, because the value to store depends on the output
// computed from it.
inline float allpass(std::vector<float>& line, int& index, int length, float input) noexcept
{
    const float delayed = line[(size_t)index];
    const float out = delayed - hallAllpassGain * input;
    exchange(line, index, length, hallAllpassGain * out + input);
    return out;
}
} // namespace

void VekAudioProcessor::hallSample(float& left, float& right) noexcept
{
    const float hall = ctl[sHall];
    // Turning the stage off does not stop the tanks at once: they run on while either side's last
    // output is above the threshold.
    if (!stageIsOn(hall) && std::abs(hallOutL) <= hallSilence && std::abs(hallOutR) <= hallSilence)
        return;

    const bool stereo = numActiveChannels > 1;
    hallAccL += left;
    // Mono counts its one channel twice so that the factor 0.25 below still gives a mean: samples
    // 0.2 and 0.4 give (0.6 + 0.6) * 0.25 = 0.3.
    hallAccR += stereo ? right : left;

    hallToggle ^= 1;
    if (hallToggle == 0)
    {
        // One step of the half-rate tanks on the mean of the last two samples.
        const float sum = (hallAccL + hallAccR) * 0.25f;
        hallAccL = hallAccR = 0.0f;
        hallInput += (sum - hallInput) * hallInputSmoothing;

        const float d = exchange(hallPreDelay, hallPreDelayIndex, hallPreDelayLength, hallInput);
        const float a1 = allpass(hallAllpass1, hallAllpass1Index, hallAllpass1Length, d);
        const float a2 = allpass(hallAllpass2, hallAllpass2Index, hallAllpass2Length, a1);

        // These reads must come before the exchanges below, which overwrite the same slots with
        // values derived from them.
        const float tL = (hallLine1[(size_t)hallLine1Index] + hallLine2[(size_t)hallLine2Index]) * 0.5f;
        const float tR = (hallLine3[(size_t)hallLine3Index] + hallLine4[(size_t)hallLine4Index]) * 0.5f;
        hallDampL += (tL - hallDampL) * hallDamping;
        hallDampR += (tR - hallDampR) * hallDamping;

        // For equal sides the loop gain at DC is g * 1.35 * 0.85, where 0.85 is the mean of the
        // write weights 1 and 0.7. With hall at 1 that is 0.86 * 1.35 * 0.85, about 0.987, so the
        // tail only just decays; a little more gain or cross-feed would make it grow.
        const float g = 0.68f + 0.18f * hall;
        const float dL = hallDampL * g;
        const float dR = hallDampR * g;
        const float wL = dL + a2 + hallCrossFeed * dR;
        const float wR = dR + a2 + hallCrossFeed * dL;
        exchange(hallLine1, hallLine1Index, hallLine1Length, wL);
        exchange(hallLine2, hallLine2Index, hallLine2Length, 0.7f * wL + 0.3f * a2);
        exchange(hallLine3, hallLine3Index, hallLine3Length, wR);
        exchange(hallLine4, hallLine4Index, hallLine4Length, 0.7f * wR + 0.3f * a2);

        hallPrevL = hallOutL;
        hallOutL = tL;
        hallPrevR = hallOutR;
        hallOutR = tR;
    }

    const float t = hallToggle == 1 ? 0.5f : 1.0f;
    const float hL = hallPrevL + (hallOutL - hallPrevL) * t;
    const float hR = hallPrevR + (hallOutR - hallPrevR) * t;
    // A one-pole low-pass follows the tank output; subtracting it below leaves a high-pass.
    hallLowL += (hL - hallLowL) * hallLowCoeff;
    hallLowR += (hR - hallLowR) * hallLowCoeff;

    left += (hL - hallLowL) * hall;
    // A mono output hears the left tank only.
    if (stereo)
        right += (hR - hallLowR) * hall;
    else
        right = left;
}
