// Writes the fuzzer's seed corpus: a valid state block in each of the
// fuzzer's three input forms, and a few damaged variants of it.

#include "engine/VekAudioProcessor.h"

#include <cstdio>

namespace
{
// Puts the mode byte in front of the data; the fuzzer takes it modulo 3 to choose how the rest
// reaches the processor.
void writeSeed(const juce::File& dir, const juce::String& name, uint8_t mode, const void* data, size_t size)
{
    juce::MemoryBlock block;
    block.append(&mode, 1);
    block.append(data, size);
    if (!dir.getChildFile(name).replaceWithData(block.getData(), block.getSize()))
        std::fprintf(stderr, "cannot write %s\n", name.toRawUTF8());
}

// The byte count leaves out the terminating zero, which the fuzzer's wrap adds itself.
void writeText(const juce::File& dir, const juce::String& name, uint8_t mode, const juce::String& text)
{
    writeSeed(dir, name, mode, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
        return 2;
    }
    // Declared before the processor so that JUCE is set up first and shut down last.
    juce::ScopedJuceInitialiser_GUI juceInit;
    const juce::File dir = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    if (!dir.createDirectory())
        return 1;

    VekAudioProcessor proc;
    // Away from the defaults, so that every kind of value appears.
    juce::Random random(3);
    for (auto* p : proc.getParameters())
        p->setValueNotifyingHost(random.nextFloat());

    juce::MemoryBlock state;
    proc.getStateInformation(state);
    writeSeed(dir, "raw-valid", 0, state.getData(), state.getSize());

    auto xml = proc.parameters.copyState().createXml();
    const auto format = juce::XmlElement::TextFormat().singleLine().withoutHeader();
    const juce::String text = xml->toString(format);
    writeText(dir, "xml-valid", 1, text);

    juce::String children;
    // Leaves out the root element, because mode 2 puts the state's own tag around the text.
    for (auto* child : xml->getChildIterator())
        children << child->toString(format);
    writeText(dir, "children-valid", 2, children);

    // Damaged forms of the same block.
    writeSeed(dir, "raw-truncated", 0, state.getData(), state.getSize() / 2);
    {
        juce::MemoryBlock longLength(state);
        // The second 32-bit word is the text length that the fuzzer's wrap fills in; here it
        // claims far more bytes than follow.
        static_cast<uint32_t*>(longLength.getData())[1] = 0x7fffffff;
        writeSeed(dir, "raw-length-beyond-data", 0, longLength.getData(), longLength.getSize());
    }

    const char* badNumbers[] = {"nan", "inf", "-inf", "1e39", "-1e39", "", "0x10", "1e-45"};
    for (size_t n = 0; n < std::size(badNumbers); ++n)
    {
        auto copy = std::make_unique<juce::XmlElement>(*xml);
        int k = 0;
        // Changes every third child, starting at n % 3, and leaves the others valid: n = 4 puts
        // "-1e39" into children 1, 4, 7 and so on.
        for (auto* child : copy->getChildIterator())
            if (k++ % 3 == (int)(n % 3))
                child->setAttribute("value", badNumbers[n]);
        writeText(dir, "xml-value-" + juce::String((int)n), 1, copy->toString(format));
    }

    {
        auto half = std::make_unique<juce::XmlElement>(*xml);
        // Goes backwards so that a removal does not shift the indices still to come. Of five
        // children, 4, 2 and 0 go, and 1 and 3 stay.
        for (int i = half->getNumChildElements() - 1; i >= 0; i -= 2)
            half->removeChildElement(half->getChildElement(i), true);
        writeText(dir, "xml-half-missing", 1, half->toString(format));
    }

    // Text that ends inside a multi-byte UTF-8 sequence.
    {
        // Cuts just before the character ahead of the last slash, which drops the root's whole
        // closing tag. With length 100 and the slash at 98, 3 characters go and 97 stay.
        const juce::String cut = text.dropLastCharacters(1 + text.length() - text.lastIndexOfChar('/'));
        juce::MemoryBlock bytes(cut.toRawUTF8(), cut.getNumBytesAsUTF8());
        // Announces a two-byte sequence whose second byte never comes.
        const uint8_t lead = 0xc9;
        bytes.append(&lead, 1);
        writeSeed(dir, "xml-cut-utf8", 1, bytes.getData(), bytes.getSize());
    }

    juce::String deep;
    // The elements are left open, so each one nests inside the one before.
    for (int i = 0; i < 64; ++i)
        deep << "<PARAM id=\"amount\" value=\"0.5\">";
    writeText(dir, "children-deep", 2, deep);
    // Well-formed XML with a parameter inside, but under a different root element.
    writeText(dir, "xml-wrong-tag", 1, "<OTHER><PARAM id=\"amount\" value=\"0.5\"/></OTHER>");
    writeText(dir, "children-duplicate-ids", 2,
              "<PARAM id=\"amount\" value=\"2\"/><PARAM id=\"amount\" value=\"-1\"/><PARAM id=\"nope\" "
              "value=\"1\"/>");
    return 0;
}
