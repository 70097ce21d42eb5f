/*
 * Pins what a host sees of the plug-in's parameters: their order, ids, names, defaults, kinds and
 * texts. Most tests walk the expectedParameters table and compare each entry with the hosted
 * parameter found by index or id, while a few literal lists guard against an error in the table
 * itself. Nothing is prepared or rendered here. The tests rely on the fixture to put the defaults
 * back after a test has changed values.
 */
#include "HostFixture.h"

namespace korvalen::hosttest
{

class ParameterList : public HostedKorvalenTest
{
};

TEST_F(ParameterList, PluginIsNamedKorvalen)
{
    EXPECT_EQ(plugin().getName(), "KORVALEN");
}

TEST_F(ParameterList, HostSeesThePluginsParametersInOrderThenTheBypass)
{
    const auto& expected = expectedParameters();
    // Fatal, like the size check below, because the loop indexes both lists with the same counter.
    ASSERT_EQ(expected.size(), 85u);

    const auto hosted = plugin().parameters();
    ASSERT_EQ(hosted.size(), 86);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE("index " + std::to_string(i) + ", " + expected[i].id.toStdString());
        auto* parameter = hosted[(int)i];
        // The host knows a parameter by its hosted id rather than by the plug-in's text id, so
        // both sides are compared in that form.
        EXPECT_EQ(HostedPlugin::hostedIdOf(*parameter), HostedPlugin::hostedIdFor(expected[i].id));
        EXPECT_EQ(parameter->getName(1024), expected[i].name);
        EXPECT_TRUE(parameter->isAutomatable());
        EXPECT_EQ(parameter->getLabel(), "");
    }

    // The bypass is the 86th entry, at index 85, so it does not shift the index of any parameter
    // before it.
    auto* bypass = hosted.getLast();
    EXPECT_EQ(bypass, plugin().instance().getBypassParameter());
    EXPECT_EQ(bypass->getName(1024), "Bypass");
}

TEST_F(ParameterList, LandmarkIndices)
{
    const auto hosted = plugin().parameters();
    // The highest landmark is index 84, so 85 entries are enough to index without the bypass.
    ASSERT_GE(hosted.size(), 85);

    // Each equaliser band takes seven places from index 25 on: band 8 starts at 25 + 7 * 7 = 74
    // and ends at 80, which puts power at 81. A parameter added in the middle moves every landmark
    // after it.
    const std::pair<int, const char*> landmarks[]{{0, "amount"}, {17, "dlydiv"}, {24, "nspu"},
                                                  {25, "eq1f"},  {31, "eq1ch"},  {74, "eq8f"},
                                                  {80, "eq8ch"}, {81, "power"},  {84, "city"}};

    for (const auto& [index, id] : landmarks)
        EXPECT_EQ(HostedPlugin::hostedIdOf(*hosted[index]), HostedPlugin::hostedIdFor(id)) << id;
}

TEST_F(ParameterList, DefaultsAsNormalisedValuesAndText)
{
    for (const auto& expected : expectedParameters())
    {
        SCOPED_TRACE(expected.id.toStdString());
        auto* parameter = plugin().findParameter(expected.id);
        ASSERT_NE(parameter, nullptr);

        EXPECT_NEAR(parameter->getDefaultValue(), expected.defaultNormalised(), 1.0e-6);
        // The current value must equal the default as well, which holds only while no earlier test
        // leaves a change behind.
        EXPECT_NEAR(parameter->getValue(), expected.defaultNormalised(), 1.0e-6);
        EXPECT_EQ(parameter->getText(parameter->getDefaultValue(), 1024), expected.defaultText());
    }
}

TEST_F(ParameterList, DefaultTextsWrittenOut)
{
    // A few literal texts, so that the formatting itself is pinned and not only re-derived.
    const std::pair<const char*, const char*> cases[]{
        {"amount", "0.5000"}, {"rate", "0.6200"}, {"mix", "1.0000"},  {"imgxov", "0.3500"},
        {"eq3f", "0.3200"},   {"eq8f", "0.8700"}, {"eq1g", "0.00"},   {"eq5q", "0.4500"},
        {"power", "On"},      {"nspu", "Off"},    {"dlydiv", "FREE"}, {"srate", "OFF"},
        {"aux", "OFF"},       {"city", "SLOT 1"}, {"eq2t", "BELL"},   {"eq7ch", "STEREO"},
    };

    for (const auto& [id, text] : cases)
        EXPECT_EQ(plugin().getText(id), text) << id;
}

