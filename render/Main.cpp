// hushlet-render: de-esses audio files offline with the plug-in's own processor.

#include "render/BatchRenderer.h"
#include "render/CommandLine.h"
#include "render/ExitCodes.h"
#include "render/ProgressDisplay.h"
#include "render/ReportFormatter.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace
{

// Each file's summary as one line of JSON, appended as soon as the file is done,
// so that what a long batch has done survives it. One write per line with
// O_APPEND: several renderers (on one machine) can append to the same file.
class AppendedReport
{
public:
    explicit AppendedReport (const std::string& path)
    {
        if (! path.empty())
            fd = ::open (juce::File::getCurrentWorkingDirectory().getChildFile (path).getFullPathName().toRawUTF8(),
                         O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    }

    ~AppendedReport()
    {
        if (fd >= 0)
            ::close (fd);
    }

    bool openedOk() const { return fd >= 0; }

    bool add (const RenderReport& report)
    {
        const auto line = juce::JSON::toString (ReportFormatter::json (report), true) + "\n";
        const auto* bytes = line.toRawUTF8();
        const auto size = line.getNumBytesAsUTF8();
        return ::write (fd, bytes, size) == static_cast<ssize_t> (size);
    }

private:
    int fd = -1;
};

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

    std::optional<AppendedReport> appended;

    if (! commandLine.appendReport.empty())
    {
        appended.emplace (commandLine.appendReport);

        if (! appended->openedOk())
        {
            std::cerr << "hushlet-render: the report \"" << commandLine.appendReport << "\" could not be opened for appending.\n";
            return ExitCodes::writeFailure;
        }
    }

    // With the audio on standard output, every text goes to standard error.
    auto& texts = commandLine.toStandardOutput ? std::cerr : std::cout;
    const auto settingTexts = resolved.settings->texts();

    if (! commandLine.json)
    {
        juce::StringArray shown;
        for (const auto& id : settingTexts.getAllKeys())
            if (id != "bypass")
                shown.add (id + " " + settingTexts[id]);
        texts << "settings: " << shown.joinIntoString (", ") << "\n"
              << std::flush;
    }

    const BatchRenderer batch (*resolved.settings, commandLine.jobs, commandLine.loudness);
    juce::int64 totalFrames = 0;

    for (const auto& job : jobs)
        if (! job.fromStandardInput)
            totalFrames += AudioFileRenderer::announcedFrames (job.input) * batch.passes();

    ProgressDisplay progress (totalFrames, static_cast<int> (jobs.size()), ! commandLine.quiet);
    auto appendFailed = false;

    const auto reports = batch.run (jobs, &progress, [&] (const RenderReport& report)
                                    {
                                        progress.clearLine();

                                        if (appended && ! report.skipped && ! appended->add (report))
                                            appendFailed = true;

                                        if (! report.ok())
                                            std::cerr << "hushlet-render: " << report.message << "\n"
                                                      << std::flush;
                                        else if (! commandLine.json)
                                            texts << ReportFormatter::text (report) << std::flush;
                                    });

    progress.clearLine();

    if (commandLine.json)
        texts << ReportFormatter::batchJson (reports, settingTexts) << std::flush;

    auto status = ExitCodes::ok;

    if (appendFailed)
    {
        std::cerr << "hushlet-render: the report \"" << commandLine.appendReport << "\" could not be written completely.\n";
        status = ExitCodes::writeFailure;
    }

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
    // A reader at the other end of standard output that goes away must end in a
    // write error the renderer reports, not in a silent death by signal.
    std::signal (SIGPIPE, SIG_IGN);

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
