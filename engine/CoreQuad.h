#pragma once

#include "engine/DeEsserProcessor.h"
#include "engine/Lanes.h"

namespace dess
{

/** The detector and the cutter of both channels in the four lanes of one vector
    (detector left, detector right, cutter left, cutter right), loaded from their
    DeEsserProcessor states for a block, stepped one stereo sample at a time and
    stored back.

    The crossover, the envelope and the flush run in all four lanes at once. Each
    lane computes exactly what DeEsserProcessor::step computes for its core: the
    same operations in the same order, lane by lane. What couples the two cores
    (the cutter's threshold reproducing the detector's gain) runs between them.
*/
struct CoreQuad
{
    Lanes stage1 {}, stage2 {}, envelope {};
    Lanes coefficient {}, attack {}, release {}, hfGain {};

    /** Each lane's threshold and reported gain of the last step. */
    Lanes threshold {}, gain {};

    /** The lanes from the cores of both channels; a mono caller passes channel 0 twice. */
    [[gnu::always_inline]] void load (const DeEsserProcessor* const detectors[2], const DeEsserProcessor* const cutters[2]) noexcept
    {
        stage1 = quad (detectors, cutters, &DeEsserProcessor::stage1);
        stage2 = quad (detectors, cutters, &DeEsserProcessor::stage2);
        envelope = quad (detectors, cutters, &DeEsserProcessor::envelope);
        threshold = quad (detectors, cutters, &DeEsserProcessor::threshold);
        gain = quad (detectors, cutters, &DeEsserProcessor::gain);
        loadCoefficients (detectors, cutters);
    }

    [[gnu::always_inline]] void loadCoefficients (const DeEsserProcessor* const detectors[2], const DeEsserProcessor* const cutters[2]) noexcept
    {
        coefficient = quad (detectors, cutters, &DeEsserProcessor::coefficient);
        attack = quad (detectors, cutters, &DeEsserProcessor::attack);
        release = quad (detectors, cutters, &DeEsserProcessor::release);
        hfGain = quad (detectors, cutters, &DeEsserProcessor::hfGain);
    }

    /** Writes a channel's two cores back. */
    void store (int channel, DeEsserProcessor& detector, DeEsserProcessor& cutter) const noexcept
    {
        storeLane (channel, detector);
        storeLane (channel + 2, cutter);
    }

    /** What a step's first half leaves for its second: the high bands, the sums of
        the two low-pass stages, and the envelopes before and after the step (all
        before the flush). */
    struct Advanced
    {
        Lanes high, low, previousEnvelope, envelope;
    };

    /** A step of all four cores for the channels' samples x (lanes 0 and 1) is
        advance() then settle(): the detectors at the threshold, then the cutters at
        the threshold that makes their own factor reproduce the detector's gain on
        their high band.

        A step's first half: everything that carries state from one sample to the
        next (the crossover's stages and the envelopes, with the flush). A caller
        may advance a run of samples and settle them afterwards, in the same order. */
    Advanced advance (Lanes x) noexcept
    {
        const Lanes one = broadcast (1.0f);
        const Lanes input = shuffle<0, 1, 0, 1> (x);
        const Lanes c = coefficient;

        stage1 = stage1 * (one - c) + c * input;
        const Lanes t = input - stage1;
        stage2 = stage2 * (one - c) + c * t;
        const Lanes high = (t - stage2) * hfGain;

        // The cutter's threshold comes from its envelope as it stood before this step.
        const Lanes previousEnvelope = envelope;
        envelope = select (envelope < high, envelope + (high - envelope) * attack, envelope * release);
        const Advanced advanced { high, stage1 + stage2, previousEnvelope, envelope };

        // Silence brings every state value to exactly 0.
        const Lanes flushBelow = broadcast (quiet);
        const Lanes filterHeard = notLess (absolute (stage1), flushBelow);
        stage1 = keepWhere (filterHeard, stage1);
        stage2 = keepWhere (filterHeard, stage2);
        envelope = keepWhere (notLess (absolute (envelope), flushBelow), envelope);
        return advanced;
    }

    /** A step's second half: the gains, which it keeps as the reported thresholds
        and gains, and the cutters' outputs in lanes 0 and 1. Carries no state. */
    Lanes settle (const Advanced& advanced, float detectorThreshold) noexcept
    {
        const Lanes one = broadcast (1.0f);
        const Lanes envelopeNow = advanced.envelope;
        const LaneMask quietEnvelope = absolute (envelopeNow) < broadcast (quiet);

        // Detector lanes: the gain as their step reports it, after the flush.
        const Lanes detectorThresholds = broadcast (detectorThreshold);
        Lanes detectorGain = select (detectorThresholds < envelopeNow, detectorThresholds / envelopeNow, one);
        detectorGain = select (quietEnvelope, one, detectorGain);

        // Cutter lanes: each channel's detector gain moved across to its cutter.
        const Lanes matchedGain = shuffle<0, 1, 0, 1> (detectorGain);
        const Lanes matching = maximum (advanced.previousEnvelope * matchedGain, broadcast (1.0e-12f));
        const Lanes cutterThresholds = select ((advanced.previousEnvelope > broadcast (1.0e-9f)) & (matchedGain < one), matching, broadcast (1.0e9f));

        threshold = shuffle<0, 1, 6, 7> (detectorThresholds, cutterThresholds);

        const LaneMask cutting = threshold < envelopeNow;
        gain = select (cutting, threshold / envelopeNow, one);
        const Lanes high = select (cutting, advanced.high * gain, advanced.high);
        const Lanes y = high + advanced.low;

        // After a flush the step reports a gain of 1: its thresholds are never negative.
        gain = select (quietEnvelope, one, gain);

        return shuffle<2, 3, 2, 3> (y);
    }

