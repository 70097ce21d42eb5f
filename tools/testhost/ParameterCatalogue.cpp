/*
 * Describes a hosted plug-in's parameters in terms a person can read and type, and checks saved
 * state files against them. The constructor matches the string ids in the plug-in's state to the
 * hosted parameters and records the range or choices of each. For a setting, apply splits the
 * text, find picks the entry and normalisedFor converts the value to the 0 to 1 scale the plug-in
 * takes. checkHostState unpacks a saved file layer by layer with the helpers at the top, then
 * holds its values against the same entries. It changes nothing in the plug-in.
 */
#include "ParameterCatalogue.h"

#include <cmath>
#include <cstring>
#include <map>
#include <regex>

namespace korvalen::testhost
{
namespace
{
// The host's file and the plug-in's block inside it are both the framework's binary XML.
constexpr juce::uint32 binaryXmlMagic = 0x21324356;
// Serves twice in isWrapperTrailer: as the last bytes of the trailer and as the type of the value
// tree inside it.
const char* const juceTrailerTag = "JUCEPrivateData";
// Four bytes of magic and four of text length, both little-endian. The text and one zero byte
// follow.
constexpr int binaryXmlHeaderBytes = 8;

juce::String formatNumber(double value)
{
    // Whole numbers are handled first, because trimming the zeros of "10.000000" would leave a
    // bare point. 0.6 becomes "0.600000" and then "0.6".
    if (std::abs(value - std::round(value)) < 1.0e-9)
        return juce::String((juce::int64)std::llround(value));

    return juce::String(value, 6).trimCharactersAtEnd("0");
}

bool equalsIgnoringCase(const juce::String& a, const juce::String& b)
{
    return a.trim().equalsIgnoreCase(b.trim());
}

// The text of a binary XML block whose declared length covers exactly what follows it, or nothing.
std::optional<juce::String> binaryXmlText(const void* data, size_t size, size_t& consumed)
{
    // Header and closing zero byte make 9 bytes. This test also keeps the subtraction from size
    // further down from wrapping round.
    if (size < (size_t)binaryXmlHeaderBytes + 1)
        return std::nullopt;

    const auto* bytes = static_cast<const char*>(data);

    if (juce::ByteOrder::littleEndianInt(bytes) != binaryXmlMagic)
        return std::nullopt;

    const auto length = (size_t)juce::ByteOrder::littleEndianInt(bytes + 4);
    const auto* text = bytes + binaryXmlHeaderBytes;

    // A text of 5 bytes needs a block of 14: header, text and zero byte. The order of the tests
    // matters, since the length must be known to fit before text[length] is read.
    if (length == 0 || length > size - binaryXmlHeaderBytes - 1 || text[length] != 0 ||
        std::memchr(text, 0, length) != nullptr || !juce::CharPointer_UTF8::isValidString(text, (int)length))
        return std::nullopt;

    // Tells the caller where the block ends, so that it can judge any bytes that follow.
    consumed = binaryXmlHeaderBytes + length + 1;
    return juce::String::fromUTF8(text, (int)length);
}

// Only XML exactly as the framework writes it: a flipped bit the parser would shrug off still counts.
std::unique_ptr<juce::XmlElement> parseWrittenXml(const juce::String& text)
{
    juce::XmlDocument document(text);
    auto xml = document.getDocumentElement();

    // The parsed tree written out again must give the same text, so a difference the parser
    // tolerates, such as an extra space between attributes, is refused.
    if (xml == nullptr || document.getLastParseError().isNotEmpty() ||
        xml->toString(juce::XmlElement::TextFormat().singleLine()) != text)
        return nullptr;

    return xml;
}

// An id or value from a damaged file, safe to print.
juce::String printable(const juce::String& text)
{
    juce::String shown;

    // Control characters become question marks, so a line break in a damaged id cannot split the
    // message.
    for (auto c : text)
        shown << juce::String::charToString(c < 0x20 || c == 0x7f ? (juce::juce_wchar)'?' : c);

    return shown;
}

// The framework's wrapper follows the plug-in's block with its own: eight zero bytes, a value tree, its
// size and a tag.
bool isWrapperTrailer(const char* bytes, size_t size)
{
    const auto tagLength = std::strlen(juceTrailerTag);

    // The zero bytes and the size field take 16 bytes and the tag 15, so the shortest trailer has
    // 31.
    if (size < 16 + tagLength || juce::ByteOrder::littleEndianInt64(bytes) != 0 ||
        std::memcmp(bytes + size - tagLength, juceTrailerTag, tagLength) != 0)
        return false;

    // The size sits directly before the tag. A trailer of 71 bytes must state 40, which is 71 less
    // 16 and 15.
    const auto treeSize = (size_t)juce::ByteOrder::littleEndianInt64(bytes + size - tagLength - 8);

    if (treeSize != size - 16 - tagLength)
        return false;

    if (treeSize == 0)
        return true;

    // Writing the tree back and comparing the bytes reveals damage that reading alone would pass
    // over.
    const auto tree = juce::ValueTree::readFromData(bytes + 8, treeSize);
    juce::MemoryOutputStream rewritten;
    tree.writeToStream(rewritten);

    return tree.hasType(juceTrailerTag) && rewritten.getDataSize() == treeSize &&
           std::memcmp(rewritten.getData(), bytes + 8, treeSize) == 0;
}

// A base64 text as the framework writes it, and only that: every character must count.
std::optional<juce::MemoryBlock> strictBase64(const juce::String& text)
{
    juce::MemoryBlock block;

    if (!block.fromBase64Encoding(text) || block.toBase64Encoding() != text)
        return std::nullopt;

    return block;
}
} // namespace

std::optional<double> parseNumber(const juce::String& text)
{
    // The pattern decides first because getDoubleValue reads a leading number and ignores the
    // rest, which would turn "60%" into 60. Being static, it is built once.
    static const std::regex number(R"([+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?)");
    const auto trimmed = text.trim().toStdString();

    if (!std::regex_match(trimmed, number))
        return std::nullopt;

    const double value = juce::String(trimmed).getDoubleValue();

    // A text such as 1e999 fits the pattern although it is too large for a double.
    if (!std::isfinite(value))
        return std::nullopt;

    return value;
}

juce::String ParameterInfo::expected() const
{
    const auto what = name + " (" + id + ") takes ";

    if (continuous)
        return what + "a number from " + valuesSummary();

    if (choiceNames.isEmpty())
        return what + "one of " + choices.joinIntoString(", ");

    return what + choices[0] + " to " + choices[choices.size() - 1] +
           " or a name the display shows: " + choiceNames.joinIntoString(", ");
}

juce::String ParameterInfo::valuesSummary() const
{
    if (continuous)
        return formatNumber(lowest) + " to " + formatNumber(highest) + (unit.isEmpty() ? "" : " " + unit);

    if (choiceNames.isEmpty())
        return choices.joinIntoString(", ");

    return choices[0] + " to " + choices[choices.size() - 1] + " or a name (below)";
}

juce::String ParameterInfo::textOf(float normalised) const
{
    const auto text = parameter->getText(normalised, 1024);

    if (continuous)
        return unit.isEmpty() ? text : text + " " + unit;

    // choiceNames is either empty or as long as choices, so the same index finds the display name.
    // When it is empty, the test below fails and the plain text is returned.
    const int index = choices.indexOf(text);

    if (index >= 0 && index < choiceNames.size())
        return text + " (" + choiceNames[index] + ")";

    return text;
}

// Tries a # value first, then a choice, then a plain number. Every failing path sets error;
// success leaves it alone.
std::optional<float> ParameterInfo::normalisedFor(const juce::String& text, juce::String& error) const
{
    const auto value = text.trim();

    if (value.startsWithChar('#'))
    {
        const auto normalised = parseNumber(value.substring(1));

        if (!normalised || *normalised < 0.0 || *normalised > 1.0)
        {
            error = name + " (" + id + ") takes a normalised value from #0 to #1, not \"" + value + "\"";
            return std::nullopt;
        }

        return (float)*normalised;
    }

    if (!continuous)
    {
        // Choices are spread evenly from 0 to 1: the third of five (i = 2) gives 2 / 4 = 0.5. The
        // minimum of 1 avoids a division by zero for a single choice.
        const auto last = (float)juce::jmax(1, choices.size() - 1);

        for (int i = 0; i < choices.size(); ++i)
            if (value.isNotEmpty() && (equalsIgnoringCase(value, choices[i]) ||
                                       (i < choiceNames.size() && equalsIgnoringCase(value, choiceNames[i]))))
                return (float)i / last;

        error = expected() + (value.isEmpty() ? ", and no value was given" : ", not \"" + value + "\"");
        return std::nullopt;
    }

    auto number = value;

    // Lets a value be typed back as list prints it: "-6 dB" and "-6db" both become "-6".
    if (unit.isNotEmpty() && number.endsWithIgnoreCase(unit))
        number = number.dropLastCharacters(unit.length()).trim();

    const auto plain = parseNumber(number);

    if (!plain || *plain < lowest || *plain > highest)
    {
        error = expected();

        // These branches differ only in the hint, and the value is refused in all of them. "60%"
        // is answered with 0.6, and "0,7" with the advice to use a decimal point.
        if (value.isEmpty())
            error << ", and no value was given";
        else if (value.endsWithChar('%') && parseNumber(value.dropLastCharacters(1)))
            error << ", not a percentage (" << value << " is "
                  << formatNumber(*parseNumber(value.dropLastCharacters(1)) / 100.0) << ")";
        else if (value.containsChar(',') && parseNumber(value.replaceCharacter(',', '.')))
            error << ", written with a decimal point, not \"" << value << "\"";
        else
            error << ", not \"" << value << "\"";

        return std::nullopt;
    }

    // The plug-in converts the plain number to its normalised value, so no formula for the range
    // is kept here.
    return parameter->getValueForText(juce::String(*plain, 8));
}

bool ParameterInfo::isPlainValue(double plain) const
{
    if (!std::isfinite(plain))
        return false;

    if (continuous)
        return plain >= lowest && plain <= highest;

    // The plain value of a discrete parameter is the index of its choice. With five choices 4
    // passes, while 5 and 2.5 do not.
    return std::abs(plain - std::round(plain)) < 1.0e-6 && plain >= 0.0 && plain < choices.size();
}

ParameterCatalogue::ParameterCatalogue(HostedPlugin& plugin, const juce::StringArray& characterNames)
{
    // The plug-in's string ids reach the host only inside its state; the VST3 ids are their hashes.
    std::map<juce::String, juce::String> idsByHostedId;
    const auto block = plugin.getPluginState();

    // If the state cannot be read as XML, the map stays empty, the loop below skips every
    // parameter and the catalogue has no entries.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int)block.getSize()))
        for (auto* child : xml->getChildWithTagNameIterator("PARAM"))
        {
            const auto id = child->getStringAttribute("id");
            idsByHostedId[HostedPlugin::hostedIdFor(id)] = id;
        }

    for (auto* parameter : plugin.parameters())
    {
        const auto found = idsByHostedId.find(HostedPlugin::hostedIdOf(*parameter));

        // A hosted parameter that the state does not mention has no string id to type, so it is
        // left out.
        if (found == idsByHostedId.end())
            continue;

        ParameterInfo info;
        info.parameter = parameter;
        info.id = found->second;
        info.name = parameter->getName(1024);
        info.unit = parameter->getLabel();
        info.continuous = !parameter->isDiscrete();

        if (info.continuous)
        {
            // The range comes from the texts the plug-in gives for both ends. A text that is not a
            // plain number falls back to 0 or 1.
            info.lowest = parseNumber(parameter->getText(0.0f, 1024)).value_or(0.0);
            info.highest = parseNumber(parameter->getText(1.0f, 1024)).value_or(1.0);

            // The plug-in reports no units (its parameters keep the framework's default attributes);
            // its band gains are in decibels.
            static const std::regex bandGain("eq[0-9]+g");
            if (info.unit.isEmpty() && std::regex_match(info.id.toStdString(), bandGain))
                info.unit = "dB";
        }
        else
        {
            // At least two steps keep the divisor steps - 1 above zero. Five steps ask for the
            // texts at 0, 0.25, 0.5, 0.75 and 1.
            const int steps = juce::jmax(2, parameter->getNumSteps());

            for (int i = 0; i < steps; ++i)
                info.choices.add(parameter->getText((float)i / (float)(steps - 1), 1024));

            // Names are matched to choices by position, so they are used only when the counts
            // agree.
            if (info.id == "city" && characterNames.size() == info.choices.size())
                info.choiceNames = characterNames;
        }

        entries.push_back(info);
    }
}

const ParameterInfo* ParameterCatalogue::find(const juce::String& idOrName) const
{
    const auto key = idOrName.trim();

    // The first entry that matches by either id or name wins. The returned pointer leads into
    // entries, so it must not outlive the catalogue.
    for (const auto& entry : entries)
        if (entry.id.equalsIgnoreCase(key) || entry.name.equalsIgnoreCase(key))
            return &entry;

    return nullptr;
}

bool ParameterCatalogue::apply(const juce::String& assignment, juce::String& error) const
{
    if (!assignment.containsChar('='))
    {
        error = "expected id=value, not \"" + assignment + "\"";
        return false;
    }

    // Splits at the first equals sign; further ones belong to the value.
    const auto id = assignment.upToFirstOccurrenceOf("=", false, false).trim();
    const auto* entry = find(id);

    if (entry == nullptr)
    {
        error = "no parameter \"" + id + "\" (korvalen-host list shows the ids)";
        return false;
    }

    const auto normalised = entry->normalisedFor(assignment.fromFirstOccurrenceOf("=", false, false), error);

    if (!normalised)
        return false;

    entry->parameter->setValueNotifyingHost(*normalised);
    return true;
}

bool ParameterCatalogue::checkHostState(const juce::MemoryBlock& hostState, juce::String& problem,
                                        juce::StringArray& missing) const
{
    // Always returns false, so a failed check can set the message and leave in one statement.
    const auto notAState = [&problem](const juce::String& why)
    {
        problem = "not a state of this plug-in (" + why + ")";
        return false;
    };

    if (hostState.isEmpty())
        return notAState("the file is empty");

    size_t consumed = 0;
    const auto hostText = binaryXmlText(hostState.getData(), hostState.getSize(), consumed);

    // Nothing may follow this outer block, whereas the plug-in's block further down may be
    // followed by the wrapper's trailer.
    if (!hostText || consumed != hostState.getSize())
        return notAState("no state block of the expected length");

    const auto hostXml = parseWrittenXml(*hostText);

    if (hostXml == nullptr || !hostXml->hasTagName("VST3PluginState"))
        return notAState("no VST3 plug-in state inside");

    const auto* component = hostXml->getChildByName("IComponent");
    const auto componentState =
        component != nullptr ? strictBase64(component->getAllSubText()) : std::optional<juce::MemoryBlock>();

    // A missing element and a broken base64 text both arrive here as an empty optional and share
    // one message.
    if (!componentState)
        return notAState("the plug-in's part is missing or damaged");

    // This part may be absent. When it is present, only its encoding is checked and not its
    // content.
    if (const auto* controller = hostXml->getChildByName("IEditController"))
        if (!strictBase64(controller->getAllSubText()))
            return notAState("the controller's part is damaged");

    const auto* bytes = static_cast<const char*>(componentState->getData());
    // From here consumed counts bytes within the decoded component, no longer within the file.
    const auto pluginText = binaryXmlText(bytes, componentState->getSize(), consumed);

    if (!pluginText || (consumed != componentState->getSize() &&
                        !isWrapperTrailer(bytes + consumed, componentState->getSize() - consumed)))
        return notAState("the plug-in's block is damaged");

    const auto xml = parseWrittenXml(*pluginText);

    if (xml == nullptr || !xml->hasTagName("PARAMS") || xml->getNumAttributes() != 0)
        return notAState("no parameter tree inside");

    // Ids have to match exactly here, including their case, unlike in find.
    std::map<juce::String, const ParameterInfo*> byId;
    for (const auto& entry : entries)
        byId[entry.id] = &entry;

    std::map<juce::String, bool> seen;

    for (auto* child : xml->getChildIterator())
    {
        // Read before the entry is checked so that the message can name it. Without the attribute
        // the id is an empty text.
        const auto id = child->getStringAttribute("id");
        const auto found = byId.find(id);

        if (!child->hasTagName("PARAM") || child->getNumAttributes() != 2 || !child->hasAttribute("value"))
            return notAState("the entry of \"" + printable(id) + "\" is damaged");

        if (found == byId.end())
            return notAState("it names a parameter \"" + printable(id) + "\" the plug-in does not have");

        // Looking up a new id adds it as false, so its first entry passes and a second one is
        // refused.
        if (seen[id])
            return notAState("it names \"" + printable(id) + "\" twice");

        seen[id] = true;
        const auto value = parseNumber(child->getStringAttribute("value"));

        // The state holds plain values: a number within the range, or a choice index. The id
        // equals a catalogue id by now, so it is printed unchanged.
        if (!value || !found->second->isPlainValue(*value))
            return notAState("\"" + id + "\" has the value \"" +
                             printable(child->getStringAttribute("value")) + "\", outside " +
                             found->second->valuesSummary());
    }

    // Reached only when all checks have passed, so a refused state leaves missing as it was.
    // Parameters left out do not make a state invalid.
    missing.clear();
    for (const auto& entry : entries)
        if (!seen[entry.id])
            missing.add(entry.id);

    return true;
}

} // namespace korvalen::testhost
