#pragma once

// A stage whose smoothed control is at this level or below rests for the
// sample; its state waits and resumes.
constexpr float stageRestLevel = 0.001f;

constexpr bool stageIsOn(float smoothed) noexcept
{
    return smoothed > stageRestLevel;
}
