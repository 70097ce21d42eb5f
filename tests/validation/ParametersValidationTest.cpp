/*
 * Checks the plug-in's parameter list as a host sees it: ids, names, defaults, and the conversion
 * between values and text. The tests share one loaded instance and only query it, so they do not
 * depend on their order. Stepped parameters must convert back exactly, while continuous ones are
 * allowed an error derived from the decimals they display.
 */
#include "ValidationFixture.h"

#include <cmath>
#include <set>

namespace korvalen::validation
{
namespace
{
class ParametersValidation : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { shared = loadPlugin(); }
    static void TearDownTestSuite() { shared.reset(); }
    // A failed load leaves the pointer null; the fatal assertion here then keeps the test body
    // from running and dereferencing it.
    void SetUp() override { ASSERT_NE(shared, nullptr); }

    static std::unique_ptr<HostedPlugin> shared;
};

std::unique_ptr<HostedPlugin> ParametersValidation::shared;

// Counts the digits straight after the first point and stops at a unit: "12.50 dB" gives 2, "440
// Hz" gives 0.
int decimalsOf(const juce::String& text)
{
    const int point = text.indexOfChar('.');

    if (point < 0)
        return 0;

    int digits = 0;

    while (point + 1 + digits < text.length() && juce::CharacterFunctions::isDigit(text[point + 1 + digits]))
        ++digits;

    return digits;
}

// One display step in normalised terms, from what the plug-in shows at both ends of the range.
float displayStep(const juce::AudioProcessorParameter& parameter)
{
    const auto low = parameter.getText(0.0f, 1024), high = parameter.getText(1.0f, 1024);
    const double span = std::abs(high.getDoubleValue() - low.getDoubleValue());
    const int decimals = juce::jmax(decimalsOf(low), decimalsOf(high));

    // Texts without numbers both read as 0 and leave no span to divide by, so a fixed step is
    // used. The negated test catches NaN too.
    if (!(span > 0.0))
        return 1.0e-3f;

    // A range shown as "0.0" to "10.0" has one decimal and a span of 10, so a step is 0.1 / 10 =
    // 0.01.
    return (float)(std::pow(10.0, -decimals) / span);
}
} // namespace

TEST_F(ParametersValidation, IdsUniqueNamesNonEmptyDefaultsInRange)
{
    const auto all = shared->parameters();
    ASSERT_GT(all.size(), 1);
    std::set<juce::String> ids, names;

    for (auto* parameter : all)
    {
        const auto id = HostedPlugin::hostedIdOf(*parameter);
        const auto name = parameter->getName(1024);
        SCOPED_TRACE(name.toStdString() + " (" + id.toStdString() + ")");

        EXPECT_TRUE(id.isNotEmpty());
        // insert reports false in second when the entry is already in the set.
        EXPECT_TRUE(ids.insert(id).second) << "duplicate id";
        EXPECT_TRUE(name.trim().isNotEmpty());
        EXPECT_TRUE(names.insert(name).second) << "duplicate name";

        const float defaultValue = parameter->getDefaultValue();
        EXPECT_TRUE(std::isfinite(defaultValue));
        EXPECT_GE(defaultValue, 0.0f);
        EXPECT_LE(defaultValue, 1.0f);
        EXPECT_EQ(snapped(*parameter, defaultValue), defaultValue) << "default between steps";

        const float value = parameter->getValue();
        EXPECT_TRUE(std::isfinite(value) && value >= 0.0f && value <= 1.0f) << value;
    }
}

// Every step of a choice or switch survives value -> text -> value exactly, under a text of its own.
TEST_F(ParametersValidation, SteppedTextRoundTripIsExact)
{
    int stepped = 0;

    for (auto* parameter : shared->parameters())
    {
        if (!isStepped(*parameter))
            continue;

        ++stepped;
        SCOPED_TRACE(parameter->getName(1024).toStdString());
        const int steps = parameter->getNumSteps();
        ASSERT_LE(steps, 1000);
        std::set<juce::String> texts;

        for (int k = 0; k < steps; ++k)
        {
            // Spreads the steps evenly over 0 to 1: three steps give 0, 0.5 and 1. Dividing by
            // steps - 1 needs at least two steps.
            const float value = (float)k / (float)(steps - 1);
            const auto text = parameter->getText(value, 1024);
            EXPECT_TRUE(text.isNotEmpty()) << "step " << k;
            EXPECT_TRUE(texts.insert(text).second) << "step " << k << " shares the text " << text;
            EXPECT_EQ(parameter->getValueForText(text), value) << "step " << k << " \"" << text << "\"";
        }
    }

    // Guards against passing without having checked a single parameter.
    EXPECT_GT(stepped, 0);
}

// A continuous value comes back within one display step, and its text is then stable.
TEST_F(ParametersValidation, ContinuousTextRoundTripIsWithinOneStep)
{
    // A fixed seed, so every run tries the same values.
    juce::Random random(2024);
    int continuous = 0;

    for (auto* parameter : shared->parameters())
    {
        if (isStepped(*parameter))
            continue;

        ++continuous;
        SCOPED_TRACE(parameter->getName(1024).toStdString());
        const float step = displayStep(*parameter);
        std::vector<float> values{0.0f, 1.0f, 0.5f, parameter->getDefaultValue()};

        for (int i = 0; i < 16; ++i)
            values.push_back(random.nextFloat());

        for (float value : values)
        {
            const auto text = parameter->getText(value, 1024);
            const float back = parameter->getValueForText(text);
            EXPECT_TRUE(text.isNotEmpty());
            // The small extra margin absorbs float rounding when the error is right at one step.
            EXPECT_NEAR(back, value, step * 1.001f + 1.0e-6f) << "\"" << text << "\"";
            // The value may shift slightly on the first conversion, but showing the converted
            // value again must give the same text, or it would drift with each edit.
            EXPECT_EQ(parameter->getText(back, 1024), text) << value;
        }
    }

    EXPECT_GT(continuous, 0);
}

} // namespace korvalen::validation
