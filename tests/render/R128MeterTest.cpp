// The renderer's own loudness measurement against libebur128's: the same
// integrated loudness (to a hundredth of an LU) and the same sample peak, for
// both streams it measures at once, at the rates and lengths that matter.

#include "RenderTestSupport.h"

#include "engine/LoudnessAhead.h"
#include "render/LoudnessMeter.h"
#include "render/R128Meter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rendertest;

namespace
{

double libraryLufs (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    LoudnessMeter meter (audio.getNumChannels(), sampleRate);
    meter.add (audio, audio.getNumSamples());
    return meter.integratedLufs();
}

float peakOf (const juce::AudioBuffer<float>& audio)
{
    float peak = 0.0f;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        peak = std::max (peak, audio.getMagnitude (channel, 0, audio.getNumSamples()));
    return peak;
}

// Fed in blocks of an awkward size, so that blocks and 100 ms segments rarely meet.
void feed (R128Meter& meter, const juce::AudioBuffer<float>& first, const juce::AudioBuffer<float>* second)
{
    constexpr int blockSize = 733;

    for (int start = 0; start < first.getNumSamples(); start += blockSize)
    {
        const auto length = std::min (blockSize, first.getNumSamples() - start);
        const juce::AudioBuffer<float> a (const_cast<float* const*> (first.getArrayOfReadPointers()), first.getNumChannels(), start, length);

        if (second != nullptr)
        {
            const juce::AudioBuffer<float> b (const_cast<float* const*> (second->getArrayOfReadPointers()), second->getNumChannels(), start, length);
            meter.add (a, &b, length);
        }
        else
        {
            meter.add (a, nullptr, length);
        }
    }
}

TEST (R128MeterTest, GivesTheLibrarysLoudnessAndPeaks)
{
    const auto phrase = spokenPhrase();

    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> audio;
        double sampleRate;
    };

    std::vector<Case> cases;
    cases.push_back ({ "spoken phrase, mono 48 kHz", phrase.samples, 48000.0 });

    for (const auto rate : { 8000.0, 44100.0, 96000.0, 192000.0 })
        cases.push_back ({ "voice-like, stereo", voiceLike (2, rate, 3.0, 0.5f), rate });

    // Quiet passages the relative gate leaves out, and a stretch of digital
    // silence below the absolute gate.
    auto gated = voiceLike (2, 48000.0, 6.0, 0.8f);
    gated.applyGain (0, 48000, 2 * 48000, 0.02f);
    gated.clear (4 * 48000, 48000);
    cases.push_back ({ "gated passages", gated, 48000.0 });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (c.sampleRate));

        // The second stream: the first turned down by 6 dB.
        auto quieter = c.audio;
        quieter.applyGain (0.5f);

        R128Meter meter (c.audio.getNumChannels(), c.sampleRate);
        feed (meter, c.audio, &quieter);

        EXPECT_NEAR (meter.integratedLufs (0), libraryLufs (c.audio, c.sampleRate), 0.01);
        EXPECT_NEAR (meter.integratedLufs (1), libraryLufs (quieter, c.sampleRate), 0.01);
        EXPECT_EQ (meter.peak (0), peakOf (c.audio));
        EXPECT_EQ (meter.peak (1), peakOf (quieter));

        R128Meter alone (c.audio.getNumChannels(), c.sampleRate);
        feed (alone, c.audio, nullptr);
        EXPECT_EQ (alone.integratedLufs(), meter.integratedLufs (0));
    }
}

