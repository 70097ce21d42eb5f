/*
 * Checks that saved state comes back whole and that damaged state does no harm. Two layers are
 * exercised: getState and setState carry the host's block, while getPluginState and setPluginState
 * carry the plug-in's own binary XML, which the tests also build or corrupt by hand. The damage
 * tests first move parameters off their defaults, so that a block applied in part or a silent
 * reset shows up in the texts. Where any outcome is acceptable, they ask only for finite values in
 * range and finite audio.
 */
#include "HostFixture.h"

#include <cmath>
#include <set>

namespace korvalen::hosttest
{

class SavedState : public HostedKorvalenTest
{
protected:
    // Sets every parameter of ours to a random value that is a valid step of its kind.
    static void randomise(HostedPlugin& hosted, juce::Random& random)
    {
        // Goes through the plug-in's own table, so the host's bypass is left alone and cannot mute
        // a later audio check.
        for (const auto& expected : expectedParameters())
        {
            float value = random.nextFloat();

            // Switches and choices must land exactly on a step, or the value would be snapped and
            // the comparison after loading would be off. With five choices, a draw of 3 gives 3 /
            // 4 = 0.75.
            if (expected.kind == Kind::toggle)
                value = random.nextBool() ? 1.0f : 0.0f;
            else if (expected.kind == Kind::choice)
                value = (float)random.nextInt(expected.choices.size()) / (float)(expected.choices.size() - 1);

            hosted.setNormalised(expected.id, value);
        }
    }

    static juce::MemoryBlock pluginBlockFor(const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        // Puts the same magic and length header in front of the XML as a real block has, so a test
        // block differs only in its content.
        juce::AudioProcessor::copyXmlToBinary(xml, block);
        return block;
    }

    static ::testing::AssertionResult allValuesFiniteAndInRange(HostedPlugin& hosted)
    {
        for (auto* parameter : hosted.parameters())
        {
            const float value = parameter->getValue();

            // NaN is neither below 0 nor above 1, so the range checks alone would let it pass.
            if (!std::isfinite(value) || value < 0.0f || value > 1.0f)
                return ::testing::AssertionFailure() << parameter->getName(64) << " is " << value;
        }

        return ::testing::AssertionSuccess();
    }
};

TEST_F(SavedState, BlockIsBinaryXmlOfEveryParameter)
{
    const auto block = plugin().getPluginState();
    // Four bytes of magic and four of length come before the XML; the size is asserted before the
    // magic is read.
    ASSERT_GE(block.getSize(), 8u);

    const auto* bytes = static_cast<const juce::uint8*>(block.getData());
    EXPECT_EQ(juce::String::fromUTF8(reinterpret_cast<const char*>(bytes), 4), "VC2!");

    auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int)block.getSize());
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("PARAMS"));
    EXPECT_EQ(xml->getNumAttributes(), 0);

    std::set<juce::String> ids;

    for (auto* child : xml->getChildIterator())
    {
        EXPECT_TRUE(child->hasTagName("PARAM"));
        EXPECT_TRUE(child->hasAttribute("value")) << child->getStringAttribute("id");
        ids.insert(child->getStringAttribute("id"));
    }

    // The set would hide an id written twice, and the count would hide a wrong id, so both are
    // checked.
    EXPECT_EQ(xml->getNumChildElements(), 85);
    std::set<juce::String> expectedIds;
    for (const auto& expected : expectedParameters())
        expectedIds.insert(expected.id);
    EXPECT_EQ(ids, expectedIds);
}

TEST_F(SavedState, RoundTripRestoresEveryParameterInAFreshInstance)
{
    // A fixed seed gives the same values on every run, so a failure can be repeated.
    juce::Random random(7321);

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        randomise(plugin(), random);
        const auto saved = plugin().getState();

        // The values are loaded into a new instance, where they can have come only from the block
        // and not from what was set before.
        auto fresh = loadFresh();
        ASSERT_NE(fresh, nullptr);
        fresh->setState(saved.getData(), saved.getSize());

        for (const auto& expected : expectedParameters())
        {
            EXPECT_EQ(fresh->getText(expected.id), plugin().getText(expected.id)) << expected.id;
            // Equal texts prove equality only to the decimals shown; this bounds the difference in
            // the value itself.
            EXPECT_NEAR(fresh->getNormalised(expected.id), plugin().getNormalised(expected.id), 5.0e-4)
                << expected.id;
        }

        EXPECT_TRUE(processesFiniteAudio(*fresh));
    }
}

