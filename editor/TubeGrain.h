#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <utility>

// The grain of the screen's copy through the tube: along each row of the
// work picture (0xAARRGGBB words), 9 (draw - 0.5) for every pixel whose
// alpha is not 0, and 0 elsewhere. The draws come from the screen's
// generator once per such pixel, in order, stepped here without a call per
// draw; the sequence is juce::Random's own, handed back when the grain ends.
class TubeGrain
{
public:
    static constexpr int width = 352; // the work picture's

    explicit TubeGrain(juce::Random& random, bool vectorPath = true);
    ~TubeGrain();

    // One row of width pixels; returns the columns from the first visible
    // one to past the last, beyond which the grain is 0.
    std::pair<int, int> row(const uint32_t* work, float* grain);

private:
    void nextGrains(float* out, int count);

    juce::Random& owner;
    uint64_t seed;
    bool vector;
    std::array<float, width> draws;
};
