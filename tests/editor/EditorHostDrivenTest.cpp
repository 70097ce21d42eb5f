#include "editor/PowerButton.h"
#include "editor/StereoSwitch.h"
#include "editor/VekEditor.h"
#include "engine/VekAudioProcessor.h"
#include "support/PostedMessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

// The editor as hosts drive it: values that are not numbers, an editor built
// before the host's thread is the message thread, and a size it did not ask for.
namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// Delivers what is posted, but stops at a number no editor needs: a control
// caught in an update loop would otherwise keep the test busy for ever.
int deliverAtMost(int limit)
{
    int delivered = 0;
    while (delivered < limit && juce::dispatchNextMessageOnSystemQueue(true))
        ++delivered;
    return delivered;
}
constexpr int messageLimit = 10000;

struct EditorTest : ::testing::Test
{
    void open()
    {
        editor = std::make_unique<VekEditor>(processor);
        // A still clock: no message runs out while a slow machine delivers what is posted.
        screen().setClockForTesting([] { return (juce::uint32)100000; });
    }

    VekScreen& screen() { return editor->getScreen(); }
    juce::String message() { return screen().toastVisible ? screen().toastText : juce::String(); }
    juce::RangedAudioParameter& parameter(const char* id) { return *processor.parameters.getParameter(id); }
    template<typename Type> Type& child(int index)
    {
        return *dynamic_cast<Type*>(editor->getChildComponent(index));
    }
    juce::Slider& knob(int index) { return child<juce::Slider>(1 + index); }

    // What each bound control shows against what its parameter holds.
    void expectControlsShowTheirParameters()
    {
        const char* const sliderIds[]{"amount", "rate", "noise", "filter", "crush", "mix", "wear"};
        for (int i = 0; i < 7; ++i)
            EXPECT_NEAR(child<juce::Slider>(1 + i).getValue(), parameter(sliderIds[i]).getValue(), 1.0e-6)
                << sliderIds[i];
        EXPECT_EQ(child<StereoSwitch>(8).getToggleState(), parameter("stereo").getValue() > 0.5f);
        EXPECT_EQ(child<PowerButton>(10).getToggleState(), parameter("power").getValue() > 0.5f);
    }

    VekAudioProcessor processor;
    std::unique_ptr<VekEditor> editor;
};

// ---- A host writes a value that is not a number --------------------------

struct BrokenWrite
{
    const char* name;
    float value;
    bool fromAudioThread;
};

class EditorBrokenWrite : public EditorTest, public ::testing::WithParamInterface<BrokenWrite>
{
protected:
    void write(const char* id)
    {
        const auto& w = GetParam();
        auto& p = parameter(id);
        if (w.fromAudioThread)
            std::thread([&p, &w] { p.setValueNotifyingHost(w.value); }).join();
        else
            p.setValueNotifyingHost(w.value);
    }
};

TEST_P(EditorBrokenWrite, ControlsKeepTheirValuesAndNothingIsAnnounced)
{
    parameter("amount").setValueNotifyingHost(0.3f);
    parameter("wear").setValueNotifyingHost(0.6f);
    parameter("stereo").setValueNotifyingHost(0.0f);
    open();
    const int powerState = screen().powerState;

    for (const char* id :
         {"amount", "rate", "noise", "filter", "crush", "mix", "wear", "stereo", "power", "aux"})
        write(id);
    EXPECT_LT(deliverAtMost(messageLimit), messageLimit);
    editor->tickForTesting();

    expectControlsShowTheirParameters();
    EXPECT_NEAR(knob(0).getValue(), 0.3, 1.0e-6);
    EXPECT_EQ(message(), "");
    EXPECT_EQ(screen().powerState, powerState);

    // A real change afterwards still moves the control and says so.
    parameter("amount").setValueNotifyingHost(0.75f);
    EXPECT_LT(deliverAtMost(messageLimit), messageLimit);
    EXPECT_NEAR(knob(0).getValue(), 0.75, 1.0e-6);
    EXPECT_EQ(message(), "DEPTH 75");
}

