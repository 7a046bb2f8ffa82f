/*
 * Turns a RenderReport into indented text lines for people, a JSON object per file, and one JSON
 * document for a whole batch. text() and json() share the helpers: dbOf turns a linear peak into
 * decibels, giving minus infinity for zero, and number() turns such non-finite values into JSON
 * null. A failed report yields only its error, and a skipped one a single line; only reports that
 * were rendered carry measurements. batchJson builds each file's object through json() and adds
 * the counts.
 */
#include "render/ReportFormatter.h"

#include "render/AudioFileTypes.h"

#include <cmath>

namespace ReportFormatter
{

namespace
{

juce::String typeText (const juce::String& type, int bits)
{
    // Adds the bit depth only when it is above zero: 24 gives the display name followed by "
    // 24-bit", while 0 gives the display name alone.
    return AudioFileTypes::displayName (type) + (bits > 0 ? " " + juce::String (bits) + "-bit" : juce::String());
}

juce::String lufsText (double lufs)
{
    // A non-finite loudness, such as minus infinity, is worded instead of printed. Finite values
    // get one decimal, so -23.04 becomes "-23.0 LUFS".
    return std::isfinite (lufs) ? juce::String (lufs, 1) + " LUFS" : juce::String ("too quiet to measure");
}

juce::String durationText (double seconds)
{
    // Truncates to whole minutes. For example, 125.3 s gives 2 minutes with 5.3 left, shown as "2
    // min 5.3 s". Under a minute, 42.137 s is shown with two decimals as "42.14 s".
    const auto minutes = static_cast<int> (seconds / 60.0);
    const auto rest = seconds - 60.0 * minutes;
    return minutes > 0 ? juce::String (minutes) + " min " + juce::String (rest, 1) + " s" : juce::String (rest, 2) + " s";
}

// JSON has no infinities: a measurement that does not exist is null.
juce::var number (double value)
{
    return std::isfinite (value) ? juce::var (value) : juce::var();
}

double dbOf (float linear)
{
    // Uses 20·log10 of the amplitude, so 0.5 gives about -6.0 dB. Zero or less gives minus
    // infinity, which number() turns into null.
    return linear > 0.0f ? 20.0 * std::log10 (static_cast<double> (linear)) : -std::numeric_limits<double>::infinity();
}

} // namespace

juce::String peakText (float linearPeak)
{
    // Checks for zero itself, so the minus infinity from dbOf is never formatted.
    return linearPeak > 0.0f ? juce::String (dbOf (linearPeak), 1) + " dBFS" : juce::String ("silent");
}

juce::String gainText (double db)
{
    // The plus sign is added for zero and above, while negative values bring their own minus. So
    // 2.0 gives "+2.0 dB" and -1.5 gives "-1.5 dB".
    return (db >= 0.0 ? "+" : "") + juce::String (db, 1) + " dB";
}

juce::String loudnessLine (const RenderReport& report)
{
    juce::String line;
    line << "  loudness  " << lufsText (report.inputLufs) << " in, ";

    // Without a loudness target, the line ends with the input and output loudness only.
    if (! report.loudnessTargeted)
        return line << lufsText (report.outputLufs) << " out\n";

    // With a target, the line also shows the loudness after de-essing and before the gain, the
    // target, and the gain that was applied.
    line << lufsText (report.deessedLufs) << " de-essed, " << lufsText (report.outputLufs) << " out (target "
         << juce::String (report.targetLufs, 1) << " LUFS, gain " << gainText (report.loudnessGainDb) << ")\n";

    // A second line is added when the peak ceiling limited the gain, so a missed target is
    // explained.
    if (report.peakLimited)
        line << "  the gain stopped at " << gainText (report.loudnessGainDb) << ", where the peak reaches the "
             << juce::String (report.peakCeilingDbfs, 1) << " dBFS ceiling: the target was not reached\n";

    return line;
}

juce::String text (const RenderReport& report)
{
    // A failed report prints nothing but its message. No measurements are read from it.
    if (! report.ok())
        return "error: " + report.message + "\n";

    if (report.skipped)
        return report.outputName + " is already there; left alone\n";

    juce::String lines;
    // Any channel count other than 1 is shown as "stereo". The cutting share is a fraction turned
    // into a rounded percentage, so 0.237 prints "24 %".
    lines << report.inputName << " -> " << report.outputName << "\n"
          << "  " << durationText (report.durationSeconds()) << ", " << juce::String (report.sampleRate, 0) << " Hz, "
          << (report.numChannels == 1 ? "mono" : "stereo") << ", " << typeText (report.inputFormat, report.inputBits)
          << " -> " << typeText (report.outputFormat, report.outputBits) << "\n"
          << "  peak      " << peakText (report.inputPeak) << " in, " << peakText (report.outputPeak) << " out\n"
          << loudnessLine (report)
          << "  reduction deepest " << juce::String (report.deepestReductionDb, 1) << " dB, mean "
          << juce::String (report.meanReductionDb, 1) << " dB while cutting ("
          << juce::String (juce::roundToInt (report.activeShare * 100.0)) << " % of the time)\n"
          << "  took " << juce::String (report.secondsTaken, 2) << " s, " << juce::String (report.speed(), 1)
          << "x real time\n";

    // Warnings follow the summary, one per line.
    for (const auto& warning : report.warnings)
        lines << "  warning: " << warning << "\n";

    return lines;
}

juce::var json (const RenderReport& report)
{
    // The object is handed to the juce::var returned at the end, which keeps it alive by reference
    // count.
    auto* file = new juce::DynamicObject();
    file->setProperty ("input", report.inputName);
    file->setProperty ("output", report.outputName);
    file->setProperty ("ok", report.ok());
    file->setProperty ("skipped", report.skipped);
    // error is null for successful reports, so scripts can test it directly.
    file->setProperty ("error", report.ok() ? juce::var() : juce::var (report.message));

    juce::Array<juce::var> warnings;
    for (const auto& warning : report.warnings)
        warnings.add (warning);
    // warnings is always present, as an empty array when there are none.
    file->setProperty ("warnings", warnings);

    // Measurements appear only for files actually rendered. For failed or skipped files these keys
    // are absent, not null.
    if (report.ok() && ! report.skipped)
    {
        file->setProperty ("durationSeconds", report.durationSeconds());
        file->setProperty ("sampleRate", report.sampleRate);
        file->setProperty ("channels", report.numChannels);
        file->setProperty ("inputFormat", report.inputFormat);
        file->setProperty ("inputBits", report.inputBits);
        file->setProperty ("outputFormat", report.outputFormat);
        file->setProperty ("outputBits", report.outputBits);
        // Peaks are stored in dBFS, and a silent peak becomes null.
        file->setProperty ("inputPeakDbfs", number (dbOf (report.inputPeak)));
        file->setProperty ("outputPeakDbfs", number (dbOf (report.outputPeak)));
        file->setProperty ("inputLufs", number (report.inputLufs));
        file->setProperty ("outputLufs", number (report.outputLufs));

        // The loudness-target keys exist only when a target was set.
        if (report.loudnessTargeted)
        {
            file->setProperty ("loudnessTargetLufs", report.targetLufs);
            file->setProperty ("deessedLufs", number (report.deessedLufs));
            file->setProperty ("loudnessGainDb", report.loudnessGainDb);
            file->setProperty ("peakCeilingDbfs", report.peakCeilingDbfs);
            file->setProperty ("peakLimited", report.peakLimited);
        }
        file->setProperty ("deepestReductionDb", report.deepestReductionDb);
        file->setProperty ("meanReductionDb", report.meanReductionDb);
        // Stored as a fraction from 0 to 1, not as the percentage the text shows.
        file->setProperty ("cuttingShare", report.activeShare);
        file->setProperty ("nonFiniteSamples", report.nonFiniteSamples);
        file->setProperty ("secondsTaken", report.secondsTaken);
        file->setProperty ("timesRealTime", report.speed());
    }

    return juce::var (file);
}

juce::String batchJson (const std::vector<RenderReport>& reports, const juce::StringPairArray& settingTexts)
{
    auto* settings = new juce::DynamicObject();
    // Settings are stored as the plug-in's display texts, keyed by parameter id.
    for (const auto& key : settingTexts.getAllKeys())
        settings->setProperty (key, settingTexts[key]);

    juce::Array<juce::var> files;
    int rendered = 0, skipped = 0;

    for (const auto& report : reports)
    {
        files.add (json (report));
        // A report is counted as rendered only when it is ok and not skipped. Skipped is counted
        // separately, so the two counts never overlap.
        rendered += report.ok() && ! report.skipped ? 1 : 0;
        skipped += report.skipped ? 1 : 0;
    }

    auto* batch = new juce::DynamicObject();
    batch->setProperty ("version", JucePlugin_VersionString);
    batch->setProperty ("settings", juce::var (settings));
    batch->setProperty ("files", files);
    batch->setProperty ("rendered", rendered);
    batch->setProperty ("skipped", skipped);
    // failed is the remainder. For example, 5 reports with 3 rendered and 1 skipped give 1 failed.
    batch->setProperty ("failed", static_cast<int> (reports.size()) - rendered - skipped);
    return juce::JSON::toString (juce::var (batch)) + "\n";
}

} // namespace ReportFormatter
