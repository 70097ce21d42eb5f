/*
 * Drives the sound into a peak limiter with one envelope and gain for both channels, which
 * preserves the stereo balance, and clips what the gain is too late to catch.
 */
#include "engine/VekAudioProcessor.h"

namespace
{
constexpr float slamThreshold = 0.955f;
constexpr float slamCeiling = 0.985f;
constexpr float slamRelease = 0.0006f;
constexpr float slamGainDown = 0.45f;
constexpr float slamGainUp = 0.0009f;
} // namespace

void VekAudioProcessor::slamSample(float& left, float& right) noexcept
{
    const float slam = ctl[sSlam];
    if (!stageIsOn(slam))
        return;

    const bool stereo = numActiveChannels > 1;
    const float k = 1.0f + 3.0f * slam;
    // The peak is taken after the drive: at slam 1 an input of 0.5 counts as 2.0, giving a target
    // gain of 0.955 / 2.0 = 0.4775.
    const float p = (stereo ? std::max(std::abs(left), std::abs(right)) : std::abs(left)) * k;
    if (p > slamEnvelope)
        slamEnvelope = p;
    else
        slamEnvelope += (p - slamEnvelope) * slamRelease;

    const float target = slamEnvelope > slamThreshold ? slamThreshold / slamEnvelope : 1.0f;
    slamGain += (target - slamGain) * (slamGain > target ? slamGainDown : slamGainUp);

    left = std::clamp(k * left * slamGain, -slamCeiling, slamCeiling);
    right = stereo ? std::clamp(k * right * slamGain, -slamCeiling, slamCeiling) : left;
}
