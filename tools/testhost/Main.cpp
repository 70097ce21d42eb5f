/*
 * Loads a VST3 plug-in from the command line and lists its parameters, renders audio through it,
 * saves or loads its state, or captures its editor window. main checks the command name, parse
 * fills one Options object from the other arguments, and a function for that command loads the
 * plug-in and does the work. Commands that accept --set apply the settings before they render,
 * save or capture. takeBundle shifts the positional arguments, so it has to run before a command
 * reads its file name. The exit code is 2 for a wrong call, 1 for a failure during the work and 0
 * for success.
 */
#include "AudioFiles.h"
#include "DemoSignal.h"
#include "EditorWindow.h"
#include "HostedPlugin.h"
#include "ParameterCatalogue.h"

#include "engine/PresetBank.h"

#include <iostream>
#include <map>
#include <set>

using namespace korvalen::testhost;

namespace
{
// The defaults shown here are repeated as literals in the command functions (48000, 512, 120 and
// 1000), so a change has to be made in both places.
const char* const usage = R"(usage:
  korvalen-host list [bundle]
  korvalen-host render [bundle] (--in in.wav | --demo) --out out.wav [--rate 48000] [--block 512]
                       [--bpm 120] [--tail seconds] [--set id=value ...]
  korvalen-host state-save [bundle] file [--set id=value ...]
  korvalen-host state-load [bundle] file
  korvalen-host editor [bundle] --out shot.png [--ms 1000] [--set id=value ...]

The bundle defaults to $KORVALEN_VST3, then the build tree's KORVALEN.vst3, then ~/.vst3/KORVALEN.vst3.
list shows every parameter's id, name, range or choices, default and value. --set takes the id (or the
name) and a value as list shows it: a number within the range ("crush=0.6", "eq1g=-6"), or a choice in
any case ("dlydiv=1/8D", "aux=phones", "city=SLOT 7" or the character's name, "city=vhs deck");
"id=#0.3" sets a normalised value from #0 to #1 instead.
render --demo plays the host's own two bars of music at --bpm; --tail adds seconds of silence after
the input (the plug-in reports 0.1 s). editor opens the plug-in's window in a native window (an X
display with a window manager is needed, e.g. tools/with-display.sh) while audio runs, waits --ms
milliseconds and writes what it shows as PNG.
)";

const char* const seeHelp = "(korvalen-host --help shows how to call it)\n";

// Both limits are inclusive: --block accepts 1 and 65536 themselves.
struct NumberOption
{
    const char* what; // what the option takes, for the message
    double lowest, highest;
    // Refuses fractions, so that the commands' later cast to int loses nothing: 512.5 is an error
    // for --block, not 512.
    bool whole;
};

// parse treats an option as numeric when it has an entry here, and readInput reuses the --rate
// entry to judge a file's own rate. A command accepts the option only if its set in commands names
// it too.
const std::map<juce::String, NumberOption> numberOptions{
    {"--rate", {"a sample rate from 8000 to 384000 Hz", 8000.0, 384000.0, false}},
    {"--block", {"a block size from 1 to 65536 samples", 1.0, 65536.0, true}},
    {"--bpm", {"a tempo from 20 to 400 bpm", 20.0, 400.0, false}},
    {"--tail", {"a tail from 0 to 60 s", 0.0, 60.0, false}},
    {"--ms", {"a time from 0 to 600000 ms", 0.0, 600000.0, true}},
};

// The options each command takes, and how many files it takes after the optional bundle.
struct CommandShape
{
    std::set<juce::String> options;
    int files;
};

// The number counts files given as bare arguments. --in and --out do not count, which is why
// render has 0.
const std::map<juce::String, CommandShape> commands{
    {"list", {{}, 0}},
    {"render", {{"--in", "--demo", "--out", "--rate", "--block", "--bpm", "--tail", "--set"}, 0}},
    {"state-save", {{"--set"}, 1}},
    {"state-load", {{}, 1}},
    {"editor", {{"--out", "--ms", "--set"}, 0}},
};

struct Options
{
    // Bare arguments in the order typed: an optional bundle, then the command's files.
    juce::StringArray positional;
    // The raw id=value texts. They are checked once the plug-in is loaded, since its parameters
    // decide what is valid.
    juce::StringArray settings;
    juce::String inFile, outFile;
    bool demo = false;
    // Holds only the options that were typed, which lets readInput tell a requested rate from the
    // default one.
    std::map<juce::String, double> numbers;

    double number(const juce::String& option, double otherwise) const
    {
        const auto found = numbers.find(option);
        return found != numbers.end() ? found->second : otherwise;
    }
};

