#pragma once

#include <cmath>

namespace dess
{

/** The state of one de-esser lane and the mda de-esser's one-sample step: a
    two-stage one-pole crossover, a peak envelope on the high part and a cut of
    the high part by threshold / envelope above the threshold. */
class DeEsserProcessor
{
public:
    float stage1 = 0.0f;
    float stage2 = 0.0f;
    float envelope = 0.0f;
    float threshold = 0.0f;
    float attack = 0.0f;
    float release = 0.0f;
    float coefficient = 0.0f;
    float hfGain = 1.0f;

    /** The factor on the high part as the lane reports it after a step:
        threshold / envelope when the (flushed) envelope is above the threshold,
        otherwise 1. Kept so that callers need not divide a second time. */
    float gain = 1.0f;

    float step (float x) noexcept
    {
        const float c = coefficient;

        stage1 = stage1 * (1.0f - c) + c * x;
        const float t = x - stage1;
        stage2 = stage2 * (1.0f - c) + c * t;
        float high = (t - stage2) * hfGain;

        // Signed comparison: negative swings only let the envelope decay. Both
        // candidates are computed and one is picked: on noisy high parts the
        // comparison is unpredictable, and a select is cheaper than a missed branch.
        if (envelope < high)
            envelope = envelope + (high - envelope) * attack;
        else
            envelope = envelope * release;

        gain = 1.0f;

        if (threshold < envelope)
        {
            gain = threshold / envelope;
            high = high * gain;
        }

        const float y = high + (stage1 + stage2);

        // Silence must bring every state value to exactly 0, not to a denormal tail.
        if (std::abs (static_cast<double> (stage1)) < 1.0e-10)
            stage1 = stage2 = 0.0f;

        if (std::abs (static_cast<double> (envelope)) < 1.0e-10)
        {
            envelope = 0.0f;
            gain = envelope > threshold ? threshold / envelope : 1.0f;
        }

        return y;
    }
};

} // namespace dess
