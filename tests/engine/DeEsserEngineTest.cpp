/*
 * Tests for the de-esser engine that check its filter coefficients against a closed-form response,
 * its threshold and depth arithmetic, what it does to test signals, and its meters. The helpers
 * wrap each Stereo pair in juce::AudioBuffer views over the same samples and call process block by
 * block, so the engine writes into the copy that run returns. runFresh prepares a new engine for
 * every call, so two of its outputs depend only on input and settings and can be compared bit for
 * bit. The meter tests read inputPeak, outputPeak and reductionDb with exchange(0), which takes a
 * reading and clears it in one step.
 */
#include "engine/DeEsserEngine.h"
#include "engine/Voicing.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace
{

using testsupport::Signal;

// Sample rate of the fixtures and of most engines; the skip offsets 4800 and 9600 used below are
// 0.1 s and 0.2 s at this rate.
constexpr double rate = 48000.0;
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// The two channels are kept as separate sample vectors; run takes a Stereo by value and processes
// its own copy, so the caller's input stays unchanged.
struct Stereo
{
    Signal left, right;
};

// Two independent channels.
Stereo stereo (const Signal& left, const Signal& right) { return { left, right }; }
// The same signal on both channels.
Stereo stereo (const Signal& both) { return { both, both }; }

/** Runs both channels through the engine in blocks of the given size. */
Stereo run (DeEsserEngine& engine, Stereo signal, const DeEsserSettings& settings, int blockSize)
{
    // Block count and length come from the left channel alone, so both channels must be the same
    // length; the last block may be short, e.g. 48000 samples in blocks of 512 gives 93 full
    // blocks and one of 384.
    for (size_t start = 0; start < signal.left.size(); start += static_cast<size_t> (blockSize))
    {
        const int n = static_cast<int> (std::min (signal.left.size() - start, static_cast<size_t> (blockSize)));
        float* channels[] = { signal.left.data() + start, signal.right.data() + start };
        // This AudioBuffer constructor refers to the given channel pointers instead of copying, so
        // process writes straight into signal.
        juce::AudioBuffer<float> buffer (channels, 2, n);
        engine.process (buffer, settings);
    }

    return signal;
}

// A new engine prepared for 512-sample blocks on every call, so no filter, follower or meter state
// carries over between calls.
Stereo runFresh (Stereo signal, const DeEsserSettings& settings, int blockSize = 512, double sampleRate = rate)
{
    DeEsserEngine engine;
    engine.prepare (sampleRate, 512, 2);
    return run (engine, std::move (signal), settings, blockSize);
}

// Starts from the DeEsserSettings defaults and applies only the given change, so every field a
// test leaves alone keeps its default; {} passes the defaults unchanged.
DeEsserSettings with (std::function<void (DeEsserSettings&)> change)
{
    DeEsserSettings s;
    change (s);
    return s;
}

// Mean square of the samples from index from to the end, handed to testsupport::decibels; tests
// compare two such values, and from skips the start-up transient; from must be below the size, or
// the division is by zero.
double rmsDb (const Signal& s, size_t from = 0)
{
    double sum = 0.0;
    for (size_t i = from; i < s.size(); ++i)
        sum += double (s[i]) * s[i];
    return testsupport::decibels (sum / double (s.size() - from));
}

// Peak magnitude, 0 for an empty signal; a NaN sample is passed over because std::max (m, NaN)
// returns m.
float largestMagnitude (const Signal& s)
{
    float m = 0.0f;
    for (float x : s)
        m = std::max (m, std::abs (x));
    return m;
}

/** The voice-like fixture at a level where the sibilants sit well above the threshold. */
Signal sibilantVoice (double seconds = 2.0)
{
    return testsupport::voiceLike (rate, seconds).samples;
}

// Complex response at hz of two cascaded high-pass stages, each being 1 minus the one-pole
// low-pass k / (1 - (1 - k) z^-1) at z = e^(j 2 pi hz / rate). At DC the low-pass is k / k = 1, so
// the response is 0; at Nyquist each stage is (2 - 2k) / (2 - k).
std::complex<double> highBand (double k, double hz, double sampleRate)
{
    const auto h = 1.0 - k / (1.0 - (1.0 - k) * std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / sampleRate));
    return h * h;
}

} // namespace

