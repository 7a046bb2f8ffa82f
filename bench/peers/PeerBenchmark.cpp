// Times the VST3 and LV2 this build produced beside two de-essing peers that
// Debian packages, all hosted in this one process through JUCE's plug-in hosting
// and fed the same audio. The plug-ins take turns round by round, in an order
// that rotates, so whatever else the machine is doing lands on all of them alike;
// the table shows each one's median over the rounds.

#include <juce_audio_processors/juce_audio_processors.h>

#include "support/VoiceLikeSignal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSizes[] { 64, 512 };
constexpr float signalPeak = 0.7f;
constexpr double signalSeconds = 2.0; // looped; holds eight sibilant bursts

// A realistic setting for ours: the rest stays at the plug-in's defaults.
constexpr const char* ourAmountParameter = "Amount";
constexpr float ourAmount = 0.5f;
constexpr const char* ourParameterNames[] { "Amount", "Voice", "Speed", "Listen", "Mix", "Input", "Output", "Bypass" };

//==============================================================================
struct Options
{
    int rounds = 5;
    double seconds = 60.0; // of audio, per plug-in, block size and round
};

constexpr const char* usage =
    "usage: HushletPeerBenchmark [--rounds N] [--seconds S] [--smoke]\n"
    "  --rounds N   rounds of timing (default 5); the table shows the median\n"
    "  --seconds S  seconds of audio each plug-in processes per block size and round (default 60)\n"
    "  --smoke      one short round, to check that everything loads and runs\n";

std::optional<Options> parseOptions (int argc, char** argv)
{
    Options options;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        const bool valueFollows = i + 1 < argc;

        if (argument == "--smoke")
        {
            options.rounds = 1;
            options.seconds = 0.25;
        }
        else if (argument == "--rounds" && valueFollows)
        {
            options.rounds = juce::String (argv[++i]).getIntValue();
        }
        else if (argument == "--seconds" && valueFollows)
        {
            options.seconds = juce::String (argv[++i]).getDoubleValue();
        }
        else
        {
            return {};
        }
    }

    if (options.rounds < 1 || ! (options.seconds > 0.0))
        return {};

    return options;
}

//==============================================================================
enum class Format
{
    vst3,
    lv2
};

struct Contender
{
    const char* label;
    Format format;
    const char* identifier; // the VST3 bundle's path or the LV2 URI
    const char* package;    // the Debian package that brings a peer; none for ours
};

const Contender contenders[] {
    { "Hushlet (VST3)", Format::vst3, HUSHLET_VST3_BUNDLE, nullptr },
    { "Hushlet (LV2)", Format::lv2, HUSHLET_LV2_URI, nullptr },
    { "Calf Deesser (LV2)", Format::lv2, "http://calf.sourceforge.net/plugins/Deesser", "calf-plugins" },
    { "LSP SC Compressor Stereo (LV2)", Format::lv2, "http://lsp-plug.in/plugins/lv2/sc_compressor_stereo", "lsp-plugins-lv2" },
};

bool isOurs (const Contender& contender) { return contender.package == nullptr; }

// The peers go through JUCE's LV2 host, so our LV2 is the one they are held against.
const Contender& referenceContender() { return contenders[1]; }

// JUCE's LV2 host reads ~/.lv2 first, then /usr/lib/lv2 and /usr/local/lib/lv2
// (it sets lilv's path itself, so LV2_PATH has no effect), and lilv keeps the
// first bundle it finds for a URI. A home of the program's own whose ~/.lv2 links
// only the built bundle puts ours first whatever copies are installed, and leaves
// the system folders, where the peers live, as they are.
class HomeWithTheBuiltBundle
{
public:
    HomeWithTheBuiltBundle()
    {
        const juce::File bundle { HUSHLET_LV2_BUNDLE };
        const auto lv2Folder = home.getChildFile (".lv2");

        ready = lv2Folder.createDirectory()
             && bundle.createSymbolicLink (lv2Folder.getChildFile (bundle.getFileName()), true)
             && setenv ("HOME", home.getFullPathName().toRawUTF8(), 1) == 0;
    }

    ~HomeWithTheBuiltBundle()
    {
        // Does not follow the link into the build folder.
        home.deleteRecursively (false);
    }