TEST_F(ParameterList, KindsAsTheHostSeesThem)
{
    for (const auto& expected : expectedParameters())
    {
        SCOPED_TRACE(expected.id.toStdString());
        auto* parameter = plugin().findParameter(expected.id);
        ASSERT_NE(parameter, nullptr);

        switch (expected.kind)
        {
        case Kind::unit:
            EXPECT_FALSE(parameter->isDiscrete());
            EXPECT_EQ(parameter->getText(0.0f, 1024), "0.0000");
            EXPECT_EQ(parameter->getText(1.0f, 1024), "1.0000");
            // Five decimals go in and four come out, which shows that the text is rounded and not
            // cut to 0.1234.
            EXPECT_EQ(parameter->getText(0.12345f, 1024), "0.1235");
            break;

        case Kind::bandGain:
            EXPECT_FALSE(parameter->isDiscrete());
            EXPECT_EQ(parameter->getText(0.0f, 1024), "-12.00");
            EXPECT_EQ(parameter->getText(1.0f, 1024), "12.00");
            // The range is 24 dB wide, so 0.75 gives -12 + 0.75 * 24 = 6.
            EXPECT_EQ(parameter->getText(0.75f, 1024), "6.00");
            break;

        case Kind::toggle:
            EXPECT_TRUE(parameter->isDiscrete());
            EXPECT_EQ(parameter->getNumSteps(), 2);
            EXPECT_EQ(parameter->getText(0.0f, 1024), "Off");
            EXPECT_EQ(parameter->getText(1.0f, 1024), "On");
            break;

        case Kind::choice:
            EXPECT_TRUE(parameter->isDiscrete());
            // One step per entry, so that a host can reach each choice and nothing between two of
            // them.
            EXPECT_EQ(parameter->getNumSteps(), expected.choices.size());
            break;
        }
    }
}

TEST_F(ParameterList, ChoiceTextsInOrderBothWays)
{
    for (const auto& expected : expectedParameters())
    {
        if (expected.kind != Kind::choice)
            continue;

        SCOPED_TRACE(expected.id.toStdString());
        auto* parameter = plugin().findParameter(expected.id);
        ASSERT_NE(parameter, nullptr);
        // Choices are spread evenly over 0..1, so the divisor is one less than their number: three
        // choices sit at 0, 0.5 and 1. It needs at least two choices, or it would be zero.
        const auto last = (float)(expected.choices.size() - 1);

        for (int i = 0; i < expected.choices.size(); ++i)
        {
            EXPECT_EQ(parameter->getText((float)i / last, 1024), expected.choices[i]);
            EXPECT_NEAR(parameter->getValueForText(expected.choices[i]), (float)i / last, 1.0e-6);
        }
    }
}

TEST_F(ParameterList, ValuesSetByTheHostReadBack)
{
    // The assignment goes in as one string, and the text is read back through the id, which may
    // differ from the name used in the assignment.
    struct Case
    {
        const char* assignment;
        const char* id;
        const char* text;
    };

    // Covers plain numbers, choice texts, a switch, a parameter addressed by its display name and
    // the form with a hash sign. Each case uses an id of its own, so the values that pile up
    // during the loop do not disturb each other.
    const Case cases[]{{"mix=0.25", "mix", "0.2500"},     {"eq4g=-6.5", "eq4g", "-6.50"},
                       {"dlydiv=1/8D", "dlydiv", "1/8D"}, {"city=SLOT 37", "city", "SLOT 37"},
                       {"power=Off", "power", "Off"},     {"Low Cut=0.8", "locut", "0.8000"},
                       {"eq6t=#1", "eq6t", "NOTCH"},      {"aux=ROOM", "aux", "ROOM"}};

    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_TRUE(plugin().applySetting(c.assignment, error)) << error;
        EXPECT_EQ(plugin().getText(c.id), c.text) << c.assignment;
    }

    juce::String error;
    // An unknown name has to be reported as a failure rather than passed over.
    EXPECT_FALSE(plugin().applySetting("nosuchparameter=1", error));
}

} // namespace korvalen::hosttest