//==============================================================================
TEST (Crossover, CutterLowBandIsSixDecibelsDownAtTheCrossover)
{
    // At each rate and each voice's bottom frequency, the cutter's low band, 1 minus the squared
    // high band, must be 6 dB down in power.
    for (double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        for (float hz : dess::voicing::voiceBottomHz)
        {
            const double k = DeEsserEngine::cutterCoefficientFor (hz, sampleRate);
            // std::norm gives the squared magnitude, so 10 * log10 reads the power in dB.
            const double lowBandDb = 10.0 * std::log10 (std::norm (1.0 - highBand (k, hz, sampleRate)));
            EXPECT_NEAR (lowBandDb, -6.0, 1.0e-4) << hz << " Hz at " << sampleRate;

            // The detector's own high band is -6 dB at the crossover.
            const double d = DeEsserEngine::detectorCoefficientFor (hz, sampleRate);
            // A power of -6.02 dB is a magnitude of 0.5 for the pair of stages, that is about
            // 0.707 (-3 dB) for each stage.
            EXPECT_NEAR (10.0 * std::log10 (std::norm (highBand (d, hz, sampleRate))), -6.02, 1.0e-3) << hz << " Hz";
        }
    }
}

// 45 % of 16 kHz is 7200 Hz, so 8000 Hz must give the same coefficients as 7200 Hz, while 7000 Hz,
// below the clamp, must not.
TEST (Crossover, FrequenciesAboveFortyFivePercentOfTheRateAreClamped)
{
    EXPECT_EQ (DeEsserEngine::cutterCoefficientFor (8000.0, 16000.0), DeEsserEngine::cutterCoefficientFor (7200.0, 16000.0));
    EXPECT_EQ (DeEsserEngine::detectorCoefficientFor (8000.0, 16000.0), DeEsserEngine::detectorCoefficientFor (7200.0, 16000.0));
    EXPECT_NE (DeEsserEngine::cutterCoefficientFor (7000.0, 16000.0), DeEsserEngine::cutterCoefficientFor (7200.0, 16000.0));

    struct Case
    {
        int voice;
        float crossover;
        double centre;
    };

    // Voice 2 keeps a tuned crossover of 8000 Hz but its centre is clamped to 7200 Hz; voice 1's
    // centre is the geometric mean of 5000 and 8000 Hz, 5000 * sqrt (1.6), about 6325 Hz.
    for (const auto& c : { Case { 2, 8000.0f, 7200.0 }, Case { 1, 5000.0f, 5000.0 * std::sqrt (8000.0 / 5000.0) } })
    {
        DeEsserEngine engine;
        engine.prepare (16000.0, 256, 2);
        // One block of silence makes the engine take up the voice, after which its tuned crossover
        // and centre response can be read.
        run (engine, stereo (Signal (256, 0.0f)), with ([&] (auto& s)
                                                        {
                                                            s.voice = c.voice;
                                                        }),
             256);

        EXPECT_EQ (engine.getTunedCrossover(), c.crossover);
        const double k = DeEsserEngine::cutterCoefficientFor (c.crossover, 16000.0);
        // k is rounded to float before the expected response is computed, and the engine's centre
        // response must match that value within 1e-9.
        const auto expected = highBand (static_cast<float> (k), c.centre, 16000.0);
        EXPECT_NEAR (std::abs (engine.getCentreResponse() - expected), 0.0, 1.0e-9) << "voice " << c.voice;
    }
}

// At 48 kHz every voice must pass between 0.65 and 0.95 of the high band's magnitude at its band
// centre.
TEST (Crossover, BandCentreReceivesPartOfTheHighBand)
{
    for (int voice = 0; voice < 3; ++voice)
    {
        DeEsserEngine engine;
        engine.prepare (rate, 64, 2);
        run (engine, stereo (Signal (64, 0.0f)), with ([&] (auto& s)
                                                       {
                                                           s.voice = voice;
                                                       }),
             64);
        const double magnitude = std::abs (engine.getCentreResponse());
        EXPECT_GT (magnitude, 0.65) << voice;
        EXPECT_LT (magnitude, 0.95) << voice;
    }
}