    bool ready = false;

private:
    const juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("hushlet-peer-benchmark-home", {}, false);
};

struct Formats
{
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;

    juce::AudioPluginFormat& operator[] (Format format)
    {
        if (format == Format::vst3)
            return vst3;

        return lv2;
    }
};

std::optional<juce::PluginDescription> findPlugin (juce::AudioPluginFormat& format, const Contender& contender)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, contender.identifier);

    if (types.size() != 1)
        return {};

    return *types.getFirst();
}

// Empty when the build's own bundles are there.
juce::String checkOurBundles()
{
    for (const auto* path : { HUSHLET_VST3_BUNDLE, HUSHLET_LV2_BUNDLE })
        if (! juce::File (path).isDirectory())
            return juce::String ("the built bundle is missing: ") + path + " (build HushletDeEsser_VST3 and HushletDeEsser_LV2)";

    return {};
}

// Empty when our LV2 URI led to the built bundle rather than to an installed copy.
juce::String checkFoundBundle (const Contender& contender, const juce::PluginDescription& found)
{
    const juce::File bundle { HUSHLET_LV2_BUNDLE };

    if (isOurs (contender) && contender.format == Format::lv2 && found.lastFileModTime != bundle.getLastModificationTime())
        return juce::String ("the LV2 URI ") + HUSHLET_LV2_URI + " leads to another bundle than " + bundle.getFullPathName();

    return {};
}

//==============================================================================
// One plug-in instance, prepared for one block size, and its timings.
struct Runner
{
    const Contender* contender = nullptr;
    int blockSize = 0;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    int position = 0;
    std::vector<double> nsPerFrame;
};

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (64) == name)
            return parameter;

    return nullptr;
}

std::unique_ptr<juce::AudioPluginInstance> openPlugin (juce::AudioPluginFormat& format, const juce::PluginDescription& description,
                                                       const Contender& contender, int blockSize, juce::String& error)
{
    auto plugin = format.createInstanceFromDescription (description, sampleRate, blockSize, error);

    if (plugin == nullptr)
        return nullptr;

    if (isOurs (contender))
    {
        auto* amount = findParameter (*plugin, ourAmountParameter);

        if (amount == nullptr)
        {
            error = "it has no Amount parameter";
            return nullptr;
        }

        amount->setValueNotifyingHost (ourAmount);
    }

    plugin->enableAllBuses();
    plugin->prepareToPlay (sampleRate, blockSize);
    return plugin;
}

// Every channel gets the signal, sidechain inputs included, so a detector hears
// the voice whichever input it listens to. The signal loops.
void fillNextBlock (Runner& runner, const juce::AudioBuffer<float>& signal)
{
    if (runner.position + runner.blockSize > signal.getNumSamples())
        runner.position = 0;

    for (int channel = 0; channel < runner.block.getNumChannels(); ++channel)
        runner.block.copyFrom (channel, 0, signal, channel % signal.getNumChannels(), runner.position, runner.blockSize);

    runner.position += runner.blockSize;
}

void processNextBlock (Runner& runner, const juce::AudioBuffer<float>& signal)
{
    fillNextBlock (runner, signal);
    runner.midi.clear();
    runner.plugin->processBlock (runner.block, runner.midi);
}

struct OutputCheck
{
    bool finite = true;
    double energy = 0.0;
};

void addToCheck (OutputCheck& check, const juce::AudioBuffer<float>& block, int numOutputs)
{
    for (int channel = 0; channel < numOutputs; ++channel)
    {
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const auto sample = block.getSample (channel, i);
            check.finite = check.finite && std::isfinite (sample);
            check.energy += juce::square (static_cast<double> (sample));
        }
    }
}

// The whole signal once, untimed: caches fill, smoothing settles, lazily built
// state gets built. Checks what comes out on the way.
OutputCheck warmUp (Runner& runner, const juce::AudioBuffer<float>& signal)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto numOutputs = juce::jmin (runner.plugin->getTotalNumOutputChannels(), runner.block.getNumChannels());
    OutputCheck check;

    for (int i = 0; i < signal.getNumSamples() / runner.blockSize; ++i)
    {
        processNextBlock (runner, signal);
        addToCheck (check, runner.block, numOutputs);
    }

    return check;
}

