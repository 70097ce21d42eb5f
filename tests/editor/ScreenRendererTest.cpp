#include "ScreenTestFixture.h"

namespace
{
struct PageCase
{
    int page;
    const char* name;
};

const PageCase pageCases[]{{VekScreen::playPage, "play"},     {VekScreen::setupPage, "setup"},
                           {VekScreen::scopePage, "scope"},   {VekScreen::tweakPage, "tweak"},
                           {VekScreen::eqPage, "eq"},         {VekScreen::delayPage, "delay"},
                           {VekScreen::stereoPage, "stereo"}, {VekScreen::imagerPage, "imager"}};
} // namespace

class ScreenPageGallery : public ScreenTest, public ::testing::WithParamInterface<PageCase>
{
};

TEST_P(ScreenPageGallery, RendersAndPaintsThePageOnALitScreen)
{
    switchOn();
    screen->setPage(GetParam().page);
    ticks(2);
    const auto image = paintScreen();
    saveTestPicture(screen->picture, juce::String("screen-frame-") + GetParam().name);
    saveTestPicture(image, juce::String("screen-glass-") + GetParam().name);
    EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0);
    EXPECT_GT(image.getPixelAt(261, 179).getAlpha(), 200);
}

INSTANTIATE_TEST_SUITE_P(Pages, ScreenPageGallery, ::testing::ValuesIn(pageCases),
                         [](const ::testing::TestParamInfo<PageCase>& c)
                         { return std::string(c.param.name); });
