/*
 * Codes each sample as a 4-bit residual against a two-tap prediction and returns the decoded value
 * at once. The filter and step come from analysing the previous 28 inputs, so the choice lags the
 * signal by one block. All state stays in the channel record.
 */
#include "engine/ChannelState.h"

#include <algorithm>
#include <cmath>

namespace
{
// The console's ADPCM predictor pairs, exact in sixty-fourths.
constexpr float adpcmK0[5]{0.0f, 60.0f / 64.0f, 115.0f / 64.0f, 98.0f / 64.0f, 122.0f / 64.0f};
constexpr float adpcmK1[5]{0.0f, 0.0f, -52.0f / 64.0f, -55.0f / 64.0f, -60.0f / 64.0f};
constexpr int adpcmBlockLength = 28;
constexpr float adpcmMinStep = 0.00006103515625f; // 2^-14
} // namespace

float ChannelState::adpcmProcess(float x) noexcept
{
    const int f = adpcmFilter;
    const float p = adpcmK0[f] * adpcmHistory[0] + adpcmK1[f] * adpcmHistory[1];
    // The limits are those of a signed 4-bit code. A residual of 0.034 at a step of 0.01 becomes 3
    // and decodes as p + 0.03.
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
        // 7 is the largest positive code, so a peak error of 0.14 gives a step of 0.02. The floor
        // keeps later divisions off zero after silence.
        adpcmStep = std::clamp(bestError / 7.0f, adpcmMinStep, 0.25f);
        adpcmFilter = bestFilter;
        adpcmPrevInput[0] = b[adpcmBlockLength - 1];
        adpcmPrevInput[1] = b[adpcmBlockLength - 2];
    }
    return out;
}