// Denormals flushed, as hosts do on their audio threads. The clock runs around
// the whole loop (copying each block in costs every plug-in the same), not
// around each call, whose own cost would weigh on blocks of 64.
double timeBlocks (Runner& runner, const juce::AudioBuffer<float>& signal, int numBlocks)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto start = std::chrono::steady_clock::now();

    for (int i = 0; i < numBlocks; ++i)
        processNextBlock (runner, signal);

    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / (static_cast<double> (numBlocks) * runner.blockSize);
}

//==============================================================================
struct Lineup
{
    std::vector<Runner> runners;
    juce::StringArray channels; // "label 2 in / 2 out" for each that runs
    juce::String ourSettings;
    juce::String error; // about ours; ends the run
};

juce::String describeOurSettings (juce::AudioProcessor& plugin)
{
    juce::StringArray settings;

    for (const auto* name : ourParameterNames)
        if (auto* parameter = findParameter (plugin, name))
            settings.add (juce::String (name) + " " + parameter->getCurrentValueAsText());

    return settings.joinIntoString (", ");
}

juce::String describeChannels (const Contender& contender, const juce::AudioProcessor& plugin)
{
    return juce::String (contender.label) + " " + juce::String (plugin.getTotalNumInputChannels()) + " in / "
         + juce::String (plugin.getTotalNumOutputChannels()) + " out";
}

// Opens one contender at one block size and warms it up; empty, with the
// reason in problem, when it does not run properly.
std::optional<Runner> openRunner (juce::AudioPluginFormat& format, const juce::PluginDescription& description,
                                  const Contender& contender, int blockSize, const juce::AudioBuffer<float>& signal,
                                  juce::String& problem)
{
    Runner runner;
    runner.contender = &contender;
    runner.blockSize = blockSize;
    runner.plugin = openPlugin (format, description, contender, blockSize, problem);

    if (runner.plugin == nullptr)
        return {};

    runner.block.setSize (juce::jmax (runner.plugin->getTotalNumInputChannels(), runner.plugin->getTotalNumOutputChannels()), blockSize);
    const auto check = warmUp (runner, signal);

    if (! check.finite)
        problem = "its output is not finite";
    else if (isOurs (contender) && ! (check.energy > 0.0))
        problem = "its output is silent";

    if (problem.isNotEmpty())
        return {};

    return runner;
}

// Opens every contender at every block size. A peer that is not installed or
// does not run is reported and left out; ours must run.
Lineup openLineup (Formats& formats, const juce::AudioBuffer<float>& signal)
{
    Lineup lineup;
    lineup.error = checkOurBundles();

    for (const auto& contender : contenders)
    {
        if (lineup.error.isNotEmpty())
            break;

        const auto description = findPlugin (formats[contender.format], contender);

        if (! description)
        {
            if (isOurs (contender))
                lineup.error = juce::String (contender.label) + " was not found at " + contender.identifier;
            else
                std::printf ("%s: not installed (no LV2 plug-in %s; Debian package %s), left out\n",
                             contender.label, contender.identifier, contender.package);

            continue;
        }

        lineup.error = checkFoundBundle (contender, *description);

        for (const auto blockSize : blockSizes)
        {
            if (lineup.error.isNotEmpty())
                break;

            juce::String problem;
            auto runner = openRunner (formats[contender.format], *description, contender, blockSize, signal, problem);

            if (! runner)
            {
                const auto message = juce::String (contender.label) + " at " + juce::String (blockSize) + " samples: " + problem;

                if (isOurs (contender))
                    lineup.error = message;
                else
                    std::printf ("%s, left out\n", message.toRawUTF8());

                continue;
            }

            if (isOurs (contender) && lineup.ourSettings.isEmpty())
                lineup.ourSettings = describeOurSettings (*runner->plugin);

            if (blockSize == blockSizes[0])
                lineup.channels.add (describeChannels (contender, *runner->plugin));

            lineup.runners.push_back (std::move (*runner));
        }
    }

    return lineup;
}

