/*
 * Runs the host executable as a separate process and judges it by its exit code, its printed text
 * and the files it leaves. The fixture fills a scratch folder with good and damaged inputs, run()
 * builds the command line, and tableRows() turns the printed parameter table back into cells to
 * compare with expectedParameters(). States pass through files from state-save to state-load, so a
 * round trip crosses two processes. The bit-flip test works in-process instead and asks the
 * catalogue whether a damaged state is still acceptable.
 */
#include "HostFixture.h"

#include "AudioFiles.h"
#include "DemoSignal.h"
#include "ParameterCatalogue.h"

#include <regex>

namespace korvalen::hosttest
{
namespace
{
struct HostRun
{
    // Stays -1 when the host cannot be started. That differs from 0, so a test for a failure has
    // to look at the output as well.
    int exitCode = -1;
    juce::String output; // stdout and stderr together
};

// One row of the parameter table that list and state-load print.
struct TableRow
{
    juce::String id, name, values, defaultText, valueText;
};

// Recovers the table from free text by its shape: a line that splits into exactly five cells is a
// row, and other lines are dropped. An empty result therefore stands for "no table was printed",
// which the refusal tests rely on.
std::vector<TableRow> tableRows(const juce::String& output)
{
    std::vector<TableRow> rows;
    juce::StringArray lines;
    lines.addLines(output);

    for (const auto& line : lines)
    {
        if (line.startsWith("#") || line.startsWith("id ") || line.trim().isEmpty())
            continue;

        // Columns are set apart by two or more spaces while a cell holds single ones, so "eq1g
        // EQ 1 Gain   -12 to 12 dB" splits into three cells and the name stays whole.
        const auto columns = std::regex_replace(line.toStdString(), std::regex(" {2,}"), "\t");
        juce::StringArray cells;
        cells.addTokens(juce::String(columns), "\t", "");

        if (cells.size() == 5)
            rows.push_back({cells[0], cells[1], cells[2], cells[3], cells[4]});
    }

    return rows;
}

// Returns a pointer into rows, or nullptr for an unknown id. The caller has to keep the vector in
// a variable of its own for as long as it uses the row.
const TableRow* rowOf(const std::vector<TableRow>& rows, const juce::String& id)
{
    for (const auto& row : rows)
        if (row.id == id)
            return &row;

    return nullptr;
}

// Takes the block by value, so the caller's state stays as it was. The byte must lie inside the
// block, and bit counts from 0, the lowest, to 7.
juce::MemoryBlock flipped(juce::MemoryBlock block, size_t byte, int bit)
{
    static_cast<juce::uint8*>(block.getData())[byte] ^= (juce::uint8)(1 << bit);
    return block;
}

// The host's file with one entry of the plug-in's parameter tree changed.
juce::MemoryBlock withEntryChanged(const juce::MemoryBlock& hostState, const char* id, const char* attribute,
                                   const char* value)
{
    // The entry is edited in the tree and both layers are packed again around it, so a value of
    // another length needs no patching of sizes. An id that is not in the tree leaves the entries
    // as they were, and an unreadable tree ends in an empty plug-in block.
    const auto block = HostedPlugin::pluginStateFromHostState(hostState);
    auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int)block.getSize());

    if (xml != nullptr)
        if (auto* entry = xml->getChildByAttribute("id", id))
            entry->setAttribute(attribute, value);

    juce::MemoryBlock pluginBlock;
    if (xml != nullptr)
        juce::AudioProcessor::copyXmlToBinary(*xml, pluginBlock);
    return HostedPlugin::hostStateFromPluginState(pluginBlock.getData(), pluginBlock.getSize());
}

