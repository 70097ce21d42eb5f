#pragma once

#include "editor/VekScreen.h"

// The screen with the helpers it keeps to itself named public, so that tests
// can drive a page picture, a display-data step or an EQ mouse branch alone.
class ScreenUnderTest : public VekScreen
{
public:
    using VekScreen::VekScreen;

    using VekScreen::paintLayer;

    using VekScreen::drawDelayPicture;
    using VekScreen::drawEqPicture;
    using VekScreen::drawImagerPicture;
    using VekScreen::drawListenProgressOverlay;
    using VekScreen::drawPlayPicture;
    using VekScreen::drawPointerOverlay;
    using VekScreen::drawScopePicture;
    using VekScreen::drawStereoPicture;
    using VekScreen::drawTweakPicture;

    using VekScreen::updateEqCurves;
    using VekScreen::updateGridLines;
    using VekScreen::updatePersistence;
    using VekScreen::updateScopeColumns;

    using VekScreen::dragEqNode;
    using VekScreen::editBoxMouseDown;
    using VekScreen::eqLeftMouseDown;
    using VekScreen::eqMouseDoubleClick;
    using VekScreen::eqMouseWheelMove;
    using VekScreen::eqRightMouseDown;
    using VekScreen::moveEditBox;
    using VekScreen::nodeMenuMouseDown;
    using VekScreen::turnEditBoxKnob;
};
