/*
 * Checks how the processor saves its parameters and how it takes a saved state back. Blocks come
 * from a processor's own save, from the framework's XML writer or from bytes laid out by hand;
 * each goes through setStateInformation, after which the raw parameter values, a second save or
 * the sound are examined. A readable state is applied child by child, while a block that is
 * refused has to leave the values as they stood. Tests of refusal therefore set recognisable
 * values first.
 */
#include <gtest/gtest.h>

#include "engine/VekAudioProcessor.h"
#include "support/ProcessorHarness.h"

namespace
{
juce::MemoryBlock stateOf(VekAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

// Gives an empty block when the text does not parse, so a slip in a literal would make a test load
// nothing instead of the state it spells out.
juce::MemoryBlock binaryFromXml(const juce::String& xmlText)
{
    juce::MemoryBlock block;
    if (auto xml = juce::parseXML(xmlText))
        juce::AudioProcessor::copyXmlToBinary(*xml, block);
    return block;
}

// Values are listed in parameter index order, so two processors can be compared element by
// element.
std::vector<float> allRawValues(VekAudioProcessor& p)
{
    std::vector<float> v;
    for (int i = 0; i < param::count; ++i)
        v.push_back(p.parameters.getRawParameterValue(param::idOf(i))->load());
    return v;
}

// The host-facing setter takes a value from 0 to 1, so the plain value is converted through the
// parameter's own range. The id must exist, as the pointer is used unchecked.
void setPlain(VekAudioProcessor& p, const juce::String& id, float plain)
{
    auto* prm = p.parameters.getParameter(id);
    prm->setValueNotifyingHost(prm->convertTo0to1(plain));
}

// The same seed gives the same values on every run, so a failure can be repeated.
void randomise(VekAudioProcessor& p, int seed)
{
    juce::Random r(seed);
    for (auto* prm : p.getParameters())
        prm->setValueNotifyingHost(r.nextFloat());
}

TEST(SavedState, BlockLayoutIsTheFrameworkBinaryXml)
{
    VekAudioProcessor p;
    const auto block = stateOf(p);
    ASSERT_GT(block.getSize(), 9u);
    const auto* bytes = static_cast<const uint8_t*>(block.getData());
    EXPECT_EQ(bytes[0], 0x56);
    EXPECT_EQ(bytes[1], 0x43);
    EXPECT_EQ(bytes[2], 0x32);
    EXPECT_EQ(bytes[3], 0x21);
    // The length is stored lowest byte first. The last byte is widened to unsigned before the
    // shift, because 128 or more shifted by 24 would not fit a signed int. The 9 bytes left out
    // are the four of the magic number, these four and the closing zero: 300 bytes of text make a
    // block of 309.
    const uint32_t length = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | ((uint32_t)bytes[7] << 24);
    EXPECT_EQ(length, block.getSize() - 9);
    EXPECT_EQ(bytes[block.getSize() - 1], 0);

    const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int)block.getSize());
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("PARAMS"));
    // The count is written out, so adding or removing a parameter fails here until the number is
    // changed too.
    EXPECT_EQ(xml->getNumChildElements(), 85);
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_TRUE(child->hasTagName("PARAM"));
        EXPECT_TRUE(child->hasAttribute("id"));
        EXPECT_TRUE(child->hasAttribute("value"));
    }
}

TEST(SavedState, RoundTripRestoresEveryParameter)
{
    VekAudioProcessor source;
    randomise(source, 7);
    const auto block = stateOf(source);

    VekAudioProcessor target;
    target.setStateInformation(block.getData(), (int)block.getSize());
    // The comparison is exact, so the saved text must carry enough digits to give back the very
    // same float.
    EXPECT_EQ(allRawValues(target), allRawValues(source));

    // The restored processor saves the same block again.
    EXPECT_EQ(stateOf(target), block);
}

TEST(SavedState, PartialStateKeepsTheParametersItDoesNotName)
{
    VekAudioProcessor p;
    setPlain(p, "city", 7.0f);
    setPlain(p, "eq3g", 4.5f);
    const auto block = binaryFromXml(R"(<PARAMS><PARAM id="mix" value="0.25"/></PARAMS>)");
    p.setStateInformation(block.getData(), (int)block.getSize());

    EXPECT_FLOAT_EQ(p.parameters.getRawParameterValue("mix")->load(), 0.25f);
    EXPECT_FLOAT_EQ(p.parameters.getRawParameterValue("city")->load(), 7.0f);
    EXPECT_FLOAT_EQ(p.parameters.getRawParameterValue("eq3g")->load(), 4.5f);
    // A child is added for every parameter, so the next save is complete.
    const auto xml = juce::AudioProcessor::getXmlFromBinary(stateOf(p).getData(), (int)stateOf(p).getSize());
    EXPECT_EQ(xml->getNumChildElements(), 85);
}