// Damaged copies of a good state: empty, cut, noise, single bit flips and edited entries.
void writeDamagedStates(const juce::File& folder, const juce::MemoryBlock& good)
{
    const auto write = [&folder](const char* name, const juce::MemoryBlock& block)
    { folder.getChildFile(name).replaceWithData(block.getData(), block.getSize()); };

    // The state is JUCE's binary form of XML: eight bytes of header, the text and a closing zero
    // byte. Minus 9 leaves out the header and that zero.
    const auto text =
        juce::String::fromUTF8(static_cast<const char*>(good.getData()) + 8, (int)good.getSize() - 9);
    // Turns a position in the text into one in the file by adding the header back. This holds
    // while the characters before the marker take one byte each. The marker has to be present: a
    // missing one gives -1 + 8 = 7, a byte of the header.
    const auto at = [&text](const char* marker) { return (size_t)(8 + text.indexOf(marker)); };

    folder.getChildFile("empty.bin").create();
    write("truncated.bin", juce::MemoryBlock(good.getData(), good.getSize() / 2));

    // A fixed seed gives the same noise in every run, so a failure can be repeated.
    juce::Random random(4711);
    juce::MemoryBlock noise(good.getSize());
    random.fillBitsRandomly(noise.getData(), noise.getSize());
    write("random.bin", noise);

    write("flipped-header.bin", flipped(good, 0, 0));
    // One past the bracket is the V of the tag. Flipping bit 1 turns 0x56 into 0x54, a T, so the
    // tag gets another name.
    write("flipped-markup.bin", flipped(good, at("<VST3PluginState") + 1, 1));
    // The first digit of the length of the plug-in's part.
    write("flipped-block.bin", flipped(good, at("<IComponent>") + 12, 0));
    // The letters a and c differ in one bit (0x61 and 0x63), so this is what a single flip in the
    // id would leave, with the packing around it intact.
    write("flipped-id.bin", withEntryChanged(good, "amount", "id", "cmount"));
    write("out-of-range.bin", withEntryChanged(good, "crush", "value", "1.5"));
}
} // namespace

// korvalen-host run as a user runs it, on the built bundle, in a scratch folder of its own that holds
// a good WAV file, one whose header promises more than it holds, and a good saved state.
class CommandLine : public HostedKorvalenTest
{
protected:
    void SetUp() override
    {
        HostedKorvalenTest::SetUp();
        // ctest runs these in parallel processes, so every test has a folder of its own.
        scratch = juce::File::getSpecialLocation(juce::File::tempDirectory)
                      .getChildFile("korvalen-host-test-" + juce::Uuid().toString());
        ASSERT_TRUE(scratch.createDirectory());

        writeWav("stereo.wav", 2, 48000);
        writeWav("mono.wav", 1, 24000);
        writeWav("six.wav", 6, 24000);

        juce::MemoryBlock wav;
        ASSERT_TRUE(file("stereo.wav").loadFileAsData(wav));
        // The header still announces all 48000 samples, but it takes its own share of the
        // remaining third, so slightly fewer than 16000 are left: 15988, the number the
        // InputCutShort case expects.
        file("cut.wav").replaceWithData(wav.getData(), wav.getSize() / 3);

        goodState = plugin().getState();
        file("good.bin").replaceWithData(goodState.getData(), goodState.getSize());
        writeDamagedStates(scratch, goodState);
    }

    void TearDown() override
    {
        scratch.deleteRecursively();
        HostedKorvalenTest::TearDown();
    }

    juce::File file(const juce::String& name) const { return scratch.getChildFile(name); }

    void writeWav(const juce::String& name, int channels, int samples) const
    {
        const auto phrase = testhost::makeDemoPhrase(48000.0);
        juce::AudioBuffer<float> audio(channels, samples);

        // The phrase's first two channels repeat, so in six.wav channels 0, 2 and 4 are alike, and
        // so are 1, 3 and 5. The phrase has to be at least as long as the file asked for.
        for (int ch = 0; ch < channels; ++ch)
            audio.copyFrom(ch, 0, phrase, ch % 2, 0, samples);

        juce::String error;
        ASSERT_TRUE(testhost::writeWavFile(file(name), audio, 48000.0, error)) << error;
    }

    // "@name" in an argument stands for that file in the scratch folder.
    HostRun run(const juce::String& command, const juce::StringArray& arguments) const
    {
        // The environment variable KORVALEN_VST3 replaces the bundle path built into the test. The
        // command comes first and the bundle second, so the arguments are added after these.
        juce::StringArray line{
            KORVALEN_HOST_EXECUTABLE, command,
            juce::SystemStats::getEnvironmentVariable("KORVALEN_VST3", KORVALEN_TEST_BUNDLE)};

        // Just the first character is looked at, so a file has to be an argument of its own:
        // "--out", "@out.wav" and not "--out=@out.wav".
        for (const auto& argument : arguments)
            line.add(argument.startsWithChar('@') ? file(argument.substring(1)).getFullPathName() : argument);

        HostRun result;
        juce::ChildProcess host;

        if (!host.start(line))
            return result;

        // Reading comes before waiting. It empties the pipe until the host closes it, whereas a
        // host with much to print could block on a full pipe while the test waited for it to
        // finish.
        result.output = host.readAllProcessOutput();
        host.waitForProcessToFinish(120000);
        result.exitCode = (int)host.getExitCode();
        return result;
    }

