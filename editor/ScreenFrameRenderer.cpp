#include "editor/VekScreen.h"

#include "engine/VekAudioProcessor.h"

void VekScreen::renderFrame()
{
    picture.clear(picture.getBounds());
}
