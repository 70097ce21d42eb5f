#pragma once

#include "engine/FilterDesign.h"

// Width and imager: the side above the crossover is lifted, the side below
// it narrowed, and the whole side scaled by the width.
struct WidthImagerStage
{
    float sideLow = 0.0f;
    float imagerCoeff = 0.0f;

    void prepare() noexcept { sideLow = 0.0f; }

    void beginBlock(float crossoverHz, double sampleRate) noexcept
    {
        imagerCoeff = onePoleCoefficient(crossoverHz, sampleRate);
    }

    void step(float& left, float& right, float width, float imager) noexcept
    {
        const float m = (left + right) * 0.5f;
        const float s = (left - right) * 0.5f;
        sideLow += (s - sideLow) * imagerCoeff;
        const float high = s - sideLow;
        const float side = ((1.0f + 0.9f * imager) * high + (1.0f - imager) * sideLow) * 2.0f * width;
        left = m + side;
        right = m - side;
    }
};