    juce::File scratch;
    juce::MemoryBlock goodState;
};

struct BadInput
{
    // Becomes part of the GoogleTest name, so it has to be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    const char* command;
    std::vector<const char*> arguments;
    const char* expected; // the message names what was expected
};

class CommandLineRefuses : public CommandLine, public ::testing::WithParamInterface<BadInput>
{
};

// Each is refused with a message, a non-zero exit, and neither an output file nor a parameter table.
TEST_P(CommandLineRefuses, WithAMessageAndWritesNothing)
{
    const auto& c = GetParam();
    juce::StringArray arguments;
    for (const auto* argument : c.arguments)
        arguments.add(argument);

    const auto result = run(c.command, arguments);

    EXPECT_NE(result.exitCode, 0) << result.output;
    // The message is what shows that the host ran and refused: a host that did not start gives -1
    // and no text, which would pass the check above.
    EXPECT_TRUE(result.output.contains(c.expected)) << result.output;
    EXPECT_FALSE(result.output.contains("wrote")) << result.output;
    EXPECT_TRUE(tableRows(result.output).empty()) << "a parameter table:\n" << result.output;

    // These are the output names the table uses; a new case that writes to another name needs it
    // here too.
    for (const auto* name : {"out.wav", "out.bin", "out.png"})
        EXPECT_FALSE(file(name).exists()) << name;
}

