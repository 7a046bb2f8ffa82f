#pragma once

#include "engine/DeEsserEngine.h"

#include <algorithm>
#include <cstring>

/** How a block's samples go through the engine, once its controls are planned.

    A frame's path from input to output is long, and parts of it carry state from
    one frame to the next: the follower's weighting filters, the first half of the
    cores' step, the DC blocker and the limiter. Taken whole, frame after frame,
    the processor overlaps only a frame or two of that path. So the frames go in
    runs of at most 8 (a run also ends where the follower completes a 64-sample
    block, and even a block of 64 frames has runs to overlap), and each run passes
    through stages, each a short loop cut at the recurrences:

    1. take: the input made finite and gained, two frames side by side in a vector
       (a mono block, whose channel fills the left and right lanes of the stateful
       stages alike, takes four frames a vector in the stages without state);
    2. follow: frame by frame, the follower's filters and the cores' first half
       (CoreQuad::advance), which carry state (a render that weighed the samples
       ahead, on another core, leaves only the cores: see LoudnessAhead);
    3. settle and mix: the cores' gains (CoreQuad::settlePair), depth and mix, two
       frames at a time, carrying no state;
    4. limit: frame by frame, the DC blocker, listen, output gain and limiter;
    5. deliver: the ceiling, the bypass cross-fade, the output and the meters, two
       frames at a time.

    A run is limited while the next one is followed, in the same loop: the two
    recurrences are independent, and side by side each hides the other's latency.
    It is delivered once that next run is settled and mixed, so that the limited
    frames have left the store queue before they are read back four at a time. So
    a run leaves one run late, and the last after the loop.
    Each recurrence still sees its frames in order, so every value is the one a
    frame-by-frame loop computes, and a run's frames stay in the first level of
    cache between its stages. (Settling and mixing the run before inside the same
    loop too was tried: no faster, the loop is bound by its instructions by then.)

    The thresholds follow the loudness, which moves only when a follower block
    completes: all of a block's thresholds but that of the frame completing it are
    planned before the block's first run, and that frame's right after its run is
    followed, with the loudness it moved.

    The stateful parts live in this object's members and the runs' frames in
    buffers on the stack; every stage is forced inline, so the state stays in
    registers and the loops make no calls.
*/
template <bool stereo, bool retuning, bool weighedAhead>
class DeEsserEngine::SignalPipeline
{
public:
    SignalPipeline (DeEsserEngine& engineToUse, float* leftToUse, float* rightToUse) noexcept
        : engine (engineToUse),
          left (leftToUse),
          right (rightToUse),
          thresholds (engine.plan.getReadPointer (planThreshold)),
          depths (engine.plan.getReadPointer (planDepth)),
          mixes (engine.plan.getReadPointer (planMix)),
          listens (engine.plan.getReadPointer (planListen)),
          crossovers (engine.plan.getReadPointer (planCrossover)),
          inputGains (engine.plan.getReadPointer (planInputGain)),
          outputGains (engine.plan.getReadPointer (planOutputGain)),
          engageds (engine.plan.getReadPointer (planEngaged)),
          // A mono block runs channel 0 through both lanes and keeps only lane 0.
          detectors { &engine.detector.core (0), &engine.detector.core (stereo ? 1 : 0) },
          cutters { &engine.cutter.core (0), &engine.cutter.core (stereo ? 1 : 0) },
          dc (engine.dcBlocker),
          limiter (engine.limiter),
          limiterBefore (limiter.getEnvelope())
    {
        cores.load (detectors, cutters);
    }

    /** Runs the block's frames and returns the lowest gain the cutters gave. */
    [[gnu::always_inline]] float run (const int numFrames) noexcept
    {
        Run slots[2];
        Run* followed = &slots[0];
        Run* limited = &slots[1];
        float limitedFrames[pairSpace];
        int thresholdsPlannedTo = 0;

        for (int start = 0; start < numFrames;)
        {
            if (start >= thresholdsPlannedTo)
                thresholdsPlannedTo = planBlockThresholds (start, numFrames);

            followed->start = start;
            followed->length = std::min ({ numFrames - start, engine.follower.samplesToBlockEnd(), runLength });
            take (*followed);
            followBeside (*followed, *limited, limitedFrames);
            finishFollowing (*followed);

            settleAndMix (*followed);

            // Delivered only now: the limited frames were stored one by one and are
            // read four at a time, which the processor cannot forward from stores
            // still in flight.
            deliver (*limited, limitedFrames);

            // The run goes on to be limited while the next one is followed.
            std::swap (followed, limited);
            start += limited->length;
        }

        finishLimiting (*limited, 0, limitedFrames);
        deliver (*limited, limitedFrames);

        // The cores report the thresholds and gains of their last step.
        if (const int last = limited->length - 1; last >= 0)
            cores.settle (limited->advanced[last], thresholds[limited->start + last]);

        return finish();
    }

private:
    using Lanes = dess::Lanes;
    using CoreQuad = dess::CoreQuad;

