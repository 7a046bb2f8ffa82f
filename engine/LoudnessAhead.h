#pragma once

#include "engine/LevelFollower.h"

#include <algorithm>
#include <cmath>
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

    /** follow(), a frame at a time, for a caller that runs another chain of
        dependent steps in the same loop, so that each hides the other's latency.
        The frames go in stretches of at most stretch(): begin() one, weigh frame(0)
        to frame(length - 1) with its run's addWeighted(), and end() it; finish()
        then follows whatever is left on its own. The readings are those follow()
        leaves, bit for bit. */
    class Beside
    {
    public:
        Beside (LoudnessAhead& follower, const float* leftToWeigh, const float* rightToWeigh, int length,
                std::vector<Reading>& readingsToAppendTo) noexcept
            : ahead (follower), left (leftToWeigh), right (rightToWeigh), numSamples (length), readings (readingsToAppendTo)
        {
        }

        /** Frames the next stretch may take: to the end of the follower's block or
            of the samples; 0 once all are taken. */
        int stretch() const noexcept { return std::min (numSamples - position, ahead.follower.samplesToBlockEnd()); }

        dess::LevelFollower::Run begin() const noexcept { return ahead.follower.begin(); }

        /** The stretch's kth frame, as the engine's follower would be given it. */
        [[gnu::always_inline]] dess::Lanes frame (int k) const noexcept
        {
            const float l = ahead.gained (left[position + k]);
            return dess::lanes (l, right == left ? l : ahead.gained (right[position + k]));
        }

        /** Keeps the run's state after it took the stretch's first `taken` frames. */
        void end (const dess::LevelFollower::Run& run, int taken);

        /** Follows the frames no stretch took. */
        void finish();

    private:
        LoudnessAhead& ahead;
        const float* const left;
        const float* const right;
        const int numSamples;
        std::vector<Reading>& readings;
        int position = 0;
    };

private:
    /** What the engine's first stage hands its follower: the input made finite,
        then gained. */
    [[gnu::always_inline]] float gained (float x) const noexcept { return (std::isfinite (x) ? x : 0.0f) * inputGain; }

    dess::LevelFollower follower;
    float inputGain = 1.0f;
};
