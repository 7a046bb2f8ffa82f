/*
 * Spreads the jobs over at most the configured number of threads, the calling one included. Each
 * thread claims the next index from an atomic counter, renders that job and stores its report in
 * the job's own slot. Under a lock, reports are then handed to the callback in input order, so a
 * file done early waits for every file before it.
 */
#include "render/BatchRenderer.h"

#include "render/ProgressDisplay.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

BatchRenderer::BatchRenderer (const RenderSettings& settings, int n, std::optional<AudioFileRenderer::LoudnessTarget> loudness)
    : renderer (settings, loudness), threads (std::max (1, n))
{
}

std::vector<RenderReport> BatchRenderer::run (const std::vector<AudioFileRenderer::Job>& jobs, ProgressDisplay* progress,
                                              const Finished& finished) const
{
    std::vector<std::optional<RenderReport>> results (jobs.size());
    std::atomic<size_t> next { 0 };
    std::mutex reportLock;
    size_t nextToReport = 0;

    const auto onProgress = [progress] (juce::int64 frames)
    {
        if (progress != nullptr)
            progress->addFrames (frames);
    };

    const auto work = [&]
    {
        // The post-increment hands each index to exactly one thread, and a thread stops at its
        // first index past the end.
        for (auto index = next++; index < jobs.size(); index = next++)
        {
            auto report = renderer.render (jobs[index], onProgress);

            if (progress != nullptr)
                progress->fileDone();

            // The lock covers the slots, nextToReport and the callback itself, so finished is
            // never called from two threads at once.
            const std::scoped_lock lock (reportLock);
            results[index] = std::move (report);

            // Hand on every report whose predecessors are all done.
            while (nextToReport < results.size() && results[nextToReport].has_value())
            {
                if (finished)
                    finished (*results[nextToReport]);
                ++nextToReport;
            }
        }
    };

    // With no jobs count is 0: no thread starts, work() returns at once and the result is empty.
    const auto count = std::min (static_cast<size_t> (threads), jobs.size());
    std::vector<std::thread> workers;

    for (size_t i = 1; i < count; ++i)
        workers.emplace_back (work);

    work(); // the calling thread renders too

    for (auto& worker : workers)
        worker.join();

    std::vector<RenderReport> reports;
    reports.reserve (results.size());

    // All workers have joined and each index was claimed once, so every slot holds a report here.
    for (auto& result : results)
        reports.push_back (std::move (*result));

    return reports;
}
