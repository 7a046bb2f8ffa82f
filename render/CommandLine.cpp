/*
 * Turns the arguments into a render: configure declares the options on a CLI11 app, and parse runs
 * it, then checks what the library cannot express (standard input used twice, -o with several
 * inputs, a format against the output's extension, levels and bit depths against their ranges)
 * before filling the members. settingsRequest and planJobs work on the filled object: the first
 * resolves preset, files and parameter texts against the working directory, the second makes one
 * Job per input and refuses outputs that meet an input or each other. Each refusal prints to
 * standard error and gives an exit status.
 */
#include "render/CommandLine.h"

#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"
#include "render/AudioFileTypes.h"
#include "render/ExitCodes.h"
#include "render/FileList.h"
#include "session/Presets.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <thread>

namespace
{

// The parameters the command line sets, in host order ("bypass" is the host's
// switch and has no place in a batch).
constexpr const char* settableIds[] = { DESSParams::ids::amount, DESSParams::ids::voice, DESSParams::ids::speed,
                                        DESSParams::ids::mix, DESSParams::ids::input, DESSParams::ids::output };

// Help texts from the parameters themselves, so the ranges and names shown are
// the plug-in's.
std::string describe (DESSProcessor& processor, const char* id)
{
    // The default's text comes from the normalised default value and the range from the texts at 0
    // and 1, the two ends of the normalised range, so both read in the parameter's own units; a
    // choice parameter lists its names instead.
    auto* parameter = processor.parameters.getParameter (id);
    const auto defaultText = parameter->getText (parameter->getDefaultValue(), 64);
    juce::String range;

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        range = choice->choices.joinIntoString (", ");
    else
        range = parameter->getText (0.0f, 64) + " to " + parameter->getText (1.0f, 64);

    return (parameter->getName (64) + ": " + range + " (default " + defaultText + ")").toStdString();
}

std::string typeNameOf (DESSProcessor& processor, const char* id)
{
    auto* parameter = processor.parameters.getParameter (id);

    if (dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr)
        return "NAME";

    // A choice is given by name, a parameter labelled "%" by percent, and every other one is shown
    // as decibels.
    return parameter->getLabel() == "%" ? "PERCENT" : "DB";
}

// What CLI11 writes into while parsing; parse checks it before copying it into the members. The
// levels stay text so that levelOf can accept a unit after the number.
struct Storage
{
    std::vector<std::string> inputs;
    std::string outputFile, outputFolder, format, preset, presetFile, stateFile;
    std::string filesFrom, loudness, peak, appendReport;
    bool skipExisting = false;
    int bits = 0;
    int jobs = 1;
    bool json = false, quiet = false, listen = false, listPresets = false;
    // One entry per settable id, made by operator[] in configure so each option has somewhere to
    // write; whether an option was given is asked of the app instead.
    std::map<std::string, std::string> parameterTexts;
};

void configure (CLI::App& app, Storage& s, CLI::Option*& listenFlag)
{
    // A processor of its own, made only so the help can quote the parameters' names, ranges and
    // labels; it is gone when configure returns.
    DESSProcessor processor;

    app.description ("Renders audio files through Hushlet De-Esser " JucePlugin_VersionString
                     ", with the plug-in's own processing and settings.");
    app.footer ("Reads WAV, AIFF, FLAC, Ogg Vorbis and MP3 files, and a WAV stream from standard input; writes WAV, "
                "AIFF, FLAC and Ogg Vorbis files, and a WAV stream to standard output.\n\n"
                "Exit status: 0 all files rendered (or left alone by --skip-existing); 2 unusable command line or "
                "settings (nothing rendered); 3 an input could not be read, or ended early (the other files were "
                "rendered); 4 an output could not be written.");
    app.set_version_flag ("--version", "hushlet-render " JucePlugin_VersionString, "Show the version and exit");
    app.get_formatter()->column_width (34);

    app.add_option ("INPUT", s.inputs,
                    "Audio files to render: WAV, AIFF, FLAC, Ogg Vorbis or MP3, mono or stereo, 8 kHz to 192 kHz; "
                    "- reads a WAV stream from standard input (its length may be unknown)")
        ->type_name ("FILE");
    app.add_option ("--files-from", s.filesFrom, "Also render the files named in LIST, one per line (- reads the list from standard input)")
        ->type_name ("LIST");

    auto* out = app.add_option ("-o", s.outputFile,
                                "The output file (one input only); its extension may choose the format; "
                                "- writes a WAV stream to standard output (texts then go to standard error)")
                    ->type_name ("FILE");
    auto* outDir = app.add_option ("--out-dir", s.outputFolder,
                                   "Folder for the outputs, under the inputs' names (created when missing)")
                       ->type_name ("DIR");
    // -o and --out-dir exclude each other, so at most one arrives; parse then requires one of
    // them.
    out->excludes (outDir);

    // The transform replaces the text with the matching member, so "WAV" or "Flac" is stored in
    // lower case and compares equal to the ids later.
    app.add_option ("--format", s.format, "Output format: wav, aiff, flac or ogg (default: the input's; WAV for MP3)")
        ->transform (CLI::IsMember ({ "wav", "aiff", "flac", "ogg" }, CLI::ignore_case))
        ->type_name ("FORMAT");
    // Only the four values pass here; whether the chosen format holds them is checked in parse
    // once the format is known.
    app.add_option ("--bits", s.bits,
                    "Output bit depth: 8, 16, 24 or 32 (WAV 32 is floating point; AIFF 8 to 24, FLAC 16 or 24; "
                    "default: the input's, or the nearest the format holds)")
        ->check (CLI::IsMember ({ 8, 16, 24, 32 }))
        ->type_name ("BITS");

    auto* presetOption = app.add_option ("--preset", s.preset,
                                         "A factory preset by full name, by the name after its category, "
                                         "or by index 0 to "
                                             + std::to_string (DESSPresets::all().size() - 1) + " (see --list-presets)")
                             ->type_name ("NAME|INDEX");
    auto* presetFileOption = app.add_option ("--preset-file", s.presetFile, "A user preset file (.deesserpreset)")
                                 ->type_name ("FILE");
    auto* stateOption = app.add_option ("--state", s.stateFile,
                                        "A saved host state (the standalone app's \"Save current state\", "
                                        "or its XML); the bypass switch is not taken over")
                            ->type_name ("FILE");
    // The three sources of starting settings exclude one another pairwise, so at most one of them
    // can be given.
    presetOption->excludes (presetFileOption)->excludes (stateOption);
    presetFileOption->excludes (stateOption);

    for (const auto* id : settableIds)
        app.add_option (std::string ("--") + id, s.parameterTexts[id],
                        describe (processor, id))
            ->type_name (typeNameOf (processor, id));

    // The option is kept so that parse can ask whether --listen was given at all.
    listenFlag = app.add_flag ("--listen", s.listen, "Listen: render only what the de-esser removes (default Off)");

    auto* loudness = app.add_option ("--loudness", s.loudness,
                                     "Bring each output to this integrated loudness (EBU R128), "
                                         + juce::String (AudioFileRenderer::lowestTargetLufs, 0).toStdString() + " to "
                                         + juce::String (AudioFileRenderer::highestTargetLufs, 0).toStdString()
                                         + " LUFS (-16 for podcasts, -23 for broadcast), with a gain after the "
                                           "de-esser; two passes: the first measures, the second writes")
                         ->type_name ("LUFS");
    // needs() makes --peak without --loudness a parse error.
    app.add_option ("--peak", s.peak,
                    "The highest sample peak the loudness gain may bring the output to, "
                        + juce::String (AudioFileRenderer::lowestPeakDbfs, 0).toStdString() + " to "
                        + juce::String (AudioFileRenderer::highestPeakDbfs, 0).toStdString() + " dBFS (default -1 dBFS)")
        ->type_name ("DBFS")
        ->needs (loudness);

    // The default described as "the number of cores" is filled in by parse before parsing; a value
    // given here replaces it, within 1 to 256.
    app.add_option ("--jobs", s.jobs, "Files rendered at once (default: the number of cores)")
        ->check (CLI::Range (1, 256))
        ->type_name ("N");
    app.add_flag ("--skip-existing", s.skipExisting,
                  "Leave outputs that are already there alone: an output only appears once it is complete, so a "
                  "batch run again after an interruption renders only what is missing");
    app.add_flag ("--json", s.json, "Print the summary as JSON on stdout");
    app.add_option ("--append-report", s.appendReport,
                    "Append each file's JSON summary to FILE as one line as soon as the file is done (created when missing)")
        ->type_name ("FILE");
    app.add_flag ("-q,--quiet", s.quiet, "No progress display");
    app.add_flag ("--list-presets", s.listPresets, "List the factory presets and exit");
}

// A level as a number, optionally followed by its unit ("-16", "-16 LUFS").
std::optional<double> levelOf (const std::string& text, const char* unit)
{
    // The unit is removed in any letter case, then what is left must be digits with at most one
    // dot and at most one leading sign: "-16 LUFS" gives -16, while "+-3", "1.2.3", "16-" and an
    // empty text give nothing.
    auto number = juce::String (text).trim();

    if (number.endsWithIgnoreCase (unit))
        number = number.dropLastCharacters (juce::String (unit).length()).trimEnd();

    const auto digits = number.trimCharactersAtStart ("+-");

    if (digits.isEmpty() || ! digits.containsOnly ("0123456789.") || digits.indexOfChar ('.') != digits.lastIndexOfChar ('.')
        || number.length() - digits.length() > 1)
        return std::nullopt;

    return number.getDoubleValue();
}

// Gives the message for the user, or nullopt after storing the value in level; level keeps its old
// value on any error. The bounds count as inside, so -50 and -5 both pass for --loudness.
std::optional<std::string> checkedLevel (const std::string& option, const std::string& text, const char* unit,
                                         double lowest, double highest, double& level)
{
    const auto value = levelOf (text, unit);

    if (! value)
        return option + ": \"" + text + "\" is not a number of " + unit + ".";

    if (*value < lowest || *value > highest)
        return option + ": " + text + " is outside " + juce::String (lowest, 0).toStdString() + " to "
             + juce::String (highest, 0).toStdString() + " " + unit + ".";

    level = *value;
    return std::nullopt;
}

} // namespace

