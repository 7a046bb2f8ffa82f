#include "editor/MeterFeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

constexpr double frame = 1.0 / 30.0;

float decibels (float level)
{
    return 20.0f * std::log10 (level);
}

/** The feed between a bare engine (never prepared: no audio runs) and the views
    the editor gives it, with the values the audio thread would leave set by hand. */
class MeterFeedTest : public testing::Test
{
protected:
    void publish (float input, float output, float reductionDb)
    {
        engine.inputPeak[0] = input;
        engine.inputPeak[1] = input * 0.5f;
        engine.outputPeak[0] = output;
        engine.outputPeak[1] = output * 0.5f;
        engine.reductionDb = reductionDb;
    }

    bool engineTaken() const
    {
        return engine.inputPeak[0].load() == 0.0f && engine.inputPeak[1].load() == 0.0f
            && engine.outputPeak[0].load() == 0.0f && engine.outputPeak[1].load() == 0.0f
            && engine.reductionDb.load() == 0.0f;
    }

    veduv::Fonts fonts = veduv::Fonts::fromEmbeddedResources();
    SceneArt art;
    veduv::LedMeter inMeter { fonts, "IN" };
    veduv::LedMeter outMeter { fonts, "OUT" };
    ReductionMeter reductionMeter { fonts, art };
    motion::GlowView glow { art };
    motion::LogoView logo { art, fonts, "DE-ESSER" };
    motion::FeatherView feather { art };
    DeEsserEngine engine;
    MeterFeed feed { engine, { inMeter, outMeter, reductionMeter, glow, logo, feather } };
};

} // namespace

/** Engaged and bypassed: bypassed, the reduction is taken but not shown and the
    scene stays at rest while the LED meters run. */
class MeterFeedEngagedTest : public MeterFeedTest,
                             public testing::WithParamInterface<bool>
{
};

INSTANTIATE_TEST_SUITE_P (EngagedAndBypassed, MeterFeedEngagedTest, testing::Bool());

TEST_P (MeterFeedEngagedTest, CarriesWhatTheEngineLeftToTheMetersAndTheScene)
{
    const bool engaged = GetParam();

    // Output at -6 dBFS, the scene's full glow, and a 9 dB cut.
    publish (0.7f, 0.5f, -9.0f);
    EXPECT_FALSE (feed.tick (frame, engaged, false, true));
    EXPECT_TRUE (engineTaken()) << "taken with an exchange, so the next block starts afresh";

    EXPECT_NEAR (inMeter.left, decibels (0.7f), 1.0e-4);
    EXPECT_NEAR (inMeter.right, decibels (0.35f), 1.0e-4);
    EXPECT_NEAR (outMeter.left, decibels (0.5f), 1.0e-4);
    EXPECT_NEAR (outMeter.right, decibels (0.25f), 1.0e-4);
    EXPECT_EQ (feed.pendingReduction, 0.0f) << "handed to the reduction meter";

    if (engaged)
    {
        EXPECT_FLOAT_EQ (reductionMeter.bar, -9.0f);
        EXPECT_FLOAT_EQ (feed.glowLevel, 0.5f) << "the louder output channel, at once";
        EXPECT_NEAR (feed.featherLevel, 1.0 - std::exp (-frame / 0.06), 1.0e-6);
        EXPECT_EQ (glow.step, 10);
        EXPECT_EQ (logo.step, 8);
        EXPECT_FLOAT_EQ (feather.level, feed.featherLevel);
        EXPECT_EQ (feather.step, juce::roundToInt (23.0f * feed.featherLevel));
    }
    else
    {
        EXPECT_EQ (reductionMeter.bar, 0.0f);
        EXPECT_EQ (feed.glowLevel, 0.0f);
        EXPECT_EQ (feed.featherLevel, 0.0f);
        EXPECT_EQ (glow.step, 0);
        EXPECT_EQ (logo.step, 0);
        EXPECT_EQ (feather.step, 0);
    }
}

TEST_F (MeterFeedTest, AtTheFastRateTheLedMetersAndTheReductionSideTakeTurns)
{
    // Tick 0: the reduction side only. The LED meters' peaks stay for their turn,
    // though the output is looked at for the glow.
    publish (0.7f, 0.5f, -3.0f);
    feed.tick (frame, true, true, true);
    EXPECT_FLOAT_EQ (reductionMeter.bar, -3.0f);
    EXPECT_EQ (engine.reductionDb.load(), 0.0f);
    EXPECT_EQ (engine.inputPeak[0].load(), 0.7f);
    EXPECT_EQ (engine.outputPeak[0].load(), 0.5f);
    EXPECT_EQ (inMeter.left, -100.0f);
    EXPECT_FLOAT_EQ (feed.glowLevel, 0.5f);
    EXPECT_EQ (glow.step, 10);

    // Tick 1: the LED meters, given both ticks' time. A deeper cut meanwhile is
    // taken and kept for the reduction meter's next turn.
    engine.reductionDb = -6.0f;
    feed.tick (frame, true, true, true);
    EXPECT_TRUE (engineTaken());
    EXPECT_NEAR (inMeter.left, decibels (0.7f), 1.0e-4);
    EXPECT_NEAR (outMeter.left, decibels (0.5f), 1.0e-4);
    EXPECT_EQ (feed.meterSeconds, 0.0);
    EXPECT_FLOAT_EQ (reductionMeter.bar, -3.0f) << "not the reduction meter's turn";
    EXPECT_FLOAT_EQ (feed.pendingReduction, -6.0f);
    EXPECT_DOUBLE_EQ (feed.reductionSeconds, frame);

    // Tick 2: the deepest cut since the last turn shows, though the engine has
    // nothing new.
    feed.tick (frame, true, true, true);
    EXPECT_FLOAT_EQ (reductionMeter.bar, -6.0f);
    EXPECT_EQ (feed.pendingReduction, 0.0f);
    EXPECT_EQ (feed.reductionSeconds, 0.0);
    EXPECT_DOUBLE_EQ (feed.meterSeconds, frame);
}