    static constexpr int runLength = dess::LevelFollower::blockLength / 8;
    // Frame j's left and right at [2j] and [2j + 1], and one frame more for a run of
    // odd length, whose last pair then has a silent second frame.
    static constexpr int pairSpace = 2 * runLength + 2;

    /** One run's frames on their way through the stages. */
    struct Run
    {
        int start = 0, length = 0;
        // The run's last frame completed a follower block that moved the loudness.
        bool loudnessMoved = false;
        // The input made finite (the bypass cross-fade's dry signal), the input after
        // the gain, and the mix: frame j's left and right at [2j] and [2j + 1], or a
        // mono frame at [j].
        float dry[pairSpace], input[pairSpace], mix[pairSpace];
        CoreQuad::Advanced advanced[runLength];
    };

    //==============================================================================
    [[gnu::always_inline]] static void storeFrame (float* pairs, int j, Lanes value) noexcept
    {
        std::memcpy (pairs + 2 * j, &value, 2 * sizeof (float));
    }

    [[gnu::always_inline]] static Lanes loadFrame (const float* pairs, int j) noexcept { return dess::loadTwo (pairs + 2 * j); }

    [[gnu::always_inline]] static void storePair (float* pairs, int j, Lanes value) noexcept
    {
        std::memcpy (pairs + 2 * j, &value, sizeof (value));
    }

    [[gnu::always_inline]] static Lanes loadPair (const float* pairs, int j) noexcept { return loadFour (pairs + 2 * j); }

    [[gnu::always_inline]] static Lanes loadFour (const float* values) noexcept
    {
        Lanes value;
        std::memcpy (&value, values, sizeof (value));
        return value;
    }

    [[gnu::always_inline]] static void storeFour (float* values, Lanes value) noexcept { std::memcpy (values, &value, sizeof (value)); }

    /** A mono run's frames rounded up to whole fours. */
    static int monoFramesOf (const Run& run) noexcept { return (run.length + 3) / 4 * 4; }

    /** A planned value of frames i and i + 1, each in its frame's two lanes. */
    [[gnu::always_inline]] static Lanes planPair (const float* row, int i) noexcept
    {
        return Lanes { row[i], row[i], row[i + 1], row[i + 1] };
    }

    //==============================================================================
    /** Plans the thresholds of the follower block that starts at the frame, all but
        that of the frame completing it; returns where the block (or the samples) ends. */
    [[gnu::always_inline]] int planBlockThresholds (int start, int numFrames) noexcept
    {
        const int reach = std::min (numFrames - start, engine.follower.samplesToBlockEnd());
        const bool reachesBlockEnd = reach == engine.follower.samplesToBlockEnd();
        engine.planThresholds (start, start + reach - (reachesBlockEnd ? 1 : 0));
        return start + reach;
    }

    /** Stage 1: the run's input, two frames at a time. */
    [[gnu::always_inline]] void take (Run& run) const noexcept
    {
        if constexpr (! stereo)
            return takeMono (run);

        const int last = run.length - 1;

        for (int j = 0; j < last; j += 2)
        {
            const int i = run.start + j;
            const Lanes l = dess::loadTwo (left + i);
            const Lanes r = stereo ? dess::loadTwo (right + i) : l;
            const Lanes dry = dess::finiteOrZero (dess::shuffle<0, 4, 1, 5> (l, r));
            storePair (run.dry, j, dry);
            storePair (run.input, j, dry * planPair (inputGains, i));
        }

        if (run.length % 2 != 0)
        {
            const int i = run.start + last;
            const Lanes dry = dess::finiteOrZero (dess::lanes (left[i], stereo ? right[i] : left[i]));
            storeFrame (run.dry, last, dry);
            storeFrame (run.input, last, dry * dess::broadcast (inputGains[i]));

            // The silent frame that completes the last pair.
            storeFrame (run.dry, run.length, Lanes {});
            storeFrame (run.input, run.length, Lanes {});
        }
    }

