#include "editor/VekScreen.h"

#include "engine/VekAudioProcessor.h"

void VekScreen::drawEqLayer()
{
    std::fill(eqLayer.begin(), eqLayer.end(), 0u);
}

void VekScreen::drawFxLayer()
{
    std::fill(fxLayer.begin(), fxLayer.end(), 0u);
}