// Gives an exit status when the program should stop now (help, version, the preset list or a
// refused command line), or nullopt when the members are filled and rendering may follow.
std::optional<int> CommandLine::parse (int argc, const char* const* argv)
{
    CLI::App app ("", "hushlet-render");
    Storage s;
    // Set before parsing so that --jobs replaces it; hardware_concurrency may report 0, hence the
    // floor of 1.
    s.jobs = static_cast<int> (std::max (1u, std::thread::hardware_concurrency()));
    CLI::Option* listenFlag = nullptr;
    configure (app, s, listenFlag);

    try
    {
        app.parse (argc, argv);
    }
    catch (const CLI::CallForHelp& e)
    {
        // Help and version arrive as exceptions; app.exit prints the text and gives the status
        // that goes with it.
        return app.exit (e);
    }
    catch (const CLI::CallForVersion& e)
    {
        return app.exit (e);
    }
    catch (const CLI::ParseError& e)
    {
        std::cerr << "hushlet-render: " << e.what() << "\n"
                  << "Run with --help for the options.\n";
        return ExitCodes::usage;
    }

    // Handled before any other check, so --list-presets needs no inputs or output; the index
    // printed is the one --preset accepts.
    if (s.listPresets)
    {
        const auto& presets = DESSPresets::all();

        for (size_t i = 0; i < presets.size(); ++i)
            std::cout << i << "  " << presets[i].name << "\n";

        return ExitCodes::ok;
    }

    // Prints the message to standard error and gives the usage status, so each refused check below
    // is a single return.
    const auto usageError = [] (const std::string& message)
    {
        std::cerr << "hushlet-render: " << message << "\nRun with --help for the options.\n";
        return std::optional<int> (ExitCodes::usage);
    };

    if (! s.filesFrom.empty())
    {
        juce::MemoryBlock list;
        juce::String listName = "on standard input";

        if (s.filesFrom == "-")
        {
            // Checked before reading, since reading the list consumes standard input; a "-" inside
            // the list is checked once it has been read.
            if (std::count (s.inputs.begin(), s.inputs.end(), "-") > 0)
                return usageError ("standard input can carry either the audio (-) or the list of files (--files-from -), not both.");

            const std::string bytes { std::istreambuf_iterator<char> (std::cin), {} };
            list.append (bytes.data(), bytes.size());
        }
        else
        {
            // A relative list name is taken from the working directory, as are all other names
            // here.
            const auto listFile = juce::File::getCurrentWorkingDirectory().getChildFile (s.filesFrom);
            listName = "\"" + listFile.getFullPathName() + "\"";

            if (! listFile.existsAsFile())
                return usageError ("the list of files " + listName.toStdString() + " could not be found.");

            if (! listFile.loadFileAsData (list))
                return usageError ("the list of files " + listName.toStdString() + " could not be read.");
        }

        const auto read = FileList::parse (list);

        // A non-empty error from FileList::parse refuses the whole list, its text following the
        // list's name in the message.
        if (read.error.isNotEmpty())
            return usageError ("the list of files " + listName.toStdString() + " " + read.error.toStdString() + ".");

        // A "-" in the list means standard input, as it does on the command line.
        if (s.filesFrom == "-" && std::count (read.names.begin(), read.names.end(), "-") > 0)
            return usageError ("standard input can carry either the audio (-) or the list of files (--files-from -), not both.");

        // The list's names follow the command line's inputs, and the jobs are later planned in
        // this order.
        s.inputs.insert (s.inputs.end(), read.names.begin(), read.names.end());
    }

    // Counted after the list is merged, so a "-" from either source counts.
    const auto fromStandardInput = std::count (s.inputs.begin(), s.inputs.end(), "-");

    if (s.inputs.empty())
        return usageError ("no input files were given.");

    if (fromStandardInput > 1)
        return usageError ("standard input (-) can be read only once.");

    if (s.outputFile.empty() && s.outputFolder.empty())
        return usageError ("say where to write: -o FILE for one input, or --out-dir DIR.");

    if (s.outputFile == "-" && s.inputs.size() != 1)
        return usageError ("-o - sends one stream to standard output, but " + std::to_string (s.inputs.size())
                           + " inputs were given; use --out-dir for several.");

    if (! s.outputFile.empty() && s.inputs.size() != 1)
        return usageError ("-o names one output file, but " + std::to_string (s.inputs.size())
                           + " inputs were given; use --out-dir for several.");

    // Under --out-dir an output takes its input's file name, which standard input does not have.
    if (fromStandardInput > 0 && s.outputFile.empty())
        return usageError ("standard input (-) has no name to write under in --out-dir; use -o FILE, or -o - for standard output.");

    // Standard output carries WAV alone, so the format is fixed here and --bits is then checked
    // against WAV.
    if (s.outputFile == "-")
    {
        if (! s.format.empty() && s.format != "wav")
            return usageError ("standard output (-o -) carries WAV only.");

        s.format = "wav";
    }
    else if (! s.outputFile.empty())
    {
        // With no --format the extension picks the type; an extension that names none leaves the
        // format empty, which a Job takes as the input's own type. "out.FLAC" gives "flac",
        // "out.aif" gives "aiff".
        const auto typeOfName = AudioFileTypes::idOfExtension (juce::File::getCurrentWorkingDirectory().getChildFile (s.outputFile));

        if (s.format.empty())
            s.format = typeOfName.toStdString();
        else if (typeOfName.isNotEmpty() && typeOfName != juce::String (s.format))
            return usageError ("--format " + s.format + " does not match the output file's extension.");

        // Only an .mp3 name reaches this, as --format admits written types alone.
        if (! s.format.empty() && ! AudioFileTypes::writableIds().contains (s.format))
            return usageError ("MP3 files are read, not written: name the output .wav, .aiff, .flac or .ogg.");
    }

    // The target is built only when --loudness is given; otherwise the member stays unset.
    if (! s.loudness.empty())
    {
        AudioFileRenderer::LoudnessTarget target;

        if (const auto error = checkedLevel ("--loudness", s.loudness, "LUFS", AudioFileRenderer::lowestTargetLufs,
                                             AudioFileRenderer::highestTargetLufs, target.lufs))
            return usageError (*error);

        // Without --peak the target keeps its default ceiling of -1 dBFS.
        if (! s.peak.empty())
            if (const auto error = checkedLevel ("--peak", s.peak, "dBFS", AudioFileRenderer::lowestPeakDbfs,
                                                 AudioFileRenderer::highestPeakDbfs, target.peakDbfs))
                return usageError (*error);

        loudness = target;
    }

    // With no format known yet (an input's own type under --out-dir), the depth is not checked
    // here and goes to the jobs as it is.
    if (s.bits != 0 && ! s.format.empty())
    {
        const auto possible = AudioFileTypes::writableBitDepths (s.format);

        // Only Ogg Vorbis gives an empty list at this point: MP3 was refused above and --format
        // admits nothing else.
        if (possible.isEmpty())
            return usageError ("--bits does not apply to Ogg Vorbis, which has no bit depth.");

        // The message names the first and last depths the format lists, for example "FLAC files
        // hold 16 to 24 bits" for --bits 8.
        if (! possible.contains (s.bits))
            return usageError ("--bits " + std::to_string (s.bits) + ": "
                               + AudioFileTypes::displayName (s.format).toStdString() + " files hold "
                               + juce::String (possible.getFirst()).toStdString() + " to "
                               + juce::String (possible.getLast()).toStdString() + " bits.");
    }

    inputs = s.inputs;
    outputFile = s.outputFile;
    outputFolder = s.outputFolder;
    format = s.format;
    bits = s.bits;
    preset = s.preset;
    presetFile = s.presetFile;
    stateFile = s.stateFile;
    jobs = s.jobs;
    json = s.json;
    quiet = s.quiet;
    skipExisting = s.skipExisting;
    appendReport = s.appendReport;
    toStandardOutput = s.outputFile == "-";

    // Only options given on the command line are passed on, in the order of settableIds rather
    // than the order typed.
    for (const auto* id : settableIds)
        if (app.count (std::string ("--") + id) > 0)
            parameterTexts.emplace_back (id, s.parameterTexts[id]);

    // --listen becomes the text "on" for the listen parameter; without the flag no entry is added.
    if (listenFlag->count() > 0)
        parameterTexts.emplace_back (DESSParams::ids::listen, "on");

    return std::nullopt;
}

