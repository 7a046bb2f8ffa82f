/*
 * Weighs input samples through the follower in pieces that end at its 64-sample block boundaries,
 * appending one reading per completed block. Beside does the same a stretch at a time: end() keeps
 * what a run took and moves position on, and finish() hands the untaken rest to follow().
 */
#include "engine/LoudnessAhead.h"
#include "engine/DeEsserEngine.h"

LoudnessAhead::LoudnessAhead (double sampleRate, float inputDb)
    : inputGain (DeEsserEngine::gainOf (inputDb))
{
    follower.prepare (sampleRate, true);
}

void LoudnessAhead::follow (const float* left, const float* right, int numSamples, std::vector<Reading>& readings)
{
    // The engine follows under the audio thread's denormal guard; so does this.
    const juce::ScopedNoDenormals noDenormals;
    constexpr int block = dess::LevelFollower::blockLength;
    float gainedLeft[block], gainedRight[block];

    for (int start = 0; start < numSamples;)
    {
        // Each piece is cut at the block end, so completedBlock() is asked once per block: with 10
        // samples left in the block and 100 given, the pieces are 10, 64 and 26.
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

void LoudnessAhead::Beside::end (const dess::LevelFollower::Run& run, int taken)
{
    jassert (taken <= stretch());

    if (ahead.follower.end (run, taken))
        readings.push_back (ahead.follower.reading());

    position += taken;
}

void LoudnessAhead::Beside::finish()
{
    ahead.follow (left + position, right + position, numSamples - position, readings);
    position = numSamples;
}