TEST_F(SavedState, FreshDefaultsSurviveARoundTrip)
{
    auto source = loadFresh();
    ASSERT_NE(source, nullptr);
    juce::Random random(99);
    // The receiving plug-in is moved away from the defaults first, otherwise a setState that did
    // nothing would pass.
    randomise(plugin(), random);

    const auto saved = source->getState();
    plugin().setState(saved.getData(), saved.getSize());

    for (const auto& expected : expectedParameters())
        EXPECT_EQ(plugin().getText(expected.id), expected.defaultText()) << expected.id;
}

TEST_F(SavedState, ParametersMissingFromTheBlockKeepTheirValues)
{
    juce::String error;

    // If loading reset everything before applying the block, amount would read its default 0.5000
    // afterwards instead of 0.9000.
    for (const char* assignment : {"amount=0.9", "eq2g=4.5", "city=SLOT 12", "power=Off", "mix=0.7"})
        ASSERT_TRUE(plugin().applySetting(assignment, error)) << error;

    const auto before = parameterTexts(plugin());

    juce::XmlElement xml("PARAMS");
    auto* mix = xml.createNewChildElement("PARAM");
    mix->setAttribute("id", "mix");
    mix->setAttribute("value", 0.25);
    // An id the plug-in does not know must be skipped without spoiling the entry beside it.
    auto* unknown = xml.createNewChildElement("PARAM");
    unknown->setAttribute("id", "nosuchparameter");
    unknown->setAttribute("value", 0.5);

    const auto block = pluginBlockFor(xml);
    plugin().setPluginState(block.getData(), block.getSize());

    const auto after = parameterTexts(plugin());

    // Only mix was in the block, so only mix may move, from 0.7 to 0.25.
    for (const auto& [id, text] : before)
        EXPECT_EQ(after.at(id), id == "mix" ? juce::String("0.2500") : text) << id;
}

TEST_F(SavedState, DamagedBlocksAreIgnored)
{
    // Returns nothing, because ASSERT_TRUE can be used only in a function that returns void.
    auto applyNonDefaults = []
    {
        juce::String error;

        for (const char* assignment : {"rate=0.3", "eq5f=0.9", "dlydiv=1/4", "stereo=Off", "city=SLOT 5"})
            ASSERT_TRUE(plugin().applySetting(assignment, error)) << error;
    };

    applyNonDefaults();
    const auto before = parameterTexts(plugin());

    // A valid block that would set everything back to the defaults, to cut and damage.
    auto fresh = loadFresh();
    ASSERT_NE(fresh, nullptr);
    const auto defaults = fresh->getPluginState();
    // The block holds its own bytes, so the instance is not needed any longer.
    fresh.reset();

    juce::MemoryBlock garbage(600);
    juce::Random random(4242);
    for (size_t i = 0; i < garbage.getSize(); ++i)
        garbage[i] = (char)random.nextInt(256);

    juce::MemoryBlock garbageWithMagic(garbage);
    // Only the first four bytes are replaced. The block now passes a check of the magic, and the
    // random length and content behind it are put to the test.
    garbageWithMagic.copyFrom("VC2!", 0, 4);

    // Keeps the header but cuts the XML in the middle, so the length field promises more than is
    // there.
    juce::MemoryBlock truncated(defaults.getData(), defaults.getSize() / 2);
    juce::MemoryBlock headerOnly(defaults.getData(), 8);

    // Well-formed XML with a known id and a usable value: only the root's tag is wrong. If the tag
    // were not checked, rate would read 0.9000 instead of 0.3000.
    juce::XmlElement wrongRoot("PRESET");
    auto* child = wrongRoot.createNewChildElement("PARAM");
    child->setAttribute("id", "rate");
    child->setAttribute("value", 0.9);
    const auto wrongRootBlock = pluginBlockFor(wrongRoot);

    // The size is given because the text holds zero bytes, at which a plain string would end. The
    // 25 bytes are 8 of header, 16 of broken XML, matching the 0x10 in the length field, and a
    // closing zero.
    const std::string notXml("VC2!\x10\0\0\0<PARAMS><PARAM i\0", 25);
    const juce::MemoryBlock unparsable(notXml.data(), notXml.size());

    const std::pair<const char*, juce::MemoryBlock> cases[]{
        {"garbage", garbage},
        {"garbage after the magic", garbageWithMagic},
        {"truncated", truncated},
        {"header only", headerOnly},
        {"empty", {}},
        {"wrong root", wrongRootBlock},
        {"unparsable XML", unparsable},
    };

    for (const auto& [name, block] : cases)
    {
        SCOPED_TRACE(name);
        // Set again for each case, so that damage done by one block is not blamed on the next.
        applyNonDefaults();
        plugin().setPluginState(block.getData(), block.getSize());
        EXPECT_EQ(parameterTexts(plugin()), before);
        EXPECT_TRUE(allValuesFiniteAndInRange(plugin()));
        EXPECT_TRUE(processesFiniteAudio(plugin()));
    }

    // The host's own block, damaged, must not reach the plug-in as anything but noise either.
    applyNonDefaults();
    // Goes in through the host's layer this time, unlike the cases above, which reach the
    // plug-in's reader directly.
    plugin().setState(garbage.getData(), garbage.getSize());
    EXPECT_EQ(parameterTexts(plugin()), before);
    EXPECT_TRUE(processesFiniteAudio(plugin()));
}