// Relative names resolve against the working directory at the time of the call; an empty name
// leaves that file unset in the request.
RenderSettings::Request CommandLine::settingsRequest() const
{
    const auto here = juce::File::getCurrentWorkingDirectory();

    RenderSettings::Request request;
    request.preset = preset;

    if (! presetFile.empty())
        request.presetFile = here.getChildFile (presetFile);

    if (! stateFile.empty())
        request.stateFile = here.getChildFile (stateFile);

    for (const auto& [id, text] : parameterTexts)
        request.parameterTexts.emplace_back (id, text);

    return request;
}

// Fills planned with one Job per input, in input order, or gives an exit status: write failure
// when the output folder cannot be made, usage when an output is an input or two inputs share an
// output. planned is cleared first.
std::optional<int> CommandLine::planJobs (std::vector<AudioFileRenderer::Job>& planned) const
{
    const auto here = juce::File::getCurrentWorkingDirectory();
    planned.clear();

    const auto fail = [] (int status, const juce::String& message)
    {
        std::cerr << "hushlet-render: " << message << "\n";
        return std::optional<int> (status);
    };

    juce::File folder;

    if (! outputFolder.empty())
    {
        folder = here.getChildFile (outputFolder);

        // Other renderers of the same batch may create it, or a folder above it, at
        // the same moment: a folder that appeared meanwhile is not an error (the
        // framework's createDirectory gives up when a parent appears under it).
        std::error_code error;
        std::filesystem::create_directories (folder.getFullPathName().toStdString(), error);

        // The error code is not looked at: the folder counts as made when it is a directory
        // afterwards, whoever made it.
        if (! folder.isDirectory())
            return fail (ExitCodes::writeFailure, "the output folder \"" + folder.getFullPathName() + "\" could not be created.");
    }

    for (const auto& name : inputs)
    {
        AudioFileRenderer::Job job;
        job.fromStandardInput = name == "-";
        job.toStandardOutput = toStandardOutput;
        job.skipExisting = skipExisting;
        job.format = format;
        job.bits = bits;

        if (! job.fromStandardInput)
            job.input = here.getChildFile (name);

        // Standard output needs no path, so the job goes in without one and the checks below pass
        // over it.
        if (job.toStandardOutput)
        {
            planned.push_back (job);
            continue;
        }

        if (! outputFile.empty())
        {
            job.output = here.getChildFile (outputFile);
        }
        else
        {
            job.output = folder.getChildFile (job.input.getFileName());

            // A new type gets its extension; the same type keeps the input's (".aif" stays).
            const auto inputType = AudioFileTypes::idOfExtension (job.input);
            const auto outputType = format.empty() ? AudioFileTypes::defaultOutputFor (inputType) : juce::String (format);

            // A name changes only for a new type: "in.mp3" with no --format becomes "in.wav",
            // "take.aif" with --format aiff keeps ".aif", and an unknown extension stays unless
            // --format is given ("x.raw" with --format flac becomes "x.flac").
            if (inputType != outputType && (inputType.isNotEmpty() || ! format.empty()))
                job.output = job.output.withFileExtension (AudioFileTypes::extension (outputType));
        }

        planned.push_back (job);
    }

    // With this error code, equivalent gives false when it cannot compare, so such a pair counts
    // as different.
    std::error_code error;

    // The inner loop includes the job itself, so an output equal to its own input is caught as
    // well.
    for (const auto& job : planned)
    {
        if (job.fromStandardInput || job.toStandardOutput)
            continue;

        for (const auto& other : planned)
        {
            // Equal paths are caught even before any file exists; existing files are also compared
            // as files, so another path to an input counts too.
            const auto sameAsInput = job.output == other.input
                                  || (job.output.exists() && other.input.exists()
                                      && std::filesystem::equivalent (job.output.getFullPathName().toStdString(),
                                                                      other.input.getFullPathName().toStdString(), error));

            if (sameAsInput)
                return fail (ExitCodes::usage, "the output \"" + job.output.getFullPathName()
                                                   + "\" is an input file; inputs are never overwritten.");

            // Under --out-dir two inputs of the same name in different folders collide here, as do
            // "a.mp3" and "a.wav" without --format.
            if (&job != &other && job.output == other.output)
                return fail (ExitCodes::usage, "\"" + job.input.getFullPathName() + "\" and \"" + other.input.getFullPathName()
                                                   + "\" would both be written to \"" + job.output.getFullPathName() + "\".");
        }
    }

    return std::nullopt;
}
