/*
 * Runs each channel through four filters in series and a soft saturator, then lowers both by one
 * gain that follows the processed level.
 */
#include "engine/VekAudioProcessor.h"

#include "engine/FastMath.h"

namespace
{
constexpr float tvAttack = 0.006f;
constexpr float tvRelease = 0.00008f;
constexpr float tvDuckKnee = 0.12f;
constexpr float tvDuckDepth = 0.4f;
} // namespace

void VekAudioProcessor::tvSetSample(float& left, float& right) noexcept
{
    const float tv = ctl[sTvset];
    if (!stageIsOn(tv))
        return;

    const int numCh = numActiveChannels > 1 ? 2 : 1;
    const float in[2]{left, right};
    float sat[2]{};
    const float drive = 1.0f + 1.5f * tv;
    const float norm = 1.0f / (1.0f + 0.55f * tv);

    for (int ch = 0; ch < numCh; ++ch)
    {
        float* z = channels[ch].tvState;
        float u = in[ch];
        for (int k = 0; k < 4; ++k)
            u = processBiquad(tvFilter[k], u, z[2 * k], z[2 * k + 1]);
        sat[ch] = fastTanh(u * drive) * norm;
    }

    // The follower hears the average of the channels, so opposite-phase sound cancels and does not
    // duck.
    const float m = std::abs(numCh > 1 ? (sat[0] + sat[1]) * 0.5f : sat[0]);
    tvLevel += (m - tvLevel) * (m > tvLevel ? tvAttack : tvRelease);
    // At tv 1 a level of 0.12 gives 1 - 0.5 * 0.4 = 0.8, and the gain stays above 0.6 however loud
    // it gets.
    const float duck = 1.0f - tvLevel / (tvLevel + tvDuckKnee) * tv * tvDuckDepth;

    left = (in[0] + (sat[0] - in[0]) * tv) * duck;
    right = numCh > 1 ? (in[1] + (sat[1] - in[1]) * tv) * duck : left;
}
