#pragma once

#include "engine/Lanes.h"

#include <cmath>
#include <numbers>

namespace dess
{

/** The output's safety limiter for both channels side by side: a peak follower
    with 1 ms attack and 60 ms release driving a 1000:1 gain computer above
    -1.5 dBFS. Constants and arithmetic are those of the framework's compressor,
    so that its values are kept exactly. */
class SafetyLimiter
{
public:
    void prepare (double sampleRate) noexcept
    {
        const double expFactor = -2.0 * std::numbers::pi * 1000.0 / sampleRate;
        const float attackMs = 0.001f;
        const float releaseMs = 60.0f;
        attack = broadcast (static_cast<float> (std::exp (expFactor / attackMs)));
        release = broadcast (static_cast<float> (std::exp (expFactor / releaseMs)));

        const float thresholdDb = -1.5f;
        const float ratio = 1000.0f;
        threshold = std::pow (10.0f, thresholdDb * 0.05f);
        thresholdInverse = 1.0f / threshold;
        exponent = 1.0f / ratio - 1.0f;
        reset();
    }

    void reset() noexcept { envelope = Lanes {}; }

    /** Limits the first `channels` lanes (1 or 2). A one-channel caller's second
        lane is followed all the same but never limited: its value is for nobody. */
    template <int channels = 2>
    [[gnu::always_inline]] Lanes process (Lanes x) noexcept
    {
        static_assert (channels == 1 || channels == 2);

        const Lanes level = absolute (x);
        const Lanes factor = select (level > envelope, attack, release);
        envelope = level + factor * (envelope - level);

        const LaneMask under = envelope < broadcast (threshold);

        if (allOfFirst (channels, under)) [[likely]]
            return x;

        Lanes gain = broadcast (1.0f);

        for (int lane = 0; lane < channels; ++lane)
            if (! under[lane])
                gain[lane] = std::pow (envelope[lane] * thresholdInverse, exponent);

        return gain * x;
    }

    /** The peak follower's state, for a caller that runs one channel through
        both lanes and must leave the other channel's state as it was. */
    Lanes getEnvelope() const noexcept { return envelope; }
    void setEnvelope (Lanes newEnvelope) noexcept { envelope = newEnvelope; }

private:
    Lanes attack {}, release {};
    Lanes envelope {};
    float threshold = 1.0f;
    float thresholdInverse = 1.0f;
    float exponent = 0.0f;
};

} // namespace dess
