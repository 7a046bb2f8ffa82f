#include "render/R128Meter.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace
{

using Quad = R128Meter::Quad;

// The K-weighting stages' analogue prototypes, from which the coefficients for
// any sample rate follow by the bilinear transform; at 48 kHz they give the
// coefficients BS.1770 tabulates.
constexpr double shelfFrequency = 1681.974450955533;
constexpr double shelfGainDb = 3.999843853973347;
constexpr double shelfQ = 0.7071752369554196;
constexpr double highPassFrequency = 38.13547087602444;
constexpr double highPassQ = 0.5003270373238773;

constexpr double blockOffset = -0.691;
constexpr double absoluteGate = -70.0;
constexpr double relativeGate = -10.0;

double loudnessOf (double meanSquare)
{
    return blockOffset + 10.0 * std::log10 (meanSquare);
}

R128Meter::Filter filterFor (double sampleRate)
{
    R128Meter::Filter f;

    const auto shelfK = std::tan (juce::MathConstants<double>::pi * shelfFrequency / sampleRate);
    const auto vh = std::pow (10.0, shelfGainDb / 20.0);
    const auto vb = std::pow (vh, 0.4996667741545416);
    const auto shelfA0 = 1.0 + shelfK / shelfQ + shelfK * shelfK;
    const auto b0 = (vh + vb * shelfK / shelfQ + shelfK * shelfK) / shelfA0;
    const auto b1 = 2.0 * (shelfK * shelfK - vh) / shelfA0;
    const auto b2 = (vh - vb * shelfK / shelfQ + shelfK * shelfK) / shelfA0;
    const auto a1 = 2.0 * (shelfK * shelfK - 1.0) / shelfA0;
    const auto a2 = (1.0 - shelfK / shelfQ + shelfK * shelfK) / shelfA0;
    f.shelfB0 = Quad {} + b0;
    f.shelfC1 = Quad {} + b1 - a1 * b0;
    f.shelfC2 = Quad {} + b2 - a2 * b0;
    f.shelfA1 = Quad {} + a1;
    f.shelfA2 = Quad {} + a2;

    const auto highPassK = std::tan (juce::MathConstants<double>::pi * highPassFrequency / sampleRate);
    const auto highPassA0 = 1.0 + highPassK / highPassQ + highPassK * highPassK;
    const auto h1 = 2.0 * (highPassK * highPassK - 1.0) / highPassA0;
    const auto h2 = (1.0 - highPassK / highPassQ + highPassK * highPassK) / highPassA0;
    f.highPassC1 = Quad {} + -2.0 - h1;
    f.highPassC2 = Quad {} + 1.0 - h2;
    f.highPassA1 = Quad {} + h1;
    f.highPassA2 = Quad {} + h2;
    return f;
}

// The loop over a stretch of frames, compiled for the baseline instruction set
// and for AVX, whose 256-bit registers hold all four lanes at once. The same
// operations in the same order, and no fused multiply-add: the same bits.
template <bool stereo, bool withFollower = false>
__attribute__ ((always_inline)) inline void weighRun (R128Meter::Filter& filter, Quad& sum, Quad& peak,
                                                      const float* const* channels, int length,
                                                      LoudnessAhead::Beside* beside = nullptr)
{
    auto f = filter;
    auto s = sum;
    auto p = peak; // squared: a float's square is exact in double
    std::optional<dess::LevelFollower::Run> follower;

    if constexpr (withFollower)
        follower.emplace (beside->begin());

    for (int i = 0; i < length; ++i)
    {
        if constexpr (withFollower)
            follower->addWeighted (beside->frame (i));

        // A mono stream runs in its left lane only; the right one stays silent.
        const Quad x { channels[0][i], stereo ? channels[1][i] : 0.0, channels[2][i], stereo ? channels[3][i] : 0.0 };

        const auto shelved = f.shelfB0 * x + f.shelf1;
        const auto shelf1 = f.shelfC1 * x + f.shelf2 - f.shelfA1 * f.shelf1;
        f.shelf2 = f.shelfC2 * x - f.shelfA2 * f.shelf1;
        f.shelf1 = shelf1;

        const auto weighted = shelved + f.highPass1;
        const auto highPass1 = f.highPassC1 * shelved + f.highPass2 - f.highPassA1 * f.highPass1;
        f.highPass2 = f.highPassC2 * shelved - f.highPassA2 * f.highPass1;
        f.highPass1 = highPass1;

        s += weighted * weighted;

        const auto squared = x * x;
        p = squared > p ? squared : p;
    }

    filter = f;
    sum = s;
    peak = p;

    if constexpr (withFollower)
        beside->end (*follower, length);
}

void weighBaseline (R128Meter::Filter& filter, Quad& sum, Quad& peak, const float* const* channels, int length, bool stereo)
{
    stereo ? weighRun<true> (filter, sum, peak, channels, length) : weighRun<false> (filter, sum, peak, channels, length);
}

__attribute__ ((target ("avx"))) void weighAvx (R128Meter::Filter& filter, Quad& sum, Quad& peak,
                                                const float* const* channels, int length, bool stereo)
{
    stereo ? weighRun<true> (filter, sum, peak, channels, length) : weighRun<false> (filter, sum, peak, channels, length);
}

const auto weigh = __builtin_cpu_supports ("avx") ? weighAvx : weighBaseline;

void weighBesideBaseline (R128Meter::Filter& filter, Quad& sum, Quad& peak, const float* const* channels, int length, bool stereo,
                          LoudnessAhead::Beside* beside)
{
    stereo ? weighRun<true, true> (filter, sum, peak, channels, length, beside)
           : weighRun<false, true> (filter, sum, peak, channels, length, beside);
}

__attribute__ ((target ("avx"))) void weighBesideAvx (R128Meter::Filter& filter, Quad& sum, Quad& peak, const float* const* channels,
                                                      int length, bool stereo, LoudnessAhead::Beside* beside)
{
    stereo ? weighRun<true, true> (filter, sum, peak, channels, length, beside)
           : weighRun<false, true> (filter, sum, peak, channels, length, beside);
}

const auto weighBeside = __builtin_cpu_supports ("avx") ? weighBesideAvx : weighBesideBaseline;

} // namespace

