#pragma once

#include "render/AudioFileRenderer.h"

#include <functional>
#include <vector>

class ProgressDisplay;

/** Renders a batch of files on several threads, each file with its own processor,
    so the output of every file is the same whatever the number of threads. A file
    that fails does not stop the others. */
class BatchRenderer
{
public:
    /** Called once per file, in the order of the inputs, one call at a time. */
    using Finished = std::function<void (const RenderReport&)>;

    BatchRenderer (const RenderSettings& settings, int threads,
                   std::optional<AudioFileRenderer::LoudnessTarget> loudness = {});

    /** Frames the progress display is told about per input frame. */
    int passes() const { return renderer.passes(); }

    std::vector<RenderReport> run (const std::vector<AudioFileRenderer::Job>& jobs, ProgressDisplay* progress,
                                   const Finished& finished) const;

private:
    AudioFileRenderer renderer;
    int threads;
};
