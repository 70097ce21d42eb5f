/*
 * Writes NaN and both infinities to the processor's parameters and checks that the value held
 * before survives. The parameterised fixture crosses the broken values with the two ways of
 * writing, and its helpers read the current combination. Tests with a listener set a finite value,
 * register the listener, make the broken write and then call deliverPostedMessages, so both the
 * immediate and the posted notification can be checked. The remaining tests cover the conversion
 * functions, the ranges and texts, and a write from a second thread.
 */
#include "engine/VekAudioProcessor.h"
#include "support/PostedMessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace
{
// Every value a broken automation lane or controller could send that is not a number.
struct Broken
{
    const char* name;
    float value;
};
const Broken brokenValues[]{{"NaN", std::numeric_limits<float>::quiet_NaN()},
                            {"PlusInfinity", std::numeric_limits<float>::infinity()},
                            {"MinusInfinity", -std::numeric_limits<float>::infinity()}};

// How a value reaches a parameter: the host's process call and controller
// (both end in setValueNotifyingHost), or the bare setValue a host may call.
enum class Path
{
    notifyingHost,
    bareSetValue
};

// What a listener such as an attachment was told last.
struct LastTold : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int, float v) override
    {
        value = v;
        ++calls;
    }
    void parameterGestureChanged(int, bool) override {}
    // Lies outside the normalised range of 0 to 1, so a listener that was never called cannot pass
    // for one that was told a held value.
    float value = -1.0f;
    int calls = 0;
};

// A value off every parameter's default, so that keeping it is not mistaken for a reset.
float startValueFor(juce::RangedAudioParameter& p)
{
    const int steps = p.getNumSteps();
    const float v = p.getDefaultValue() < 0.5f ? 0.75f : 0.25f;
    // Discrete parameters are moved onto a step, so the value is one they can really hold. With
    // six steps and a default of 0, 0.75 x 5 = 3.75 rounds to 4 and gives 0.8. The test for more
    // than one step keeps the divisor from being zero.
    return p.isDiscrete() && steps > 1 ? std::round(v * (float)(steps - 1)) / (float)(steps - 1) : v;
}

// GoogleTest builds a new fixture for each case, so every combination starts with its own
// processor and no value carries over.
class NonFiniteParameter : public ::testing::TestWithParam<std::tuple<Broken, Path>>
{
protected:
    void write(juce::RangedAudioParameter& p, float v) const
    {
        if (std::get<1>(GetParam()) == Path::notifyingHost)
            p.setValueNotifyingHost(v);
        else
            p.setValue(v);
    }
    float broken() const { return std::get<0>(GetParam()).value; }

    VekAudioProcessor processor;
};

TEST_P(NonFiniteParameter, EveryParameterKeepsItsValue)
{
    int checked = 0;
    for (auto* base : processor.getParameters())
    {
        // The cast to a reference throws on a mismatch, so a parameter of another kind fails the
        // test and is not skipped.
        auto& p = dynamic_cast<juce::RangedAudioParameter&>(*base);
        SCOPED_TRACE(p.paramID.toStdString());
        p.setValueNotifyingHost(startValueFor(p));
        const float before = p.getValue();
        // Two copies of the value are compared: the normalised one held by the parameter and the
        // plain one behind the raw pointer. A write could spoil either alone.
        const float rawBefore = processor.parameters.getRawParameterValue(p.paramID)->load();

        write(p, broken());

        // Exact comparison is intended. A stored NaN equals nothing, itself included, so it would
        // fail here.
        EXPECT_EQ(p.getValue(), before);
        EXPECT_EQ(processor.parameters.getRawParameterValue(p.paramID)->load(), rawBefore);
        ++checked;
    }
    // Catches a loop that visited too few parameters, which would otherwise pass without having
    // tested them.
    EXPECT_EQ(checked, param::count);
}

TEST_P(NonFiniteParameter, ListenersAreLeftWithTheKeptValue)
{
    auto& p = *processor.parameters.getParameter("amount");
    // Set before the listener is added, so the 0.3 it hears later can only come from the answer to
    // the broken write.
    p.setValueNotifyingHost(0.3f);
    LastTold listener;
    p.addListener(&listener);

    write(p, broken());
    // Told at once, on the thread that wrote, before an attachment would deliver what it heard...
    if (std::get<1>(GetParam()) == Path::notifyingHost)
    {
        EXPECT_FLOAT_EQ(listener.value, 0.3f);
    }

    // ...and once more afterwards, for the host's side of the wrapper.
    const int callsBefore = listener.calls;
    // On the bare setValue path this is the first notification the test insists on, since the
    // immediate check above is skipped there.
    deliverPostedMessages();
    EXPECT_GT(listener.calls, callsBefore);
    EXPECT_FLOAT_EQ(listener.value, 0.3f);
    // The listener is a local that dies before the fixture's processor, so it must be removed or
    // the parameter would keep a dangling pointer.
    p.removeListener(&listener);
}

