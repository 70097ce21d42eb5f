/*
 * Saves and restores the hosted plug-in's state and checks three things: a round trip gives back
 * the same bytes, malformed blocks leave usable values and bounded audio, and states can be set on
 * one thread while another processes. The helpers at the top build the framework's binary XML by
 * hand, so that hostileBlocks can put broken headers and text into it. The tests share one plug-in
 * instance, so each first applies a setting of its own and runs the message loop before it takes
 * reference bytes.
 */
#include "ValidationFixture.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace korvalen::validation
{
namespace
{
// The length counts the terminating zero: for the text <A/> this writes 13 bytes, namely the
// magic, a length of 5, four characters and the zero.
juce::MemoryBlock binaryBlockOf(const juce::String& xmlText)
{
    // The framework's binary XML: magic, byte length, the text and a terminating zero.
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    out.writeInt(0x21324356);
    out.writeInt((int)xmlText.getNumBytesAsUTF8() + 1);
    out << xmlText;
    out.writeByte(0);
    return block;
}

juce::String paramsWith(const juce::String& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PARAMS>" + children + "</PARAMS>";
}

// Neither argument is escaped, so a quote or an angle bracket in one would change the structure of
// the XML and not just the value.
juce::String param(const juce::String& id, const juce::String& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

// Sizes are compared first, so memcmp never reads past the end of the shorter block.
bool sameBytes(const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && std::memcmp(a.getData(), b.getData(), a.getSize()) == 0;
}

::testing::AssertionResult valuesFiniteAndInRange(HostedPlugin& hosted)
{
    for (auto* parameter : hosted.parameters())
    {
        const float value = parameter->getValue();

        // NaN fails both range comparisons, so without the isfinite test it would pass as in
        // range.
        if (!std::isfinite(value) || value < 0.0f || value > 1.0f)
            return ::testing::AssertionFailure() << parameter->getName(64) << " is " << value;
    }

    // The plug-in's own view must agree: its saved state holds only finite numbers.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(hosted.getPluginState().getData(),
                                                          (int)hosted.getPluginState().getSize()))
    {
        // A child without a value attribute reads as 0 here and passes.
        for (auto* child : xml->getChildIterator())
            if (!std::isfinite(child->getDoubleAttribute("value")))
                return ::testing::AssertionFailure() << child->getStringAttribute("id") << " saved as "
                                                     << child->getStringAttribute("value");
    }
    else
    {
        return ::testing::AssertionFailure() << "the plug-in's state does not parse";
    }

    return ::testing::AssertionSuccess();
}

::testing::AssertionResult stillProcesses(HostedPlugin& hosted)
{
    // Forty blocks of 256 samples are 10240 samples, a little over 0.2 seconds at this rate.
    hosted.prepare(48000.0, 256);
    BlockDriver driver(hosted, 256);
    TestSignal signal(48000.0);
    OutputStats stats;

    for (int b = 0; b < 40; ++b)
    {
        driver.process(256, &signal);
        stats.scan(driver.output(), 256);
    }

    // Released before the verdict is returned, so the next hostile block again meets an unprepared
    // plug-in.
    hosted.release();
    return stats.clean();
}

// Where changesNothing is false, the test accepts changed values as long as they are finite and in
// range.
struct HostileBlock
{
    // Only the pointer is kept, so the name has to outlive the list; string literals do.
    const char* name;
    juce::MemoryBlock data;
    bool changesNothing; // not the framework's block, or not a parameter tree at all
};

std::vector<HostileBlock> hostileBlocks(const juce::MemoryBlock& valid)
{
    std::vector<HostileBlock> blocks;
    // The fixed seed gives the same junk in every run, so a failing block can be reproduced.
    juce::Random random(666);
    auto junk = [&random](size_t size)
    {
        juce::MemoryBlock block(size);
        for (size_t i = 0; i < size; ++i)
            block[i] = (char)random.nextInt(256);
        return block;
    };

    blocks.push_back({"empty", {}, true});
    blocks.push_back({"one byte", juce::MemoryBlock("\x56", 1), true});
    blocks.push_back({"binary junk", junk(4096), true});
    // The header survives, but its length now promises about twice the text that is there, and the
    // XML stops midway.
    blocks.push_back({"truncated", juce::MemoryBlock(valid.getData(), valid.getSize() / 2), true});
    blocks.push_back({"header only", juce::MemoryBlock(valid.getData(), 8), true});

    {
        // The length field says 1, which covers just the terminating zero, so the junk lies
        // outside the declared text.
        auto block = binaryBlockOf("");
        block.append(junk(2000).getData(), 2000);
        blocks.push_back({"junk after a valid header", block, true});
    }
    {
        juce::MemoryBlock block(valid);
        block.append(junk(3000).getData(), 3000);
        blocks.push_back({"junk after a valid block", block, false});
    }
    {
        // Bytes 4 to 7 are the little-endian length, which becomes 0x7fffffff: the largest
        // positive int, so a test for a negative or zero length does not catch it.
        juce::MemoryBlock block(valid);
        static_cast<juce::uint8*>(block.getData())[4] = 0xff;
        static_cast<juce::uint8*>(block.getData())[5] = 0xff;
        static_cast<juce::uint8*>(block.getData())[6] = 0xff;
        static_cast<juce::uint8*>(block.getData())[7] = 0x7f;
        blocks.push_back({"length field far beyond the data", block, false});
    }

    const juce::String xmlText = paramsWith(param("mix", "0.25"));
    blocks.push_back({"XML without the binary header",
                      juce::MemoryBlock(xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8()), true});
    blocks.push_back(
        {"wrong root", binaryBlockOf("<NOTPARAMS>" + param("mix", "0.25") + "</NOTPARAMS>"), true});
    blocks.push_back({"unclosed XML", binaryBlockOf("<PARAMS>" + param("mix", "0.25")), true});

    {
        juce::String deep;
        // Each level takes three bytes to open and four to close, hence the 7.
        deep.preallocateBytes(100000 * 7 + 100);
        for (int i = 0; i < 100000; ++i)
            deep << "<a>";
        for (int i = 0; i < 100000; ++i)
            deep << "</a>";
        // The mix value is valid and comes before the nesting, yet the flag demands that the whole
        // block be refused, mix included.
        blocks.push_back(
            {"100000 levels of nesting", binaryBlockOf(paramsWith(param("mix", "0.25") + deep)), true});
    }

    blocks.push_back({"huge attribute value",
                      binaryBlockOf(paramsWith(param("mix", juce::String::repeatedString("9", 4000000)))),
                      false});
    blocks.push_back({"huge attribute name",
                      binaryBlockOf(paramsWith("<PARAM id=\"mix\" " +
                                               juce::String::repeatedString("x", 1000000) + "=\"1\"/>")),
                      false});

    // Each text becomes a block of its own that gives the same value to nine parameters at once.
    for (const char* value :
         {"nan", "NaN", "inf", "-inf", "1e999", "-1e999", "-0", "1e-999", "", "abc", "0x10", "1e6", "-5"})
    {
        juce::String children;
        for (const char* id : {"mix", "amount", "eq1g", "city", "srate", "nspu", "power", "aux", "dlydiv"})
            children << param(id, value);
        blocks.push_back({value, binaryBlockOf(paramsWith(children)), false});
    }

    // Each pair disagrees, and the test does not fix which one wins: either outcome only has to
    // stay in range.
    blocks.push_back({"duplicated ids",
                      binaryBlockOf(paramsWith(param("mix", "0.1") + param("mix", "0.9") +
                                               param("city", "3") + param("city", "1e9"))),
                      false});
    blocks.push_back(
        {"unknown ids",
         binaryBlockOf(paramsWith(param("nonsense", "1") + param("", "0.5") + "<PARAM value=\"0.3\"/>" +
                                  "<OTHER id=\"mix\" value=\"0.3\"/>")),
         false});

    {
        juce::String many;
        for (int i = 0; i < 50000; ++i)
            many << param("x" + juce::String(i), "0.5");
        blocks.push_back({"50000 unknown children", binaryBlockOf(paramsWith(many)), false});
    }

    return blocks;
}

class StateValidation : public SharedPluginSuite<>
{
};

} // namespace

