// hushlet-render: de-esses audio files offline with the plug-in's own processor.

#include "render/BatchRenderer.h"
#include "render/CommandLine.h"
#include "render/ExitCodes.h"
#include "render/ProgressDisplay.h"
#include "render/ReportFormatter.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{

int run (int argc, const char* const* argv)
{
    CommandLine commandLine;

    if (const auto status = commandLine.parse (argc, argv))
        return *status;

    const auto resolved = RenderSettings::resolve (commandLine.settingsRequest());

    if (! resolved.settings)
    {
        std::cerr << "hushlet-render: " << resolved.error << "\n";
        return ExitCodes::usage;
    }

    std::vector<AudioFileRenderer::Job> jobs;

    if (const auto status = commandLine.planJobs (jobs))
        return *status;

    const auto settingTexts = resolved.settings->texts();

    if (! commandLine.json)
    {
        juce::StringArray shown;
        for (const auto& id : settingTexts.getAllKeys())
            if (id != "bypass")
                shown.add (id + " " + settingTexts[id]);
        std::cout << "settings: " << shown.joinIntoString (", ") << "\n"
                  << std::flush;
    }

    juce::int64 totalFrames = 0;
    for (const auto& job : jobs)
        totalFrames += AudioFileRenderer::announcedFrames (job.input);

    ProgressDisplay progress (totalFrames, static_cast<int> (jobs.size()), ! commandLine.quiet);
    const BatchRenderer batch (*resolved.settings, commandLine.jobs);

    const auto reports = batch.run (jobs, &progress, [&] (const RenderReport& report)
                                    {
                                        progress.clearLine();

                                        if (! report.ok())
                                            std::cerr << "hushlet-render: " << report.message << "\n"
                                                      << std::flush;
                                        else if (! commandLine.json)
                                            std::cout << ReportFormatter::text (report) << std::flush;
                                    });

    progress.clearLine();

    if (commandLine.json)
        std::cout << ReportFormatter::batchJson (reports, settingTexts) << std::flush;

    auto status = ExitCodes::ok;

    for (const auto& report : reports)
    {
        if (report.failure == RenderReport::Failure::output)
            status = std::max (status, ExitCodes::writeFailure);
        else if (report.failure == RenderReport::Failure::input)
            status = std::max (status, ExitCodes::unreadableInput);
    }

    return status;
}

} // namespace

int main (int argc, char** argv)
{
    // The processor's parameter tree expects the framework's message manager.
    // Nothing here runs its loop: the processors are only ever touched by the
    // thread that renders with them.
    juce::ScopedJuceInitialiser_GUI juce;

    try
    {
        return run (argc, argv);
    }
    catch (const std::exception& e)
    {
        std::cerr << "hushlet-render: unexpected error: " << e.what() << "\n";
        return ExitCodes::internalError;
    }
}
