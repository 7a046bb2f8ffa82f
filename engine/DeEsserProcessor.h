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
        const float rising = envelope + (high - envelope) * attack;
        const float falling = envelope * release;
        envelope = envelope < high ? rising : falling;

        const float cut = threshold / envelope;
        high = threshold < envelope ? high * cut : high;

        const float y = high + (stage1 + stage2);

        // Silence must bring every state value to exactly 0, not to a denormal tail.
        if (std::abs (static_cast<double> (stage1)) < 1.0e-10)
            stage1 = stage2 = 0.0f;

        if (std::abs (static_cast<double> (envelope)) < 1.0e-10)
            envelope = 0.0f;

        return y;
    }
};

} // namespace dess
