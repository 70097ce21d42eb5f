#include "engine/VekAudioProcessor.h"

#include <cstdlib>
#include <cstring>
#include <optional>

namespace
{
constexpr uint32_t binaryXmlMagic = 0x21324356;
// Far deeper than any state we write (two levels); a hostile block nested
// deeper would only exhaust the stack of the recursive XML parser.
constexpr int maximumXmlDepth = 32;

uint32_t readLittleEndian32(const uint8_t* p) noexcept
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// Skips from `from` to just past the first occurrence of `token`.
size_t skipPast(const uint8_t* text, size_t length, size_t from, const char* token) noexcept
{
    const size_t n = std::strlen(token);
    for (size_t i = from; i + n <= length; ++i)
        if (std::memcmp(text + i, token, n) == 0)
            return i + n;
    return length;
}

// The XML text of a binary XML block, as far as the block holds it.
struct XmlText
{
    const uint8_t* text;
    size_t length;
};

std::optional<XmlText> xmlTextOf(const void* data, int sizeInBytes) noexcept
{
    if (sizeInBytes <= 8)
        return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (readLittleEndian32(bytes) != binaryXmlMagic)
        return {};
    return XmlText{bytes + 8, std::min<size_t>(readLittleEndian32(bytes + 4), (size_t)sizeInBytes - 8)};
}

// A cheap scan of the XML text for its element depth, before the parser sees
// it. It reads tags as the parser does: quoted attribute values, comments,
// CDATA and declarations cannot hide an element or fake its end.
bool xmlNestingIsShallow(const XmlText& xml) noexcept
{
    const uint8_t* text = xml.text;
    const size_t length = xml.length;

    int depth = 0;
    size_t i = 0;
    while (i < length)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }
        if (i + 1 >= length)
            break;
        const uint8_t next = text[i + 1];
        if (next == '!')
        {
            const bool comment = i + 3 < length && text[i + 2] == '-' && text[i + 3] == '-';
            const bool cdata = i + 8 < length && std::memcmp(text + i, "<![CDATA[", 9) == 0;
            i = skipPast(text, length, i + 2, comment ? "-->" : cdata ? "]]>" : ">");
            continue;
        }
        if (next == '?')
        {
            i = skipPast(text, length, i + 2, "?>");
            continue;
        }
        if (next == '/')
        {
            --depth;
            i = skipPast(text, length, i + 2, ">");
            continue;
        }

        if (++depth > maximumXmlDepth)
            return false;
        // The rest of the opening tag, with its quoted attribute values.
        uint8_t quote = 0;
        for (i += 1; i < length; ++i)
        {
            const uint8_t c = text[i];
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                if (text[i - 1] == '/')
                    --depth;
                ++i;
                break;
            }
        }
    }
    return true;
}

// The framework's parser walks past the end of its text when a multi-byte
// UTF-8 sequence is cut short, so such text never reaches it.
bool isValidUtf8(const XmlText& xml) noexcept
{
    return juce::CharPointer_UTF8::isValidString(reinterpret_cast<const char*>(xml.text), (int)xml.length);
}

bool isParameterId(const juce::String& id)
{
    for (int i = 0; i < param::count; ++i)
        if (param::idOf(i) == id)
            return true;
    return false;
}

bool isFiniteNumber(const juce::String& text)
{
    const auto utf8 = text.toStdString();
    char* end = nullptr;
    const double v = std::strtod(utf8.c_str(), &end);
    // The tree reads the value as a float, in which 1e39 is already infinite.
    return end != utf8.c_str() && std::isfinite((float)v);
}
} // namespace

void VekAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

void VekAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;
    // Blocks that are not binary XML are left to the framework, which rejects them.
    if (const auto text = xmlTextOf(data, sizeInBytes))
        if (!xmlNestingIsShallow(*text) || !isValidUtf8(*text))
            return;

    const auto xml = getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName(parameters.state.getType()))
        return;

    // What is not one of our parameters is ignored rather than carried into
    // the next save.
    for (auto* child = xml->getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();
        if (!child->hasTagName("PARAM") || !isParameterId(child->getStringAttribute("id")))
            xml->removeChildElement(child, true);
        child = next;
    }

    // A project file is outside input: a value that is not a finite number
    // never becomes a parameter's value, so the parameter keeps the one it has.
    for (auto* child : xml->getChildIterator())
        if (child->hasAttribute("value") && !isFiniteNumber(child->getStringAttribute("value")))
            if (auto* p = parameters.getParameter(child->getStringAttribute("id")))
                child->setAttribute("value", p->convertFrom0to1(p->getValue()));

    // Parameters the block does not mention keep their current values (the
    // framework would otherwise reset them to their defaults).
    for (int i = 0; i < param::count; ++i)
    {
        const auto& id = param::idOf(i);
        if (xml->getChildByAttribute("id", id) == nullptr)
        {
            auto* child = xml->createNewChildElement("PARAM");
            child->setAttribute("id", id);
            if (auto* p = parameters.getParameter(id))
                child->setAttribute("value", p->convertFrom0to1(p->getValue()));
        }
    }

    parameters.replaceState(juce::ValueTree::fromXml(*xml));
}