//==============================================================================
TEST (Arithmetic, ThresholdAndDepthFloor)
{
    // thresholdGain converts dB to linear amplitude: 0 dB is 1 and -20 dB is 0.1.
    EXPECT_NEAR (DeEsserEngine::thresholdGain (0.0f), 1.0f, 1.0e-7f);
    EXPECT_NEAR (DeEsserEngine::thresholdGain (-20.0f), 0.1f, 1.0e-7f);
    // High voice, amount 50 %, no loudness or speed shift: -24 - 12 = -36 dB.
    EXPECT_NEAR (DeEsserEngine::thresholdGain (-24.0f - 24.0f * 0.5f), 0.0158489f, 1.0e-6f);

    // depthFloor gives the linear gain of -24 * sqrt (amount) dB, so amount 0.5 is about -16.97
    // dB; amount 0 means no cut at all.
    EXPECT_EQ (DeEsserEngine::depthFloor (0.0f), 1.0f);
    EXPECT_NEAR (DeEsserEngine::depthFloor (1.0f), 0.0630957f, 1.0e-6f);  // 24 dB
    EXPECT_NEAR (DeEsserEngine::depthFloor (0.25f), 0.2511886f, 1.0e-6f); // 12 dB
    EXPECT_NEAR (DeEsserEngine::depthFloor (0.5f), std::pow (10.0f, -24.0f * std::sqrt (0.5f) / 20.0f), 1.0e-7f);
    // Amounts outside 0 to 1 are clamped: below 0 gives no cut, above 1 gives the same floor as 1.
    EXPECT_EQ (DeEsserEngine::depthFloor (-1.0f), 1.0f);
    EXPECT_EQ (DeEsserEngine::depthFloor (2.0f), DeEsserEngine::depthFloor (1.0f));
}

//==============================================================================
TEST (Engine, AmountZeroOutputDoesNotDependOnTheDetectors)
{
    // With amount 0 every voice and speed must give the same output, bit for bit, as the reference
    // run.
    auto quieter = sibilantVoice (1.0);
    for (auto& x : quieter)
        x *= 0.5f; // below the limiter's threshold
    const auto input = stereo (quieter);
    const auto reference = runFresh (input, with ([] (auto& s)
                                                  {
                                                      s.amount = 0.0f;
                                                  }));

    for (int voice = 0; voice < 3; ++voice)
        for (int speed = 0; speed < 3; ++speed)
        {
            const auto out = runFresh (input, with ([&] (auto& s)
                                                    {
                                                        s.amount = 0.0f;
                                                        s.voice = voice;
                                                        s.speed = speed;
                                                    }));
            // ASSERT stops at the first differing combination instead of reporting all nine.
            ASSERT_EQ (out.left, reference.left) << voice << "/" << speed;
        }

    // What remains is the 5 Hz high-pass: the level is unchanged.
    EXPECT_NEAR (rmsDb (reference.left, 4800), rmsDb (input.left, 4800), 0.01);
}

TEST (Engine, LowToneBelowTheBandPassesUnchanged)
{
    // One second of 200 Hz at amplitude 0.25; the comparison skips the first 0.2 s and allows 0.02
    // dB.
    const auto tone = stereo (testsupport::sine (200.0, rate, 48000, 0.25f));
    const auto out = runFresh (tone, with ([] (auto& s)
                                           {
                                               s.amount = 1.0f;
                                           }));

    EXPECT_NEAR (rmsDb (out.left, 9600), rmsDb (tone.left, 9600), 0.02);
    EXPECT_NEAR (rmsDb (out.right, 9600), rmsDb (tone.right, 9600), 0.02);
}

TEST (Engine, SibilantBurstIsCutNoDeeperThanTheDepthFloor)
{
    // Noise around 7 kHz sits mostly, not only, in the High voice's cut band.
    const auto burst = testsupport::bandNoise (7000.0, rate, 48000, 0.6f, 21);
    // previous starts at 0 dB, so the first amount must already cut by more than 1 dB.
    double previous = 0.0;

    // Each larger amount must cut at least 1 dB more than the one before it, but never past -24 *
    // sqrt (amount) dB: -12, about -16.97 and -24 dB for these amounts.
    for (float amount : { 0.25f, 0.5f, 1.0f })
    {
        const auto out = runFresh (stereo (burst), with ([&] (auto& s)
                                                         {
                                                             s.amount = amount;
                                                         }));
        const double reductionDb = rmsDb (out.left, 4800) - rmsDb (burst, 4800);
        EXPECT_LT (reductionDb, previous - 1.0) << amount;
        EXPECT_GT (reductionDb, -24.0 * std::sqrt (amount)) << amount;
        previous = reductionDb;
    }

    // At amount 1 the burst must lose at least 4 dB.
    EXPECT_LT (previous, -4.0);
}

