/*
 * Works on mid and side: a one-pole low-pass splits the side so that its two bands are weighted
 * separately, using the coefficient from the block setup.
 */
#include "engine/VekAudioProcessor.h"

void VekAudioProcessor::imagerBlockSetup() noexcept
{
    imagerCoeff = onePoleCoefficient(mapping::imagerCrossoverHz(raw(param::imgxov)), sampleRate);
    hallLowCoeff = onePoleCoefficient(160.0f, sampleRate);
}

void VekAudioProcessor::widthImagerSample(float& left, float& right) noexcept
{
    const float width = ctl[sWidth];
    const float imager = ctl[sImager];

    const float m = (left + right) * 0.5f;
    const float s = (left - right) * 0.5f;
    sideLow += (s - sideLow) * imagerCoeff;
    const float high = s - sideLow;
    // With imager 0 and width 0.5 this equals s, so the image is unchanged.
    const float side = ((1.0f + 0.9f * imager) * high + (1.0f - imager) * sideLow) * 2.0f * width;
    left = m + side;
    right = m - side;
}
