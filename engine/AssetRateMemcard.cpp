/*
 * Lowers the sample rate when a lower one is chosen and codes the signal as 4-bit ADPCM. The block
 * setup settles the rate, the sample step derives the coder's gain, and the channel function
 * relies on both. With the lower rate on, only the samples taken at that rate reach the coder.
 * Filter, spline and coder memory live in ChannelState, so each channel needs its own.
 */
#include "engine/VekAudioProcessor.h"

namespace
{
// The console's ADPCM predictor pairs, exact in sixty-fourths.
constexpr float adpcmK0[5]{0.0f, 60.0f / 64.0f, 115.0f / 64.0f, 98.0f / 64.0f, 122.0f / 64.0f};
constexpr float adpcmK1[5]{0.0f, 0.0f, -52.0f / 64.0f, -55.0f / 64.0f, -60.0f / 64.0f};
constexpr int adpcmBlockLength = 28;
constexpr float adpcmMinStep = 0.00006103515625f; // 2^-14

} // namespace

void VekAudioProcessor::assetRateBlockSetup() noexcept
{
    const int index = mapping::assetRateIndex(raw(param::srate));
    const double rate = (double)mapping::assetRateHz(index);
    // The ratio stays below 0.98 here, so the phase can wrap at most once per host sample.
    resampleOn = index > 0 && rate < 0.98 * sampleRate;
    resampleRatio = resampleOn ? (float)(rate / sampleRate) : 1.0f;

    if (resampleOn && index != assetRateIndex)
    {
        const auto aa = cookbook::lowPass(0.42 * rate, 0.707, sampleRate);
        aaB0 = aa.b0;
        aaB1 = aa.b1;
        aaB2 = aa.b2;
        aaA1 = aa.a1;
        aaA2 = aa.a2;
    }
    assetRateIndex = index;
}

void VekAudioProcessor::memcardSampleStep() noexcept
{
    memcardGain = 1.0f + 1.2f * ctl[sAdpcm];
}

float VekAudioProcessor::assetRateMemcardChannel(ChannelState& cs, float y) noexcept
{
    const float amount = ctl[sAdpcm];
    const auto code = [&](float v) noexcept
    {
        // While the amount is off the coder is not called, and its history and block stand still.
        if (!stageIsOn(amount))
            return v;
        return v + (cs.adpcmProcess(v * memcardGain) / memcardGain - v) * amount;
    };

    if (!resampleOn)
        return code(y);

    float* z = cs.antiAliasState;
    const BiquadCoefficients aa{aaB0, aaB1, aaB2, aaA1, aaA2};
    const float filtered = processBiquad(aa, processBiquad(aa, y, z[0], z[1]), z[2], z[3]);

    float* h = cs.splineHistory;
    cs.resamplePhase += (double)resampleRatio;
    // At a ratio of 0.5 the phase wraps on every second sample.
    if (cs.resamplePhase >= 1.0)
    {
        cs.resamplePhase -= 1.0;
        h[3] = h[2];
        h[2] = h[1];
        h[1] = h[0];
        h[0] = code(filtered);
    }

    const float t = (float)cs.resamplePhase;
    const float t2 = t * t;
    const float t3 = t2 * t;
    // Cubic B-spline from h[3], the oldest, to h[0]. At t = 0 the weights are 1/6, 4/6, 1/6 and 0.
    return (1.0f - 3.0f * t + 3.0f * t2 - t3) / 6.0f * h[3] + (4.0f - 6.0f * t2 + 3.0f * t3) / 6.0f * h[2] +
           (1.0f + 3.0f * t + 3.0f * t2 - 3.0f * t3) / 6.0f * h[1] + t3 / 6.0f * h[0];
}

// Step and filter come from the previous 28 inputs, so coding needs no look-ahead.
float ChannelState::adpcmProcess(float x) noexcept
{
    const int f = adpcmFilter;
    const float p = adpcmK0[f] * adpcmHistory[0] + adpcmK1[f] * adpcmHistory[1];
    const float r = std::clamp(std::round((x - p) / adpcmStep), -8.0f, 7.0f);
    const float out = adpcmStep * r + p;
    adpcmHistory[1] = adpcmHistory[0];
    adpcmHistory[0] = out;

    adpcmBlock[adpcmCount] = x;
    if (++adpcmCount >= adpcmBlockLength)
    {
        adpcmCount = 0;
        const float* b = adpcmBlock;
        float bestError = 1.0e9f;
        int bestFilter = 0;
        for (int k = 0; k < 5; ++k)
        {
            float prev1 = adpcmPrevInput[0];
            float prev2 = adpcmPrevInput[1];
            float err = 0.0f;
            for (int n = 0; n < adpcmBlockLength; ++n)
            {
                err = std::max(err, std::abs(b[n] - adpcmK0[k] * prev1 - adpcmK1[k] * prev2));
                prev2 = prev1;
                prev1 = b[n];
            }
            if (err < bestError)
            {
                bestError = err;
                bestFilter = k;
            }
        }
        // A largest residual of 0.07 gives a step of 0.01, code 7. The floor keeps the division
        // above from meeting zero after silence.
        adpcmStep = std::clamp(bestError / 7.0f, adpcmMinStep, 0.25f);
        adpcmFilter = bestFilter;
        adpcmPrevInput[0] = b[adpcmBlockLength - 1];
        adpcmPrevInput[1] = b[adpcmBlockLength - 2];
    }
    return out;
}
