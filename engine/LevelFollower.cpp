#include "engine/LevelFollower.h"

#include <juce_dsp/juce_dsp.h>

namespace dess
{

namespace
{

/** The framework's denormal guard for filter state: anything within 1e-8 of 0
    (or not a number) becomes 0. */
Lanes snappedToZero (Lanes x) noexcept
{
    return select ((x < broadcast (-1.0e-8f)) | (x > broadcast (1.0e-8f)), x, broadcast (0.0f));
}

} // namespace

void LevelFollower::prepare (double newSampleRate, bool shouldWeight)
{
    sampleRate = newSampleRate;
    weighted = shouldWeight;

    // An approximation of the BS.1770 K-weighting curve: a 38 Hz high-pass
    // followed by a +4 dB shelf above about 1.7 kHz. The coefficients are the
    // ones the framework's state-variable filter computes, in its precision.
    const float cutoff = 38.135f;
    const float resonance = 0.5003f;
    const auto g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate));
    const auto r2 = static_cast<float> (1.0 / resonance);
    const auto h = static_cast<float> (1.0 / (1.0 + r2 * g + g * g));
    highPassG = broadcast (g);
    highPassGPlusR2 = broadcast (g + r2);
    highPassH = broadcast (h);

    const auto coefficients = juce::dsp::IIR::Coefficients<float>::makeHighShelf (sampleRate, 1681.97f, 0.7072f, 1.5848932f);
    const float* raw = coefficients->getRawCoefficients();

    for (size_t i = 0; i < 5; ++i)
        shelf[i] = broadcast (raw[i]);

    reset();
}

void LevelFollower::reset() noexcept
{
    weighting = {};
    completed = false;
    shortMean = shortWindow = longMean = longWindow = blockSum = 0.0;
    blockCount = 0;
}

void LevelFollower::completeBlock() noexcept
{
    const double mean = blockSum / blockLength;
    blockSum = 0.0;
    blockCount = 0;

    // Gates: -60 dB absolute, then -20 dB below the long-term level for the short
    // window and -10 dB for the long one.
    if (mean > 1.0e-6 && (longWindow <= 0.0 || mean > 0.01 * longMean))
    {
        shortWindow = std::min (0.4 * sampleRate, shortWindow + blockLength);
        shortMean += (blockLength / shortWindow) * (mean - shortMean);

        if (shortWindow >= 0.1 * sampleRate && shortMean > 1.0e-6
            && (longWindow <= 0.0 || shortMean > 0.1 * longMean))
        {
            longWindow = std::min (3.0 * sampleRate, longWindow + blockLength);
            longMean += (blockLength / longWindow) * (shortMean - longMean);
        }
    }

    if (weighted)
    {
        weighting.highPassS1 = snappedToZero (weighting.highPassS1);
        weighting.highPassS2 = snappedToZero (weighting.highPassS2);
        weighting.shelfState[0] = snappedToZero (weighting.shelfState[0]);
        weighting.shelfState[1] = snappedToZero (weighting.shelfState[1]);
    }
}

} // namespace dess
