/*
 * Checks that repainting only the areas asked for after a tick leaves the same pixels as painting
 * the window afresh. The fixture keeps one running picture: a tick moves the screen and then the
 * editor, the peer gathers the rectangles they ask for, and those alone are cleared and painted
 * over the picture. Comparing it with a fresh full paint exposes an area that changed without
 * being asked for. Other tests bound how much is asked for, and the last compares the glass drawn
 * over its own backdrop with the framework's blending.
 */
#include "editor/ChassisArtwork.h"
#include "editor/VekEditor.h"
#include "engine/VekAudioProcessor.h"

#include "EditorPixelChecks.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The window repaints only what changed on a tick. These tests host the
// editor on a stand-in for the platform's window that records what is asked
// to be repainted, and paint only that over the last picture, as a window
// does: the result must be the picture a whole repaint gives.
namespace
{
class RecordingPeer : public juce::ComponentPeer
{
public:
    explicit RecordingPeer(juce::Component& owner) : juce::ComponentPeer(owner, 0) {}

    using juce::ComponentPeer::globalToLocal;
    using juce::ComponentPeer::localToGlobal;
    // Gathers requests until tick() takes and empties it. Adding a rectangle drops the parts
    // already covered, so the areas do not overlap.
    juce::RectangleList<int> asked;

    void repaint(const juce::Rectangle<int>& area) override { asked.add(area); }
    // Does nothing on purpose: painting happens in tick(), after the requests have been collected.
    void performAnyPendingRepaintsNow() override {}