TEST (Engine, MixZeroGivesTheDryPathAndSilenceWhenListening)
{
    // With mix 0, a light and a heavy setting on different voices must both equal the amount-0
    // output bit for bit.
    const auto input = stereo (sibilantVoice (1.0));
    const auto dryLight = runFresh (input, with ([] (auto& s)
                                                 {
                                                     s.mix = 0.0f;
                                                     s.amount = 0.2f;
                                                 }));
    const auto dryHeavy = runFresh (input, with ([] (auto& s)
                                                 {
                                                     s.mix = 0.0f;
                                                     s.amount = 1.0f;
                                                     s.voice = 0;
                                                 }));
    const auto amountZero = runFresh (input, with ([] (auto& s)
                                                   {
                                                       s.amount = 0.0f;
                                                   }));

    EXPECT_EQ (dryLight.left, dryHeavy.left);
    EXPECT_EQ (dryLight.left, amountZero.left);

    // Listening with mix 0 must give exact silence on both channels.
    const auto listening = runFresh (input, with ([] (auto& s)
                                                  {
                                                      s.mix = 0.0f;
                                                      s.listen = true;
                                                  }));
    EXPECT_EQ (largestMagnitude (listening.left), 0.0f);
    EXPECT_EQ (largestMagnitude (listening.right), 0.0f);
}

TEST (Engine, ListenPlaysWhatIsRemoved)
{
    // Kept below the limiter's threshold, so that only the de-esser acts.
    auto voice = sibilantVoice (1.0);
    for (auto& x : voice)
        x *= 0.5f;
    const auto input = stereo (voice);
    const auto settings = with ([] (auto& s)
                                {
                                    s.amount = 0.8f;
                                });
    // The same input rendered once normally and once with listen, so that the two outputs can be
    // added back up.
    const auto heard = runFresh (input, settings);
    const auto removed = runFresh (input, with ([&] (auto& s)
                                                {
                                                    s = settings;
                                                    s.listen = true;
                                                }));

    // The removed part must be within 20 dB of the whole input's level.
    EXPECT_GT (rmsDb (removed.left), rmsDb (input.left) - 20.0) << "sibilants are being removed";

    // Heard plus removed gives the input back, up to the DC blocker's phase.
    Signal sum (input.left.size());
    // Residual of heard plus removed minus input; it is measured from 0.1 s on and must be at
    // least 40 dB below the input.
    for (size_t i = 0; i < sum.size(); ++i)
        sum[i] = heard.left[i] + removed.left[i] - input.left[i];
    EXPECT_LT (rmsDb (sum, 4800), rmsDb (input.left) - 40.0);

    // A 300 Hz sine at amplitude 0.01 crosses no threshold, so listen must give less than 1e-6
    // everywhere.
    const auto quiet = stereo (testsupport::sine (300.0, rate, 24000, 0.01f));
    const auto nothingRemoved = runFresh (quiet, with ([] (auto& s)
                                                       {
                                                           s.listen = true;
                                                       }));
    EXPECT_LT (largestMagnitude (nothingRemoved.left), 1.0e-6f);
}

TEST (Engine, BypassIsBitExactAfterTheCrossFadeAndIgnoresGains)
{
    // Left is voice and right is noise; the NaN at 12000 and the -infinity at 15000 land at tail
    // indices 7200 and 10200, both after the cross-fade.
    auto input = stereo (sibilantVoice (0.5), testsupport::whiteNoise (24000, 0.9f, 4));
    input.left[12000] = notANumber;
    input.right[15000] = -infinity;

    DeEsserEngine engine;
    engine.prepare (rate, 256, 2);
    const auto engaged = with ([] (auto& s)
                               {
                                   // +12 dB in and -6 dB out would change the level, so bit-exact
                                   // bypass output also shows that the gains are ignored.
                                   s.inputDb = 12.0f;
                                   s.outputDb = -6.0f;
                                   s.amount = 1.0f;
                               });
    const auto bypassed = with ([&] (auto& s)
                                {
                                    s = engaged;
                                    s.bypass = true;
                                });

    // Engaged for the first 4800 samples, then bypassed.
    const Stereo head { Signal (input.left.begin(), input.left.begin() + 4800), Signal (input.right.begin(), input.right.begin() + 4800) };
    const Stereo tail { Signal (input.left.begin() + 4800, input.left.end()), Signal (input.right.begin() + 4800, input.right.end()) };
    // head is const, so run processes a copy and its output is dropped; this run only leaves the
    // engine engaged with state before bypass begins.
    run (engine, head, engaged, 256);
    const auto out = run (engine, tail, bypassed, 256);

    // The cross-fade is 0.02 s, 960 samples at 48 kHz; only samples after it are checked.
    const size_t fade = static_cast<size_t> (0.02 * rate);

    for (size_t i = fade; i < tail.left.size(); ++i)
    {
        // Bypassed output is the input where it is finite and 0 where it is not.
        const float expectedLeft = std::isfinite (tail.left[i]) ? tail.left[i] : 0.0f;
        const float expectedRight = std::isfinite (tail.right[i]) ? tail.right[i] : 0.0f;
        ASSERT_EQ (out.left[i], expectedLeft) << i;
        ASSERT_EQ (out.right[i], expectedRight) << i;
    }

    // The meters keep running while bypassed.
    EXPECT_GT (engine.outputPeak[0].exchange (0.0f), 0.5f);
    EXPECT_LT (engine.reductionDb.exchange (0.0f), -1.0f);
}

