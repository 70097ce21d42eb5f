#include "editor/VekScreen.h"

#include "engine/VekAudioProcessor.h"

void VekScreen::updateGridLines() {}

void VekScreen::updateEqCurves() {}

void VekScreen::updateScopeColumns() {}

void VekScreen::updatePersistence() {}
