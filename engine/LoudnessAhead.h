#pragma once

#include "engine/LevelFollower.h"

#include <vector>

/** The engine's loudness follower, run ahead of the engine on samples it has yet
    to process, for a caller that has its input at hand (a file render).

    The follower's weighting filters are a long chain of dependent steps, about a
    third of a mono frame's time in the engine. Run here, on another core, they
    leave the engine a reading for every 64-sample block, which it takes through
    DeEsserEngine::takeLoudnessAhead() instead of weighing the samples itself. The
    samples are weighed exactly as the engine weighs them, after the input gain,
    so the output is the same bit for bit, as long as the input control stays
    where it was at the start.

    Not for the audio thread: it is fed from wherever the samples are read.
*/
class LoudnessAhead
{
public:
    using Reading = dess::LevelFollower::Reading;

    /** A follower for the rate, as the engine's is after prepare() or reset(), for
        an input control at inputDb. */
    LoudnessAhead (double sampleRate, float inputDb);

    /** Weighs the next samples (mono passes its channel as both) and appends a
        reading for every block they complete; reserve room for numSamples / 64 + 1
        readings to keep it from allocating. */
    void follow (const float* left, const float* right, int numSamples, std::vector<Reading>& readings);

    /** The input gain the samples were weighed after. */
    float getInputGain() const noexcept { return inputGain; }

private:
    dess::LevelFollower follower;
    float inputGain = 1.0f;
};
