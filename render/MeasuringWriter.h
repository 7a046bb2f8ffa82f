#pragma once

#include "render/R128Meter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

/** The second thread of a render pass: the loudness of the input and of the
    de-essed audio, and the writing of the latter, and in turn with them whatever
    else the pass runs beside the de-essing (reading the next chunk). Those cost
    less than de-essing, and on a second core they overlap it instead of
    following it; one thread for all of them keeps two cores from being shared
    by three threads, each waiting for the others' turns.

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

    /** Without a meter, the caller measures the chunks itself (in a job beside,
        say, while it holds them). */
    MeasuringWriter (int numChannels, int blockSize, int blocksPerChunk, R128Meter* meter, Sink sink);
    ~MeasuringWriter();

    /** The next chunk to fill, waiting while all are still being written; nullptr
        once the sink has failed. A caller may hold several at a time (see
        chunksInFlight). */
    Chunk* nextChunk();

    /** Hands the oldest chunk from nextChunk() not yet handed over, with its
        numSamples set. */
    void submit();

    /** Runs the job on this stage's thread, after what was handed over before it;
        returns a ticket for waitFor(). What the job touches is its own until then. */
    std::size_t runBeside (std::function<void()> job);

    /** Waits until the job with the ticket is done (0: returns at once). */
    void waitFor (std::size_t ticket);

    /** Waits until everything handed over is measured and written; false when
        the sink failed. */
    bool finish();

    int chunkCapacity() const noexcept { return blockSize * blocksPerChunk; }

    /** Chunks handed out and not yet written, at most: the caller's (the one it
        fills, and others it reads ahead) and those this stage is writing. */
    static constexpr std::size_t chunksInFlight = 6;

private:
    void run();

    const int blockSize, blocksPerChunk;
    R128Meter* const meter;
    const Sink sink;

    bool write (Chunk& chunk);

    std::vector<Chunk> chunks;
    std::mutex lock;
    std::condition_variable changed;
    size_t taken = 0, filled = 0, written = 0; // chunks handed out, handed over, and done with, since the start
    // In order: a chunk handed over (no job) or a job; tasks posted and done since the start.
    struct Task
    {
        Chunk* chunk = nullptr;
        std::function<void()> job;
    };
    std::deque<Task> tasks;
    size_t posted = 0, done = 0;
    bool finishing = false, failed = false;
    std::thread worker;
};
