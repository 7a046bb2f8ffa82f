#include "engine/LevelFollower.h"

namespace dess
{

void LevelFollower::prepare (double newSampleRate, bool shouldWeight)
{
    sampleRate = newSampleRate;
    weighted = shouldWeight;

    // An approximation of the BS.1770 K-weighting curve: a 38 Hz high-pass
    // followed by a +4 dB shelf above about 1.7 kHz.
    highPass.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    highPass.setResonance (0.5003f);
    highPass.setCutoffFrequency (38.135f);
    highPass.prepare ({ sampleRate, 512, 2 });

    auto shelf = juce::dsp::IIR::Coefficients<float>::makeHighShelf (sampleRate, 1681.97f, 0.7072f, 1.5848932f);
    shelfLeft.coefficients = shelf;
    shelfRight.coefficients = shelf;
    shelfLeft.prepare ({ sampleRate, 512, 1 });
    shelfRight.prepare ({ sampleRate, 512, 1 });

    reset();
}

void LevelFollower::reset() noexcept
{
    highPass.reset();
    shelfLeft.reset();
    shelfRight.reset();
    shortMean = shortWindow = longMean = longWindow = blockSum = 0.0;
    blockCount = 0;
}

bool LevelFollower::push (float left, float right) noexcept
{
    if (weighted)
    {
        left = shelfLeft.processSample (highPass.processSample (0, left));
        right = shelfRight.processSample (highPass.processSample (1, right));
    }

    blockSum += (static_cast<double> (left) * left + static_cast<double> (right) * right) / 2.0;

    if (++blockCount < blockLength)
        return false;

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
        highPass.snapToZero();
        shelfLeft.snapToZero();
        shelfRight.snapToZero();
    }

    return true;
}

} // namespace dess
