#pragma once

#include <algorithm>
#include <cmath>

// Where the screen pages' controls lie, and their mappings between a value
// and a place with the inverse beside it: the drawing and the hit tests both
// read them here, so that they cannot drift apart.
namespace screencontrols
{
// ---- SETUP, in layer units (210 x 148) -------------------------------------
constexpr int setupSlotTop = 32, setupSlotPitch = 10;
constexpr int setupButtonX = 10, setupButtonPitch = 38, setupButtonY = 127, setupButtonWidth = 36,
              setupButtonHeight = 13;
// A press counts from one unit above the drawn box to one below it.
constexpr int setupButtonPressTop = setupButtonY - 1,
              setupButtonPressBottom = setupButtonY + setupButtonHeight + 1;

constexpr int setupButtonLeft(int button)
{
    return setupButtonX + setupButtonPitch * button;
}

// ---- TWEAK: the bar spans U -0.8..0.8 of the content, 0.1..0.9 of the width
constexpr float tweakBarHalfWidth = 0.8f, tweakBarLeft = 0.1f;

// Whether the bar is filled at U for a value; and the value a press at u (0..1 across) sets.
inline bool tweakBarFilledAt(float U, float value)
{
    return value >= (U + tweakBarHalfWidth) / (2.0f * tweakBarHalfWidth);
}
inline float tweakValueAt(float u)
{
    return (u - tweakBarLeft) / tweakBarHalfWidth;
}

// ---- Effect pages, in content units: u 0..1 across, v -1 (top) .. 1 (bottom)
// The sliders' track and the DELAY page's division strip share their ends.
constexpr float trackLeft = 0.16f, trackRight = 0.86f;
// How far a press may lie above or below a slider's line.
constexpr float sliderPressReach = 0.11f;
constexpr float echoSliderV = 0.02f, pingPongSliderV = 0.42f, widthSliderV = 0.72f;

// The knob travels 0.7 of the width; the track's ends as floats lie a hair further apart.
inline float sliderKnobU(float value)
{
    return trackLeft + 0.7f * value;
}
inline float sliderValueAt(float u)
{
    return std::clamp((u - trackLeft) / (trackRight - trackLeft), 0.0f, 1.0f);
}

// The DELAY page's strip of six divisions.
constexpr int divisionCount = 6;
constexpr float divisionStripV = -0.52f;
constexpr float divisionStripReach = 0.085f, divisionStripInner = 0.071f; // drawn half-heights
constexpr float divisionStripPressReach = 0.115f;
constexpr float divisionCellWidth = (trackRight - trackLeft) / (float)divisionCount;

inline int divisionAt(float u)
{
    return std::min((int)((u - trackLeft) / divisionCellWidth), divisionCount - 1);
}

// The IMAGER page: the crossover knob on the EQ page's frequency axis, the
// amount fader on the right.
constexpr float crossoverKnobV = -0.08f, crossoverPressReach = 0.16f;
constexpr float imagerFaderU = 0.925f, imagerFaderPressLeft = 0.87f;
constexpr float imagerFaderBottom = 0.62f, imagerFaderTravel = 1.24f;

inline float imagerFaderKnobV(float value)
{
    return imagerFaderBottom - imagerFaderTravel * value;
}
inline float imagerValueAt(float v)
{
    return std::clamp((imagerFaderBottom - v) / imagerFaderTravel, 0.0f, 1.0f);
}

// The crossover's raw value to its place on the 30 Hz..18 kHz axis, and back,
// stopping at 80 and 600 Hz.
inline float crossoverU(float raw)
{
    return std::log(80.0f * std::pow(7.5f, raw) / 30.0f) / std::log(600.0f);
}
inline float crossoverValueAt(float u)
{
    const float hz = std::clamp(30.0f * std::pow(600.0f, u), 80.0f, 600.0f);
    return std::log(hz / 80.0f) / std::log(7.5f);
}
} // namespace screencontrols