TEST (Engine, EngagedOutputNeverExceedsTheCeiling)
{
    // Noise at full scale on the left and the voice times four on the right, both driven a further
    // 24 dB, so the limiter is working throughout.
    auto loud = stereo (testsupport::whiteNoise (48000, 1.0f, 8), sibilantVoice (1.0));

    for (auto& x : loud.right)
        x *= 4.0f;

    // Blocks of 1, 64 and 512 samples must all keep every sample at or under the ceiling.
    for (int blockSize : { 1, 64, 512 })
    {
        const auto out = runFresh (loud, with ([] (auto& s)
                                               {
                                                   s.inputDb = 24.0f;
                                                   s.outputDb = 24.0f;
                                                   s.listen = false;
                                               }),
                                   blockSize);
        EXPECT_LE (largestMagnitude (out.left), DeEsserEngine::limiterCeiling) << blockSize;
        EXPECT_LE (largestMagnitude (out.right), DeEsserEngine::limiterCeiling) << blockSize;
        EXPECT_GT (largestMagnitude (out.left), 0.8f) << "the limiter holds the level just below the ceiling";
    }

    // The listen path must keep to the ceiling as well.
    const auto listening = runFresh (loud, with ([] (auto& s)
                                                 {
                                                     s.inputDb = 24.0f;
                                                     s.listen = true;
                                                 }));
    EXPECT_LE (largestMagnitude (listening.left), DeEsserEngine::limiterCeiling);
}

TEST (Engine, OneLongBufferEqualsItsChunks)
{
    // Different material on each channel, so that a mix-up of the two channels would show.
    const auto input = stereo (sibilantVoice (0.5), testsupport::whiteNoise (24000, 0.5f, 9));
    const auto settings = with ([] (auto& s)
                                {
                                    s.amount = 0.9f;
                                    s.mix = 0.7f;
                                    s.inputDb = 3.0f;
                                });

    DeEsserEngine whole;
    whole.prepare (rate, 512, 2);
    // Blocks of 4096 exceed the prepared 512, so this reference also covers buffers longer than
    // the engine was prepared for.
    const auto a = run (whole, input, settings, 4096);

    // Odd chunks end the loudness follower's 64-sample runs at odd lengths, and
    // blocks of one leave a single frame per run.
    for (const int chunk : { 512, 37, 3, 1 })
    {
        DeEsserEngine chunked;
        chunked.prepare (rate, 512, 2);
        const auto b = run (chunked, input, settings, chunk);

        // Any chunk size must give the same output as the long blocks, bit for bit.
        EXPECT_EQ (a.left, b.left) << "chunks of " << chunk;
        EXPECT_EQ (a.right, b.right) << "chunks of " << chunk;
    }
}

TEST (Engine, NonFiniteInputCountsAsZeroWithoutDisturbingLaterSamples)
{
    const auto clean = stereo (sibilantVoice (0.5));

    for (float bad : { notANumber, infinity, -infinity })
    {
        // The same position is set to the bad value in broken and to 0 in zeroed, at different
        // positions on each channel.
        auto broken = clean;
        auto zeroed = clean;
        broken.left[3000] = bad;
        broken.right[7001] = bad;
        zeroed.left[3000] = 0.0f;
        zeroed.right[7001] = 0.0f;

        // Default settings; the output must equal the run with zeros at those positions, and no
        // NaN or infinity may spread into later samples.
        const auto out = runFresh (broken, {});
        EXPECT_EQ (out.left, runFresh (zeroed, {}).left);
        EXPECT_EQ (out.right, runFresh (zeroed, {}).right);

        for (float x : out.left)
            ASSERT_TRUE (std::isfinite (x));
    }

    // With bypass the position itself reads 0.
    auto broken = clean;
    broken.left[100] = notANumber;
    // From a fresh engine, bypass holds from the first sample, so sample 101 already equals the
    // input unchanged.
    const auto out = runFresh (broken, with ([] (auto& s)
                                             {
                                                 s.bypass = true;
                                             }));
    EXPECT_EQ (out.left[100], 0.0f);
    EXPECT_EQ (out.left[101], clean.left[101]);
}

