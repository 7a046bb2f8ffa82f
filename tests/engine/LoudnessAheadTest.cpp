// A render may weigh the loudness ahead, on another core, and hand the engine the
// readings: the engine must then give, bit for bit, what it gives when it follows
// the samples itself, whatever the channels, the host's blocks, the portions the
// readings come in, the input gain and the other controls' movement.

#include "engine/LoudnessAhead.h"
#include "engine/DeEsserEngine.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace
{

// Every render runs at 48 kHz; secondLength is one second of it.
constexpr double rate = 48000.0;
constexpr int secondLength = 48000;

struct AheadCase
{
    std::string name;
    int channels, hostBlock, portion; // portion: the samples weighed ahead at a time
    float inputDb;
    std::function<DeEsserSettings (int sample)> settingsAt;
    // When set, input places infinities among the samples.
    bool nonFinite = false;
};

struct Rendered
{
    juce::AudioBuffer<float> audio;
    std::vector<float> meters;
    bool tookEveryReading = true;
};

// Builds up to three seconds of the test phrase, channel 0 at full level and any others at 0.6 of
// it. With nonFinite, a channel's sample i becomes infinite where i % 4999 == 1000 + ch, positive
// on even i and negative on odd: channel 0 gets +inf at 1000 and -inf at 5999.
juce::AudioBuffer<float> input (const AheadCase& c)
{
    const auto source = testsupport::loadTestPhrase();
    const int length = std::min (static_cast<int> (source.size()), 3 * secondLength);
    juce::AudioBuffer<float> audio (c.channels, length);

    for (int ch = 0; ch < c.channels; ++ch)
        for (int i = 0; i < length; ++i)
        {
            const bool broken = c.nonFinite && i % 4999 == 1000 + ch;
            const float value = source[static_cast<size_t> (i)] * (ch == 0 ? 1.0f : 0.6f);
            audio.setSample (ch, i, broken ? std::numeric_limits<float>::infinity() * (i % 2 == 0 ? 1.0f : -1.0f) : value);
        }

    return audio;
}

/** The case rendered portion by portion, its loudness weighed ahead or not. */
Rendered render (const AheadCase& c, DeEsserEngine::Instructions instructions, bool weighedAhead)
{
    // The audio starts as the input and is overwritten block by block; tookEveryReading starts
    // true.
    Rendered r { input (c), {} };
    const int length = r.audio.getNumSamples();

    DeEsserEngine engine;
    engine.prepare (rate, 512, c.channels);
    engine.useInstructions (instructions);

    LoudnessAhead ahead (rate, c.inputDb);
    std::vector<LoudnessAhead::Reading> readings;

    // Portions need not divide the length; the last one is shortened to what remains.
    for (int portion = 0; portion < length; portion += c.portion)
    {
        const int portionLength = std::min (c.portion, length - portion);

        if (weighedAhead)
        {
            readings.clear();
            // Loudness is weighed from the first and last channel, so mono passes channel 0 for
            // both.
            ahead.follow (r.audio.getReadPointer (0, portion), r.audio.getReadPointer (c.channels - 1, portion), portionLength, readings);
            // The gain the readings were weighed with goes along, so the engine can tell whether
            // they still fit.
            engine.takeLoudnessAhead (readings.data(), static_cast<int> (readings.size()), ahead.getInputGain());
        }

        for (int start = portion; start < portion + portionLength; start += c.hostBlock)
        {
            // The block points into r.audio, so processing replaces the input in place; host
            // blocks are cut at the portion's end, never across it.
            juce::AudioBuffer<float> block (r.audio.getArrayOfWritePointers(), c.channels, start,
                                            std::min (c.hostBlock, portion + portionLength - start));
            auto settings = c.settingsAt (start);
            // The input gain stays the case's own, whatever settingsAt returns.
            settings.inputDb = c.inputDb;
            engine.process (block, settings);
            // Exchanging with 0 resets each meter, so every entry covers exactly one host block.
            r.meters.push_back (engine.reductionDb.exchange (0.0f));
            r.meters.push_back (engine.inputPeak[0].exchange (0.0f));
            r.meters.push_back (engine.outputPeak[c.channels - 1].exchange (0.0f));
        }

        // After each portion the engine must be taking readings exactly when they were weighed
        // ahead.
        r.tookEveryReading = r.tookEveryReading && engine.isTakingLoudnessAhead() == weighedAhead;
    }

    return r;
}

DeEsserSettings atRest (int) { return {}; }

} // namespace

