#include "engine/LoudnessAhead.h"
#include "engine/DeEsserEngine.h"

#include <algorithm>
#include <cmath>

LoudnessAhead::LoudnessAhead (double sampleRate, float inputDb)
    : inputGain (DeEsserEngine::gainOf (inputDb))
{
    follower.prepare (sampleRate, true);
}

void LoudnessAhead::follow (const float* left, const float* right, int numSamples, std::vector<Reading>& readings)
{
    constexpr int block = dess::LevelFollower::blockLength;
    float gainedLeft[block], gainedRight[block];

    // What the engine's first stage hands its follower: the input made finite,
    // then gained.
    const auto gained = [this] (float x)
    {
        return (std::isfinite (x) ? x : 0.0f) * inputGain;
    };

    for (int start = 0; start < numSamples;)
    {
        const int length = std::min (numSamples - start, follower.samplesToBlockEnd());

        for (int i = 0; i < length; ++i)
        {
            gainedLeft[i] = gained (left[start + i]);
            gainedRight[i] = right == left ? gainedLeft[i] : gained (right[start + i]);
        }

        follower.add (gainedLeft, gainedRight, length);

        if (follower.completedBlock())
            readings.push_back (follower.reading());

        start += length;
    }
}
