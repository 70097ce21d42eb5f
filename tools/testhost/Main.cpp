#include "AudioFiles.h"
#include "DemoSignal.h"
#include "EditorWindow.h"
#include "HostedPlugin.h"

#include <iostream>

using namespace korvalen::testhost;

namespace
{
const char* const usage = R"(usage:
  korvalen-host list [bundle]
  korvalen-host render [bundle] (--in in.wav | --demo) --out out.wav [--rate 48000] [--block 512]
                       [--bpm 120] [--tail seconds] [--set id=value ...]
  korvalen-host state-save [bundle] file [--set id=value ...]
  korvalen-host state-load [bundle] file
  korvalen-host editor [bundle] --out shot.png [--ms 1000] [--set id=value ...]

The bundle defaults to $KORVALEN_VST3, then the build tree's KORVALEN.vst3, then ~/.vst3/KORVALEN.vst3.
editor opens the plug-in's window in a native window (an X display with a window manager is needed,
e.g. tools/with-display.sh) while audio runs, waits --ms milliseconds and writes what it shows as PNG.
--set takes the parameter id (or display name) and a value as the plug-in shows it ("0.25", "1/8", "On");
"id=#0.3" sets a normalised value instead.
)";

struct Options
{
    juce::StringArray positional;
    juce::StringArray settings;
    juce::String inFile, outFile;
    bool demo = false;
    double rate = 0.0;
    int block = 512;
    double bpm = 120.0;
    double tailSeconds = -1.0;
    int milliseconds = 1000;
};

bool parse(const juce::StringArray& args, Options& options, juce::String& error)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        auto next = [&]() -> juce::String
        {
            if (i + 1 >= args.size())
            {
                error = arg + " needs a value";
                return {};
            }
            return args[++i];
        };

        if (arg == "--in")
            options.inFile = next();
        else if (arg == "--out")
            options.outFile = next();
        else if (arg == "--demo")
            options.demo = true;
        else if (arg == "--rate")
            options.rate = next().getDoubleValue();
        else if (arg == "--block")
            options.block = next().getIntValue();
        else if (arg == "--bpm")
            options.bpm = next().getDoubleValue();
        else if (arg == "--tail")
            options.tailSeconds = next().getDoubleValue();
        else if (arg == "--ms")
            options.milliseconds = next().getIntValue();
        else if (arg == "--set")
            options.settings.add(next());
        else if (arg.startsWith("--"))
            error = "unknown option " + arg;
        else
            options.positional.add(arg);

        if (error.isNotEmpty())
            return false;
    }

    if (options.block < 1 || options.block > 65536)
        error = "--block must be between 1 and 65536";
    else if (options.rate < 0.0 || (options.rate > 0.0 && (options.rate < 8000.0 || options.rate > 384000.0)))
        error = "--rate must be between 8000 and 384000";
    else if (options.bpm < 20.0 || options.bpm > 400.0)
        error = "--bpm must be between 20 and 400";
    else if (options.milliseconds < 0 || options.milliseconds > 600000)
        error = "--ms must be between 0 and 600000";

    return error.isEmpty();
}

// The bundle is the first positional argument when more are given than the command needs.
juce::String takeBundle(Options& options, int argumentsAfterBundle)
{
    if (options.positional.size() > argumentsAfterBundle)
    {
        auto bundle = options.positional[0];
        options.positional.remove(0);
        return bundle;
    }

    return defaultBundlePath();
}

std::unique_ptr<HostedPlugin> loadOrReport(const juce::String& bundle, double rate, int block)
{
    juce::String error;
    auto plugin = HostedPlugin::load(bundle, error, rate, block);

    if (plugin == nullptr)
        std::cerr << "korvalen-host: " << error << "\n";

    return plugin;
}

bool applySettings(HostedPlugin& plugin, const juce::StringArray& settings)
{
    for (const auto& setting : settings)
    {
        juce::String error;

        if (!plugin.applySetting(setting, error))
        {
            std::cerr << "korvalen-host: " << error << "\n";
            return false;
        }
    }

    return true;
}

void printParameters(HostedPlugin& plugin, bool withDefaults)
{
    const auto parameters = plugin.parameters();
    std::cout << "# " << plugin.getName() << ": " << parameters.size() << " parameters\n";
    std::cout << "index\tid\tname\t" << (withDefaults ? "default\tdefault text\t" : "") << "value\ttext\n";

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* p = parameters[i];
        std::cout << i << '\t' << HostedPlugin::hostedIdOf(*p) << '\t' << p->getName(1024) << '\t';

        if (withDefaults)
            std::cout << juce::String(p->getDefaultValue(), 6) << '\t'
                      << p->getText(p->getDefaultValue(), 1024) << '\t';

        std::cout << juce::String(p->getValue(), 6) << '\t' << p->getText(p->getValue(), 1024) << '\n';
    }
}