TEST (Engine, ExtremeGainsStayFinite)
{
    const auto input = stereo (testsupport::whiteNoise (4096, 1.0f, 2));
    // At -200 dB of input gain the output must be exactly 0, not merely small.
    const auto muted = runFresh (input, with ([] (auto& s)
                                              {
                                                  s.inputDb = -200.0f;
                                              }));
    EXPECT_EQ (largestMagnitude (muted.left), 0.0f);

    // +1000 dB is a factor of 10^50, beyond the range of float; every output sample must still be
    // finite.
    const auto huge = runFresh (input, with ([] (auto& s)
                                             {
                                                 s.inputDb = 1000.0f;
                                             }));
    for (float x : huge.left)
        ASSERT_TRUE (std::isfinite (x));
}

//==============================================================================
TEST (Meters, PeaksAndReductionAreGatheredUntilTakenAndClearedByReset)
{
    // Voice on the left and silence on the right except one sample of -0.3 at 777, so the right
    // input peak must read exactly 0.3, its magnitude.
    auto input = stereo (sibilantVoice (1.0), Signal (48000, 0.0f));
    input.right[777] = -0.3f;

    DeEsserEngine engine;
    engine.prepare (rate, 512, 2);
    const auto out = run (engine, input, with ([] (auto& s)
                                               {
                                                   s.amount = 1.0f;
                                               }),
                          512);

    // Each exchange takes the reading gathered since the last take and leaves 0 in its place.
    EXPECT_EQ (engine.inputPeak[0].exchange (0.0f), largestMagnitude (input.left));
    EXPECT_EQ (engine.inputPeak[1].exchange (0.0f), 0.3f);
    EXPECT_EQ (engine.outputPeak[0].exchange (0.0f), largestMagnitude (out.left));
    EXPECT_EQ (engine.outputPeak[1].exchange (0.0f), largestMagnitude (out.right));

    const float reduction = engine.reductionDb.exchange (0.0f);
    // At amount 1 the voice must have been cut by more than 2 dB somewhere.
    EXPECT_LT (reduction, -2.0f);

    // A second take without audio in between reads 0.
    EXPECT_EQ (engine.inputPeak[0].exchange (0.0f), 0.0f);
    EXPECT_EQ (engine.reductionDb.exchange (0.0f), 0.0f);

    // Fills the meters again, so that reset has readings to clear.
    run (engine, input, {}, 512);
    engine.reset();

    for (auto* meter : { &engine.inputPeak[0], &engine.inputPeak[1], &engine.outputPeak[0], &engine.outputPeak[1], &engine.reductionDb })
        EXPECT_EQ (meter->load(), 0.0f);
}

// The meter held across blocks must read the deepest of the blocks' own readings,
// bit for bit, however many blocks pass before the editor takes it.
TEST (Meters, ReductionHeldOverManyBlocksIsTheDeepestOfTheBlocksReadings)
{
    // Three seconds is 144000 samples, exactly 2250 blocks of 64, so the loop uses every sample.
    const auto input = stereo (sibilantVoice (3.0));
    const auto settings = with ([] (auto& s)
                                {
                                    s.amount = 0.9f;
                                });

    for (const int blocksPerTake : { 2, 7, 40 })
    {
        DeEsserEngine everyBlock, held;
        everyBlock.prepare (rate, 64, 2);
        held.prepare (rate, 64, 2);

        // Two engines get the same input and settings; everyBlock is read after every block, held
        // only after every blocksPerTake blocks.
        auto a = input, b = input;
        float deepest = 0.0f;
        int blocks = 0, takesThatCut = 0;

        for (size_t start = 0; start + 64 <= a.left.size(); start += 64)
        {
            float* first[] = { a.left.data() + start, a.right.data() + start };
            float* second[] = { b.left.data() + start, b.right.data() + start };
            juce::AudioBuffer<float> blockA (first, 2, 64), blockB (second, 2, 64);
            everyBlock.process (blockA, settings);
            held.process (blockB, settings);
            // Reductions are negative dB, so the deepest reading is the minimum; 0 means no cut.
            deepest = std::min (deepest, everyBlock.reductionDb.exchange (0.0f));

            if (++blocks % blocksPerTake == 0)
            {
                // Counted so that the test cannot pass on takes that all read 0.
                takesThatCut += deepest < 0.0f ? 1 : 0;
                // The held meter must equal, bit for bit, the minimum of the per-block readings
                // since the last take.
                ASSERT_EQ (held.reductionDb.exchange (0.0f), deepest) << blocksPerTake << " blocks per take, block " << blocks;
                deepest = 0.0f;
            }
        }

        EXPECT_GT (takesThatCut, 2) << blocksPerTake;
    }
}