static std::vector<BadInput> badInputs()
{
    // Starts from a render that is complete by itself, from the demo signal to out.wav, so the
    // added options are what the host has to object to.
    const auto render = [](const char* name, std::vector<const char*> extra, const char* expected)
    {
        std::vector<const char*> arguments{"--demo", "--out", "@out.wav"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return BadInput{name, "render", arguments, expected};
    };
    const char* const depth = "Depth (amount) takes a number from 0 to 1";
    const char* const crush = "Crush (crush) takes a number from 0 to 1";
    const char* const notAState = "is not a state of this plug-in";

    // Several cases sit just outside a limit: 61 against a tail of up to 60 s, -13 against a gain
    // from -12. A value of nan is listed because both nan < 0 and nan > 1 are false, so a plain
    // range check would let it through. For the cut file, 15988 samples at 48000 Hz make 0.33 s.
    return {
        render("DepthNotANumber", {"--set", "Depth=abc"}, depth),
        render("DepthWithoutAValue", {"--set", "Depth="}, "and no value was given"),
        render("RateWithADecimalComma", {"--set", "rate=0,7"}, "written with a decimal point"),
        render("CrushNotANumber", {"--set", "crush=nan"}, crush),
        render("CrushAboveItsRange", {"--set", "crush=1.7"}, crush),
        render("CrushBelowItsRange", {"--set", "crush=-3"}, crush),
        render("BandGainAboveItsRange", {"--set", "eq1g=30"},
               "EQ 1 Gain (eq1g) takes a number from -12 to 12 dB"),
        render("CrushAsAPercentage", {"--set", "crush=60%"}, "not a percentage (60% is 0.6)"),
        render("NormalisedAboveOne", {"--set", "mix=#1.5"}, "from #0 to #1"),
        render("DelaySyncNotADivision", {"--set", "dlydiv=1/7"},
               "Delay Sync (dlydiv) takes one of FREE, 1/16, 1/8, 1/8D, 1/4, 1/2"),
        render("CharacterBeyondTheSlots", {"--set", "city=SLOT 99"},
               "Character (city) takes SLOT 1 to SLOT 60 or a name the display shows: VHS DECK, ATTIC"),
        render("SwitchNeitherOnNorOff", {"--set", "power=maybe"}, "Power (power) takes one of Off, On"),
        render("UnknownParameter", {"--set", "wobble=1"}, "no parameter \"wobble\""),
        render("RateOptionNotANumber", {"--rate", "abc"},
               "--rate takes a sample rate from 8000 to 384000 Hz"),
        render("TailNotANumber", {"--tail", "abc"}, "--tail takes a tail from 0 to 60 s"),
        render("TailAboveAMinute", {"--tail", "61"}, "--tail takes a tail from 0 to 60 s"),
        render("OptionOfAnotherCommand", {"--ms", "100"}, "render does not take --ms"),
        BadInput{"InputCutShort",
                 "render",
                 {"--in", "@cut.wav", "--out", "@out.wav"},
                 "is cut short: its header announces 48000 samples (1.00 s), the file holds 15988 (0.33 s)"},
        BadInput{"InputMissing", "render", {"--in", "@nothing.wav", "--out", "@out.wav"}, "cannot open"},
        BadInput{"StateSaveWithABadValue",
                 "state-save",
                 {"@out.bin", "--set", "aux=phonez"},
                 "AUX Out (aux) takes one of OFF, PHONES, ROOM"},
        BadInput{
            "EditorWithABadValue", "editor", {"--out", "@out.png", "--set", "eq1g=-13"}, "from -12 to 12 dB"},
        BadInput{"StateLoadOfAnEmptyFile", "state-load", {"@empty.bin"}, notAState},
        BadInput{"StateLoadOfATruncatedFile", "state-load", {"@truncated.bin"}, notAState},
        BadInput{"StateLoadOfRandomBytes", "state-load", {"@random.bin"}, notAState},
        BadInput{"StateLoadFlippedInTheHeader", "state-load", {"@flipped-header.bin"}, notAState},
        BadInput{"StateLoadFlippedInTheMarkup", "state-load", {"@flipped-markup.bin"}, notAState},
        BadInput{"StateLoadFlippedInThePluginsBlock", "state-load", {"@flipped-block.bin"}, notAState},
        BadInput{"StateLoadFlippedInAParameterId",
                 "state-load",
                 {"@flipped-id.bin"},
                 "it names a parameter \"cmount\" the plug-in does not have"},
        BadInput{"StateLoadOfAValueOutOfRange",
                 "state-load",
                 {"@out-of-range.bin"},
                 "\"crush\" has the value \"1.5\", outside 0 to 1"},
    };
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLineRefuses, ::testing::ValuesIn(badInputs()),
                         [](const auto& badInput) { return std::string(badInput.param.name); });

TEST_F(CommandLine, ConversionsOfTheInputAreSaidInOneLine)
{
    const auto mono = run("render", {"--in", "@mono.wav", "--out", "@mono-out.wav"});
    EXPECT_EQ(mono.exitCode, 0) << mono.output;
    EXPECT_TRUE(
        mono.output.contains("mono.wav is mono: the host feeds its channel to both of the plug-in's inputs"))
        << mono.output;

    const auto six = run("render", {"--in", "@six.wav", "--out", "@six-out.wav"});
    EXPECT_EQ(six.exitCode, 0) << six.output;
    EXPECT_TRUE(
        six.output.contains("six.wav has 6 channels: the plug-in takes 2, so channels 3 to 6 are left out"))
        << six.output;

    const auto stereo = run("render", {"--in", "@stereo.wav", "--out", "@stereo-out.wav"});
    EXPECT_EQ(stereo.exitCode, 0) << stereo.output;
    EXPECT_FALSE(stereo.output.contains("mono") || stereo.output.contains("left out")) << stereo.output;

    juce::AudioBuffer<float> output;
    double rate = 0.0;
    juce::String error;
    ASSERT_TRUE(testhost::readAudioFile(file("mono-out.wav"), output, rate, error)) << error;
    EXPECT_EQ(output.getNumChannels(), 2);
    EXPECT_EQ(rate, 48000.0);
}

TEST_F(CommandLine, ListShowsIdsRangesWithUnitsChoicesDefaultsAndValues)
{
    const auto result = run("list", {});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const auto rows = tableRows(result.output);
    // An assertion and not an expectation, because the loop below indexes both tables with the
    // same i.
    ASSERT_EQ(rows.size(), expectedParameters().size()) << result.output;

    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ(rows[i].id, expectedParameters()[i].id);
        EXPECT_EQ(rows[i].name, expectedParameters()[i].name);
    }

    // Picks a row for each way a value is written: four decimals without a unit, two decimals with
    // dB, a switch, lists of choices, and a slot with its display name in brackets.
    const TableRow expected[]{
        {"amount", "Depth", "0 to 1", "0.5000", "0.5000"},
        {"eq1g", "EQ 1 Gain", "-12 to 12 dB", "0.00 dB", "0.00 dB"},
        {"eq1on", "EQ 1 On", "Off, On", "Off", "Off"},
        {"dlydiv", "Delay Sync", "FREE, 1/16, 1/8, 1/8D, 1/4, 1/2", "FREE", "FREE"},
        {"aux", "AUX Out", "OFF, PHONES, ROOM", "OFF", "OFF"},
        {"city", "Character", "SLOT 1 to SLOT 60 or a name (below)", "SLOT 1 (VHS DECK)",
         "SLOT 1 (VHS DECK)"},
    };

    for (const auto& row : expected)
    {
        const auto* shown = rowOf(rows, row.id);
        ASSERT_NE(shown, nullptr) << row.id;
        EXPECT_EQ(shown->name, row.name);
        EXPECT_EQ(shown->values, row.values) << row.id;
        EXPECT_EQ(shown->defaultText, row.defaultText) << row.id;
        EXPECT_EQ(shown->valueText, row.valueText) << row.id;
    }

    EXPECT_TRUE(result.output.contains("SLOT 6: CASSETTE")) << result.output;
}

