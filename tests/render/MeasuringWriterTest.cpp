// The renderer's second thread: what it writes and measures must be exactly what
// the pass would have written and measured itself, block by block and in order,
// and a sink that fails must stop the pass rather than let it run on.

#include "RenderTestSupport.h"

#include "render/MeasuringWriter.h"
#include "render/R128Meter.h"

#include <gtest/gtest.h>

using namespace rendertest;

namespace
{

constexpr int blockSize = 480;

// Hands the audio over in chunks, as the renderer does, with the audio at half
// gain as the de-essed stream; returns how many frames were handed over.
int passThrough (MeasuringWriter& writer, const juce::AudioBuffer<float>& audio)
{
    int handedOver = 0;

    while (handedOver < audio.getNumSamples())
    {
        auto* chunk = writer.nextChunk();

        if (chunk == nullptr)
            break;

        chunk->numSamples = std::min (writer.chunkCapacity(), audio.getNumSamples() - handedOver);

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        {
            chunk->dry.copyFrom (channel, 0, audio, channel, handedOver, chunk->numSamples);
            chunk->wet.copyFrom (channel, 0, audio, channel, handedOver, chunk->numSamples);
            chunk->wet.applyGain (channel, 0, chunk->numSamples, 0.5f);
        }

        handedOver += chunk->numSamples;
        writer.submit();
    }

    return handedOver;
}

} // namespace

TEST (MeasuringWriterTest, WritesAndMeasuresEveryBlockInOrderAsThePassWould)
{
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        // Not a whole number of blocks, nor of chunks.
        const auto audio = voiceLike (channels, 48000.0, 2.37, 0.6f);
        const auto frames = audio.getNumSamples();

        R128Meter direct (channels, 48000.0);
        juce::AudioBuffer<float> halved (audio);
        halved.applyGain (0.5f);

        for (int start = 0; start < frames; start += blockSize)
        {
            const auto length = std::min (blockSize, frames - start);
            const juce::AudioBuffer<float> dry (const_cast<float* const*> (audio.getArrayOfReadPointers()), channels, start, length);
            const juce::AudioBuffer<float> wet (halved.getArrayOfWritePointers(), channels, start, length);
            direct.add (dry, &wet, length);
        }

        R128Meter threaded (channels, 48000.0);
        juce::AudioBuffer<float> written (channels, frames);
        std::vector<int> blockLengths;
        int writtenFrames = 0;

        {
            MeasuringWriter writer (channels, blockSize, 3, &threaded,
                                    [&] (const juce::AudioBuffer<float>& block, int length)
                                    {
                                        for (int channel = 0; channel < channels; ++channel)
                                            written.copyFrom (channel, writtenFrames, block, channel, 0, length);
                                        writtenFrames += length;
                                        blockLengths.push_back (length);
                                        return true;
                                    });
            EXPECT_EQ (passThrough (writer, audio), frames);
            EXPECT_TRUE (writer.finish());
        }

        ASSERT_EQ (writtenFrames, frames);
        EXPECT_TRUE (sameSamples (written, halved));

        // The sink saw the pass's own blocks: full ones, then the remainder.
        ASSERT_EQ (blockLengths.size(), static_cast<size_t> ((frames + blockSize - 1) / blockSize));
        for (size_t i = 0; i + 1 < blockLengths.size(); ++i)
            EXPECT_EQ (blockLengths[i], blockSize);
        EXPECT_EQ (blockLengths.back(), frames - blockSize * static_cast<int> (blockLengths.size() - 1));

        for (int stream : { 0, 1 })
        {
            EXPECT_EQ (threaded.integratedLufs (stream), direct.integratedLufs (stream));
            EXPECT_EQ (threaded.peak (stream), direct.peak (stream));
        }
    }
}

TEST (MeasuringWriterTest, AFailingSinkStopsThePassAndIsReported)
{
    const auto audio = voiceLike (2, 48000.0, 10.0, 0.6f);
    R128Meter meter (2, 48000.0);
    int calls = 0;

    MeasuringWriter writer (2, blockSize, 2, &meter, [&] (const juce::AudioBuffer<float>&, int)
                            {
                                return ++calls < 5;
                            });
    const auto handedOver = passThrough (writer, audio);

    EXPECT_FALSE (writer.finish());
    // Nothing after the failing block is written, and the pass stopped handing
    // audio over long before the end (at most the chunks in flight later).
    EXPECT_EQ (calls, 5);
    EXPECT_LT (handedOver, audio.getNumSamples() / 4);
}

// The pass reads its next chunk on the same thread, in turn with the writing:
// a job runs after everything handed over before it, waitFor() returns once it
// has, and jobs still run after the sink failed, so a pass waiting on one ends.
TEST (MeasuringWriterTest, JobsRunInTurnWithTheWritingEvenAfterAFailure)
{
    for (const bool failing : { false, true })
    {
        SCOPED_TRACE (failing ? "failing sink" : "working sink");
        R128Meter meter (1, 48000.0);
        std::vector<std::string> events; // touched by the stage's thread only, read after finish()
        int blocksWritten = 0;

        MeasuringWriter writer (1, blockSize, 2, &meter, [&] (const juce::AudioBuffer<float>&, int)
                                {
                                    events.push_back ("block " + std::to_string (++blocksWritten));
                                    return ! failing;
                                });

        std::size_t lastTicket = 0;

        for (int round = 0; round < 3; ++round)
        {
            auto* chunk = writer.nextChunk();

            if (chunk != nullptr)
            {
                chunk->numSamples = blockSize;
                chunk->dry.clear();
                chunk->wet.clear();
                writer.submit();
            }

            lastTicket = writer.runBeside ([&events, round]
                                           {
                                               events.push_back ("job " + std::to_string (round));
                                           });
            writer.waitFor (lastTicket);
        }

        writer.waitFor (0); // returns at once
        EXPECT_EQ (writer.finish(), ! failing);

        const std::vector<std::string> expected = failing ? std::vector<std::string> { "block 1", "job 0", "job 1", "job 2" }
                                                          : std::vector<std::string> { "block 1", "job 0", "block 2", "job 1",
                                                                                       "block 3", "job 2" };
        EXPECT_EQ (events, expected);
    }
}