    void* getNativeHandle() const override { return nullptr; }
    void setVisible(bool) override {}
    void setTitle(const juce::String&) override {}
    void setBounds(const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal(juce::Point<float> p) override
    {
        return p + bounds.getPosition().toFloat();
    }
    juce::Point<float> globalToLocal(juce::Point<float> p) override
    {
        return p - bounds.getPosition().toFloat();
    }
    void setMinimised(bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen(bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon(const juce::Image&) override {}
    // The point is relative to the peer, so the bounds are moved to the origin before the check.
    bool contains(juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains(p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop(bool) override { return false; }
    void toFront(bool) override {}
    void toBehind(juce::ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    void setAlpha(float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {"Software Renderer"}; }
    void textInputRequired(juce::Point<int>, juce::TextInputTarget&) override {}

private:
    juce::Rectangle<int> bounds;
};

class RecordedWindow : public juce::Component
{
public:
    // The raw pointer passes to the desktop component, which deletes the peer when it leaves the
    // desktop.
    juce::ComponentPeer* createNewPeer(int, void*) override { return new RecordingPeer(*this); }
};

// Sets a parameter as a host does and notifies its listeners. The value is on the 0 to 1 scale,
// and the id must exist because the pointer is used unchecked.
void setHost(VekAudioProcessor& processor, const juce::String& id, float normalised)
{
    processor.parameters.getParameter(id)->setValueNotifyingHost(normalised);
}

struct EditorRepaints : ::testing::Test
{
    // The random seed is fixed before the first paint so that runs repeat. The starting picture is
    // taken once the window is on the desktop, and the requests made while opening are then
    // dropped, since that picture already holds their result.
    EditorRepaints()
    {
        editor = std::make_unique<VekEditor>(processor);
        editor->getScreen().seedRandomForTesting(11);
        window.addAndMakeVisible(*editor);
        window.setSize(editor->getWidth(), editor->getHeight());
        window.addToDesktop(0);
        window.setVisible(true);
        shown = wholePicture();
        peer().asked.clear();
    }

    // Leaving the desktop deletes the peer first, so tearing down the editor cannot add requests
    // to it.
    ~EditorRepaints() override
    {
        window.removeFromDesktop();
        editor.reset();
    }

    // Valid from addToDesktop until removeFromDesktop; outside that span there is no peer to refer
    // to.
    RecordingPeer& peer() { return *dynamic_cast<RecordingPeer*>(window.getPeer()); }

    juce::Image wholePicture()
    {
        juce::Image image(juce::Image::ARGB, window.getWidth(), window.getHeight(), true,
                          juce::SoftwareImageType());
        juce::Graphics g(image);
        window.paintEntireComponent(g, true);
        return image;
    }

    // One tick as the editor's timer runs it, then what the window would show
    // after painting only the areas asked for since the last paint, each
    // cleared first.
    juce::RectangleList<int> tick()
    {
        editor->getScreen().tickForTesting();
        editor->tickForTesting();
        // The list is copied and emptied before painting, so a repaint asked for during the paint
        // counts towards the next tick.
        const auto asked = peer().asked;
        peer().asked.clear();
        for (const auto& area : asked)
            shown.clear(area);
        juce::Graphics g(shown);
        // An empty list clips everything away, so a tick without requests leaves the old picture
        // as it was.
        g.reduceClipRegion(asked);
        window.paintEntireComponent(g, true);
        return asked;
    }

    // Declared first so that it is destroyed last: the editor refers to it for its whole life.
    VekAudioProcessor processor;
    RecordedWindow window;
    std::unique_ptr<VekEditor> editor;
    juce::Image shown;
};

struct Step
{
    const char* name;
    int ticks;
    // May be empty, in which case the step just lets ticks pass.
    std::function<void(VekAudioProcessor&, VekEditor&)> change;
};
} // namespace

TEST_F(EditorRepaints, PaintingWhatATickAsksForGivesTheWholePicture)
{
    // The steps build on one another: each starts from the state the previous one left, so the
    // steps in the dark rely on the 45 ticks given to power off. The lamps need 32 ticks to go
    // fully dark.
    const Step steps[]{
        {"opening with power on", 30, {}},
        {"the PLAY page", 8, [](auto&, auto& e) { e.getScreen().setPage(VekScreen::playPage); }},
        {"a knob turned by the host", 8, [](auto& p, auto&) { setHost(p, "amount", 0.8f); }},
        {"the EQ page", 8, [](auto&, auto& e) { e.getScreen().setPage(VekScreen::eqPage); }},
        {"headphones plugged", 4, [](auto& p, auto&) { setHost(p, "aux", 0.5f); }},
        {"mono", 20, [](auto& p, auto&) { setHost(p, "stereo", 0.0f); }},
        {"the character display", 4, [](auto& p, auto&) { setHost(p, "city", 9.0f / 59.0f); }},
        {"the TWEAK page", 6, [](auto&, auto& e) { e.getScreen().setPage(VekScreen::tweakPage); }},
        {"power off", 45, [](auto& p, auto&) { setHost(p, "power", 0.0f); }},
        // With the screen dark and the lamps out only what changes is repainted.
        {"a knob turned in the dark", 3, [](auto& p, auto&) { setHost(p, "noise", 0.9f); }},
        {"the room plugged in the dark", 3, [](auto& p, auto&) { setHost(p, "aux", 1.0f); }},
        {"the tape wear in the dark", 3, [](auto& p, auto&) { setHost(p, "wear", 0.1f); }},
        {"power on", 30, [](auto& p, auto&) { setHost(p, "power", 1.0f); }},
    };
    for (const auto& step : steps)
    {
        if (step.change)
            step.change(processor, *editor);
        for (int i = 0; i < step.ticks; ++i)
        {
            tick();
            // Compared after each tick rather than once per step, because a later repaint could
            // cover up a stale area.
            ASSERT_TRUE(pixelchecks::identical(shown, wholePicture())) << step.name << ", tick " << i;
        }
    }
}

TEST_F(EditorRepaints, ADarkWindowAsksForNothing)
{
    setHost(processor, "power", 0.0f);
    for (int i = 0; i < 45; ++i)
        tick();
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(tick().isEmpty()) << i;
}

// The spill follows the picture on every tick, but far from the screen its
// pixels seldom change: the chassis there is left as it is.
TEST_F(EditorRepaints, ALitScreenAsksForItselfAndWhereTheSpillChanged)
{
    for (int i = 0; i < 30; ++i)
        tick();
    const auto screen = editor->getScreen().getBoundsInParent();
    for (int i = 0; i < 5; ++i)
    {
        const auto asked = tick();
        // Several rectangles together may cover the screen; one single request is not needed.
        EXPECT_TRUE(asked.containsRectangle(screen)) << i;
        EXPECT_FALSE(asked.containsRectangle(editor->getLocalBounds())) << i;
    }
}

// Paints the screen twice from the same state, first over a copy of the chassis and then with the
// chassis handed to it as backdrop, and expects equal pixels.
TEST(ScreenBackdrop, TheGlassOverItsBackdropIsWhatTheFrameworkBlends)
{
    VekAudioProcessor processor;
    VekScreen screen(processor);
    screen.setSize(522, 358);
    screen.seedRandomForTesting(5);
    screen.setPower(true);
    for (int i = 0; i < 30; ++i)
        screen.tickForTesting();
    const auto chassisPicture = chassis::renderPicture(680, 692);
    const juce::Point<int> position{79, 61};

    struct Round
    {
        int page;
        bool portable; // the glass's plain loops, as on a processor without the vector path
    };
    for (const auto round : {Round{VekScreen::setupPage, false}, Round{VekScreen::playPage, false},
                             Round{VekScreen::playPage, true}})
    {
        const int page = round.page;
        screen.usePortableGlassForTesting(round.portable);
        screen.setPage(page);
        screen.tickForTesting();

        // The clipped image shares its pixels with the chassis picture; without the copy, painting
        // here would alter the backdrop used below and in the next round.
        auto drawn = chassisPicture.getClippedImage({position.x, position.y, 522, 358}).createCopy();
        screen.setBackdrop({}, {});
        {
            juce::Graphics g(drawn);
            screen.paint(g);
        }

        // Starts transparent, so chassis pixels can get here only through the screen's own
        // backdrop.
        juce::Image composed(juce::Image::ARGB, 522, 358, true, juce::SoftwareImageType());
        screen.setBackdrop(chassisPicture, position);
        {
            juce::Graphics g(composed);
            EXPECT_TRUE(screen.coversBounds(g));
            screen.paint(g);
        }
        EXPECT_TRUE(pixelchecks::identical(drawn, composed)) << page;
    }

    // Scaled, the framework resamples what it draws: the screen then leaves
    // its backdrop to its owner, as before.
    juce::Image scaled(juce::Image::ARGB, 653, 448, true, juce::SoftwareImageType());
    // 522 x 1.25 is 652.5 and 358 x 1.25 is 447.5, so the image is rounded up to 653 x 448. The
    // backdrop is still set, which leaves the scale as the reason for the refusal.
    juce::Graphics g(scaled);
    g.addTransform(juce::AffineTransform::scale(1.25f));
    EXPECT_FALSE(screen.coversBounds(g));
}