int list(Options& options)
{
    auto plugin = loadOrReport(takeBundle(options, 0), 48000.0, 512);

    if (plugin == nullptr)
        return 1;

    printParameters(*plugin, true);
    return 0;
}

int render(Options& options)
{
    if (options.outFile.isEmpty() || options.demo == options.inFile.isNotEmpty())
    {
        std::cerr << "korvalen-host: render needs --out and exactly one of --in or --demo\n" << usage;
        return 2;
    }

    juce::AudioBuffer<float> input;
    double rate = options.rate > 0.0 ? options.rate : 48000.0;

    if (options.demo)
    {
        input = makeDemoPhrase(rate, options.bpm);
    }
    else
    {
        juce::String error;
        double fileRate = 0.0;

        if (!readAudioFile(juce::File::getCurrentWorkingDirectory().getChildFile(options.inFile), input,
                           fileRate, error))
        {
            std::cerr << "korvalen-host: " << error << "\n";
            return 1;
        }

        if (options.rate > 0.0)
            input = resample(input, fileRate, rate);
        else
            rate = fileRate;
    }

    auto plugin = loadOrReport(takeBundle(options, 0), rate, options.block);

    if (plugin == nullptr || !applySettings(*plugin, options.settings))
        return 1;

    Transport transport;
    transport.bpm = options.bpm;
    plugin->playHead().setTransport(transport);
    plugin->prepare(rate, options.block);

    const double tail = options.tailSeconds >= 0.0
                            ? options.tailSeconds
                            : juce::jmax(0.0, plugin->instance().getTailLengthSeconds());
    const auto output = plugin->render(input, (int)std::ceil(juce::jmin(tail, 60.0) * rate));
    plugin->release();

    juce::String error;
    const auto outFile = juce::File::getCurrentWorkingDirectory().getChildFile(options.outFile);

    if (!writeWavFile(outFile, output, rate, error))
    {
        std::cerr << "korvalen-host: " << error << "\n";
        return 1;
    }

    std::cout << "wrote " << outFile.getFullPathName() << ": " << output.getNumSamples() << " samples, "
              << output.getNumChannels() << " channels at " << rate << " Hz, peak "
              << juce::Decibels::toString(
                     juce::Decibels::gainToDecibels(output.getMagnitude(0, output.getNumSamples())))
              << "\n";
    return 0;
}

int stateSave(Options& options)
{
    const auto bundle = takeBundle(options, 1);

    if (options.positional.size() != 1)
    {
        std::cerr << usage;
        return 2;
    }

    auto plugin = loadOrReport(bundle, 48000.0, 512);

    if (plugin == nullptr || !applySettings(*plugin, options.settings))
        return 1;

    const auto state = plugin->getState();
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(options.positional[0]);

    if (!file.replaceWithData(state.getData(), state.getSize()))
    {
        std::cerr << "korvalen-host: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "wrote " << state.getSize() << " bytes to " << file.getFullPathName() << "\n";
    return 0;
}

int stateLoad(Options& options)
{
    const auto bundle = takeBundle(options, 1);

    if (options.positional.size() != 1)
    {
        std::cerr << usage;
        return 2;
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(options.positional[0]);
    juce::MemoryBlock state;

    if (!file.loadFileAsData(state))
    {
        std::cerr << "korvalen-host: cannot read " << file.getFullPathName() << "\n";
        return 1;
    }

    auto plugin = loadOrReport(bundle, 48000.0, 512);

    if (plugin == nullptr)
        return 1;

    plugin->setState(state.getData(), state.getSize());
    printParameters(*plugin, false);
    return 0;
}
int editor(Options& options)
{
    if (options.outFile.isEmpty())
    {
        std::cerr << "korvalen-host: editor needs --out\n" << usage;
        return 2;
    }

    auto plugin = loadOrReport(takeBundle(options, 0), 48000.0, 480);

    if (plugin == nullptr || !applySettings(*plugin, options.settings))
        return 1;

    const auto outFile = juce::File::getCurrentWorkingDirectory().getChildFile(options.outFile);
    juce::String error;

    if (!captureEditor(*plugin, options.milliseconds, outFile, error))
    {
        std::cerr << "korvalen-host: " << error << "\n";
        return 1;
    }

    std::cout << "wrote " << outFile.getFullPathName() << "\n";
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    if (args.isEmpty() || args[0] == "--help" || args[0] == "-h")
    {
        std::cout << usage;
        return args.isEmpty() ? 2 : 0;
    }

    const auto command = args[0];
    args.remove(0);

    Options options;
    juce::String error;

    if (!parse(args, options, error))
    {
        std::cerr << "korvalen-host: " << error << "\n" << usage;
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
    if (command == "editor")
        return editor(options);

    std::cerr << "korvalen-host: unknown command " << command << "\n" << usage;
    return 2;
}
