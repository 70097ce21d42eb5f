#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Runs the test host's editor command on the built bundle; the picture lands
// under the build folder for a person to look at.
juce::Image openEditor(const juce::String& pictureName, const juce::StringArray& settings,
                       juce::String& output)
{
    const auto picture = testPictureFolder().getChildFile(pictureName + ".png");
    picture.deleteFile();

    juce::StringArray command{KORVALEN_HOST_EXECUTABLE,
                              "editor",
                              KORVALEN_TEST_BUNDLE,
                              "--out",
                              picture.getFullPathName(),
                              "--ms",
                              "1500"};
    for (const auto& setting : settings)
        command.addArray(juce::StringArray{"--set", setting});

    juce::ChildProcess host;
    if (!host.start(command))
    {
        output = "cannot start " + command.joinIntoString(" ");
        return {};
    }
    output = host.readAllProcessOutput();
    if (!host.waitForProcessToFinish(60000) || host.getExitCode() != 0)
        return {};
    return juce::ImageFileFormat::loadFrom(picture);
}

int distinctColours(const juce::Image& image)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            colours.insert(image.getPixelAt(x, y).getARGB());
    return (int)colours.size();
}

float brightness(juce::Colour c)
{
    return (c.getFloatRed() + c.getFloatGreen() + c.getFloatBlue()) / 3.0f;
}
} // namespace

TEST(EditorRealWindow, OpensAtItsSizeAndShowsThePanel)
{
    juce::String output;
    const auto image = openEditor("editor-window", {}, output);
    ASSERT_TRUE(image.isValid()) << output;
    EXPECT_EQ(image.getWidth(), 680);
    EXPECT_EQ(image.getHeight(), 692);

    // Not a blank window: the textured chassis has many shades, and the
    // engraved labels under the knobs are light.
    EXPECT_GT(distinctColours(image), 200);
    int light = 0;
    for (int y = 628; y < 644; ++y)
        for (int x = 142; x < 528; ++x)
            light += brightness(image.getPixelAt(x, y)) > 0.55f ? 1 : 0;
    EXPECT_GT(light, 100);
}

TEST(EditorRealWindow, ShowsTheHostsSettings)
{
    juce::String output;
    const auto lineOut = openEditor("editor-window-line-out", {"aux=OFF"}, output);
    ASSERT_TRUE(lineOut.isValid()) << output;
    const auto phones = openEditor("editor-window-headphones", {"aux=PHONES"}, output);
    ASSERT_TRUE(phones.isValid()) << output;

    // The cable hangs from the headphones jack at (575, 599).
    int changed = 0;
    for (int y = 630; y < 650; ++y)
        for (int x = 570; x < 586; ++x)
            changed += lineOut.getPixelAt(x, y) != phones.getPixelAt(x, y) ? 1 : 0;
    EXPECT_GT(changed, 20);
}