TEST_F(StateValidation, GetSetGetIsByteIdentical)
{
    for (juce::uint32 seed : {1u, 2u, 3u})
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        apply(*shared, Setting::random, seed);
        settleMessages();
        const auto first = shared->getState();
        const auto firstPlugin = HostedPlugin::pluginStateFromHostState(first);
        ASSERT_GT(firstPlugin.getSize(), 8u);

        // Moves the plug-in away from the saved state; otherwise a setState that did nothing would
        // still pass the comparison below.
        apply(*shared, Setting::random, seed + 100);
        settleMessages();
        ASSERT_FALSE(sameBytes(shared->getPluginState(), firstPlugin));

        shared->setState(first.getData(), first.getSize());
        // Read back without settling first, so the restored values must already show in the state
        // when setState returns.
        const auto second = shared->getState();
        EXPECT_TRUE(sameBytes(HostedPlugin::pluginStateFromHostState(second), firstPlugin));
        EXPECT_TRUE(sameBytes(second, first));
    }
}

TEST_F(StateValidation, HostileBlocksLeaveThePluginWorking)
{
    apply(*shared, Setting::random, 77);
    settleMessages();
    const auto valid = shared->getPluginState();
    ASSERT_GT(valid.getSize(), 8u);

    for (const auto& hostile : hostileBlocks(valid))
    {
        SCOPED_TRACE(hostile.name);
        // Every block starts from the same valid state, so what one leaves behind cannot hide or
        // cause a failure in the next.
        shared->setPluginState(valid.getData(), valid.getSize());
        shared->setPluginState(hostile.data.getData(), hostile.data.getSize());

        EXPECT_TRUE(valuesFiniteAndInRange(*shared));

        if (hostile.changesNothing)
        {
            // Compared before stillProcesses prepares and runs the plug-in, so a difference comes
            // from loading the block and not from processing.
            EXPECT_TRUE(sameBytes(shared->getPluginState(), valid));
        }

        EXPECT_TRUE(stillProcesses(*shared));
    }
}