// A value far from each default, written as list shows the range or the choices.
static juce::String otherValueOf(const TableRow& row)
{
    auto values = row.values.upToFirstOccurrenceOf(" or a name", false, false);

    if (values.contains(" to "))
    {
        const auto lowest = values.upToFirstOccurrenceOf(" to ", false, false);
        const auto highest = values.fromFirstOccurrenceOf(" to ", false, false);
        // The number ends at the first space, so "0.00 dB" gives 0. For the slots both texts begin
        // with "SLOT", which is no number, and the highest slot is taken.
        const auto defaultNumber =
            testhost::parseNumber(row.defaultText.upToFirstOccurrenceOf(" ", false, false));
        const auto highNumber = testhost::parseNumber(highest.upToFirstOccurrenceOf(" ", false, false));

        if (!defaultNumber || !highNumber)
            return highest; // the slots
        // Takes the end that lies clearly away from the default: amount goes to 1 because 1 - 0.5
        // is above 0.25, while eq7f goes to 0 because 1 - 0.76 is 0.24. The unit stays on, so a
        // gain is set as "12 dB".
        return *highNumber - *defaultNumber > 0.25 ? highest : lowest;
    }

    juce::StringArray choices;
    // Splits at commas and at spaces alike, so LO SHELF falls into two tokens. Just the first and
    // the last token are used below, so the first and the last choice have to be single words.
    choices.addTokens(values, ", ", "");
    choices.removeEmptyStrings();
    return choices[choices.size() - 1] != row.defaultText ? choices[choices.size() - 1] : choices[0];
}

TEST_F(CommandLine, EveryIdListShowsIsTakenBySetWithTheValuesListShows)
{
    const auto rows = tableRows(run("list", {}).output);
    ASSERT_EQ(rows.size(), expectedParameters().size());

    juce::StringArray arguments{"@out.bin"};
    for (const auto& row : rows)
        arguments.addArray(juce::StringArray{"--set", row.id + "=" + otherValueOf(row)});

    const auto saved = run("state-save", arguments);
    ASSERT_EQ(saved.exitCode, 0) << saved.output;

    const auto loaded = run("state-load", {"@out.bin"});
    ASSERT_EQ(loaded.exitCode, 0) << loaded.output;
    const auto after = tableRows(loaded.output);
    ASSERT_EQ(after.size(), rows.size());

    // Compares with the default and not with the requested text, since the table may write a value
    // in another form: 1 is asked for and 1.0000 is shown.
    for (const auto& row : after)
        EXPECT_NE(row.valueText, row.defaultText) << row.id << " set to " << otherValueOf(row);
}

