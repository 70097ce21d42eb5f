/*
 * Builds a screen on a processor and gives tests direct control of its parameters, time and
 * painting. SetUp makes the first screen, and makeScreen can be called again within a test to open
 * another on the same processor, whose parameters carry on. The picture helpers turn the screen's
 * pixels into images or read single pixels from them.
 */
#pragma once

#include "editor/ScreenUnderTest.h"
#include "engine/VekAudioProcessor.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <memory>

// A screen of the editor's size on a fresh processor, with a fixed random
// seed and a clock the test moves by hand. No timer fires: tests tick it.
class ScreenTest : public ::testing::Test
{
protected:
    void SetUp() override { makeScreen(); }

    void makeScreen()
    {
        // Destroys the old screen first; the assignment alone would build the new one while the
        // old one still existed.
        screen.reset();
        screen = std::make_unique<ScreenUnderTest>(processor);
        screen->setSize(522, 358);
        screen->seedRandomForTesting(12345);
        // Reads the member at each call, so a test moves time by changing clock.
        screen->setClockForTesting([this] { return clock; });
    }

    void setNormalised(const juce::String& id, float value)
    {
        auto* p = processor.parameters.getParameter(id);
        // A failed ASSERT here ends only this helper; the calling test goes on.
        ASSERT_NE(p, nullptr) << id;
        p->setValueNotifyingHost(value);
    }

    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            screen->tickForTesting();
    }

    // The screen switched on and settled: the splash has passed.
    void switchOn()
    {
        screen->setPower(true);
        ticks(40);
        ASSERT_EQ(screen->powerState, VekScreen::onState);
    }

    juce::Image paintScreen()
    {
        juce::Image image(juce::Image::ARGB, screen->getWidth(), screen->getHeight(), true,
                          juce::SoftwareImageType());
        juce::Graphics g(image);
        screen->paint(g);
        return image;
    }

    static juce::Image layerImage(const VekScreen::Layer& layer)
    {
        juce::Image image(juce::Image::ARGB, VekScreen::layerWidth, VekScreen::layerHeight, true,
                          juce::SoftwareImageType());
        juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < VekScreen::layerHeight; ++y)
            for (int x = 0; x < VekScreen::layerWidth; ++x)
                reinterpret_cast<uint32_t*>(data.getLinePointer(y))[x] =
                    layer[(size_t)(y * VekScreen::layerWidth + x)];
        return image;
    }

    static uint32_t layerAt(const VekScreen::Layer& layer, int x, int y)
    {
        return layer[(size_t)(y * VekScreen::layerWidth + x)];
    }

    uint32_t workAt(int c, int r) const
    {
        return screen->framePixels[(size_t)(r * VekScreen::pictureWidth + c)];
    }

    // Declared before screen, so it is destroyed after it.
    VekAudioProcessor processor;
    juce::uint32 clock = 100000;
    std::unique_ptr<ScreenUnderTest> screen;
};
