#pragma once

#include <juce_graphics/juce_graphics.h>

// Pictures a test draws are kept as PNG under the build folder, so that a
// person can look at what a pixel check cannot judge.
inline juce::File testPictureFolder()
{
#ifdef KORVALEN_PICTURE_DIR
    juce::File folder(KORVALEN_PICTURE_DIR);
#else
    auto folder = juce::File::getCurrentWorkingDirectory().getChildFile("pictures");
#endif
    folder.createDirectory();
    return folder;
}

// name without extension, e.g. "screen-play-on"; returns the file written.
inline juce::File saveTestPicture(const juce::Image& image, const juce::String& name)
{
    auto file = testPictureFolder().getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (out.openedOk())
    {
        juce::PNGImageFormat png;
        png.writeImageToStream(image, out);
    }
    return file;
}
