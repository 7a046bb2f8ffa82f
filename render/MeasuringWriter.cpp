#include "render/MeasuringWriter.h"

namespace
{

// Two chunks in flight keep both threads busy; a third absorbs an uneven write.
constexpr size_t chunksInFlight = 3;

} // namespace

MeasuringWriter::MeasuringWriter (int numChannels, int size, int perChunk, R128Meter& m, Sink s)
    : blockSize (size), blocksPerChunk (perChunk), meter (m), sink (std::move (s))
{
    chunks.resize (chunksInFlight);

    for (auto& chunk : chunks)
    {
        chunk.dry.setSize (numChannels, chunkCapacity());
        chunk.wet.setSize (numChannels, chunkCapacity());
    }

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
                      return failed || filled - written < chunks.size();
                  });
    return failed ? nullptr : &chunks[filled % chunks.size()];
}

void MeasuringWriter::submit()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        ++filled;
    }

    changed.notify_all();
}

bool MeasuringWriter::finish()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        finishing = true;
    }

    changed.notify_all();

    if (worker.joinable())
        worker.join();

    return ! failed;
}

void MeasuringWriter::run()
{
    for (;;)
    {
        Chunk* chunk = nullptr;

        {
            std::unique_lock<std::mutex> guard (lock);
            changed.wait (guard, [this]
                          {
                              return finishing || written < filled;
                          });

            if (written == filled)
                return;

            chunk = &chunks[written % chunks.size()];
        }

        bool ok = true;

        // Block by block, as the pass hands them out: an encoder sees the same calls.
        for (int start = 0; ok && start < chunk->numSamples; start += blockSize)
        {
            const auto length = std::min (blockSize, chunk->numSamples - start);
            const juce::AudioBuffer<float> dry (chunk->dry.getArrayOfWritePointers(), chunk->dry.getNumChannels(), start, length);
            const juce::AudioBuffer<float> wet (chunk->wet.getArrayOfWritePointers(), chunk->wet.getNumChannels(), start, length);
            meter.add (dry, &wet, length);
            ok = sink (wet, length);
        }

        {
            const std::lock_guard<std::mutex> guard (lock);
            ++written;
            failed = failed || ! ok;
        }

        changed.notify_all();

        if (! ok)
            return;
    }
}