    /** Stage 1 for a mono run, four frames at a time; silent frames complete the
        last four. */
    [[gnu::always_inline]] void takeMono (Run& run) const noexcept
    {
        const int whole = run.length / 4 * 4;

        for (int j = 0; j < whole; j += 4)
        {
            const int i = run.start + j;
            const Lanes dry = dess::finiteOrZero (loadFour (left + i));
            storeFour (run.dry + j, dry);
            storeFour (run.input + j, dry * loadFour (inputGains + i));
        }

        for (int j = whole; j < run.length; ++j)
        {
            const int i = run.start + j;
            const Lanes dry = dess::finiteOrZero (dess::broadcast (left[i]));
            run.dry[j] = dry[0];
            run.input[j] = (dry * dess::broadcast (inputGains[i]))[0];
        }

        for (int j = run.length; j < monoFramesOf (run); ++j)
        {
            run.dry[j] = run.input[j] = 0.0f;
            run.advanced[j] = CoreQuad::Advanced {};
        }
    }

    /** Stage 2 for one frame: the follower's filters and the cores' first half. */
    [[gnu::always_inline]] void follow (Run& run, int j, dess::LevelFollower::Run& weighting) noexcept
    {
        const Lanes x = stereo ? loadFrame (run.input, j) : dess::broadcast (run.input[j]);

        if constexpr (! weighedAhead)
            weighting.addWeighted (x);

        if constexpr (retuning)
        {
            engine.setCrossover (crossovers[run.start + j]);
            cores.loadCoefficients (detectors, cutters);
        }

        run.advanced[j] = cores.advance (x);
    }

    /** Stage 3: the cores' gains, then depth and mix, two frames at a time. An odd
        run's last pair is completed by a silent frame that the cores leave at full
        gain: it moves no meter and is never written out. */
    [[gnu::always_inline]] void settleAndMix (Run& run) noexcept
    {
        if constexpr (! stereo)
        {
            for (int j = 0; j < run.length; j += 4)
                settleAndMixFourMono (run, j);

            return;
        }

        const int last = run.length - 1;

        for (int j = 0; j < last; j += 2)
            settleAndMixPair (run, j, run.advanced[j + 1], thresholds[run.start + j + 1]);

        if (run.length % 2 != 0)
            settleAndMixPair (run, last, CoreQuad::Advanced {}, 0.0f);
    }

    [[gnu::always_inline]] void settleAndMixPair (Run& run, int j, const CoreQuad::Advanced& second, float secondThreshold) noexcept
    {
        const int i = run.start + j;
        const auto settled = cores.settlePair (run.advanced[j], second, thresholds[i], secondThreshold);

        const Lanes one = dess::broadcast (1.0f);
        const Lanes x = loadPair (run.input, j);
        const Lanes depth = planPair (depths, i);
        const Lanes mix = planPair (mixes, i);
        const Lanes w = settled.output * (one - depth) + x * depth;
        Lanes out = x + (w - x) * mix;
        const Lanes gain = one - (one - settled.cutterGain) * (one - depth) * mix;
        minGains = dess::select (gain < minGains, gain, minGains);

        // The mono path feeds the DC blocker's second channel with the first.
        if constexpr (! stereo)
            out = dess::shuffle<0, 0, 2, 2> (out);

        storePair (run.mix, j, out);
    }

    /** Stage 3 for four frames of a mono run. */
    [[gnu::always_inline]] void settleAndMixFourMono (Run& run, int j) noexcept
    {
        const int i = run.start + j;
        const auto settled = cores.settleFourMono (run.advanced + j, loadFour (thresholds + i));

        const Lanes one = dess::broadcast (1.0f);
        const Lanes x = loadFour (run.input + j);
        const Lanes depth = loadFour (depths + i);
        const Lanes mix = loadFour (mixes + i);
        const Lanes w = settled.output * (one - depth) + x * depth;
        const Lanes gain = one - (one - settled.cutterGain) * (one - depth) * mix;
        minGains = dess::select (gain < minGains, gain, minGains);
        storeFour (run.mix + j, x + (w - x) * mix);
    }