R128Meter::R128Meter (int channels, double sampleRate)
    : numChannels (channels),
      segmentLength (std::max (1, juce::roundToInt (sampleRate / 10.0))),
      filter (filterFor (sampleRate))
{
}

void R128Meter::add (const juce::AudioBuffer<float>& first, const juce::AudioBuffer<float>* second, int numSamples,
                     LoudnessAhead::Beside* beside)
{
    // A silent stretch leaves the filters' state decaying towards the smallest
    // numbers, which are slow to compute with and add nothing to the sums.
    const juce::ScopedNoDenormals noDenormals;
    const auto stereo = numChannels > 1;
    const juce::AudioBuffer<float>* streams[] { &first, second != nullptr ? second : &first };

    for (int start = 0; start < numSamples;)
    {
        // Up to the end of the block or of the current 100 ms segment.
        // And, with a follower beside, up to the end of its block or its frames.
        const auto followed = beside != nullptr ? beside->stretch() : 0;
        auto length = std::min (numSamples - start, segmentLength - segmentFill);
        const float* channels[] { streams[0]->getReadPointer (0, start), streams[0]->getReadPointer (stereo ? 1 : 0, start),
                                  streams[1]->getReadPointer (0, start), streams[1]->getReadPointer (stereo ? 1 : 0, start) };

        if (followed > 0)
        {
            length = std::min (length, followed);
            weighBeside (filter, segmentSum, squaredPeaks, channels, length, stereo, beside);
        }
        else
        {
            weigh (filter, segmentSum, squaredPeaks, channels, length, stereo);
        }
        segmentFill += length;
        start += length;

        if (segmentFill == segmentLength)
            segmentDone();
    }
}

float R128Meter::peak (int stream) const noexcept
{
    const auto lane = static_cast<size_t> (2 * stream);
    return static_cast<float> (std::sqrt (std::max (squaredPeaks[lane], squaredPeaks[lane + 1])));
}

void R128Meter::segmentDone()
{
    // Every channel weighs 1 (left, right, or the one channel of a mono stream).
    segments[0].push_back ((segmentSum[0] + segmentSum[1]) / segmentLength);
    segments[1].push_back ((segmentSum[2] + segmentSum[3]) / segmentLength);
    segmentSum = Quad {};
    segmentFill = 0;
}

double R128Meter::integratedLufs (int stream) const
{
    const auto& stretches = segments[static_cast<size_t> (stream)];

    // Gating blocks: four consecutive segments, one starting every segment.
    std::vector<double> blocks;

    for (size_t i = 3; i < stretches.size(); ++i)
    {
        const auto meanSquare = (stretches[i - 3] + stretches[i - 2] + stretches[i - 1] + stretches[i]) / 4.0;

        if (meanSquare > 0.0 && loudnessOf (meanSquare) > absoluteGate)
            blocks.push_back (meanSquare);
    }

    if (blocks.empty())
        return -std::numeric_limits<double>::infinity();

    double sum = 0.0;
    for (auto block : blocks)
        sum += block;

    const auto threshold = loudnessOf (sum / static_cast<double> (blocks.size())) + relativeGate;
    double gatedSum = 0.0;
    size_t gated = 0;

    for (auto block : blocks)
        if (loudnessOf (block) > threshold)
        {
            gatedSum += block;
            ++gated;
        }

    return gated > 0 ? loudnessOf (gatedSum / static_cast<double> (gated)) : -std::numeric_limits<double>::infinity();
}