// Stops at the first error and leaves its text for main to print. A repeated --in, --out or number
// keeps the last value, while each --set adds to the list. The command must already be a key of
// commands, because at() throws otherwise.
bool parse(const juce::String& command, const juce::StringArray& args, Options& options, juce::String& error)
{
    const auto& shape = commands.at(command);

    for (int i = 0; i < args.size() && error.isEmpty(); ++i)
    {
        const auto& arg = args[i];

        if (!arg.startsWith("--"))
        {
            options.positional.add(arg);
            continue;
        }

        const bool known = arg == "--in" || arg == "--out" || arg == "--demo" || arg == "--set" ||
                           numberOptions.count(arg) > 0;

        if (!known)
        {
            error = "unknown option " + arg;
            break;
        }

        // A separate check from the one above gives a clearer message: --bpm after list is a known
        // option, but not one that list takes.
        if (shape.options.count(arg) == 0)
        {
            error = command + " does not take " + arg;
            break;
        }

        if (arg == "--demo")
        {
            options.demo = true;
            continue;
        }

        if (i + 1 >= args.size())
        {
            error = arg + " needs a value";
            break;
        }

        // Takes the next argument whatever it looks like, so "--tail -1" fails on its range and
        // not as an option. Advancing i keeps the value from being read again as a positional
        // argument.
        const auto value = args[++i];

        if (arg == "--in")
            options.inFile = value;
        else if (arg == "--out")
            options.outFile = value;
        else if (arg == "--set")
            options.settings.add(value);
        else
        {
            const auto& option = numberOptions.at(arg);
            const auto number = parseNumber(value);

            if (!number || *number < option.lowest || *number > option.highest ||
                (option.whole && *number != std::floor(*number)))
                error = arg + " takes " + option.what + ", not \"" + value + "\"";
            else
                options.numbers[arg] = *number;
        }
    }

    // One argument more than the files is allowed, as the bundle. For state-save, where files is
    // 1, two arguments pass, a third (index 2) is reported, and none means the file name is
    // missing.
    if (error.isEmpty() && options.positional.size() > shape.files + 1)
        error = "unexpected argument \"" + options.positional[shape.files + 1] + "\"";
    else if (error.isEmpty() && options.positional.size() < shape.files)
        error = command + " needs a file name";

    return error.isEmpty();
}

// The bundle is the first positional argument when more are given than the command needs.
juce::String takeBundle(Options& options, int argumentsAfterBundle)
{
    // With state-save, two arguments against one needed make the first the bundle. A single
    // argument stays in place as the file, and the default path is used.
    if (options.positional.size() > argumentsAfterBundle)
    {
        auto bundle = options.positional[0];
        options.positional.remove(0);
        return bundle;
    }

    return defaultBundlePath();
}

// The display shows a character's name, which the VST3 interface does not carry (its choice texts are
// the slots), so the host takes the names from the factory set the bundle is built with.
juce::StringArray characterNames()
{
    juce::StringArray names;

    // The order matters, because the catalogue pairs names with choices by position.
    for (const auto& record : makeFactoryPresetSnapshot().presets)
        names.add(record.name);

    return names;
}

// The catalogue keeps raw pointers to the plug-in's parameters, so it is to be used only while the
// plug-in is loaded.
ParameterCatalogue catalogueOf(HostedPlugin& plugin)
{
    return ParameterCatalogue(plugin, characterNames());
}

// Returns the exit code, so that a command can report and leave in one statement.
int fail(const juce::String& message)
{
    std::cerr << "korvalen-host: " << message << "\n";
    return 1;
}

// Prints the load error itself, so a caller that gets null only has to return 1.
std::unique_ptr<HostedPlugin> loadOrReport(const juce::String& bundle, double rate, int block)
{
    juce::String error;
    auto plugin = HostedPlugin::load(bundle, error, rate, block);

    if (plugin == nullptr)
        fail(error);

    return plugin;
}

// Settings go in as typed, so a later one for the same parameter wins. A failure leaves the
// earlier ones set in the plug-in, and the callers then give up without using it.
bool applySettings(const ParameterCatalogue& catalogue, const juce::StringArray& settings)
{
    for (const auto& setting : settings)
    {
        juce::String error;

        if (!catalogue.apply(setting, error))
        {
            fail("--set " + setting + ": " + error);
            return false;
        }
    }

    return true;
}

juce::String padded(const juce::String& text, int width)
{
    return text + juce::String::repeatedString(" ", juce::jmax(0, width - text.length()));
}