TEST(SavedState, ChildWithoutValueTakesTheDefault)
{
    VekAudioProcessor p;
    // Moved off the default first, so that 0.6 afterwards can only come from the load. A parameter
    // with no child at all keeps its value instead, as the partial state shows.
    setPlain(p, "filter", 0.1f);
    const auto block = binaryFromXml(R"(<PARAMS><PARAM id="filter"/></PARAMS>)");
    p.setStateInformation(block.getData(), (int)block.getSize());
    EXPECT_FLOAT_EQ(p.parameters.getRawParameterValue("filter")->load(), 0.6f);
}

TEST(SavedState, UnknownIdsAreIgnoredAndNotSavedAgain)
{
    VekAudioProcessor p;
    // Three kinds of stray child: an id no parameter has, a PARAM without an id, and another tag
    // that names a real parameter. The last must not move amount to 0.9.
    const auto restored = binaryFromXml("<PARAMS><PARAM id=\"mix\" value=\"0.25\"/>"
                                        "<PARAM id=\"nosuchparameter\" value=\"0.5\"/><PARAM value=\"0.5\"/>"
                                        "<OTHER id=\"amount\" value=\"0.9\"/></PARAMS>");
    p.setStateInformation(restored.getData(), (int)restored.getSize());
    EXPECT_FLOAT_EQ(p.parameters.getRawParameterValue("mix")->load(), 0.25f);
    EXPECT_FLOAT_EQ(p.parameters.getRawParameterValue("amount")->load(), param::defaultOf(param::amount));

    const auto block = stateOf(p);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int)block.getSize());
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getNumChildElements(), param::count);
    EXPECT_EQ(xml->getChildByAttribute("id", "nosuchparameter"), nullptr);
    for (auto* child : xml->getChildIterator())
        EXPECT_TRUE(child->hasTagName("PARAM") && child->getStringAttribute("id").isNotEmpty());
}

TEST(SavedState, RejectedBlocksChangeNothing)
{
    VekAudioProcessor p;
    // With random values in place, a refused block that reset the parameters to their defaults
    // would show up.
    randomise(p, 3);
    const auto before = allRawValues(p);

    auto good = stateOf(p);
    std::vector<juce::MemoryBlock> blocks;
    // The layout and the XML are sound here; only the root tag is wrong.
    blocks.push_back(binaryFromXml(R"(<OTHER><PARAM id="mix" value="0.1"/></OTHER>)"));
    blocks.push_back(juce::MemoryBlock(8, true));
    // The header still announces the full length, so the size passed in has to limit what is read.
    blocks.push_back(juce::MemoryBlock(good.getData(), good.getSize() / 2)); // truncated
    juce::MemoryBlock wrongMagic(good);
    // Turns the first byte from 0x56 into 0xa9 and leaves a complete state behind it, so the magic
    // number alone must cause the refusal.
    static_cast<uint8_t*>(wrongMagic.getData())[0] ^= 0xff;
    blocks.push_back(wrongMagic);
    juce::MemoryBlock garbage(4096);
    juce::Random r(11);
    for (size_t i = 0; i < garbage.getSize(); ++i)
        static_cast<uint8_t*>(garbage.getData())[i] = (uint8_t)r.nextInt(256);
    blocks.push_back(garbage);

    for (const auto& b : blocks)
        p.setStateInformation(b.getData(), (int)b.getSize());
    p.setStateInformation(nullptr, 0);
    // The pointer leads to a valid state, but a size of zero means none of it may be used.
    p.setStateInformation(good.getData(), 0);

    EXPECT_EQ(allRawValues(p), before);
}

TEST(SavedState, NonFiniteValuesLeaveTheParameterAsItWas)
{
    VekAudioProcessor p;
    setPlain(p, "mix", 0.3f);
    setPlain(p, "eq1g", 5.0f);
    setPlain(p, "city", 9.0f);
    setPlain(p, "power", 0.0f);
    // The value 1e39 fits a double but not a float, whose largest is about 3.4e38, so a check made
    // before narrowing would let it through. The 7 for drive is finite and so is accepted, then
    // limited to 1.
    const auto block = binaryFromXml(R"(<PARAMS><PARAM id="mix" value="nan"/><PARAM id="eq1g" value="-inf"/>)"
                                     R"(<PARAM id="city" value="1e999"/><PARAM id="power" value="1e39"/>)"
                                     R"(<PARAM id="drive" value="7"/></PARAMS>)");
    p.setStateInformation(block.getData(), (int)block.getSize());

    EXPECT_FLOAT_EQ(p.parameters.getRawParameterValue("mix")->load(), 0.3f);
    EXPECT_FLOAT_EQ(p.parameters.getRawParameterValue("eq1g")->load(), 5.0f);
    EXPECT_FLOAT_EQ(p.parameters.getRawParameterValue("city")->load(), 9.0f);
    EXPECT_FLOAT_EQ(p.parameters.getRawParameterValue("power")->load(), 0.0f); // infinite as a float
    EXPECT_FLOAT_EQ(p.parameters.getRawParameterValue("drive")->load(), 1.0f); // clamped by the range

    // What is saved next holds the kept values, not the text that was refused.
    juce::MemoryBlock saved;
    p.getStateInformation(saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), (int)saved.getSize());
    ASSERT_NE(xml, nullptr);
    EXPECT_FLOAT_EQ((float)xml->getChildByAttribute("id", "mix")->getDoubleAttribute("value"), 0.3f);
    for (auto* child : xml->getChildIterator())
        EXPECT_TRUE(std::isfinite(child->getDoubleAttribute("value"))) << child->getStringAttribute("id");

    for (float v : allRawValues(p))
        EXPECT_TRUE(std::isfinite(v));
}

