#include "editor/VekScreen.h"

#include "engine/VekAudioProcessor.h"

float valueNoise2D(float, float, uint32_t) noexcept
{
    return 0.0f;
}

// Placeholder pictures: each page shows its base colour until its picture is drawn here.
void VekScreen::drawPlayPicture(ScreenRow& row) const
{
    for (int c = row.first; c < row.end; ++c)
    {
        row.red[(size_t)c] = 10.0f;
        row.green[(size_t)c] = 8.0f;
        row.blue[(size_t)c] = 20.0f;
    }
}

void VekScreen::drawScopePicture(ScreenRow&) const {}

void VekScreen::drawTweakPicture(ScreenRow&) const {}

void VekScreen::drawEqPicture(ScreenRow&) const {}

void VekScreen::drawDelayPicture(ScreenRow&) const {}

void VekScreen::drawStereoPicture(ScreenRow&) const {}

void VekScreen::drawImagerPicture(ScreenRow&) const {}

void VekScreen::drawListenProgressOverlay(ScreenRow&) const {}

void VekScreen::drawPointerOverlay(ScreenRow&) const {}