INSTANTIATE_TEST_SUITE_P(EveryValueAndThread, EditorBrokenWrite,
                         ::testing::Values(BrokenWrite{"NaNOnTheMessageThread", notANumber, false},
                                           BrokenWrite{"PlusInfinityOnTheMessageThread", infinity, false},
                                           BrokenWrite{"MinusInfinityOnTheMessageThread", -infinity, false},
                                           BrokenWrite{"NaNFromTheAudioThread", notANumber, true},
                                           BrokenWrite{"PlusInfinityFromTheAudioThread", infinity, true},
                                           BrokenWrite{"MinusInfinityFromTheAudioThread", -infinity, true}),
                         [](const auto& named) { return std::string(named.param.name); });

// ---- Opened before the host's thread is the message thread ---------------

// The VST3 wrapper builds the editor on the host's thread before the host has
// attached its run loop, while the framework still counts another thread as
// its message thread; the attachments' first updates are then posted and
// arrive after the control callbacks are set.
class EditorOpenedOffTheMessageThread : public EditorTest
{
protected:
    void openAsTheWrapperDoes()
    {
        std::thread([] { juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread(); }).join();
        ASSERT_FALSE(juce::MessageManager::getInstance()->isThisTheMessageThread());
        open();
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }
};

TEST_F(EditorOpenedOffTheMessageThread, ControlsShowTheirValuesAtOnceAndTheLateUpdatesRaiseNoMessage)
{
    for (const bool stereo : {true, false})
    {
        SCOPED_TRACE(stereo ? "stereo on" : "stereo off");
        parameter("stereo").setValueNotifyingHost(stereo ? 1.0f : 0.0f);
        parameter("mix").setValueNotifyingHost(0.4f);
        openAsTheWrapperDoes();
        expectControlsShowTheirParameters();

        deliverPostedMessages();
        editor->tickForTesting();
        EXPECT_EQ(message(), "");
        expectControlsShowTheirParameters();

        parameter("stereo").setValueNotifyingHost(stereo ? 0.0f : 1.0f);
        EXPECT_EQ(message(), stereo ? "MONO" : "STEREO");
        editor.reset();
    }
}

TEST_F(EditorOpenedOffTheMessageThread, AHostChangeBeforeTheLateUpdatesStillShowsItsMessage)
{
    openAsTheWrapperDoes();
    parameter("wear").setValueNotifyingHost(0.8f);
    deliverPostedMessages();
    EXPECT_NEAR(child<juce::Slider>(7).getValue(), 0.8, 1.0e-6);
    EXPECT_EQ(message(), "TAPE WEAR 80");
}

// ---- A size the editor did not ask for -----------------------------------

TEST_F(EditorTest, AnotherSizeLeavesTheFixedFrameItsLayoutAndItsChassis)
{
    open();
    std::vector<juce::Rectangle<int>> layout;
    for (auto* c : editor->getChildren())
        layout.push_back(c->getBounds());
    const auto chassis = editor->getChassisImage().createCopy();

    for (const auto& size : {juce::Point<int>{1592, 1142}, {400, 300}, {680, 1142}})
    {
        SCOPED_TRACE(size.toString());
        editor->setSize(size.x, size.y);
        EXPECT_EQ(editor->getWidth(), 680);
        EXPECT_EQ(editor->getHeight(), 692);
        for (size_t i = 0; i < layout.size(); ++i)
            EXPECT_EQ(editor->getChildComponent((int)i)->getBounds(), layout[i]) << "child " << i;

        const auto& now = editor->getChassisImage();
        ASSERT_EQ(now.getBounds(), chassis.getBounds());
        const juce::Image::BitmapData a(chassis, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b(now, juce::Image::BitmapData::readOnly);
        bool same = true;
        for (int y = 0; y < chassis.getHeight() && same; ++y)
            same = std::memcmp(a.getLinePointer(y), b.getLinePointer(y),
                               (size_t)(chassis.getWidth() * a.pixelStride)) == 0;
        EXPECT_TRUE(same);
    }
}
} // namespace
