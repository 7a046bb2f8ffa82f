#pragma once

#include "engine/Lanes.h"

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
    bool push (float left, float right) noexcept
    {
        Lanes x = lanes (left, right);

        if (weighted)
            x = weight (x);

        blockSum += (static_cast<double> (x[0]) * x[0] + static_cast<double> (x[1]) * x[1]) / 2.0;

        if (++blockCount < blockLength)
            return false;

        completeBlock();
        return true;
    }

    double getShortMean() const noexcept { return shortMean; }
    double getShortWindow() const noexcept { return shortWindow; }
    /** Gated mean square over the long window. */
    double getLongMean() const noexcept { return longMean; }
    /** Samples the long window spans; 0 until the first long-term reading. */
    double getLongWindow() const noexcept { return longWindow; }

private:
    Lanes weight (Lanes x) noexcept
    {
        // Topology-preserving state-variable high-pass.
        const Lanes yHP = highPassH * (x - highPassS1 * highPassGPlusR2 - highPassS2);
        const Lanes yBP = yHP * highPassG + highPassS1;
        highPassS1 = yHP * highPassG + yBP;
        const Lanes yLP = yBP * highPassG + highPassS2;
        highPassS2 = yBP * highPassG + yLP;

        // Transposed direct form II biquad.
        const Lanes y = shelf[0] * yHP + shelfState[0];
        shelfState[0] = shelf[1] * yHP - shelf[3] * y + shelfState[1];
        shelfState[1] = shelf[2] * yHP - shelf[4] * y;
        return y;
    }

    void completeBlock() noexcept;

    double sampleRate = 48000.0;
    bool weighted = true;

    Lanes highPassG {}, highPassGPlusR2 {}, highPassH {};
    Lanes highPassS1 {}, highPassS2 {};
    Lanes shelf[5] {};
    Lanes shelfState[2] {};

    double shortMean = 0.0;
    double shortWindow = 0.0;
    double longMean = 0.0;
    double longWindow = 0.0;
    double blockSum = 0.0;
    int blockCount = 0;
};

} // namespace dess
