#pragma once

#include "render/AudioFileRenderer.h"
#include "render/RenderSettings.h"

#include <optional>
#include <string>
#include <vector>

/** hushlet-render's command line, parsed with CLI11: what to render, where to,
    in which format, and with which settings. */
class CommandLine
{
public:
    /** Parses; a status to exit with when the command line was answered (help,
        version, preset list) or cannot be used (the message is printed). */
    std::optional<int> parse (int argc, const char* const* argv);

    /** The jobs for the inputs, or a status to exit with when the outputs cannot be
        planned (an output that would overwrite an input, two inputs writing the
        same output, an output folder that cannot be created). */
    std::optional<int> planJobs (std::vector<AudioFileRenderer::Job>& planned) const;

    RenderSettings::Request settingsRequest() const;

    int jobs = 1;
    bool json = false;
    bool quiet = false;
    /** "-o -": the audio goes to standard output, so every text goes to standard error. */
    bool toStandardOutput = false;
    std::optional<AudioFileRenderer::LoudnessTarget> loudness;
    /** Where each file's JSON summary is appended as one line; empty for nowhere. */
    std::string appendReport;

    /** The --help text, for tests and the man page. */

private:
    std::vector<std::string> inputs;
    std::string outputFile, outputFolder, format;
    int bits = 0;
    bool skipExisting = false;
    std::string preset, presetFile, stateFile;
    std::vector<std::pair<std::string, std::string>> parameterTexts;
};