// Builds the binary block by hand, so that the framework's writer never
// tidies what a hostile file would hold.
juce::MemoryBlock rawBinaryXml(const std::string& utf8)
{
    // Written lowest byte first, this gives 56 43 32 21, the magic bytes the layout test expects.
    // The length written next includes the closing zero: "<a>" gives a length of 4 in a block of
    // 12 bytes.
    juce::MemoryOutputStream out;
    out.writeInt(0x21324356);
    out.writeInt((int)utf8.size() + 1);
    out.write(utf8.data(), utf8.size());
    out.writeByte(0);
    return out.getMemoryBlock();
}

TEST(SavedState, DeeplyNestedBlocksAreIgnoredWithoutRecursing)
{
    // Each level repeated 200000 times; the later ones try to hide the depth
    // from a scanner that does not read tags as the parser does.
    const char* levels[]{"<a>",
                         "<a x=\"/>\">",
                         "<a x='</a>'>",
                         "<a>text /> more",
                         "<a><!-- </a> -->",
                         "<a><![CDATA[</a>]]>",
                         "<a><?pi </a> ?>"};
    // Every variant opens one element per repeat and closes none: the "/>" and "</a>" in them sit
    // in quotes, plain text, a comment, CDATA or a processing instruction, where they are not
    // tags. Counting them as closings would make the depth look like one.
    for (const char* level : levels)
    {
        VekAudioProcessor p;
        setPlain(p, "mix", 0.3f);
        std::string text = "<PARAMS>";
        for (int i = 0; i < 200000; ++i)
            text += level;
        const auto block = rawBinaryXml(text);
        // Returning from this call matters as much as the value checked after it, since recursing
        // through 200000 levels could exhaust the stack.
        p.setStateInformation(block.getData(), (int)block.getSize());
        EXPECT_FLOAT_EQ(p.parameters.getRawParameterValue("mix")->load(), 0.3f) << level;
    }
}

TEST(SavedState, ShallowBlocksWithCommentsAndQuotedMarkupStillLoad)
{
    VekAudioProcessor p;
    // The reverse case: everything that looks nested is commented out, quoted or in CDATA, and the
    // real depth is two, PARAM inside PARAMS. A depth check that took those for tags could refuse
    // a valid state.
    const auto block = rawBinaryXml(R"(<?xml version="1.0"?><!-- <a><a><a> --><PARAMS note="<<<" other='/>'>)"
                                    R"(<![CDATA[<b><b>]]><PARAM id="mix" value="0.25"/></PARAMS>)");
    p.setStateInformation(block.getData(), (int)block.getSize());
    EXPECT_FLOAT_EQ(p.parameters.getRawParameterValue("mix")->load(), 0.25f);
}

TEST(SavedState, TextCutInsideAMultiByteCharacterIsIgnored)
{
    VekAudioProcessor p;
    setPlain(p, "mix", 0.3f);
    // A complete PARAMS element comes before the cut, so mix staying at 0.3 rather than 0.25 shows
    // that the block is refused whole.
    std::string text = R"(<PARAMS><PARAM id="mix" value="0.25"/></PARAMS><x y=")";
    // The lead byte 0xe2 announces three bytes, so a decoder relying on it would take the closing
    // zero for the third and run on past the end.
    text += "\xe2\x82"; // the first two bytes of a three-byte character
    const auto block = rawBinaryXml(text);
    p.setStateInformation(block.getData(), (int)block.getSize());
    EXPECT_FLOAT_EQ(p.parameters.getRawParameterValue("mix")->load(), 0.3f);
}

TEST(SavedState, RestoredStateReachesTheAudioThread)
{
    ProcessorHarness h(48000.0, 256);
    h.setAllStagesAtRest();
    h.prepare();
    const auto block =
        binaryFromXml(R"(<PARAMS><PARAM id="slam" value="nan"/><PARAM id="width" value="inf"/></PARAMS>)");
    // Loaded after prepare, so the values meet a processor that is already set up to run. A NaN or
    // infinity that got through to the stages could spread into the output, which is why every
    // sample is checked.
    h.proc.setStateInformation(block.getData(), (int)block.getSize());
    auto out = h.processCopy(signals::sine(440.0, 0.5f, 48000.0, 4096));
    EXPECT_TRUE(signals::allFinite(out));
}
} // namespace
