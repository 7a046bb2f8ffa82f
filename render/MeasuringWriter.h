#pragma once

#include "render/R128Meter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

/** The back half of a render pass on a thread of its own: the loudness of the
    input and of the de-essed audio, and the writing of the latter. Measuring and
    writing cost about half as much as reading and de-essing, and on a second core
    they overlap them instead of following them.

    The caller fills chunks of several blocks and hands them over in order; the
    stage measures and writes each block of a chunk exactly as the caller would
    have, one block at a time, so the file and the figures are the same. */
class MeasuringWriter
{
public:
    /** Writes one block; false stops the stage. */
    using Sink = std::function<bool (const juce::AudioBuffer<float>& block, int numSamples)>;

    struct Chunk
    {
        juce::AudioBuffer<float> dry, wet;
        int numSamples = 0;
    };

    MeasuringWriter (int numChannels, int blockSize, int blocksPerChunk, R128Meter& meter, Sink sink);
    ~MeasuringWriter();

    /** The next chunk to fill, waiting while all are still being written; nullptr
        once the sink has failed. */
    Chunk* nextChunk();

    /** Hands the chunk from nextChunk() over, with its numSamples set. */
    void submit();

    /** Waits until everything handed over is measured and written; false when
        the sink failed. */
    bool finish();

    int chunkCapacity() const noexcept { return blockSize * blocksPerChunk; }

private:
    void run();

    const int blockSize, blocksPerChunk;
    R128Meter& meter;
    const Sink sink;

    std::vector<Chunk> chunks;
    std::mutex lock;
    std::condition_variable changed;
    size_t filled = 0, written = 0; // chunks handed over, and done with, since the start
    bool finishing = false, failed = false;
    std::thread worker;
};
