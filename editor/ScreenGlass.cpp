#include "editor/VekScreen.h"

juce::Path VekScreen::makeScreenOutline(juce::Rectangle<float> area, float inset)
{
    const float X = area.getX(), Y = area.getY(), W = area.getWidth(), H = area.getHeight();
    juce::Path outline;
    for (int i = 0; i < 72; ++i)
    {
        const float a = (float)i / 72.0f * 6.2831855f;
        const float c = std::cos(a), s = std::sin(a);
        float lo = 0.0f, hi = 1.6f;
        for (int step = 0; step < 16; ++step)
        {
            const float mid = (lo + hi) / 2.0f;
            if (tubeEdgeDistance(mid * c, mid * s) - 1.0f <= 0.0f)
                lo = mid;
            else
                hi = mid;
        }
        const float x = X + (lo * c + 1.0f) / 2.0f * W, y = Y + (lo * s + 1.0f) / 2.0f * H;
        if (i == 0)
            outline.startNewSubPath(x, y);
        else
            outline.lineTo(x, y);
    }
    outline.closeSubPath();

    if (inset > 0.0f)
        outline.applyTransform(juce::AffineTransform::scale((W - 2.0f * inset) / std::max(W, 1.0f),
                                                            (H - 2.0f * inset) / std::max(H, 1.0f),
                                                            X + W / 2.0f, Y + H / 2.0f));
    return outline;
}

void VekScreen::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const float X = bounds.getX(), Y = bounds.getY(), W = bounds.getWidth(), H = bounds.getHeight();
    const auto white = juce::Colours::white;

    g.setImageResamplingQuality(juce::Graphics::mediumResamplingQuality);
    g.drawImage(picture, bounds, juce::RectanglePlacement::stretchToFit);

    static constexpr float glow[2][4][2]{{{2, 1}, {-2, -1}, {1, -2}, {-1, 2}},
                                         {{5, 3}, {-5, -3}, {3, -5}, {-3, 5}}};
    static constexpr float glowOpacity[2]{0.1f, 0.045f};
    for (int ring = 0; ring < 2; ++ring)
    {
        g.setOpacity(glowOpacity[ring]);
        for (const auto& offset : glow[ring])
            g.drawImage(picture, bounds.translated(offset[0], offset[1]),
                        juce::RectanglePlacement::stretchToFit);
    }
    g.setOpacity(1.0f);

    const auto clip = makeScreenOutline(bounds, 2.0f);
    {
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(clip);
        g.setColour(juce::Colours::black.withAlpha(0.055f));
        for (float y = 0.0f; y < H; y += 3.0f)
            g.fillRect(0.0f, y, W, 1.0f);
    }

    {
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(clip);
        {
            juce::Graphics::ScopedSaveState rotated(g);
            g.addTransform(juce::AffineTransform::rotation(-0.34f, X + 0.28f * W, Y + 0.24f * H));
            g.setGradientFill(juce::ColourGradient(white.withAlpha(0.085f), X + 0.28f * W, Y + 0.1f * H,
                                                   white.withAlpha(0.0f), X + 0.28f * W, Y + 0.58f * H,
                                                   true));
            g.fillEllipse(X - 0.14f * W, Y - 0.2f * H, 0.84f * W, 0.78f * H);
        }
        g.setGradientFill(juce::ColourGradient(white.withAlpha(0.05f), X + 0.8f * W, Y + 0.08f * H,
                                               white.withAlpha(0.0f), X + 0.8f * W, Y + 0.48f * H, true));
        g.fillEllipse(X + 0.52f * W, Y - 0.22f * H, 0.56f * W, 0.6f * H);
        g.setGradientFill(juce::ColourGradient(white.withAlpha(0.065f), X + 0.6f * W, Y + 0.18f * H,
                                               white.withAlpha(0.0f), X + 0.52f * W, Y + 0.74f * H, true));
        g.fillEllipse(X + 0.16f * W, Y - 0.08f * H, 0.88f * W, 0.62f * H);
        g.setColour(white.withAlpha(0.08f));
        g.fillRect(X + 0.1f * W, Y + H - 2.4f, 0.8f * W, 1.4f);
    }

    {
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(juce::Rectangle<float>(X, Y, W, std::max(0.55f * H, 0.0f)).toNearestInt());
        g.setColour(white.withAlpha(0.08f));
        g.strokePath(makeScreenOutline(bounds, 3.0f), juce::PathStrokeType(1.6f));
    }

    g.setColour(juce::Colours::black.withAlpha(0.48f));
    g.strokePath(makeScreenOutline(bounds, 0.4f), juce::PathStrokeType(1.3f));
}