void printParameters(HostedPlugin& plugin, const ParameterCatalogue& catalogue)
{
    std::vector<juce::StringArray> rows{{"id", "name", "range or choices", "default", "value"}};

    for (const auto& entry : catalogue.all())
        rows.push_back({entry.id, entry.name, entry.valuesSummary(),
                        entry.textOf(entry.parameter->getDefaultValue()),
                        entry.textOf(entry.parameter->getValue())});

    // The header row is measured too, so a column is at least as wide as its title.
    int widths[5]{};
    for (const auto& row : rows)
        for (int column = 0; column < 5; ++column)
            widths[column] = juce::jmax(widths[column], row[column].length());

    std::cout << "# " << plugin.getName() << ": " << catalogue.all().size()
              << " parameters; --set takes the id (or the name) and a value as shown here\n";

    for (const auto& row : rows)
    {
        juce::String line;
        // The first four columns end two spaces after their widest cell; the last gets no padding.
        for (int column = 0; column < 5; ++column)
            line << padded(row[column], column < 4 ? widths[column] + 2 : 0);
        std::cout << line.trimEnd() << "\n";
    }

    for (const auto& entry : catalogue.all())
    {
        if (entry.choiceNames.isEmpty())
            continue;

        std::cout << "# " << entry.id << " also takes the name the display shows:\n";
        juce::String line;

        for (int i = 0; i < entry.choiceNames.size(); ++i)
        {
            const auto item = entry.choices[i] + ": " + entry.choiceNames[i];

            // Starts a new line before an item that would not fit. The separator is not counted,
            // so 60 characters and an item of 40 stay together and make 102.
            if (line.length() + item.length() > 100)
            {
                std::cout << "#  " << line << "\n";
                line.clear();
            }

            line << (line.isEmpty() ? "" : ", ") << item;
        }

        // The loop prints a line only when the next item does not fit, so the last line is still
        // waiting here.
        std::cout << "#  " << line << "\n";
    }
}

int list(Options& options)
{
    auto plugin = loadOrReport(takeBundle(options, 0), 48000.0, 512);

    if (plugin == nullptr)
        return 1;

    printParameters(*plugin, catalogueOf(*plugin));
    return 0;
}

// What the host does to the file's audio before the plug-in hears it, said in one line each.
bool readInput(const Options& options, juce::AudioBuffer<float>& input, double& rate)
{
    // getChildFile returns an absolute path unchanged, so relative and absolute names both work.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(options.inFile);
    const auto name = file.getFileName();
    juce::String error;
    double fileRate = 0.0;

    if (!readAudioFile(file, input, fileRate, error))
    {
        fail(error);
        return false;
    }

    if (input.getNumChannels() == 1)
        std::cout << name << " is mono: the host feeds its channel to both of the plug-in's inputs\n";
    else if (input.getNumChannels() > 2)
        std::cout << name << " has " << input.getNumChannels()
                  << " channels: the plug-in takes 2, so channels 3 to " << input.getNumChannels()
                  << " are left out\n";

    // rate comes in as the --rate value or the default. Without --rate the file's own rate
    // replaces it, so a 44100 Hz file is rendered at 44100 Hz and not at 48000.
    if (options.numbers.count("--rate") == 0)
    {
        const auto& option = numberOptions.at("--rate");

        // parse limits only a typed --rate, so the file's rate is held to the same range here: a
        // 4000 Hz file is refused unless --rate is given.
        if (fileRate < option.lowest || fileRate > option.highest)
        {
            fail(name + " is at " + juce::String(fileRate) + " Hz; the host renders at " + option.what +
                 " (--rate resamples)");
            return false;
        }

        rate = fileRate;
    }
    else if (std::abs(fileRate - rate) > 1.0e-6)
    {
        std::cout << name << " is at " << fileRate << " Hz: the host resamples it to " << rate << " Hz\n";
        input = resample(input, fileRate, rate);
    }

    return true;
}

int render(Options& options)
{
    // The two sides are equal when both sources were given and when neither was, which are the two
    // cases to refuse.
    if (options.outFile.isEmpty() || options.demo == options.inFile.isNotEmpty())
    {
        std::cerr << "korvalen-host: render needs --out and exactly one of --in or --demo\n" << seeHelp;
        return 2;
    }

    const auto bundle = takeBundle(options, 0);
    const double bpm = options.number("--bpm", 120.0);
    const int block = (int)options.number("--block", 512.0);
    // Not const, because readInput may replace it. The plug-in is loaded after that and so gets
    // the final rate.
    double rate = options.number("--rate", 48000.0);
    juce::AudioBuffer<float> input;

    if (options.demo)
        input = makeDemoPhrase(rate, bpm);
    else if (!readInput(options, input, rate))
        return 1;

    auto plugin = loadOrReport(bundle, rate, block);

    // The null test has to come first, since catalogueOf dereferences the plug-in.
    if (plugin == nullptr || !applySettings(catalogueOf(*plugin), options.settings))
        return 1;

    Transport transport;
    transport.bpm = bpm;
    plugin->playHead().setTransport(transport);
    plugin->prepare(rate, block);

    // A typed --tail wins over the plug-in's own figure, and a negative figure from the plug-in
    // counts as no tail.
    const double tail = options.number("--tail", juce::jmax(0.0, plugin->instance().getTailLengthSeconds()));
    // Rounds up so that the tail is not cut short: 0.25 s at 22050 Hz is 5512.5 samples, which
    // becomes 5513.
    const int tailSamples = (int)std::ceil(tail * rate);
    const auto output = plugin->render(input, tailSamples);
    plugin->release();

    juce::String error;
    const auto outFile = juce::File::getCurrentWorkingDirectory().getChildFile(options.outFile);

    if (!writeWavFile(outFile, output, rate, error))
        return fail(error);

    std::cout << "wrote " << outFile.getFullPathName() << ": " << output.getNumChannels() << " channels, "
              << juce::String(output.getNumSamples() / rate, 2) << " s at " << rate << " Hz (the last "
              << juce::String(tailSamples / rate, 2) << " s of it the tail), peak "
              << juce::Decibels::toString(
                     juce::Decibels::gainToDecibels(output.getMagnitude(0, output.getNumSamples())))
              << "\n";
    return 0;
}

