/*
 * Checks dess::MdaDeEsser, whose process call splits a lane's sample into a low part and a high
 * part with two one-pole stages, follows an envelope of the high part, and scales only the high
 * part by threshold over envelope once the envelope passes the threshold, writing that gain back.
 * Coefficients are set first, then prepare or reset; an unprepared core passes samples through at
 * unity gain. Channel numbers map onto two lanes, and silence or tiny residues flush the state to
 * exact zero.
 */
#include "engine/MdaDeEsser.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using testsupport::Signal;

// A threshold no envelope here reaches, so the gain stays 1 and nothing is cut.
constexpr float noCut = 1.0e9f;

/** The high part a lane computes for each sample, from the two one-pole stages.
    Independent of the envelope and the cut, so it serves as a reference. */
Signal highParts (const Signal& input, float c)
{
    Signal highs;
    float stage1 = 0.0f, stage2 = 0.0f;

    for (float x : input)
    {
        // With c = 0.3 and a lone 1.0: stage1 = 0.3, t = 0.7, stage2 = 0.21, high = 0.49 = (1 -
        // c)^2.
        stage1 = stage1 * (1.0f - c) + c * x;
        const float t = x - stage1;
        stage2 = stage2 * (1.0f - c) + c * t;
        highs.push_back (t - stage2);
    }

    return highs;
}

struct Prepared : testing::Test
{
    dess::MdaDeEsser core;

    void SetUp() override
    {
        // The first coefficient is the c of highParts; the second is the share of a rising high
        // part the envelope takes, as the reset tests check.
        core.setCoefficients (0.3f, 0.01f, 0.992f);
        core.prepare();
    }
};

} // namespace

TEST (MdaDeEsserUnprepared, PassesSamplesThroughWithUnityGain)
{
    dess::MdaDeEsser core;
    core.setCoefficients (0.5f, 0.2f, 0.9f);
    core.reset();

    for (float x : { 0.7f, -1.0f, 0.0f, 3.5f })
    {
        float gain = -1.0f;
        // The threshold is tiny, yet an unprepared core still returns x unchanged with gain 1.
        EXPECT_EQ (core.process (0, x, 1.0e-6f, gain), x);
        EXPECT_EQ (gain, 1.0f);
    }

    EXPECT_EQ (core.envelope (0), 0.0f);
    EXPECT_EQ (core.envelope (1), 0.0f);
}

TEST_F (Prepared, WithoutCutTheOutputEqualsTheInput)
{
    const auto input = testsupport::whiteNoise (4096, 0.9f, 3);

    for (size_t i = 0; i < input.size(); ++i)
    {
        float gain = 0.0f;
        EXPECT_NEAR (core.process (0, input[i], noCut, gain), input[i], 1.0e-6f) << "sample " << i;
        ASSERT_EQ (gain, 1.0f);
    }
}

TEST_F (Prepared, FirstSampleAfterResetRaisesTheEnvelopeByTheAttackShare)
{
    float gain = 0.0f;
    // State left by this sample must not survive the reset.
    core.process (0, 0.8f, noCut, gain);
    core.reset();

    // A lone sample x gives a high part of x * (1 - c)^2.
    core.process (0, 1.0f, noCut, gain);
    EXPECT_FLOAT_EQ (core.envelope (0), 0.49f * 0.01f);

    core.reset();
    core.process (0, -1.0f, noCut, gain);
    EXPECT_EQ (core.envelope (0), 0.0f) << "a negative high part never raises the envelope";
}

TEST_F (Prepared, ResetKeepsNewCoefficients)
{
    core.setCoefficients (0.5f, 0.25f, 0.5f);
    core.reset();

    float gain = 0.0f;
    core.process (1, 1.0f, noCut, gain);
    // With c = 0.5 the lone sample's high part is 0.5^2 = 0.25, and the share 0.25 of it gives
    // 0.0625.
    EXPECT_FLOAT_EQ (core.envelope (1), 0.25f * 0.25f);
}