    /** Stage 4 for one frame: DC blocker, listen, output gain and limiter. */
    [[gnu::always_inline]] void limit (const Run& run, int j, float* limitedFrames) noexcept
    {
        const int i = run.start + j;
        const Lanes x = stereo ? loadFrame (run.input, j) : dess::broadcast (run.input[j]);
        const Lanes out = stereo ? loadFrame (run.mix, j) : dess::broadcast (run.mix[j]);
        const Lanes z = dc.process (out);
        const float l = listens[i];

        // Listening plays what was removed, not DC-blocked. The output gain is never
        // negative, so making the product finite zeroes the same samples, with the
        // same sign, as making each factor finite first.
        const Lanes wet = (l <= 0.0f ? z : z + dess::broadcast (l) * ((x - out) - z)) * dess::broadcast (outputGains[i]);

        if constexpr (stereo)
            storeFrame (limitedFrames, j, limiter.process (dess::finiteOrZero (wet)));
        else
            limitedFrames[j] = limiter.template process<1> (dess::finiteOrZero (wet))[0];
    }

    /** Stage 5 for one pair of frames: ceiling, bypass cross-fade, output, meters. */
    [[gnu::always_inline]] void deliverPair (const Run& run, int j, bool both, const float* limitedFrames) noexcept
    {
        const int i = run.start + j;
        const Lanes ceiling = dess::broadcast (limiterCeiling);
        const Lanes one = dess::broadcast (1.0f);
        const Lanes dry = loadPair (run.dry, j);
        Lanes limitedPair = loadPair (limitedFrames, j);
        limitedPair = dess::select (limitedPair < -ceiling, -ceiling, dess::select (ceiling < limitedPair, ceiling, limitedPair));

        const Lanes engaged = planPair (engageds, i);
        const Lanes fading = dess::select (engaged > dess::broadcast (0.0f), dry + (limitedPair - dry) * engaged, dry);
        const Lanes result = dess::finiteOrZero (dess::select (engaged >= one, limitedPair, fading));

        left[i] = result[0];

        if constexpr (stereo)
            right[i] = result[1];

        if (both)
        {
            left[i + 1] = result[2];

            if constexpr (stereo)
                right[i + 1] = result[3];
        }

        inputPeaks = dess::maximum (inputPeaks, dess::absolute (dry));
        outputPeaks = dess::maximum (outputPeaks, dess::absolute (result));
    }

    /** Stage 5 for up to four frames of a mono run. */
    [[gnu::always_inline]] void deliverFourMono (const Run& run, int j, const float* limitedFrames) noexcept
    {
        const int i = run.start + j;
        const Lanes ceiling = dess::broadcast (limiterCeiling);
        const Lanes one = dess::broadcast (1.0f);
        const Lanes dry = loadFour (run.dry + j);
        Lanes limitedFour = loadFour (limitedFrames + j);
        limitedFour = dess::select (limitedFour < -ceiling, -ceiling, dess::select (ceiling < limitedFour, ceiling, limitedFour));

        const Lanes engaged = loadFour (engageds + i);
        const Lanes fading = dess::select (engaged > dess::broadcast (0.0f), dry + (limitedFour - dry) * engaged, dry);
        const Lanes result = dess::finiteOrZero (dess::select (engaged >= one, limitedFour, fading));

        if (const int frames = run.length - j; frames >= 4)
        {
            storeFour (left + i, result);
        }
        else
        {
            for (int k = 0; k < frames; ++k)
                left[i + k] = result[k];
        }

        inputPeaks = dess::maximum (inputPeaks, dess::absolute (dry));
        outputPeaks = dess::maximum (outputPeaks, dess::absolute (result));
    }

    //==============================================================================
    /** Follows a run frame by frame, and beside it limits the run before, up to
        that run's last frame; then finishes limiting that run. */
    [[gnu::always_inline]] void followBeside (Run& followed, const Run& limited, float* limitedFrames) noexcept
    {
        auto weighting = engine.follower.begin();
        const int limitedBeside = std::min (followed.length, std::max (0, limited.length - 1));

        for (int j = 0; j < limitedBeside; ++j)
        {
            follow (followed, j, weighting);
            limit (limited, j, limitedFrames);
        }

        for (int j = limitedBeside; j < followed.length; ++j)
            follow (followed, j, weighting);

        finishLimiting (limited, limitedBeside, limitedFrames);

        if constexpr (weighedAhead)
            engine.skipWeighedAhead (followed.length);
        else
            engine.follower.end (weighting, followed.length);
    }