// A render measures one chunk while the engine's follower weighs another in the
// same loop. Neither may notice: the figures and the readings are those each
// gives alone, bit for bit, whichever runs out of frames first.
TEST (R128MeterTest, MeasuresAndFollowsAsAloneWithTheFollowerBeside)
{
    struct Case
    {
        const char* name;
        int channels;
        double sampleRate;
        int measured, followed; // frames
        int blockSize;          // frames per add(), 0 for all at once
        float inputDb;
    };

    const Case cases[] {
        { "mono, the follower runs out first", 1, 48000.0, 96000, 61234, 0, 0.0f },
        { "stereo, the meter runs out first", 2, 44100.0, 44100, 119071, 0, -6.0f },
        { "stereo, fed in blocks, neither on a block end", 2, 48000.0, 70001, 70001, 733, 4.5f },
        { "mono, nothing to measure", 1, 96000.0, 0, 20000, 0, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        const auto dry = voiceLike (c.channels, c.sampleRate, c.measured / c.sampleRate + 0.01, 0.5f);
        auto wet = dry;
        wet.applyGain (0.7f);

        // What the follower weighs: another stretch of voice, with samples that are
        // no numbers and samples too small to be normal.
        auto ahead = voiceLike (c.channels, c.sampleRate, c.followed / c.sampleRate + 0.01, 0.9f);
        ahead.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
        ahead.setSample (c.channels - 1, 4000, -std::numeric_limits<float>::infinity());

        for (int i = 5000; i < 5200; ++i)
            ahead.setSample (0, i, 1.0e-40f);

        const auto* left = ahead.getReadPointer (0);
        const auto* right = ahead.getReadPointer (c.channels - 1);

        R128Meter alone (c.channels, c.sampleRate);
        if (c.measured > 0)
            alone.add (dry, &wet, c.measured);

        LoudnessAhead followedAlone (c.sampleRate, c.inputDb);
        std::vector<LoudnessAhead::Reading> readingsAlone;
        followedAlone.follow (left, right, c.followed, readingsAlone);

        R128Meter meter (c.channels, c.sampleRate);
        LoudnessAhead followed (c.sampleRate, c.inputDb);
        std::vector<LoudnessAhead::Reading> readings;
        LoudnessAhead::Beside beside (followed, left, right, c.followed, readings);
        const int blockSize = c.blockSize > 0 ? c.blockSize : std::max (1, c.measured);

        for (int start = 0; start < c.measured; start += blockSize)
        {
            const auto length = std::min (blockSize, c.measured - start);
            const juce::AudioBuffer<float> a (const_cast<float* const*> (dry.getArrayOfReadPointers()), c.channels, start, length);
            const juce::AudioBuffer<float> b (const_cast<float* const*> (wet.getArrayOfReadPointers()), c.channels, start, length);
            meter.add (a, &b, length, &beside);
        }

        beside.finish();

        for (const int stream : { 0, 1 })
        {
            EXPECT_EQ (meter.integratedLufs (stream), alone.integratedLufs (stream));
            EXPECT_EQ (meter.peak (stream), alone.peak (stream));
        }

        ASSERT_EQ (readings.size(), readingsAlone.size());
        EXPECT_EQ (readings.size(), static_cast<size_t> (c.followed / dess::LevelFollower::blockLength));

        for (size_t i = 0; i < readings.size(); ++i)
        {
            ASSERT_EQ (readings[i].longMean, readingsAlone[i].longMean) << "reading " << i;
            ASSERT_EQ (readings[i].longWindow, readingsAlone[i].longWindow) << "reading " << i;
        }

        EXPECT_GT (readings.back().longMean, 0.0);
    }
}

TEST (R128MeterTest, TooShortOrSilentHasNoLoudness)
{
    R128Meter shortOne (2, 48000.0);
    feed (shortOne, voiceLike (2, 48000.0, 0.39, 0.5f), nullptr);
    EXPECT_EQ (shortOne.integratedLufs(), -std::numeric_limits<double>::infinity());

    juce::AudioBuffer<float> silence (1, 48000 * 2);
    silence.clear();
    R128Meter silent (1, 48000.0);
    feed (silent, silence, nullptr);
    EXPECT_EQ (silent.integratedLufs(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ (silent.peak(), 0.0f);
}

} // namespace
