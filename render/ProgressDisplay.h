#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdio>

/** The batch's progress on stderr: a bar redrawn in place on a terminal, plain
    lines at every tenth otherwise (logs, pipes). Short batches show nothing: the
    display starts once the batch has run for half a second. Thread-safe. */
class ProgressDisplay
{
public:
    ProgressDisplay (juce::int64 totalFrames, int totalFiles, bool enabled, std::FILE* out = stderr);
    ~ProgressDisplay();

    void addFrames (juce::int64 frames);
    void fileDone();
    /** Clears the bar before other text is printed, so the two do not mix. */
    void clearLine();

private:
    void show (bool force);

    const juce::int64 totalFrames;
    const int totalFiles;
    const bool enabled;
    const bool isTerminal;
    std::FILE* const out;
    const double started;

    std::atomic<juce::int64> frames { 0 };
    std::atomic<int> filesDone { 0 };

    juce::CriticalSection lock;
    double lastDrawn = 0.0;
    int lastTenth = 0;
    bool lineShown = false;
};