TEST_F(SavedState, LengthFieldBeyondTheDataIsSurvived)
{
    // The framework's reader clamps the declared length to the data it has, so this block may load.
    auto fresh = loadFresh();
    ASSERT_NE(fresh, nullptr);
    juce::MemoryBlock overlong(fresh->getPluginState());
    fresh.reset();

    // Still positive as a signed 32-bit number, so it tests the size limit and not a check for
    // negative lengths. It overwrites bytes 4 to 7, the length field.
    const juce::uint32 hugeLength = 0x7ffffff0;
    overlong.copyFrom(&hugeLength, 4, 4);
    plugin().setPluginState(overlong.getData(), overlong.getSize());

    EXPECT_TRUE(allValuesFiniteAndInRange(plugin()));
    EXPECT_TRUE(processesFiniteAudio(plugin()));
}

TEST_F(SavedState, NonFiniteAndOutOfRangeValuesAreContained)
{
    // Mixes words for non-finite numbers, finite numbers far outside any range, an empty text and
    // one that is no number at all.
    const char* const values[]{"nan", "NaN", "inf", "-inf", "1e30", "-1e30", "", "abc"};

    for (const char* value : values)
    {
        SCOPED_TRACE(std::string("value \"") + value + "\"");
        // Without this, values left by the previous text would be the starting point of the next.
        resetToDefaults(plugin());

        juce::XmlElement xml("PARAMS");
        // Every parameter gets the bad value, so each kind has its own conversion to 0..1 tested.
        for (const auto& expected : expectedParameters())
        {
            auto* child = xml.createNewChildElement("PARAM");
            child->setAttribute("id", expected.id);
            child->setAttribute("value", value);
        }

        const auto block = pluginBlockFor(xml);
        plugin().setPluginState(block.getData(), block.getSize());

        EXPECT_TRUE(allValuesFiniteAndInRange(plugin()));
        EXPECT_TRUE(processesFiniteAudio(plugin()));

        // What the plug-in saves afterwards must load again and hold only finite values.
        const auto resaved = plugin().getPluginState();
        // A bad value that was only hidden from the host would turn up here, and would come back
        // with the user's next load.
        auto reparsed = juce::AudioProcessor::getXmlFromBinary(resaved.getData(), (int)resaved.getSize());
        ASSERT_NE(reparsed, nullptr);

        for (auto* child : reparsed->getChildIterator())
            EXPECT_TRUE(std::isfinite(child->getDoubleAttribute("value")))
                << child->getStringAttribute("id") << " = " << child->getStringAttribute("value");
    }
}

} // namespace korvalen::hosttest