    /** Limits a run from the frame on. */
    [[gnu::always_inline]] void finishLimiting (const Run& run, int from, float* limitedFrames) noexcept
    {
        const int last = run.length - 1;

        if (last < 0)
            return;

        for (int j = from; j < last; ++j)
            limit (run, j, limitedFrames);

        // The run's last frame may have completed a follower block and moved the
        // loudness; the DC blocker restarts from silence before it.
        if (run.loudnessMoved)
            dc.snapToZero();

        limit (run, last, limitedFrames);
    }

    /** Stage 5 for a limited run. */
    [[gnu::always_inline]] void deliver (const Run& run, float* limitedFrames) noexcept
    {
        if constexpr (stereo)
        {
            // The silent frame of an odd run's last pair.
            storeFrame (limitedFrames, run.length, Lanes {});

            for (int j = 0; j < run.length; j += 2)
                deliverPair (run, j, j < run.length - 1, limitedFrames);
        }
        else
        {
            for (int j = run.length; j < monoFramesOf (run); ++j)
                limitedFrames[j] = 0.0f;

            for (int j = 0; j < run.length; j += 4)
                deliverFourMono (run, j, limitedFrames);
        }
    }

    /** After a run is followed: the frame completing a follower block may move the
        loudness, which that frame's own threshold already follows. */
    [[gnu::always_inline]] void finishFollowing (Run& run) noexcept
    {
        const bool completedBlock = engine.follower.completedBlock();
        run.loudnessMoved = completedBlock && engine.follower.getLongWindow() > 0.0;

        if (completedBlock)
        {
            if (run.loudnessMoved)
                engine.takeLoudness();

            engine.planThresholds (run.start + run.length - 1, run.start + run.length);
        }
    }

    /** Keeps the state for the next block and raises the meters. */
    [[gnu::always_inline]] float finish() noexcept
    {
        // The pairs' second frames folded into their first; a mono block's four
        // frames into the first lane.
        const auto secondFrames = [] (Lanes pairs)
        {
            return dess::shuffle<2, 3, 2, 3> (pairs);
        };
        minGains = dess::minimum (minGains, secondFrames (minGains));
        inputPeaks = dess::maximum (inputPeaks, secondFrames (inputPeaks));
        outputPeaks = dess::maximum (outputPeaks, secondFrames (outputPeaks));

        if constexpr (! stereo)
        {
            const auto secondFrame = [] (Lanes pair)
            {
                return dess::shuffle<1, 0, 1, 0> (pair);
            };
            minGains = dess::minimum (minGains, secondFrame (minGains));
            inputPeaks = dess::maximum (inputPeaks, secondFrame (inputPeaks));
            outputPeaks = dess::maximum (outputPeaks, secondFrame (outputPeaks));
        }

        cores.store (0, engine.detector.core (0), engine.cutter.core (0));

        if constexpr (stereo)
        {
            cores.store (1, engine.detector.core (1), engine.cutter.core (1));
        }
        else
        {
            // A mono block leaves the second channel's limiter state as it was.
            Lanes kept = limiter.getEnvelope();
            kept[1] = limiterBefore[1];
            limiter.setEnvelope (kept);
        }

        engine.dcBlocker = dc;
        engine.limiter = limiter;

        for (int channel = 0; channel < (stereo ? 2 : 1); ++channel)
        {
            if (inputPeaks[channel] > engine.inputPeak[channel].load (std::memory_order_relaxed))
                engine.inputPeak[channel].store (inputPeaks[channel], std::memory_order_relaxed);

            if (outputPeaks[channel] > engine.outputPeak[channel].load (std::memory_order_relaxed))
                engine.outputPeak[channel].store (outputPeaks[channel], std::memory_order_relaxed);
        }

        return std::min (minGains[0], minGains[1]);
    }

    //==============================================================================
    DeEsserEngine& engine;
    float* const left;
    float* const right;

    const float* const thresholds;
    const float* const depths;
    const float* const mixes;
    const float* const listens;
    const float* const crossovers;
    const float* const inputGains;
    const float* const outputGains;
    const float* const engageds;

    const dess::DeEsserProcessor* const detectors[2];
    const dess::DeEsserProcessor* const cutters[2];

    CoreQuad cores;
    dess::DcBlocker dc;
    dess::SafetyLimiter limiter;
    const Lanes limiterBefore;

    Lanes minGains = dess::broadcast (1.0f);
    Lanes inputPeaks {}, outputPeaks {};
};
