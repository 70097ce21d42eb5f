#include "editor/VekScreen.h"

#include "engine/VekAudioProcessor.h"

void VekScreen::prepareSpectrumBuffers() {}

void VekScreen::updateSpectrum() {}