TEST_F(CommandLine, ChoicesMatchInAnyCaseAndACharacterByTheNameTheDisplayShows)
{
    const auto saved =
        run("state-save", {"@out.bin", "--set", "aux=phones", "--set", "DLYDIV=1/8d", "--set",
                           "Character=cassette", "--set", "eq3t=lo shelf", "--set", "power=OFF"});
    ASSERT_EQ(saved.exitCode, 0) << saved.output;

    const auto loaded = run("state-load", {"@out.bin"});
    ASSERT_EQ(loaded.exitCode, 0) << loaded.output;
    const auto rows = tableRows(loaded.output);

    const std::pair<const char*, const char*> expected[]{{"aux", "PHONES"},
                                                         {"dlydiv", "1/8D"},
                                                         {"city", "SLOT 6 (CASSETTE)"},
                                                         {"eq3t", "LO SHELF"},
                                                         {"power", "Off"}};

    for (const auto& [id, text] : expected)
    {
        const auto* row = rowOf(rows, id);
        ASSERT_NE(row, nullptr) << id;
        EXPECT_EQ(row->valueText, text) << id;
    }

    // The first character by its name, after another one.
    ASSERT_EQ(run("state-save", {"@out.bin", "--set", "city=SLOT 9", "--set", "city=Vhs Deck"}).exitCode, 0);
    const auto reloaded = tableRows(run("state-load", {"@out.bin"}).output);
    const auto* city = rowOf(reloaded, "city");
    ASSERT_NE(city, nullptr);
    // SLOT 1 is also the default, so SLOT 9 is set before it in the same call; if the name were
    // ignored, SLOT 9 would show here.
    EXPECT_EQ(city->valueText, "SLOT 1 (VHS DECK)");
}

TEST_F(CommandLine, StateLoadSaysWhichParametersAStateLeavesOut)
{
    const auto good = run("state-load", {"@good.bin"});
    EXPECT_EQ(good.exitCode, 0) << good.output;
    EXPECT_EQ(tableRows(good.output).size(), expectedParameters().size());
    EXPECT_FALSE(good.output.contains("holds")) << good.output;

    // A tree without "mix" is still a state of the plug-in: mix keeps its value.
    const auto block = HostedPlugin::pluginStateFromHostState(goodState);
    auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int)block.getSize());
    ASSERT_NE(xml, nullptr);
    xml->removeChildElement(xml->getChildByAttribute("id", "mix"), true);
    juce::MemoryBlock partial;
    juce::AudioProcessor::copyXmlToBinary(*xml, partial);
    const auto hostFile = HostedPlugin::hostStateFromPluginState(partial.getData(), partial.getSize());
    file("partial.bin").replaceWithData(hostFile.getData(), hostFile.getSize());

    const auto result = run("state-load", {"@partial.bin"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(result.output.contains(
        "partial.bin holds 84 of the 85 parameters; the rest keep their defaults: mix"))
        << result.output;
}

TEST_F(CommandLine, TwoRendersWithDepthAtZeroAreTheSame)
{
    for (const char* name : {"@first.wav", "@second.wav"})
        ASSERT_EQ(run("render", {"--demo", "--out", name, "--set", "amount=0"}).exitCode, 0);

    // Two separate processes wrote these files, and they are compared whole, header included, so a
    // difference from run to run would show.
    juce::MemoryBlock first, second;
    ASSERT_TRUE(file("first.wav").loadFileAsData(first));
    ASSERT_TRUE(file("second.wav").loadFileAsData(second));
    EXPECT_TRUE(first == second);
}

// A single flipped bit anywhere in a saved state is refused, or it leaves a state of the plug-in: the same
// parameters, each with a value in its range (a digit of a value may turn into another one).
TEST_F(CommandLine, AFlippedBitIsRefusedOrLeavesAStateOfThePlugin)
{
    const testhost::ParameterCatalogue catalogue(plugin());
    int refused = 0, kept = 0;

    // Visits every fifth byte. As 5 and 8 share no factor, byte % 8 runs through 0, 5, 2, 7, 4, 1,
    // 6, 3 and so tries all eight bit positions.
    for (size_t byte = 0; byte < goodState.getSize(); byte += 5)
    {
        const auto damaged = flipped(goodState, byte, (int)(byte % 8));
        juce::String problem;
        juce::StringArray missing;

        if (!catalogue.checkHostState(damaged, problem, missing))
        {
            ++refused;
            continue;
        }

        ++kept;
        EXPECT_TRUE(missing.isEmpty()) << "byte " << byte;
        plugin().setState(damaged.getData(), damaged.getSize());

        for (const auto& entry : catalogue.all())
        {
            const float value = entry.parameter->getValue();
            // Written as two bounds that must both hold, so a NaN fails as well.
            EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << entry.id << " after byte " << byte;
        }
    }

    // With 3 kept, more than 60 have to be refused. With none kept, at least one refusal is still
    // needed, so a loop that tested nothing would fail.
    EXPECT_GT(refused, 20 * kept) << refused << " refused, " << kept << " kept";
}

} // namespace korvalen::hosttest
