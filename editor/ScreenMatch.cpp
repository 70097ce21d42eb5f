#include "editor/VekScreen.h"

#include "engine/VekAudioProcessor.h"

void VekScreen::runMatch() {}
