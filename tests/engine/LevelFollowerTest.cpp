/*
 * Drives a dess::LevelFollower one stereo sample at a time, where each push reports whether it
 * completed a 64-sample block, and checks what the short mean, long mean and long window read
 * afterwards. The cases cover digital silence, the moment the long-term reading begins, the
 * frequency weighting of steady tones, a quiet passage under the relative gate and the power
 * summing of two channels.
 */
#include "engine/LevelFollower.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

namespace
{

using testsupport::Signal;

struct Follower : testing::Test
{
    dess::LevelFollower follower;

    // Each test starts from a follower prepared at 48 kHz.
    void SetUp() override { follower.prepare (48000.0, true); }

    /** Pushes the signal on both channels; returns how many blocks completed. */
    int push (const Signal& signal)
    {
        int blocks = 0;

        for (float x : signal)
            blocks += follower.push (x, x) ? 1 : 0;

        return blocks;
    }
};

} // namespace

TEST_F (Follower, DigitalSilenceCompletesBlocksButMovesNothing)
{
    // Every 64th push, and only it, completes a block, even when all samples are zero.
    for (int i = 1; i <= 640; ++i)
        EXPECT_EQ (follower.push (0.0f, 0.0f), i % 64 == 0) << "sample " << i;

    EXPECT_EQ (follower.getShortMean(), 0.0);
    EXPECT_EQ (follower.getLongMean(), 0.0);
    EXPECT_EQ (follower.getLongWindow(), 0.0);
}

TEST_F (Follower, LongTermReadingStartsOnceTheShortWindowSpansATenthOfASecond)
{
    const auto tone = testsupport::sine (1000.0, 48000.0, 48000, 0.5f);
    // Blocks needed to span 4800 samples, rounded up: (4800 + 63) / 64 = 75.
    const int blocksForTenth = (4800 + 63) / 64;

    for (size_t i = 0; i < tone.size(); ++i)
    {
        if (follower.push (tone[i], tone[i]))
        {
            // Blocks completed so far; for i = 4799 this is 4800 / 64 = 75, the first block whose
            // long window must be above zero.
            const int block = static_cast<int> (i + 1) / 64;
            EXPECT_EQ (follower.getLongWindow() > 0.0, block >= blocksForTenth) << "block " << block;
        }
    }
}

TEST_F (Follower, SteadyToneReadsItsWeightedMeanSquare)
{
    // The K-weighting curve: about -1.2 dB at 100 Hz, +0.7 dB at 1 kHz, +4 dB at
    // 10 kHz, strongly down at 20 Hz.
    struct Case
    {
        double hz;
        double weightDb;
        double toleranceDb;
    };

    for (const auto& c : { Case { 1000.0, 0.7, 0.4 }, Case { 10000.0, 4.0, 0.5 }, Case { 100.0, -1.2, 0.3 } })
    {
        follower.reset();
        push (testsupport::sine (c.hz, 48000.0, 3 * 48000, 0.5f));

        // A sine of amplitude 0.5 has mean square 0.25 / 2 = 0.125, and the weight scales it by
        // 10^(dB/10), so at 1 kHz about 0.147 is expected.
        const double expected = 0.125 * std::pow (10.0, c.weightDb / 10.0);
        EXPECT_NEAR (testsupport::decibels (follower.getLongMean() / expected), 0.0, c.toleranceDb) << c.hz << " Hz";
        EXPECT_NEAR (testsupport::decibels (follower.getShortMean() / follower.getLongMean()), 0.0, 0.1) << c.hz << " Hz";
    }

    follower.reset();
    push (testsupport::sine (20.0, 48000.0, 3 * 48000, 0.5f));
    EXPECT_LT (testsupport::decibels (follower.getLongMean() / 0.125), -10.0) << "20 Hz must be weighted down";
}

TEST_F (Follower, QuietPassageBelowTheRelativeGateLeavesBothMeansAlone)
{
    push (testsupport::sine (1000.0, 48000.0, 2 * 48000, 0.5f));
    const double shortBefore = follower.getShortMean();
    const double longBefore = follower.getLongMean();
    const double windowBefore = follower.getLongWindow();

    // 25 dB down: below the -20 dB gate.
    push (testsupport::sine (1000.0, 48000.0, 48000, 0.5f * std::pow (10.0f, -25.0f / 20.0f)));

    // The filters take a moment to fall; allow for the first block or two.
    EXPECT_NEAR (follower.getShortMean(), shortBefore, shortBefore * 0.02);
    EXPECT_NEAR (follower.getLongMean(), longBefore, longBefore * 0.02);
    // The long window may lengthen by at most two 64-sample blocks over the quiet second.
    EXPECT_LE (follower.getLongWindow() - windowBefore, 2 * 64.0);
}

TEST_F (Follower, StereoAveragesThePowerOfBothChannels)
{
    const auto tone = testsupport::sine (1000.0, 48000.0, 2 * 48000, 0.5f);
    for (float x : tone)
        follower.push (x, 0.0f);
    const double oneSided = follower.getLongMean();

    follower.reset();
    push (tone);
    const double bothSides = follower.getLongMean();

    // Doubling the power is 10 log10 2 = 3.0103 dB.
    EXPECT_NEAR (testsupport::decibels (bothSides / oneSided), 3.0103, 0.01);
}
