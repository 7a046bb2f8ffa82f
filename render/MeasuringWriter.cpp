/*
 * Hands chunks of audio from a filling thread to one worker thread, which measures and writes each
 * chunk block by block and also runs side jobs, all in the order they were posted. The chunks form
 * a fixed ring of chunksInFlight buffers. The counters taken, filled and written decide when a
 * slot may be reused, and posted and done serve as tickets for jobs. One mutex and one condition
 * variable guard every counter, and each change wakes all waiters. After a failed write, later
 * chunks are skipped but jobs still run, and nextChunk() returns nullptr.
 */
#include "render/MeasuringWriter.h"

MeasuringWriter::MeasuringWriter (int numChannels, int size, int perChunk, R128Meter* m, Sink s)
    : blockSize (size), blocksPerChunk (perChunk), meter (m), sink (std::move (s))
{
    // The ring is sized once here and never resized, so Chunk pointers handed out or queued stay
    // valid.
    chunks.resize (chunksInFlight);

    for (auto& chunk : chunks)
    {
        chunk.dry.setSize (numChannels, chunkCapacity());
        chunk.wet.setSize (numChannels, chunkCapacity());
    }

    // The thread starts last, once every member it reads is set up.
    worker = std::thread ([this]
                          {
                              run();
                          });
}

MeasuringWriter::~MeasuringWriter()
{
    finish();
}

MeasuringWriter::Chunk* MeasuringWriter::nextChunk()
{
    std::unique_lock<std::mutex> guard (lock);
    changed.wait (guard, [this]
                  {
                      // A slot is reused only after the worker is done with it: with 6 chunks,
                      // taken 6 and written 0, this waits.
                      return failed || taken - written < chunks.size();
                  });
    return failed ? nullptr : &chunks[taken++ % chunks.size()];
}

void MeasuringWriter::submit()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        jassert (filled < taken);
        // Chunks are handed over in the order nextChunk() gave them out, so filled % size names
        // the oldest one not yet submitted.
        tasks.push_back ({ &chunks[filled % chunks.size()], {} });
        ++filled;
        ++posted;
    }

    changed.notify_all();
}

std::size_t MeasuringWriter::runBeside (std::function<void()> job)
{
    std::size_t ticket = 0;

    {
        const std::lock_guard<std::mutex> guard (lock);
        tasks.push_back ({ nullptr, std::move (job) });
        // Tasks run in posting order, so done reaches this ticket once this job and everything
        // posted before it have run.
        ticket = ++posted;
    }

    changed.notify_all();
    return ticket;
}

void MeasuringWriter::waitFor (std::size_t ticket)
{
    std::unique_lock<std::mutex> guard (lock);
    changed.wait (guard, [this, ticket]
                  {
                      return done >= ticket;
                  });
}

bool MeasuringWriter::finish()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        finishing = true;
    }

    changed.notify_all();

    // The destructor calls finish() again, and the joinable check keeps it from joining twice.
    if (worker.joinable())
        worker.join();

    return ! failed;
}

bool MeasuringWriter::write (Chunk& chunk)
{
    bool ok = true;

    // Block by block, as the pass hands them out: an encoder sees the same calls.
    for (int start = 0; ok && start < chunk.numSamples; start += blockSize)
    {
        // With blockSize 512 and 1100 samples, the blocks are 512, 512 and 76.
        const auto length = std::min (blockSize, chunk.numSamples - start);
        // These buffers point into the chunk's memory without copying it.
        const juce::AudioBuffer<float> dry (chunk.dry.getArrayOfWritePointers(), chunk.dry.getNumChannels(), start, length);
        const juce::AudioBuffer<float> wet (chunk.wet.getArrayOfWritePointers(), chunk.wet.getNumChannels(), start, length);
        if (meter != nullptr)
            meter->add (dry, &wet, length);

        ok = sink (wet, length);
    }

    return ok;
}

void MeasuringWriter::run()
{
    std::unique_lock<std::mutex> guard (lock);

    for (;;)
    {
        changed.wait (guard, [this]
                      {
                          return finishing || ! tasks.empty();
                      });

        // The loop ends only when finishing and the queue is empty, so everything posted before
        // finish() is processed.
        if (tasks.empty())
            return;

        auto task = std::move (tasks.front());
        tasks.pop_front();
        const bool skip = failed; // after a failed write nothing more is written
        // The lock is released during the write so the caller can take and fill other chunks
        // meanwhile.
        guard.unlock();

        bool ok = true;

        if (task.chunk == nullptr)
            task.job();
        else if (! skip)
            ok = write (*task.chunk);

        guard.lock();

        // Skipped chunks count too, so waiters in nextChunk() wake and see failed.
        if (task.chunk != nullptr)
            ++written;

        failed = failed || ! ok;
        ++done;
        changed.notify_all();
    }
}
