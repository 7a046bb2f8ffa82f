#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

/** Hands blocks of floating-point samples to a format writer, as the
    framework's AudioFormatWriter::writeFromAudioSampleBuffer() does: the same
    integers, in calls of the same lengths, so the files are the same byte for
    byte. Its conversion goes four samples at a time into buffers made once,
    where the framework's goes one sample at a time and makes and clears 18 kB
    of buffers on every call: for a long file, a tenth of the thread that writes. */
class BlockWriter
{
public:
    explicit BlockWriter (juce::AudioFormatWriter& writer);

    /** Writes the block's first numSamples frames; false when the writer fails. */
    bool write (const juce::AudioBuffer<float>& block, int numSamples);

    /** The framework's floating-point to 32-bit conversion: -1 and below give
        the lowest integer, 1 and above the highest, anything between its
        product with the highest, rounded to the nearest (half to even). A value
        that is not a number gives 0. */
    static void toFixedPoint (const float* source, int* destination, int numSamples) noexcept;

private:
    juce::AudioFormatWriter& writer;
    const int numChannels;
    const int piece; // frames per call to the writer, as the framework splits them
    std::vector<int> converted;
    std::vector<const int*> channels;
};