TEST (Meters, ReductionStaysAtZeroWithoutCutAndNeverGoesPastTheDeepestBandCentreValue)
{
    DeEsserEngine engine;
    engine.prepare (rate, 512, 2);
    // A 200 Hz sine below the band gives a reduction reading of exactly 0.
    run (engine, stereo (testsupport::sine (200.0, rate, 24000, 0.2f)), {}, 512);
    EXPECT_EQ (engine.reductionDb.load(), 0.0f);

    // At full amount the deepest band-centre value is about 8.4, 7.4 and 6.9 dB.
    const double deepest[] = { -8.4, -7.4, -6.9 };
    // Noise at 7 kHz, with +12 dB of input gain below, drives every voice towards its deepest cut.
    const auto burst = stereo (testsupport::bandNoise (7000.0, rate, 48000, 0.8f, 5));

    for (int voice = 0; voice < 3; ++voice)
    {
        DeEsserEngine e;
        e.prepare (rate, 512, 2);
        const auto settings = with ([&] (auto& s)
                                    {
                                        s.amount = 1.0f;
                                        s.voice = voice;
                                        s.inputDb = 12.0f;
                                    });
        run (e, burst, settings, 512);

        const double floor = DeEsserEngine::depthFloor (1.0f);
        // The deepest reading at the band centre is the gain 1 - (1 - floor) * H, where H is the
        // centre response and floor is the depth floor at amount 1.
        const double limit = 10.0 * std::log10 (std::norm (1.0 - (1.0 - floor) * e.getCentreResponse()));
        EXPECT_NEAR (limit, deepest[voice], 0.15) << voice;
        // The meter may not read past that limit beyond a 1e-4 dB tolerance.
        EXPECT_GE (e.reductionDb.load(), limit - 1.0e-4) << voice;
    }
}

TEST (Meters, EditorTakesValuesWhileTheAudioThreadRuns)
{
    DeEsserEngine engine;
    engine.prepare (rate, 256, 2);
    const auto voice = stereo (sibilantVoice (0.5));
    std::atomic<bool> done { false };
    float largestTaken = 0.0f, deepestTaken = 0.0f;

    // The editor thread only uses exchange on the atomic meters; it alone writes largestTaken and
    // deepestTaken until join, after which the main thread may read them.
    std::thread editor ([&]
                        {
                            while (! done.load())
                            {
                                largestTaken = std::max (largestTaken, engine.outputPeak[0].exchange (0.0f));
                                deepestTaken = std::min (deepestTaken, engine.reductionDb.exchange (0.0f));
                                std::this_thread::yield();
                            }
                        });

    for (int pass = 0; pass < 20; ++pass)
        run (engine, voice, with ([] (auto& s)
                                  {
                                      s.amount = 1.0f;
                                  }),
             256);

    done.store (true);
    editor.join();
    // A last take after join collects whatever the audio thread left after the editor's final
    // take.
    largestTaken = std::max (largestTaken, engine.outputPeak[0].exchange (0.0f));
    deepestTaken = std::min (deepestTaken, engine.reductionDb.exchange (0.0f));

    EXPECT_GT (largestTaken, 0.1f);
    // The output peaks the editor takes may not exceed the limiter's ceiling.
    EXPECT_LE (largestTaken, DeEsserEngine::limiterCeiling);
    EXPECT_LT (deepestTaken, -1.0f);
}

