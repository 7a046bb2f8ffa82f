#pragma once

#include "engine/Lanes.h"

#include <algorithm>

namespace dess
{

/** Follows how loud a track is: K-weights the signal, averages its power over
    64-sample blocks and keeps two gated running means, a short one over about
    400 ms and a long one over about 3 s. Silent blocks and blocks far below the
    current level leave both means alone, so pauses between phrases do not drag
    the level down.

    The weighting is a state-variable high-pass and a biquad shelf with the
    framework's filter arithmetic, the two channels side by side.

    Used by the engine on the audio thread only.
*/
class LevelFollower
{
public:
    static constexpr int blockLength = 64;

    /** Sets up the weighting filters for the rate and clears everything. */
    void prepare (double sampleRate, bool weighted);

    /** Clears the filters and both running means. */
    void reset() noexcept;

    /** Adds one stereo sample (mono passes the same sample twice). Returns true
        when the sample completed a 64-sample block and the means may have moved. */
    bool push (float left, float right) noexcept { return add (&left, &right, 1) == 1 && blockCount == 0; }

    /** Adds stereo samples up to the end of the current 64-sample block or of the
        samples, whichever comes first, and returns how many it took. When the
        last of them completed a block, completedBlock() is true until the next call. */
    int add (const float* left, const float* right, int numSamples) noexcept
    {
        const int taken = std::min (numSamples, samplesToBlockEnd());
        Run run = begin();

        for (int i = 0; i < taken; ++i)
            run.add (lanes (left[i], right[i]));

        end (run, taken);
        return taken;
    }

    /** How many more samples complete the current 64-sample block. */
    int samplesToBlockEnd() const noexcept { return blockLength - blockCount; }

    // The filters' state, copied into a local for a run of samples so that it
    // stays in registers.
    struct Weighting
    {
        Lanes highPassS1 {}, highPassS2 {};
        Lanes shelfState[2] {};
    };

    /** A run of samples taken one at a time by a caller that keeps the filters'
        state in registers while it does other work between them: begin() a run,
        add() at most samplesToBlockEnd() samples to it, and end() it. */
    struct Run
    {
        const LevelFollower& follower;
        Weighting state;
        double sum;

        /** Adds one stereo sample (mono passes the same sample in both lanes). */
        void add (Lanes x) noexcept
        {
            if (follower.weighted)
                addWeighted (x);
            else
                addPower (x);
        }

        /** add() for a follower prepared weighted, without asking per sample:
            the filters' state can then stay in registers. */
        void addWeighted (Lanes x) noexcept { addPower (follower.weight (x, state)); }

    private:
        void addPower (Lanes x) noexcept { sum += (static_cast<double> (x[0]) * x[0] + static_cast<double> (x[1]) * x[1]) / 2.0; }
    };

    Run begin() const noexcept { return { *this, weighting, blockSum }; }

    /** Keeps a run's state after it took the number of samples. Returns true when
        they completed a block (completedBlock() says so too, until the next run). */
    bool end (const Run& run, int taken) noexcept
    {
        weighting = run.state;
        blockSum = run.sum;
        blockCount += taken;
        completed = blockCount == blockLength;

        if (completed)
            completeBlock();

        return completed;
    }

    bool completedBlock() const noexcept { return completed; }

    /** What the end of a 64-sample block leaves for the engine. */
    struct Reading
    {
        double longMean = 0.0;
        double longWindow = 0.0;
    };

    Reading reading() const noexcept { return { longMean, longWindow }; }

    /** Moves over samples that another follower weighed ahead (see LoudnessAhead):
        takes their count, at most samplesToBlockEnd(), and at a block's end the
        reading that follower left there. Returns true when they completed a block. */
    bool skip (int taken, const Reading& atBlockEnd) noexcept
    {
        blockCount += taken;
        completed = blockCount == blockLength;

        if (completed)
        {
            blockCount = 0;
            longMean = atBlockEnd.longMean;
            longWindow = atBlockEnd.longWindow;
        }

        return completed;
    }

    double getShortMean() const noexcept { return shortMean; }
    /** Gated mean square over the long window. */
    double getLongMean() const noexcept { return longMean; }
    /** Samples the long window spans; 0 until the first long-term reading. */
    double getLongWindow() const noexcept { return longWindow; }

private:
    Lanes weight (Lanes x, Weighting& state) const noexcept
    {
        // Topology-preserving state-variable high-pass.
        const Lanes yHP = highPassH * (x - state.highPassS1 * highPassGPlusR2 - state.highPassS2);
        const Lanes yBP = yHP * highPassG + state.highPassS1;
        state.highPassS1 = yHP * highPassG + yBP;
        const Lanes yLP = yBP * highPassG + state.highPassS2;
        state.highPassS2 = yBP * highPassG + yLP;

        // Transposed direct form II biquad.
        const Lanes y = shelf[0] * yHP + state.shelfState[0];
        state.shelfState[0] = shelf[1] * yHP - shelf[3] * y + state.shelfState[1];
        state.shelfState[1] = shelf[2] * yHP - shelf[4] * y;
        return y;
    }

    void completeBlock() noexcept;

    double sampleRate = 48000.0;
    bool weighted = true;

    Lanes highPassG {}, highPassGPlusR2 {}, highPassH {};
    Lanes shelf[5] {};
    Weighting weighting;

    double shortMean = 0.0;
    double shortWindow = 0.0;
    double longMean = 0.0;
    double longWindow = 0.0;
    double blockSum = 0.0;
    int blockCount = 0;
    bool completed = false;
};

} // namespace dess