std::string nameOf(const ::testing::TestParamInfo<std::tuple<Broken, Path>>& info)
{
    // Test names may hold only letters, digits and underscores, which is why the table spells out
    // PlusInfinity. A full name reads NaN_BareSetValue.
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == Path::notifyingHost ? "_NotifyingHost" : "_BareSetValue");
}

INSTANTIATE_TEST_SUITE_P(Writes, NonFiniteParameter,
                         ::testing::Combine(::testing::ValuesIn(brokenValues),
                                            ::testing::Values(Path::notifyingHost, Path::bareSetValue)),
                         nameOf);

TEST(NonFiniteParameterConversion, ANumberThatIsNotOneConvertsToTheHeldValue)
{
    VekAudioProcessor processor;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The values for stepped parameters sit on a step, so they are held unchanged: 0.6 is step 3
    // of 0 to 5 for dlydiv, and 10/59 is position 10 of 0 to 59 for city.
    for (const auto& [id, normalised] : {std::pair{"amount", 0.3f},
                                         {"eq2g", 0.75f},
                                         {"power", 0.0f},
                                         {"dlydiv", 0.6f},
                                         {"city", 10.0f / 59.0f}})
    {
        SCOPED_TRACE(id);
        auto& p = *processor.parameters.getParameter(id);
        p.setValueNotifyingHost(normalised);
        const float plain = processor.parameters.getRawParameterValue(id)->load();
        EXPECT_FLOAT_EQ(p.convertFrom0to1(nan), plain);
        EXPECT_FLOAT_EQ(p.convertTo0to1(nan), p.getValue());
        // Finite values convert as before.
        EXPECT_FLOAT_EQ(p.convertFrom0to1(normalised), plain);
    }
}

TEST(NonFiniteParameterConversion, RangesStepsAndTextsAreTheFrameworksOwn)
{
    VekAudioProcessor processor;
    auto* amount = processor.parameters.getParameter("amount");
    EXPECT_FLOAT_EQ(amount->getNormalisableRange().interval, 0.0001f);
    EXPECT_EQ(amount->getText(0.25f, 32), "0.2500");
    // Snapping to the interval of 0.0001 turns 1234.56 intervals into 1235, hence 0.1235.
    EXPECT_FLOAT_EQ(amount->convertFrom0to1(0.123456f), 0.1235f);
    auto* gain = processor.parameters.getParameter("eq1g");
    // The range runs from -12 to 12, so 0.75 gives -12 + 0.75 x 24 = 6.
    EXPECT_FLOAT_EQ(gain->convertFrom0to1(0.75f), 6.0f);
    EXPECT_EQ(gain->getText(0.75f, 32), "6.00");
    auto* division = processor.parameters.getParameter("dlydiv");
    EXPECT_EQ(division->getNumSteps(), 6);
    EXPECT_EQ(division->getText(0.6f, 32), "1/8D");
    EXPECT_EQ(processor.parameters.getParameter("nspu")->getNumSteps(), 2);
}

TEST(NonFiniteParameterThreads, AWriteFromTheAudioThreadLeavesTheValueAndIsAnsweredOnTheMessageThread)
{
    VekAudioProcessor processor;
    auto& p = *processor.parameters.getParameter("crush");
    p.setValueNotifyingHost(0.4f);
    LastTold listener;
    p.addListener(&listener);

    // Joining before the checks matters: the listener's members are plain variables, and the join
    // makes the other thread's writes to them visible here.
    std::thread audio([&] { p.setValueNotifyingHost(std::numeric_limits<float>::infinity()); });
    audio.join();
    EXPECT_FLOAT_EQ(listener.value, 0.4f);
    deliverPostedMessages();
    EXPECT_FLOAT_EQ(listener.value, 0.4f);
    EXPECT_FLOAT_EQ(p.getValue(), 0.4f);
    p.removeListener(&listener);
}
} // namespace