TEST_F (Prepared, CutScalesTheHighPartByThresholdOverEnvelope)
{
    // A 12 kHz burst is nearly all high part; the threshold sits well below it.
    const auto burst = testsupport::sine (12000.0, 48000.0, 2000, 0.8f);
    const auto highs = highParts (burst, 0.3f);
    dess::MdaDeEsser reference;
    reference.setCoefficients (0.3f, 0.01f, 0.992f);
    reference.prepare();

    const float threshold = 0.05f;
    int cutSamples = 0;

    for (size_t i = 0; i < burst.size(); ++i)
    {
        float gain = 0.0f, unity = 0.0f;
        const float y = core.process (0, burst[i], threshold, gain);
        // The uncut reference, run on the same burst, gives the output with the high part whole.
        const float uncut = reference.process (0, burst[i], noCut, unity);
        const float envelope = core.envelope (0);

        ASSERT_LE (gain, 1.0f);

        if (envelope > threshold)
        {
            ++cutSamples;
            // Once cutting, the gain is threshold / envelope: an envelope of 0.1 gives 0.05 / 0.1
            // = 0.5, halving the high part.
            EXPECT_FLOAT_EQ (gain, threshold / envelope);
            // Only the high part is scaled; the low part passes as it was.
            EXPECT_NEAR (uncut - y, highs[i] * (1.0f - gain), 1.0e-5f);
        }
        else
        {
            EXPECT_EQ (gain, 1.0f);
            EXPECT_EQ (y, uncut);
        }
    }

    EXPECT_GT (cutSamples, 1500);
}

TEST_F (Prepared, EnvelopeRisesOnlyOnPositiveHighParts)
{
    auto burst = testsupport::bandNoise (9000.0, 48000.0, 3000, 0.7f, 11);

    for (float polarity : { 1.0f, -1.0f })
    {
        core.reset();
        const auto input = [&]
        {
            auto s = burst;
            for (auto& x : s)
                x *= polarity;
            return s;
        }();
        const auto highs = highParts (input, 0.3f);
        float previous = 0.0f;

        for (size_t i = 0; i < input.size(); ++i)
        {
            float gain = 0.0f;
            core.process (0, input[i], noCut, gain);
            const float envelope = core.envelope (0);

            // A high part not above the last envelope lets it hold or fall; a larger one must
            // raise it, for either polarity.
            if (highs[i] <= previous)
                EXPECT_LE (envelope, previous) << "sample " << i << ", polarity " << polarity;
            else
                EXPECT_GT (envelope, previous);

            previous = envelope;
        }

        EXPECT_GT (previous, 0.0f);
    }
}

TEST_F (Prepared, ChannelsAboveZeroShareLaneOneAndNegativeChannelsUseLaneZero)
{
    float gain = 0.0f;

    // Channel 5 lands in lane 1; the alternating 0.9 and -0.9 give high parts that raise its
    // envelope.
    for (int i = 0; i < 64; ++i)
        core.process (5, i % 2 == 0 ? 0.9f : -0.9f, noCut, gain);

    EXPECT_GT (core.envelope (1), 0.0f);
    EXPECT_EQ (core.envelope (1), core.envelope (7));
    EXPECT_EQ (core.envelope (0), 0.0f);

    core.process (-1, 0.9f, noCut, gain);
    EXPECT_GT (core.envelope (0), 0.0f);
}

TEST_F (Prepared, DcEndsUpInTheLowPartAndTheEnvelopeDecaysToZero)
{
    float gain = 0.0f, y = 0.0f;

    for (int i = 0; i < 48000; ++i)
        y = core.process (0, 0.5f, 0.01f, gain);

    // After a second of DC the high part has died away, so the output is the 0.5 low part, the
    // envelope has decayed to exact zero and no cut applies.
    EXPECT_NEAR (y, 0.5f, 1.0e-6f);
    EXPECT_EQ (core.envelope (0), 0.0f);
    EXPECT_EQ (gain, 1.0f);
}

TEST_F (Prepared, SilenceFlushesEveryStateToExactZero)
{
    const auto noise = testsupport::whiteNoise (2000, 1.0f, 5);
    float gain = 0.0f;

    for (float x : noise)
        core.process (0, x, 0.01f, gain);

    float y = 1.0f;

    for (int i = 0; i < 48000; ++i)
        y = core.process (0, 0.0f, 0.01f, gain);

    EXPECT_EQ (y, 0.0f);
    EXPECT_EQ (core.envelope (0), 0.0f);

    // Residues below 1e-10 are flushed at once.
    core.reset();
    // 1e-11 passes through, but the residues it leaves are flushed, so the next zero input returns
    // exactly zero.
    EXPECT_NEAR (core.process (0, 1.0e-11f, noCut, gain), 1.0e-11f, 1.0e-17f);
    EXPECT_EQ (core.envelope (0), 0.0f);
    EXPECT_EQ (core.process (0, 0.0f, noCut, gain), 0.0f) << "both stages were flushed";
}