int stateSave(Options& options)
{
    // Must come before positional[0] is read below: with two arguments, index 0 is the bundle
    // until this call removes it.
    const auto bundle = takeBundle(options, 1);
    auto plugin = loadOrReport(bundle, 48000.0, 512);

    if (plugin == nullptr || !applySettings(catalogueOf(*plugin), options.settings))
        return 1;

    const auto state = plugin->getState();
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(options.positional[0]);

    if (!file.replaceWithData(state.getData(), state.getSize()))
        return fail("cannot write " + file.getFullPathName());

    std::cout << "wrote " << state.getSize() << " bytes to " << file.getFullPathName() << "\n";
    return 0;
}

int stateLoad(Options& options)
{
    const auto bundle = takeBundle(options, 1);
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(options.positional[0]);
    juce::MemoryBlock state;

    // The file is read before the plug-in is loaded, so a wrong path ends the command early.
    if (!file.existsAsFile() || !file.loadFileAsData(state))
        return fail("cannot read " + file.getFullPathName());

    auto plugin = loadOrReport(bundle, 48000.0, 512);

    if (plugin == nullptr)
        return 1;

    const auto catalogue = catalogueOf(*plugin);
    juce::String problem;
    juce::StringArray missing;

    // Runs before setState, so a file that fails the check does not reach the plug-in.
    if (!catalogue.checkHostState(state, problem, missing))
        return fail(file.getFileName() + " is " + problem);

    if (!missing.isEmpty())
        std::cout << file.getFileName() << " holds " << (int)catalogue.all().size() - missing.size()
                  << " of the " << catalogue.all().size()
                  << " parameters; the rest keep their defaults: " << missing.joinIntoString(", ") << "\n";

    // The catalogue built earlier still serves for printing, because printParameters asks the
    // parameters for their current values.
    plugin->setState(state.getData(), state.getSize());
    printParameters(*plugin, catalogue);
    return 0;
}

int editor(Options& options)
{
    if (options.outFile.isEmpty())
    {
        std::cerr << "korvalen-host: editor needs --out\n" << seeHelp;
        return 2;
    }

    auto plugin = loadOrReport(takeBundle(options, 0), 48000.0, 480);

    if (plugin == nullptr || !applySettings(catalogueOf(*plugin), options.settings))
        return 1;

    const auto outFile = juce::File::getCurrentWorkingDirectory().getChildFile(options.outFile);
    juce::String error;

    if (!captureEditor(*plugin, (int)options.number("--ms", 1000.0), outFile, error))
        return fail(error);

    std::cout << "wrote " << outFile.getFullPathName() << "\n";
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // Starts JUCE's message system and shuts it down when main returns. Being declared first, it
    // outlives the other objects here.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    // An empty call prints the same text as --help but counts as a wrong call, hence the different
    // exit codes.
    if (args.isEmpty() || args[0] == "--help" || args[0] == "-h")
    {
        std::cout << usage;
        return args.isEmpty() ? 2 : 0;
    }

    const auto command = args[0];
    args.remove(0);

    if (commands.count(command) == 0)
    {
        std::cerr << "korvalen-host: unknown command " << command << "\n" << seeHelp;
        return 2;
    }

    Options options;
    juce::String error;

    if (!parse(command, args, options, error))
    {
        std::cerr << "korvalen-host: " << error << "\n" << seeHelp;
        return 2;
    }

    if (command == "list")
        return list(options);
    if (command == "render")
        return render(options);
    if (command == "state-save")
        return stateSave(options);
    if (command == "state-load")
        return stateLoad(options);

    // Only editor is left at this point. A command added to the map without a branch above would
    // end up here.
    return editor(options);
}