TEST (Meters, MonoLeavesTheSecondChannelAtZero)
{
    DeEsserEngine engine;
    // Prepared for one channel; the second channel's meters must stay at 0.
    engine.prepare (rate, 512, 1);
    Signal mono = sibilantVoice (0.5);
    testsupport::processInBlocks (mono, 512, [&] (auto& buffer)
                                  {
                                      engine.process (buffer, {});
                                  });

    EXPECT_GT (engine.inputPeak[0].load(), 0.0f);
    EXPECT_EQ (engine.inputPeak[1].load(), 0.0f);
    EXPECT_EQ (engine.outputPeak[1].load(), 0.0f);
}

//==============================================================================
TEST (EngineInput, OddPreparationsAndBuffersAreHandled)
{
    // Never prepared: process must leave the buffer exactly as it was, NaN included.
    DeEsserEngine unprepared;
    Signal untouched { 0.5f, notANumber, 2.0f };
    auto copy = untouched;
    testsupport::processInBlocks (copy, 3, [&] (auto& buffer)
                                  {
                                      unprepared.process (buffer, {});
                                  });
    EXPECT_EQ (copy[0], 0.5f);
    EXPECT_TRUE (std::isnan (copy[1])) << "an unprepared engine leaves the buffer alone";

    struct Case
    {
        double sampleRate;
        int block;
        int channels;
        double expectedRate;
        int expectedBlock;
        int expectedChannels;
    };

    // A rate of 0 or below becomes 48000, a block of 0 or below becomes 1, and the channel count
    // is held to 1 or 2, as the cases show: 0 becomes 1 and 7 becomes 2.
    for (const auto& c : { Case { 0.0, 512, 2, 48000.0, 512, 2 }, Case { -44100.0, 0, 0, 48000.0, 1, 1 },
                           Case { 96000.0, -5, 7, 96000.0, 1, 2 } })
    {
        DeEsserEngine engine;
        engine.prepare (c.sampleRate, c.block, c.channels);
        EXPECT_EQ (engine.getSampleRate(), c.expectedRate);
        EXPECT_EQ (engine.getMaxBlockSize(), c.expectedBlock);
        EXPECT_EQ (engine.getNumChannels(), c.expectedChannels);

        auto signal = sibilantVoice (0.1);
        // Blocks of 100 exceed the prepared block sizes of 1 here; the output must still be finite
        // and within the ceiling.
        testsupport::processInBlocks (signal, 100, [&] (auto& buffer)
                                      {
                                          engine.process (buffer, {});
                                      });

        for (float x : signal)
            ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= DeEsserEngine::limiterCeiling);
    }

    DeEsserEngine engine;
    engine.prepare (rate, 64, 2);
    // A buffer with no samples and one with no channels are both accepted, and neither records an
    // input peak.
    juce::AudioBuffer<float> empty (2, 0);
    engine.process (empty, {});
    juce::AudioBuffer<float> noChannels (0, 64);
    engine.process (noChannels, {});
    EXPECT_EQ (engine.inputPeak[0].load(), 0.0f);

    // Channels beyond the prepared count are left as they are.
    juce::AudioBuffer<float> wide (4, 300);
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < 300; ++i)
            wide.setSample (ch, i, ch == 3 ? notANumber : 0.25f);
    // Channels 2 and 3 lie beyond the two prepared channels: channel 3 keeps its NaN and channel 2
    // its 0.25.
    engine.process (wide, {});
    EXPECT_TRUE (std::isnan (wide.getSample (3, 10)));
    EXPECT_EQ (wide.getSample (2, 10), 0.25f);
}

TEST (EngineInput, ResetStartsAgainFromTheTargets)
{
    const auto input = stereo (sibilantVoice (0.5));
    const auto settings = with ([] (auto& s)
                                {
                                    s.amount = 0.7f;
                                    s.voice = 2;
                                    s.speed = 0;
                                    s.mix = 0.8f;
                                });

    DeEsserEngine engine;
    engine.prepare (rate, 512, 2);
    // Different settings, bypass on and noise, to leave state that reset must clear.
    run (engine, stereo (testsupport::whiteNoise (9000, 0.8f, 1)), with ([] (auto& s)
                                                                         {
                                                                             s.amount = 0.1f;
                                                                             s.voice = 0;
                                                                             s.bypass = true;
                                                                         }),
         512);
    engine.reset();
    const auto afterReset = run (engine, input, settings, 512);

    // After reset the engine must give exactly what a freshly prepared engine gives.
    EXPECT_EQ (afterReset.left, runFresh (input, settings).left);
}