// In every round each runner processes the same audio; within a block size the
// order rotates by one from round to round.
void runRounds (std::vector<Runner>& runners, const juce::AudioBuffer<float>& signal, const Options& options)
{
    for (int round = 0; round < options.rounds; ++round)
    {
        for (const auto blockSize : blockSizes)
        {
            std::vector<Runner*> group;

            for (auto& runner : runners)
                if (runner.blockSize == blockSize)
                    group.push_back (&runner);

            const auto numBlocks = juce::jmax (1, juce::roundToInt (options.seconds * sampleRate / blockSize));

            for (size_t turn = 0; turn < group.size(); ++turn)
            {
                auto& runner = *group[(turn + static_cast<size_t> (round)) % group.size()];
                runner.nsPerFrame.push_back (timeBlocks (runner, signal, numBlocks));
            }
        }
    }
}

//==============================================================================
double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

const Runner* findRunner (const std::vector<Runner>& runners, const Contender& contender, int blockSize)
{
    for (const auto& runner : runners)
        if (runner.contender == &contender && runner.blockSize == blockSize)
            return &runner;

    return nullptr;
}

void printHeader (const Options& options, const Lineup& lineup)
{
    std::printf ("\nHushlet peer benchmark: %d round%s of %g s of audio per plug-in and block size, order rotated each round\n",
                 options.rounds, options.rounds == 1 ? "" : "s", options.seconds);
    std::printf ("Signal: %g s voice-like stereo (140 Hz harmonics in syllables, sibilant bursts near 6 kHz), looped, peak %.1f dBFS, %g kHz\n",
                 signalSeconds, juce::Decibels::gainToDecibels (signalPeak), sampleRate / 1000.0);
    std::printf ("Plug-ins: %s\n", lineup.channels.joinIntoString (", ").toRawUTF8());
    std::printf ("Settings: Hushlet %s; peers at their defaults; every input, sidechain ones too, gets the signal\n",
                 lineup.ourSettings.toRawUTF8());
    std::printf ("Time: steady_clock around the loop of blocks (copy in + processBlock), denormals flushed\n\n");
}

void printTable (const std::vector<Runner>& runners)
{
    std::printf ("%-30s %6s %12s %20s %12s\n", "plug-in", "block", "ns/frame", "rounds min..max", "vs our LV2");

    for (const auto blockSize : blockSizes)
    {
        const auto* reference = findRunner (runners, referenceContender(), blockSize);
        const auto referenceNs = reference != nullptr ? median (reference->nsPerFrame) : 0.0;

        for (const auto& contender : contenders)
        {
            const auto* runner = findRunner (runners, contender, blockSize);

            if (runner == nullptr)
                continue;

            const auto ns = median (runner->nsPerFrame);
            const auto [fastest, slowest] = std::minmax_element (runner->nsPerFrame.begin(), runner->nsPerFrame.end());
            const auto range = juce::String (*fastest, 1) + " .. " + juce::String (*slowest, 1);

            std::printf ("%-30s %6d %12.1f %20s %11.2fx\n", contender.label, blockSize, ns, range.toRawUTF8(),
                         referenceNs > 0.0 ? ns / referenceNs : 0.0);
        }
    }

    std::printf ("\nns/frame: median nanoseconds per stereo frame. vs our LV2: this plug-in's time / our LV2's at the same\n"
                 "block size (above 1 = slower than ours). The peers and our LV2 go through the same JUCE LV2 host.\n");
}

int run (const Options& options)
{
    Formats formats;
    const auto signal = testsupport::makeVoiceLikeSignal (2, sampleRate, signalSeconds, signalPeak);
    auto lineup = openLineup (formats, signal);

    if (lineup.error.isNotEmpty())
    {
        std::fprintf (stderr, "HushletPeerBenchmark: %s\n", lineup.error.toRawUTF8());
        return 1;
    }

    printHeader (options, lineup);
    runRounds (lineup.runners, signal, options);
    printTable (lineup.runners);

    for (auto& runner : lineup.runners)
        runner.plugin->releaseResources();

    return 0;
}

} // namespace

int main (int argc, char** argv)
{
    const auto options = parseOptions (argc, argv);

    if (! options)
    {
        std::fputs (usage, stderr);
        return 2;
    }

    // Before JUCE's LV2 host first reads the home folder.
    HomeWithTheBuiltBundle home;

    if (! home.ready)
    {
        std::fprintf (stderr, "HushletPeerBenchmark: could not prepare a home folder linking %s\n", HUSHLET_LV2_BUNDLE);
        return 1;
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return run (*options);
}