    /** The outputs and the cutters' reported gains of two steps, side by side: left
        and right of the first, then of the second. */
    struct Settled
    {
        Lanes output, cutterGain;
    };

    /** The second half of two steps at once, each lane computing what settle()
        computes for it. settle() divides twice in all four lanes, but keeps only the
        detectors' lanes of the first quotient and the cutters' of the second: here
        each division takes the lanes it keeps from both steps. Leaves the reported
        thresholds and gains as they were. */
    Settled settlePair (const Advanced& first, const Advanced& second, float firstThreshold, float secondThreshold) const noexcept
    {
        const Lanes one = broadcast (1.0f);
        const Lanes quietBelow = broadcast (quiet);

        // The detectors of both steps.
        const Lanes detectorEnvelopes = shuffle<0, 1, 4, 5> (first.envelope, second.envelope);
        const Lanes detectorThresholds { firstThreshold, firstThreshold, secondThreshold, secondThreshold };
        Lanes detectorGains = select (detectorThresholds < detectorEnvelopes, detectorThresholds / detectorEnvelopes, one);
        detectorGains = select (absolute (detectorEnvelopes) < quietBelow, one, detectorGains);

        // The cutters of both steps, each at its channel's detector gain.
        const Lanes previousEnvelopes = shuffle<2, 3, 6, 7> (first.previousEnvelope, second.previousEnvelope);
        const Lanes envelopes = shuffle<2, 3, 6, 7> (first.envelope, second.envelope);
        const Lanes matching = maximum (previousEnvelopes * detectorGains, broadcast (1.0e-12f));
        const Lanes thresholds = select ((previousEnvelopes > broadcast (1.0e-9f)) & (detectorGains < one), matching, broadcast (1.0e9f));

        const LaneMask cutting = thresholds < envelopes;
        const Lanes gains = select (cutting, thresholds / envelopes, one);
        const Lanes highs = shuffle<2, 3, 6, 7> (first.high, second.high);
        const Lanes lows = shuffle<2, 3, 6, 7> (first.low, second.low);
        const Lanes y = select (cutting, highs * gains, highs) + lows;

        return { y, select (absolute (envelopes) < quietBelow, one, gains) };
    }

    /** For a mono caller, whose steps carry the one channel in the left and right
        lanes alike: the second half of four steps at once, a frame in each lane
        (the steps' thresholds likewise). Each lane computes what settle() computes
        for the frame's left lanes. Leaves the reported thresholds and gains as they
        were. */
    Settled settleFourMono (const Advanced* four, Lanes detectorThresholds) const noexcept
    {
        const Lanes one = broadcast (1.0f);
        const Lanes quietBelow = broadcast (quiet);

        // Detector and cutter envelopes of the four steps, each gathered into a vector.
        const Lanes firstTwo = shuffle<0, 2, 4, 6> (four[0].envelope, four[1].envelope);
        const Lanes lastTwo = shuffle<0, 2, 4, 6> (four[2].envelope, four[3].envelope);
        const Lanes detectorEnvelopes = shuffle<0, 2, 4, 6> (firstTwo, lastTwo);
        const Lanes envelopes = shuffle<1, 3, 5, 7> (firstTwo, lastTwo);

        // The cutter lane of a field of the four steps.
        const auto cutterLanes = [four](Lanes Advanced::*field) __attribute__ ((always_inline))
        {
            return shuffle<0, 1, 4, 5> (shuffle<2, 6, 2, 6> (four[0].*field, four[1].*field),
                                        shuffle<2, 6, 2, 6> (four[2].*field, four[3].*field));
        };

        Lanes detectorGains = select (detectorThresholds < detectorEnvelopes, detectorThresholds / detectorEnvelopes, one);
        detectorGains = select (absolute (detectorEnvelopes) < quietBelow, one, detectorGains);

        const Lanes previousEnvelopes = cutterLanes (&Advanced::previousEnvelope);
        const Lanes matching = maximum (previousEnvelopes * detectorGains, broadcast (1.0e-12f));
        const Lanes thresholds = select ((previousEnvelopes > broadcast (1.0e-9f)) & (detectorGains < one), matching, broadcast (1.0e9f));

        const LaneMask cutting = thresholds < envelopes;
        const Lanes gains = select (cutting, thresholds / envelopes, one);
        const Lanes highs = cutterLanes (&Advanced::high);
        const Lanes y = select (cutting, highs * gains, highs) + cutterLanes (&Advanced::low);

        return { y, select (absolute (envelopes) < quietBelow, one, gains) };
    }

private:
    static constexpr float quiet = floatBoundAbove (1.0e-10);

    static Lanes quad (const DeEsserProcessor* const detectors[2], const DeEsserProcessor* const cutters[2],
                       float DeEsserProcessor::*field) noexcept
    {
        return Lanes { detectors[0]->*field, detectors[1]->*field, cutters[0]->*field, cutters[1]->*field };
    }

    void storeLane (int lane, DeEsserProcessor& core) const noexcept
    {
        core.stage1 = stage1[lane];
        core.stage2 = stage2[lane];
        core.envelope = envelope[lane];
        core.threshold = threshold[lane];
        core.gain = gain[lane];
    }
};

} // namespace dess
