// The renderer writes its blocks through its own conversion to integers: the
// files must be the framework's, byte for byte, in every format it writes.

#include "render/BlockWriter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{

// How the framework's writer turns a sample into a 32-bit integer.
int frameworkInteger (float sample)
{
    const double x = sample;
    if (x <= -1.0)
        return std::numeric_limits<int>::min();
    if (x >= 1.0)
        return std::numeric_limits<int>::max();
    return juce::roundToInt (std::numeric_limits<int>::max() * x);
}

// Where the conversion can go wrong: the ends of the range and beyond them,
// halfway cases (0.5 gives 2^30 - 0.5, rounded to even), the smallest numbers,
// and the neighbours of each.
std::vector<float> edgeSamples()
{
    std::vector<float> samples;

    for (const float x : { 0.0f, -0.0f, 0.5f, -0.5f, 0.25f, 1.0f, -1.0f, 2.0f, -2.0f, 1.0e-30f, -1.0e-30f,
                           std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(),
                           std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity() })
        for (const float y : { x, std::nextafter (x, 0.0f), std::nextafter (x, 3.0f), std::nextafter (x, -3.0f) })
            samples.push_back (y);

    return samples;
}

juce::MemoryBlock decodedOgg (const juce::MemoryBlock& file)
{
    juce::OggVorbisAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream (file, false), true));
    juce::MemoryBlock samples;

    if (reader != nullptr)
    {
        juce::AudioBuffer<float> audio (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            samples.append (audio.getReadPointer (channel), sizeof (float) * static_cast<size_t> (audio.getNumSamples()));
    }

    return samples;
}

} // namespace

TEST (BlockWriterTest, ConvertsEverySampleAsTheFrameworkDoes)
{
    auto samples = edgeSamples();

    // Every 97th bit pattern of all floats, numbers or not: signs, exponents and
    // mantissas of every kind, about 44 million of them.
    for (std::uint64_t bits = 0; bits <= 0xffffffffu; bits += 97)
        samples.push_back (std::bit_cast<float> (static_cast<std::uint32_t> (bits)));

    // Odd lengths and offsets take the single-sample path as well.
    for (const int offset : { 0, 1, 3 })
    {
        std::vector<int> converted (samples.size() - static_cast<size_t> (offset));
        BlockWriter::toFixedPoint (samples.data() + offset, converted.data(), static_cast<int> (converted.size()));

        for (size_t i = 0; i < converted.size(); ++i)
        {
            const auto sample = samples[i + static_cast<size_t> (offset)];

            if (std::isnan (sample))
                ASSERT_EQ (converted[i], 0) << "NaN gives silence";
            else
                ASSERT_EQ (converted[i], frameworkInteger (sample)) << std::bit_cast<std::uint32_t> (sample) << " at " << i;
        }
    }
}

TEST (BlockWriterTest, FilesAreTheFrameworksByteForByte)
{
    struct Case
    {
        const char* format;
        int bits;
        int channels;
        int blockSize;
    };

    const Case cases[] {
        { "wav", 16, 1, 480 },
        { "wav", 24, 2, 480 },
        { "wav", 8, 2, 441 },
        { "wav", 32, 2, 480 },
        { "aiff", 24, 1, 480 },
        { "aiff", 16, 2, 960 },
        { "flac", 24, 2, 480 },
        { "flac", 16, 1, 1920 },
        { "ogg", 16, 2, 480 },
        // Longer than the framework's conversion buffer holds: written in pieces.
        { "wav", 24, 2, 3000 },
        { "wav", 16, 1, 5000 },
    };

    juce::Random random (7);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.format) + " " + juce::String (c.bits) + " bits, " + juce::String (c.channels)
                      + " channels, blocks of " + juce::String (c.blockSize));

        // A voice-like level with the edge values spread through it.
        const auto edges = edgeSamples();
        juce::AudioBuffer<float> audio (c.channels, 20000);

        for (int channel = 0; channel < c.channels; ++channel)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (channel, i, i % 53 == 0 ? edges[static_cast<size_t> (i / 53) % edges.size()] : (random.nextFloat() * 2.0f - 1.0f) * 0.3f);

        const auto write = [&] (bool ours)
        {
            juce::MemoryBlock bytes;
            std::unique_ptr<juce::AudioFormat> format;

            if (juce::String (c.format) == "wav")
                format = std::make_unique<juce::WavAudioFormat>();
            else if (juce::String (c.format) == "aiff")
                format = std::make_unique<juce::AiffAudioFormat>();
            else if (juce::String (c.format) == "flac")
                format = std::make_unique<juce::FlacAudioFormat>();
            else
                format = std::make_unique<juce::OggVorbisAudioFormat>();

            std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (new juce::MemoryOutputStream (bytes, false), 48000.0,
                                                                                      static_cast<unsigned> (c.channels), c.bits, {}, 0));
            EXPECT_NE (writer, nullptr);

            if (writer == nullptr)
                return bytes;

            BlockWriter blocks (*writer);

            for (int start = 0; start < audio.getNumSamples(); start += c.blockSize)
            {
                const auto length = std::min (c.blockSize, audio.getNumSamples() - start);
                juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), c.channels, start, length);
                EXPECT_TRUE (ours ? blocks.write (block, length) : writer->writeFromAudioSampleBuffer (block, 0, length));
            }

            writer.reset();
            return bytes;
        };

        const auto framework = write (false);
        const auto ours = write (true);
        EXPECT_GT (framework.getSize(), 1000u);

        // An Ogg stream has a random serial number: the same audio decodes from both.
        if (juce::String (c.format) == "ogg")
            EXPECT_TRUE (decodedOgg (ours) == decodedOgg (framework));
        else
            EXPECT_TRUE (ours == framework);
    }
}