TEST (LoudnessAhead, TheEngineGivesTheSameBitsAsWhenItFollowsItself)
{
    // Host blocks and portions that do not divide each other, like portions of 63 in blocks of 5,
    // plus moving controls, input gains from -12 to +9 dB and infinite samples.
    const AheadCase cases[] {
        { "mono_at_rest_renderer_blocks", 1, 480, 15360, 0.0f, atRest },
        { "stereo_at_rest_renderer_blocks", 2, 480, 15360, 0.0f, atRest },
        { "mono_portions_of_1000_blocks_of_97", 1, 97, 1000, 9.0f, atRest },
        { "stereo_portions_of_64_blocks_of_13", 2, 13, 64, -12.0f, atRest },
        { "mono_portions_of_63_blocks_of_5", 1, 5, 63, 3.0f, atRest },
        { "mono_amount_and_mix_moving", 1, 250, 4096, 0.0f, [] (int sample)
          {
              DeEsserSettings s;
              s.amount = std::min (1.0f, static_cast<float> (sample) / (2.0f * secondLength));
              s.mix = sample < secondLength ? 0.4f : 1.0f;
              return s;
          } },
        { "stereo_voice_retuning_listen_and_bypass", 2, 64, 2048, 6.0f, [] (int sample)
          {
              DeEsserSettings s;
              s.voice = sample < secondLength ? 0 : 2;
              s.listen = sample >= 2 * secondLength;
              s.bypass = sample >= secondLength / 2 && sample < secondLength;
              return s;
          } },
        { "mono_non_finite_input", 1, 480, 15360, 0.0f, atRest, true },
        { "stereo_non_finite_input", 2, 7, 333, 0.0f, atRest, true },
    };

    using Instructions = DeEsserEngine::Instructions;

    for (const auto& c : cases)
        for (const auto instructions : { Instructions::baseline, Instructions::avx2, Instructions::avx512 })
        {
            // The sets are tried from narrowest to widest, so the first one this processor lacks
            // ends the loop.
            if (instructions > DeEsserEngine::widestInstructions())
                break;

            SCOPED_TRACE (c.name + " instruction set " + std::to_string (static_cast<int> (instructions)));
            const auto followed = render (c, instructions, false);
            const auto ahead = render (c, instructions, true);
            const auto bytes = sizeof (float) * static_cast<size_t> (followed.audio.getNumSamples());

            EXPECT_TRUE (ahead.tookEveryReading);

            // memcmp compares bits, so even a differing sign of zero or NaN pattern fails.
            for (int ch = 0; ch < c.channels; ++ch)
                EXPECT_EQ (std::memcmp (followed.audio.getReadPointer (ch), ahead.audio.getReadPointer (ch), bytes), 0) << "channel " << ch;

            // Every meter reading of every host block must match exactly.
            EXPECT_EQ (followed.meters, ahead.meters);
        }
}

// The readings hold only for the input gain they were made with: when it moves,
// the engine goes back to following, and says so; too few readings leave the
// loudness where it was. Either way the output stays sound.
TEST (LoudnessAhead, ReadingsThatNoLongerFitAreLetGo)
{
    const AheadCase c { "input_moving", 1, 480, 4800, 0.0f, atRest };
    auto audio = input (c);

    DeEsserEngine engine;
    engine.prepare (rate, 512, 1);
    LoudnessAhead ahead (rate, 0.0f);
    std::vector<LoudnessAhead::Reading> readings;
    ahead.follow (audio.getReadPointer (0), audio.getReadPointer (0), 4800, readings);
    // One reading per 64-sample block: 4800 / 64 = 75.
    ASSERT_EQ (readings.size(), 4800u / 64u);

    // Half of the readings the samples need.
    engine.takeLoudnessAhead (readings.data(), static_cast<int> (readings.size() / 2), ahead.getInputGain());
    // The 37 readings cover 2368 of these 4800 samples, yet the engine still reports taking
    // readings after the block.
    juce::AudioBuffer<float> first (audio.getArrayOfWritePointers(), 1, 0, 4800);
    engine.process (first, {});
    EXPECT_TRUE (engine.isTakingLoudnessAhead());

    DeEsserSettings louder;
    louder.inputDb = 6.0f;
    juce::AudioBuffer<float> second (audio.getArrayOfWritePointers(), 1, 4800, 480);
    engine.process (second, louder);
    // An input gain other than the one the readings were made with sends the engine back to
    // following.
    EXPECT_FALSE (engine.isTakingLoudnessAhead());

    // Both blocks must come out finite across all 5280 samples.
    for (int i = 0; i < 4800 + 480; ++i)
        ASSERT_TRUE (std::isfinite (audio.getSample (0, i))) << i;
}