// Hosts should not, but some do: a state arrives from a worker thread while audio runs. Each block
// must see every value before or after its change, and the last state set must be the one kept.
TEST_F(StateValidation, StateSetFromAnotherThreadWhileProcessing)
{
    std::vector<juce::MemoryBlock> states;

    for (juce::uint32 seed = 200; seed < 205; ++seed)
    {
        apply(*shared, Setting::random, seed);
        settleMessages();
        states.push_back(shared->getState());
    }

    // The plug-in still holds the last saved state at this point. Without the return to defaults,
    // the final comparison would pass even if the setter thread had no effect.
    apply(*shared, Setting::defaults);
    settleMessages();
    shared->prepare(48000.0, 128);

    std::atomic<bool> stop{false}, setterDone{false};
    // Not atomic: only the audio thread touches it until the join, after which this thread reads
    // it.
    OutputStats stats;
    std::thread audio(
        [&]
        {
            BlockDriver driver(*shared, 128);
            TestSignal signal(48000.0);

            while (!stop.load())
            {
                driver.process(128, &signal);
                stats.scan(driver.output(), 128);
            }
        });

    std::thread setter(
        [&]
        {
            for (const auto& state : states)
                shared->instance().setStateInformation(state.getData(), (int)state.getSize());

            setterDone = true;
        });

    // The host's state calls lock the message thread, so it must keep dispatching.
    while (!setterDone.load())
        testhost::runMessageLoopFor(5);

    // The flag is the setter's last act, so this join cannot stop the dispatching while a state
    // call still waits for it.
    setter.join();
    settleMessages();
    // Audio stops only after the last state and the messages that follow it, so blocks keep
    // running through all of the changes.
    stop = true;
    audio.join();
    settleMessages();

    EXPECT_TRUE(stats.clean());
    // With no block scanned, the check above would succeed trivially.
    EXPECT_GT(stats.samples, 0);
    EXPECT_TRUE(valuesFiniteAndInRange(*shared));
    EXPECT_TRUE(sameBytes(shared->getPluginState(), HostedPlugin::pluginStateFromHostState(states.back())));
}

} // namespace korvalen::validation