TEST_F (MeterFeedTest, TheGlowFallsAndTheFeatherSettlesAtTheirOwnPaces)
{
    publish (0.0f, 0.5f, -9.0f);
    feed.tick (0.25, true, false, true);
    EXPECT_FLOAT_EQ (feed.glowLevel, 0.5f);
    EXPECT_NEAR (feed.featherLevel, 1.0 - std::exp (-0.25 / 0.06), 1.0e-6) << "quick to lift";

    // Silence: the glow falls with 0.3 s, the feather with 0.9 s.
    const float feather0 = feed.featherLevel;
    feed.tick (0.25, true, false, true);
    EXPECT_NEAR (feed.glowLevel, 0.5 * std::exp (-0.25 / 0.3), 1.0e-6);
    EXPECT_NEAR (feed.featherLevel, feather0 * std::exp (-0.25 / 0.9), 1.0e-6) << "slow to settle";

    // A louder peak takes over at once; a quieter one leaves the fall alone.
    publish (0.0f, 0.8f, 0.0f);
    feed.tick (frame, true, false, true);
    EXPECT_FLOAT_EQ (feed.glowLevel, 0.8f);
    const float falling = feed.glowLevel * (float) std::exp (-frame / 0.3);
    publish (0.0f, 0.1f, 0.0f);
    feed.tick (frame, true, false, true);
    EXPECT_FLOAT_EQ (feed.glowLevel, falling);
}

TEST_F (MeterFeedTest, TheFeatherIgnoresCutsBelowHalfADecibelAndComesFullyToRest)
{
    for (int i = 0; i < 30; ++i)
    {
        publish (0.0f, 0.0f, -0.45f);
        feed.tick (frame, true, false, true);
    }

    EXPECT_EQ (feed.featherLevel, 0.0f);
    EXPECT_EQ (feather.step, 0);

    // After a lift it settles to exactly 0, not to a remainder that never ends.
    publish (0.0f, 0.0f, -9.0f);
    feed.tick (frame, true, false, true);
    ASSERT_GT (feather.step, 0);

    for (int i = 0; i < 300 && feed.featherLevel > 0.0f; ++i)
        feed.tick (frame, true, false, true);

    EXPECT_EQ (feed.featherLevel, 0.0f);
    EXPECT_EQ (feather.step, 0);
}

TEST_F (MeterFeedTest, WithNoAudioRunningNothingMovesAndTheFeedComesToRestAfterASecond)
{
    // The engine never ran: every value is 0. Ticks without time (a clock that
    // did not move) are harmless too.
    feed.tick (0.0, true, false, true);
    bool atRest = false;
    double seconds = 0.0;

    while (! atRest && seconds < 5.0)
    {
        atRest = feed.tick (0.1, true, false, true);
        seconds += 0.1;
    }

    EXPECT_TRUE (atRest);
    EXPECT_GT (seconds, 1.0);
    EXPECT_LT (seconds, 1.15) << "at rest from the first tick after a second of silence";
    EXPECT_EQ (feed.glowLevel, 0.0f);
    EXPECT_EQ (feed.featherLevel, 0.0f);
    EXPECT_EQ (reductionMeter.bar, 0.0f);
    EXPECT_LE (inMeter.left, veduv::LedMeter::floorDb);
    EXPECT_EQ (glow.step, 0);
    EXPECT_EQ (logo.step, 0);
    EXPECT_EQ (feather.step, 0);

    // A peak that is not a number must not stick in the glow.
    engine.outputPeak[0] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (feed.tick (frame, true, false, true));
    EXPECT_EQ (feed.glowLevel, 0.0f);

    // The first audible block wakes it.
    publish (0.0f, 0.001f, 0.0f);
    EXPECT_FALSE (feed.tick (frame, true, false, true));
    EXPECT_EQ (feed.silentSeconds, 0.0);
}

TEST_F (MeterFeedTest, NeverAtRestWhileTheSceneOrTheReductionMeterStillMoves)
{
    publish (0.0f, 0.5f, -9.0f);
    feed.tick (frame, true, false, true);

    bool atRest = false;

    for (int i = 0; i < 100 && ! atRest; ++i)
    {
        // The glow takes over two seconds to fade from -6 dBFS, far longer than
        // the second of silence.
        atRest = feed.tick (0.1, true, false, true);

        if (atRest)
        {
            EXPECT_LT (feed.glowLevel, MeterFeed::silenceLevel);
            EXPECT_EQ (glow.step, 0);
            EXPECT_EQ (feather.step, 0);
            EXPECT_EQ (reductionMeter.bar, 0.0f);
        }
    }

    EXPECT_TRUE (atRest);
    EXPECT_GT (feed.silentSeconds, 2.0);
}

TEST_F (MeterFeedTest, APinnedSceneKeepsItsLevelsWhileTheMetersRun)
{
    glow.level = 0.3f;
    glow.step = 3;
    feather.step = 5;
    publish (0.7f, 0.5f, -9.0f);
    feed.tick (frame, true, false, false);

    EXPECT_FLOAT_EQ (reductionMeter.bar, -9.0f);
    EXPECT_NEAR (outMeter.left, decibels (0.5f), 1.0e-4);
    EXPECT_EQ (glow.level, 0.3f);
    EXPECT_EQ (glow.step, 3);
    EXPECT_EQ (feather.step, 5);
    EXPECT_EQ (logo.step, 0);
}
