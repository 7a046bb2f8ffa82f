#include "render/BlockWriter.h"

#include <emmintrin.h>
#include <limits>

namespace
{

// The framework converts through a buffer of this many integers, shared by the
// channels, and so writes a long block in pieces.
constexpr int frameworkScratch = 4096;

int convertOne (float sample) noexcept
{
    const double x = sample;

    if (x <= -1.0)
        return std::numeric_limits<int>::min();

    if (x >= 1.0)
        return std::numeric_limits<int>::max();

    return x == x ? juce::roundToInt (std::numeric_limits<int>::max() * x) : 0;
}

} // namespace

BlockWriter::BlockWriter (juce::AudioFormatWriter& w)
    : writer (w),
      numChannels (static_cast<int> (w.getNumChannels())),
      piece (frameworkScratch / std::max (1, numChannels))
{
    converted.resize (static_cast<size_t> (numChannels * piece));
    channels.resize (static_cast<size_t> (numChannels + 1), nullptr);
}

void BlockWriter::toFixedPoint (const float* source, int* destination, int numSamples) noexcept
{
    // In double precision, as the framework multiplies; the conversion rounds to
    // the nearest integer, half to even, as its rounding does (both under the
    // default rounding mode), for every product in range: |x| < 1 keeps them so.
    const __m128d scale = _mm_set1_pd (static_cast<double> (std::numeric_limits<int>::max()));
    const __m128 minusOne = _mm_set1_ps (-1.0f);
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128i lowest = _mm_set1_epi32 (std::numeric_limits<int>::min());
    const __m128i highest = _mm_set1_epi32 (std::numeric_limits<int>::max());
    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
    {
        const __m128 x = _mm_loadu_ps (source + i);
        const __m128i low = _mm_cvtpd_epi32 (_mm_mul_pd (_mm_cvtps_pd (x), scale));
        const __m128i high = _mm_cvtpd_epi32 (_mm_mul_pd (_mm_cvtps_pd (_mm_movehl_ps (x, x)), scale));
        __m128i result = _mm_unpacklo_epi64 (low, high);

        // A float compares with +-1 as its double does.
        const __m128i under = _mm_castps_si128 (_mm_cmple_ps (x, minusOne));
        const __m128i over = _mm_castps_si128 (_mm_cmpge_ps (x, one));
        const __m128i number = _mm_castps_si128 (_mm_cmpord_ps (x, x));
        result = _mm_or_si128 (_mm_andnot_si128 (_mm_or_si128 (under, over), result),
                               _mm_or_si128 (_mm_and_si128 (under, lowest), _mm_and_si128 (over, highest)));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (destination + i), _mm_and_si128 (result, number));
    }

    for (; i < numSamples; ++i)
        destination[i] = convertOne (source[i]);
}

bool BlockWriter::write (const juce::AudioBuffer<float>& block, int numSamples)
{
    jassert (block.getNumChannels() == numChannels);

    // A floating-point file takes the samples as they are.
    if (writer.isFloatingPoint())
        return writer.writeFromAudioSampleBuffer (block, 0, numSamples);

    for (int start = 0; start < numSamples;)
    {
        const auto length = std::min (numSamples - start, piece);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto* destination = converted.data() + channel * piece;
            toFixedPoint (block.getReadPointer (channel, start), destination, length);
            channels[static_cast<size_t> (channel)] = destination;
        }

        if (! writer.write (channels.data(), length))
            return false;

        start += length;
    }

    return true;
}
