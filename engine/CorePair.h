#pragma once

#include "engine/DeEsserProcessor.h"
#include "engine/Lanes.h"

namespace dess
{

/** The two lanes of a sibilance cutter held side by side, for a whole block:
    loaded from the lanes' DeEsserProcessor state, stepped one stereo sample at a
    time with exactly DeEsserProcessor::step's arithmetic in each lane, and stored
    back. */
struct CorePair
{
    Lanes stage1 {}, stage2 {}, envelope {};
    Lanes coefficient {}, attack {}, release {}, hfGain {};

    void load (const DeEsserProcessor& left, const DeEsserProcessor& right) noexcept
    {
        stage1 = lanes (left.stage1, right.stage1);
        stage2 = lanes (left.stage2, right.stage2);
        envelope = lanes (left.envelope, right.envelope);
        loadCoefficients (left, right);
    }

    void loadCoefficients (const DeEsserProcessor& left, const DeEsserProcessor& right) noexcept
    {
        coefficient = lanes (left.coefficient, right.coefficient);
        attack = lanes (left.attack, right.attack);
        release = lanes (left.release, right.release);
        hfGain = lanes (left.hfGain, right.hfGain);
    }

    /** Writes the state of a lane back, with the threshold and gain of its last step. */
    void store (int lane, DeEsserProcessor& core, Lanes threshold, Lanes gain) const noexcept
    {
        core.stage1 = stage1[lane];
        core.stage2 = stage2[lane];
        core.envelope = envelope[lane];
        core.threshold = threshold[lane];
        core.gain = gain[lane];
    }

    /** One DeEsserProcessor::step in both lanes; gain receives the factor on the
        high part as the step reports it. */
    Lanes step (Lanes x, Lanes threshold, Lanes& gain) noexcept
    {
        const Lanes c = coefficient;
        const Lanes one = broadcast (1.0f);

        stage1 = stage1 * (one - c) + c * x;
        const Lanes t = x - stage1;
        stage2 = stage2 * (one - c) + c * t;
        Lanes high = (t - stage2) * hfGain;

        envelope = select (envelope < high, envelope + (high - envelope) * attack, envelope * release);

        const LaneMask cutting = threshold < envelope;
        gain = select (cutting, threshold / envelope, one);
        high = select (cutting, high * gain, high);

        const Lanes y = high + (stage1 + stage2);

        // Silence brings every state value to exactly 0. After a flush the step
        // reports a gain of 1: its thresholds are never negative.
        constexpr float quiet = floatBoundAbove (1.0e-10);
        const Lanes flushBelow = broadcast (quiet);
        const LaneMask quietFilter = absolute (stage1) < flushBelow;
        stage1 = select (quietFilter, broadcast (0.0f), stage1);
        stage2 = select (quietFilter, broadcast (0.0f), stage2);

        const LaneMask quietEnvelope = absolute (envelope) < flushBelow;
        envelope = select (quietEnvelope, broadcast (0.0f), envelope);
        gain = select (quietEnvelope, one, gain);

        return y;
    }
};

} // namespace dess
