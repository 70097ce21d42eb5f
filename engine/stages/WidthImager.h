#pragma once

#include "engine/FilterDesign.h"
#include "engine/StageControls.h"

// Width and imager: the side above the crossover is lifted, the side below
// it narrowed, and the whole side scaled by the width.
struct WidthImagerStage
{
    float sideLow = 0.0f;
    float imagerCoeff = 0.0f;

    void prepare(const StagePreparation& p) noexcept
    {
        sampleRate = p.sampleRate;
        sideLow = 0.0f;
    }

    void beginBlock(const BlockControls& b) noexcept
    {
        imagerCoeff = onePoleCoefficient(b.imagerCrossoverHz, sampleRate);
    }

    // A mono signal has no side.
    template<int numChannels> void step(const SampleControls& c, ChannelState*, float* y) noexcept
    {
        if constexpr (numChannels > 1)
            widen(y[0], y[1], c[param::width], c[param::imager], sideLow);
    }

    // The side's low band in a local over the run, out of the way of the samples' stores.
    template<int numChannels>
    void process(const SampleControls* c, ChannelState*, float (*y)[numChainChannels],
                 int numSamples) noexcept
    {
        if constexpr (numChannels > 1)
        {
            float low = sideLow;
            for (int i = 0; i < numSamples; ++i)
                widen(y[i][0], y[i][1], c[i][param::width], c[i][param::imager], low);
            sideLow = low;
        }
    }

private:
    double sampleRate = 48000.0;

    void widen(float& left, float& right, float width, float imager, float& low) const noexcept
    {
        const float m = (left + right) * 0.5f;
        const float s = (left - right) * 0.5f;
        low += (s - low) * imagerCoeff;
        const float high = s - low;
        const float side = ((1.0f + 0.9f * imager) * high + (1.0f - imager) * low) * 2.0f * width;
        left = m + side;
        right = m - side;
    }
};
