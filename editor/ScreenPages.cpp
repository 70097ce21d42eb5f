#include "editor/VekScreen.h"

namespace
{
using J = juce::Justification;
constexpr VekScreen::PageColour plainBase{4.0f, 6.0f, 8.0f, 0.0f, 0.0f, 0.0f};
// Beside the PLAY page's readouts, in its on-screen display.
constexpr int playMessageX = 70, playMessageY = 10, playMessageWidth = 124;
} // namespace

// clang-format off
const std::array<VekScreen::PageRow, VekScreen::numPages> VekScreen::pageTable{{
    {"PLAY", true, setupPage, &VekScreen::playLayer, textLayer, false, {},
     &VekScreen::drawPlayPicture, scopeColumnsStep,
     {playMessageX, playMessageY, playMessageWidth, J::centredRight},
     nullptr, nullptr, &VekScreen::pressPlay, nullptr, nullptr},
    // The message takes the title's place: every row and button stays readable.
    {"SETUP", false, scopePage, &VekScreen::setupLayer, replaceLayer, true, {38.0f, 56.0f, 190.0f, 20.0f, 28.0f, 60.0f},
     nullptr, setupLayerStep,
     {0, 7, 210, J::centred},
     &VekScreen::drawSetupLayer, nullptr, &VekScreen::pressSetup, &VekScreen::setupMouseDoubleClick,
     &VekScreen::scrollSetup},
    // No text of its own: its messages come where the PLAY page's do, in the same style.
    {"SCOPE", true, tweakPage, &VekScreen::scopeMessageLayer, messageTextLayer, true, {4.0f, 4.0f, 6.0f, 0.0f, 0.0f, 0.0f},
     &VekScreen::drawScopePicture, scopeColumnsStep | oscilloscopePersistenceStep,
     {playMessageX, playMessageY, playMessageWidth, J::centredRight},
     nullptr, nullptr, &VekScreen::pressScope, nullptr, nullptr},
    // Between the title and the item's name, clear of the value bar below.
    {"TWEAK", true, playPage, &VekScreen::tweakLayer, replaceLayer, true, {5.0f, 9.0f, 7.0f, 0.0f, 0.0f, 0.0f},
     &VekScreen::drawTweakPicture, 0u,
     {0, 27, 210, J::centred},
     &VekScreen::drawTweakLayer, &VekScreen::refreshTweakLayer, &VekScreen::pressTweak, nullptr, nullptr},
    // Below the longest box of match result lines, which arrives together with "AI MATCHED".
    {"EQ", false, setupPage, &VekScreen::eqLayer, overLayer, true, plainBase,
     &VekScreen::drawEqPicture, gridLinesStep | eqCurvesStep | spectrumStep,
     {70, 122, 132, J::centredRight},
     nullptr, &VekScreen::refreshEqLayer, &VekScreen::eqLeftMouseDown, &VekScreen::eqMouseDoubleClick,
     &VekScreen::eqMouseWheelMove},
    {"DELAY", false, setupPage, &VekScreen::fxLayer, overLayer, true, plainBase,
     &VekScreen::drawDelayPicture, 0u,
     {70, 45, 132, J::centredRight},
     nullptr, &VekScreen::refreshFxLayer, &VekScreen::pressDelay, nullptr, nullptr, &VekScreen::paintDelayTexts},
    {"STEREO", false, setupPage, &VekScreen::fxLayer, overLayer, true, plainBase,
     &VekScreen::drawStereoPicture, persistenceStep,
     {70, 96, 132, J::centredRight},
     nullptr, &VekScreen::refreshFxLayer, &VekScreen::pressStereo, nullptr, nullptr, &VekScreen::paintStereoTexts},
    // Left of the amount fader.
    {"IMAGER", false, setupPage, &VekScreen::fxLayer, overLayer, true, plainBase,
     &VekScreen::drawImagerPicture, gridLinesStep | spectrumStep,
     {50, 96, 130, J::centredRight},
     nullptr, &VekScreen::refreshFxLayer, &VekScreen::pressImager, nullptr, nullptr, &VekScreen::paintImagerTexts},
}};
// clang-format on

const VekScreen::PageRow& VekScreen::pageRow(int shownPage)
{
    return pageTable[(size_t)juce::jlimit(0, numPages - 1, shownPage)];
}

void VekScreen::setPage(int newPage)
{
    page = juce::jlimit(0, numPages - 1, newPage);
    endDragLeftOnOtherPage();
    if (auto draw = pageRow(page).drawOnArrival)
        (this->*draw)();
    repaint();
}

void VekScreen::cyclePage()
{
    page = pageRow(page).next;
    endDragLeftOnOtherPage();

    const auto& arrived = pageRow(page);
    if (arrived.announcedOnCycle)
        showMessage(arrived.name);

    nodeMenuBand = nodeMenuHover = -1;
    editBoxBand = editBoxHover = -1;

    if (arrived.drawOnArrival != nullptr)
        (this->*arrived.drawOnArrival)();
}
