/*
 * Counts frames and finished files from any thread through atomics, and each update tries to draw.
 * Drawing starts half a second after construction, is dropped while another thread holds the lock,
 * and needs a known total. On a terminal it redraws a bar in place at most every 100 ms. Otherwise
 * it prints a line each time the percentage enters a higher tenth.
 */
#include "render/ProgressDisplay.h"

#include <unistd.h>

namespace
{

constexpr double startAfterMs = 500.0;
constexpr double redrawEveryMs = 100.0;
constexpr int barWidth = 32;

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

} // namespace

ProgressDisplay::ProgressDisplay (juce::int64 total, int files, bool on, std::FILE* o)
    : totalFrames (total),
      totalFiles (files),
      enabled (on),
      isTerminal (isatty (fileno (o)) != 0),
      out (o),
      started (nowMs())
{
}

ProgressDisplay::~ProgressDisplay()
{
    clearLine();
}

void ProgressDisplay::addFrames (juce::int64 count)
{
    frames += count;
    show (false);
}

void ProgressDisplay::fileDone()
{
    ++filesDone;
    show (false);
}

void ProgressDisplay::clearLine()
{
    const juce::ScopedLock sl (lock);

    if (lineShown && isTerminal)
    {
        // A carriage return and an erase to the end of the line remove the bar.
        std::fputs ("\r\033[K", out);
        std::fflush (out);
    }

    lineShown = false;
}

void ProgressDisplay::show (bool force)
{
    if (! enabled)
        return;

    const auto now = nowMs();

    if (! force && now - started < startAfterMs)
        return;

    // A try-lock means counting threads never wait on drawing, and a dropped draw is made up at a
    // later update.
    const juce::ScopedTryLock sl (lock);

    if (! sl.isLocked())
        return; // another thread is drawing right now

    // A stream of unknown length: no share to show.
    if (totalFrames <= 0)
        return;

    const auto fraction = juce::jlimit (0.0, 1.0, static_cast<double> (frames.load()) / static_cast<double> (totalFrames));
    const auto percent = static_cast<int> (fraction * 100.0);
    const auto status = juce::String (percent) + " %, " + juce::String (filesDone.load()) + " of "
                      + juce::String (totalFiles) + " files done";

    if (isTerminal)
    {
        if (! force && now - lastDrawn < redrawEveryMs)
            return;

        // At fraction 0.5 the bar has 16 '#' and 16 '-'.
        const auto filled = static_cast<int> (fraction * barWidth);
        const auto bar = juce::String::repeatedString ("#", filled) + juce::String::repeatedString ("-", barWidth - filled);
        std::fprintf (out, "\r\033[K[%s] %s", bar.toRawUTF8(), status.toRawUTF8());
        std::fflush (out);
        lineShown = true;
        lastDrawn = now;
        return;
    }

    // At 37 % the tenth is 3. Because lastTenth starts at 0, no line is printed below 10 %.
    const auto tenth = percent / 10;

    if (tenth > lastTenth)
    {
        lastTenth = tenth;
        std::fprintf (out, "progress: %s\n", status.toRawUTF8());
        std::fflush (out);
    }
}
