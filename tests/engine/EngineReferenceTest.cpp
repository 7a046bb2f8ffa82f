// Pins the engine's output bit for bit. The spoken phrase runs through a table of
// settings (every voice and speed, moving controls, listen, bypass, gains, mono
// and stereo, several block sizes, non-finite input) and every output sample and
// every meter reading is compared with a reference stored from a known-good build.
//
// Speed work on the engine must keep every value it computes the same; this test
// is what says so. After a deliberate change of the sound, write a new reference:
//
//   HUSHLET_WRITE_ENGINE_REFERENCE=1 ./build/tests/HushletTests --gtest_filter='*EngineReference*'
//
// and say why in the commit.

#include "engine/DeEsserEngine.h"
#include "support/TestSignals.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace
{

// Output and meters are described one second of audio at a time.
constexpr double rate = 48000.0;
constexpr int secondLength = 48000;

// HUSHLET_TEST_DATA_DIR is a build-time macro giving the test data directory.
const juce::File referenceFile { juce::String (HUSHLET_TEST_DATA_DIR) + "/engine-reference.txt" };

bool writingReference()
{
    // Only the variable's presence is checked, so any value, even an empty one, turns on writing.
    return std::getenv ("HUSHLET_WRITE_ENGINE_REFERENCE") != nullptr;
}

// preparedBlock is passed to prepare and hostBlock is the length of the buffers given to process;
// hostBlock may exceed preparedBlock, as in 4096 against 512.
struct ReferenceCase
{
    std::string name;
    int channels;
    int preparedBlock;
    int hostBlock;
    // The settings for the block that starts at the sample.
    std::function<DeEsserSettings (int sample)> settingsAt;
    // Samples replaced by non-finite values before processing.
    bool nonFinite = false;
};

// Lets gtest print a case by its name when a check fails.
void PrintTo (const ReferenceCase& c, std::ostream* os) { *os << c.name; }

DeEsserSettings withVoice (int voice, int speed)
{
    DeEsserSettings s;
    s.amount = 0.8f;
    s.voice = voice;
    s.speed = speed;
    return s;
}

// Nine fixed voice and speed cases plus twelve named ones, 21 in all; each name must be unique,
// since it prefixes the case's lines in the reference file and names the test.
std::vector<ReferenceCase> referenceCases()
{
    std::vector<ReferenceCase> cases;
    const char* voiceNames[] = { "low", "high", "air" };
    const char* speedNames[] = { "fast", "medium", "slow" };

    for (int v = 0; v < 3; ++v)
        for (int s = 0; s < 3; ++s)
        {
            cases.push_back ({ std::string ("voice_") + voiceNames[v] + "_" + speedNames[s], 2, 64, 64, [v, s] (int)
                               {
                                   return withVoice (v, s);
                               } });
        }

    cases.push_back ({ "amount_moving", 2, 64, 64, [] (int sample)
                       {
                           DeEsserSettings s;
                           // 0 -> 1 -> 0 over the phrase, a new value every block.
                           const float phase = static_cast<float> (sample) / (3.5f * secondLength);
                           // The amount rises from 0 to 1 over the first 3.5 s (168000 samples)
                           // and falls back to 0 at 7 s; sample 84000 gives 0.5.
                           s.amount = phase < 1.0f ? phase : std::max (0.0f, 2.0f - phase);
                           return s;
                       } });
    cases.push_back ({ "mix_moving", 2, 64, 64, [] (int sample)
                       {
                           DeEsserSettings s;
                           s.amount = 0.9f;
                           // The mix swings between 0 and 1 with a period of pi seconds, starting
                           // at 1.
                           s.mix = 0.5f + 0.5f * std::cos (static_cast<float> (sample) / secondLength * 2.0f);
                           return s;
                       } });
    cases.push_back ({ "voice_switching", 2, 64, 64, [] (int sample)
                       {
                           DeEsserSettings s;
                           s.amount = 0.7f;
                           // Voice 0 for the first 2 s, voice 2 until 4 s, then voice 1; the speed
                           // changes from 2 to 0 at 3 s.
                           s.voice = sample < 2 * secondLength ? 0 : sample < 4 * secondLength ? 2
                                                                                               : 1;
                           s.speed = sample < 3 * secondLength ? 2 : 0;
                           return s;
                       } });
    cases.push_back ({ "listen", 2, 64, 64, [] (int sample)
                       {
                           DeEsserSettings s;
                           s.amount = 0.6f;
                           s.listen = sample >= secondLength && sample < 5 * secondLength;
                           return s;
                       } });
    cases.push_back ({ "bypass", 2, 512, 512, [] (int sample)
                       {
                           DeEsserSettings s;
                           // Bypassed from 1 s to 3 s and from 6 s on, so the cross-fade runs in
                           // both directions.
                           s.bypass = (sample >= secondLength && sample < 3 * secondLength) || sample >= 6 * secondLength;
                           return s;
                       } });
    cases.push_back ({ "gains_and_limiter", 2, 256, 256, [] (int sample)
                       {
                           DeEsserSettings s;
                           s.inputDb = sample < 3 * secondLength ? 9.0f : -12.0f;
                           // For the first 3 s the gains are +9 in and -6 out; after that, -12 in
                           // and +24 out, which drives the limiter.
                           s.outputDb = sample < 3 * secondLength ? -6.0f : 24.0f;
                           return s;
                       } });
    cases.push_back ({ "mono", 1, 64, 64, [] (int)
                       {
                           DeEsserSettings s;
                           s.amount = 1.0f;
                           s.speed = 0;
                           return s;
                       } });
    cases.push_back ({ "mono_listen_mix", 1, 64, 64, [] (int sample)
                       {
                           DeEsserSettings s;
                           s.listen = true;
                           s.mix = sample < 4 * secondLength ? 0.4f : 1.0f;
                           return s;
                       } });
    // Host blocks of one sample, so settingsAt is called for every sample, and the amount changes
    // at 3 s.
    cases.push_back ({ "block_1", 2, 512, 1, [] (int sample)
                       {
                           DeEsserSettings s;
                           s.amount = sample < 3 * secondLength ? 0.3f : 0.9f;
                           s.voice = 2;
                           return s;
                       } });
    cases.push_back ({ "block_4096", 2, 4096, 4096, [] (int)
                       {
                           return withVoice (1, 1);
                       } });
    // Host buffers of 4096 on an engine prepared for 512.
    cases.push_back ({ "block_4096_in_chunks_of_512", 2, 512, 4096, [] (int sample)
                       {
                           auto s = withVoice (0, 2);
                           s.mix = sample < 2 * secondLength ? 1.0f : 0.7f;
                           return s;
                       } });
    cases.push_back ({ "non_finite_input", 2, 64, 64, [] (int)
                       {
                           return withVoice (1, 0);
                       },
                       true });

    return cases;
}

/** The phrase on two different channels: the right one later and quieter, so
    the two lanes of every stage see different signals. */
juce::AudioBuffer<float> phrase (int channels)
{
    const auto mono = testsupport::loadTestPhrase();
    juce::AudioBuffer<float> buffer (channels, static_cast<int> (mono.size()));

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        buffer.setSample (0, i, mono[static_cast<size_t> (i)]);

        if (channels > 1)
            buffer.setSample (1, i, i >= 37 ? 0.7f * mono[static_cast<size_t> (i - 37)] : 0.0f);
    }

    return buffer;
}

struct Rendered
{
    juce::AudioBuffer<float> audio;
    std::vector<float> meters; // after every block: reduction, input peaks, output peaks
};

Rendered render (const ReferenceCase& c, DeEsserEngine::Instructions instructions)
{
    // The phrase is filled into r.audio and processed in place there.
    Rendered r { phrase (c.channels), {} };
    auto& audio = r.audio;

    if (c.nonFinite)
        for (int i = 1000; i < audio.getNumSamples(); i += 9973)
            for (int ch = 0; ch < c.channels; ++ch)
                audio.setSample (ch, i + ch, (i / 9973) % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : -std::numeric_limits<float>::infinity());

    DeEsserEngine engine;
    engine.prepare (rate, c.preparedBlock, c.channels);
    engine.useInstructions (instructions);

    for (int start = 0; start < audio.getNumSamples(); start += c.hostBlock)
    {
        const int n = std::min (c.hostBlock, audio.getNumSamples() - start);
        // A view of samples start to start + n of the whole buffer, so process writes back into
        // r.audio.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), c.channels, start, n);
        engine.process (block, c.settingsAt (start));

        // The readings after each block, taken in a fixed order: reduction, then each channel's
        // input and output peak; exchange clears them, so each entry covers that block alone.
        r.meters.push_back (engine.reductionDb.exchange (0.0f));

        for (int ch = 0; ch < c.channels; ++ch)
        {
            r.meters.push_back (engine.inputPeak[ch].exchange (0.0f));
            r.meters.push_back (engine.outputPeak[ch].exchange (0.0f));
        }
    }

    return r;
}

juce::String digest (const void* data, size_t bytes)
{
    // The first 16 hex digits of a SHA-256 over the raw float bytes, so any bit difference changes
    // it, including -0 against +0 or a different NaN payload.
    return juce::SHA256 (data, bytes).toHexString().substring (0, 16);
}

juce::String bits (float x)
{
    juce::uint32 u;
    std::memcpy (&u, &x, sizeof (u));
    // The float's bit pattern as eight zero-padded hex digits; 1.0f gives 3f800000.
    return juce::String::toHexString (static_cast<int> (u)).paddedLeft ('0', 8);
}

/** One line per second of audio and channel (its digest and its first sample's
    bits, so that a difference shows where it starts), and one for the meters. */
juce::StringArray describe (const ReferenceCase& c, const Rendered& r)
{
    juce::StringArray lines;

    for (int ch = 0; ch < r.audio.getNumChannels(); ++ch)
        for (int start = 0; start < r.audio.getNumSamples(); start += secondLength)
        {
            // The last second of a channel may be shorter than 48000 samples.
            const int n = std::min (secondLength, r.audio.getNumSamples() - start);
            const float* samples = r.audio.getReadPointer (ch, start);
            lines.add (juce::String (c.name.c_str()) + " channel " + juce::String (ch) + " second " + juce::String (start / secondLength)
                       + " " + digest (samples, sizeof (float) * static_cast<size_t> (n)) + " " + bits (samples[0]));
        }

    lines.add (juce::String (c.name.c_str()) + " meters " + juce::String (static_cast<int> (r.meters.size())) + " "
               + digest (r.meters.data(), sizeof (float) * r.meters.size()));
    return lines;
}

juce::String keyOf (const juce::String& line)
{
    // The key of the meter line drops the count and digest, so that a changed count is reported as
    // a differing line rather than a missing one.
    if (line.contains (" meters "))
        return line.upToFirstOccurrenceOf (" meters ", false, false) + " meters";

    // Drops the last two space-separated fields, the digest and the bits, leaving the case name,
    // channel and second as the key.
    return line.upToLastOccurrenceOf (" ", false, false).upToLastOccurrenceOf (" ", false, false);
}

class EngineReference : public ::testing::TestWithParam<ReferenceCase>
{
};

TEST_P (EngineReference, EveryOutputSampleAndMeterReadingIsUnchanged)
{
    const auto& c = GetParam();
    const auto lines = describe (c, render (c, DeEsserEngine::Instructions::baseline));

    if (writingReference())
    {
        // In writing mode, this case's lines are replaced in the file while every other case's
        // lines are kept; the header goes in only when the file is empty.
        auto text = referenceFile.existsAsFile() ? referenceFile.loadFileAsString() : juce::String();

        if (text.isEmpty())
            text = "# Engine output reference: per case, channel and second of the spoken phrase, the first 16\n"
                   "# hex digits of the SHA-256 of the samples and the bits of the first sample; then the\n"
                   "# number and digest of the meter readings. Written by EngineReferenceTest.\n";

        juce::StringArray kept;
        kept.addLines (text);
        kept.removeEmptyStrings();

        // Walks backwards so that removing a line does not shift any index still to be visited.
        for (int i = kept.size(); --i >= 0;)
            if (kept[i].startsWith (juce::String (c.name.c_str()) + " "))
                kept.remove (i);

        kept.addArray (lines);
        ASSERT_TRUE (referenceFile.replaceWithText (kept.joinIntoString ("\n") + "\n"));
        // Skipped, so that a writing run is not reported as a passing check.
        GTEST_SKIP() << "reference written for " << c.name;
    }

    std::map<juce::String, juce::String> stored;
    {
        juce::StringArray storedLines;
        // A missing file loads as empty text, which the size check below turns into a failure.
        storedLines.addLines (referenceFile.loadFileAsString());

        for (const auto& line : storedLines)
            if (line.startsWith (juce::String (c.name.c_str()) + " "))
                stored[keyOf (line)] = line;
    }

    // Equal counts catch seconds or channels that were added or lost, e.g. after a change in the
    // phrase's length.
    ASSERT_EQ (stored.size(), static_cast<size_t> (lines.size())) << "no complete reference for " << c.name << " in " << referenceFile.getFullPathName();

    // Reported in order, so the first line that differs is where the change starts.
    for (const auto& line : lines)
    {
        const auto found = stored.find (keyOf (line));
        ASSERT_NE (found, stored.end()) << "not in the reference: " << line;
        EXPECT_EQ (found->second, line);
    }

    // The loops compiled for wider instructions, those the processor has, must give
    // the same bits as baseline x86-64.
    using Instructions = DeEsserEngine::Instructions;

    if (DeEsserEngine::widestInstructions() == Instructions::baseline)
        GTEST_SKIP() << "this processor runs only the baseline loops";

    for (const auto instructions : { Instructions::avx2, Instructions::avx512 })
    {
        // Relies on the enum's order: the loop stops at the first instruction set wider than the
        // processor has.
        if (instructions > DeEsserEngine::widestInstructions())
            break;

        // The whole description must match the baseline's, every second and the meters alike.
        EXPECT_EQ (describe (c, render (c, instructions)), lines) << "instruction set " << static_cast<int> (instructions);
    }
}

INSTANTIATE_TEST_SUITE_P (Settings, EngineReference, ::testing::ValuesIn (referenceCases()),
                          [] (const auto& info)
                          {
                              return info.param.name;
                          });

} // namespace

namespace
{

/** The phrase's first seconds through an engine prepared for the channels, every
    channel the same; the audio and the readings of channel 0's meters. */
Rendered renderAlike (int channels, const ReferenceCase& c, DeEsserEngine::Instructions instructions)
{
    const auto source = testsupport::loadTestPhrase();
    // At most the first three seconds of the phrase.
    const int length = std::min (static_cast<int> (source.size()), 3 * secondLength);
    Rendered r { juce::AudioBuffer<float> (channels, length), {} };

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            r.audio.setSample (ch, i, c.nonFinite && i % 4999 == 1000 ? std::numeric_limits<float>::quiet_NaN() : source[static_cast<size_t> (i)]);

    DeEsserEngine engine;
    engine.prepare (rate, c.preparedBlock, channels);
    engine.useInstructions (instructions);

    for (int start = 0; start < length; start += c.hostBlock)
    {
        juce::AudioBuffer<float> block (r.audio.getArrayOfWritePointers(), channels, start, std::min (c.hostBlock, length - start));
        engine.process (block, c.settingsAt (start));
        // Only the reduction and channel 0's peaks are recorded, so mono and stereo give readings
        // of the same length.
        r.meters.push_back (engine.reductionDb.exchange (0.0f));
        r.meters.push_back (engine.inputPeak[0].exchange (0.0f));
        r.meters.push_back (engine.outputPeak[0].exchange (0.0f));
    }

    return r;
}

} // namespace

// A mono block runs its channel through the stateful stages' left and right lanes
// alike, and four frames a vector through the stages without state: it must give,
// bit for bit, what the stereo path gives for two equal channels, whatever the
// block length (whole fours or not) and with every stage moving.
TEST (EngineMono, EqualsTheStereoPathWithBothChannelsAlike)
{
    // Block lengths of 97, 7, 13, 5, 3 and 250 leave both whole fours and remainders, and each
    // case moves a different control.
    const ReferenceCase cases[] {
        { "amount_moving_blocks_of_97", 1, 97, 97, [] (int sample)
          {
              DeEsserSettings s;
              s.amount = std::min (1.0f, static_cast<float> (sample) / (2.0f * secondLength));
              return s;
          } },
        { "block_1", 1, 512, 1, [] (int)
          {
              return withVoice (2, 0);
          } },
        { "listen_and_mix_blocks_of_7", 1, 7, 7, [] (int sample)
          {
              DeEsserSettings s;
              s.listen = sample >= secondLength;
              s.mix = sample < 2 * secondLength ? 0.3f : 1.0f;
              return s;
          } },
        { "bypass_fading_blocks_of_13", 1, 13, 13, [] (int sample)
          {
              DeEsserSettings s;
              s.bypass = sample >= secondLength && sample < 2 * secondLength;
              return s;
          } },
        { "gains_into_the_limiter_blocks_of_250", 1, 250, 250, [] (int sample)
          {
              DeEsserSettings s;
              s.inputDb = 9.0f;
              s.outputDb = sample < secondLength ? -6.0f : 24.0f;
              return s;
          } },
        { "voice_retuning_host_blocks_of_3", 1, 64, 3, [] (int sample)
          {
              return withVoice (sample < secondLength ? 0 : 2, sample < 2 * secondLength ? 2 : 0);
          } },
        { "non_finite_blocks_of_5", 1, 5, 5, [] (int)
          {
              return withVoice (1, 1);
          },
          true },
    };

    using Instructions = DeEsserEngine::Instructions;

    for (const auto& c : cases)
        for (const auto instructions : { Instructions::baseline, Instructions::avx2, Instructions::avx512 })
        {
            // Sets wider than the processor has are skipped, relying on the enum's order.
            if (instructions > DeEsserEngine::widestInstructions())
                break;

            SCOPED_TRACE (c.name + " instruction set " + std::to_string (static_cast<int> (instructions)));
            const auto mono = renderAlike (1, c, instructions);
            const auto stereo = renderAlike (2, c, instructions);
            const auto bytes = sizeof (float) * static_cast<size_t> (mono.audio.getNumSamples());

            // Mono channel 0 must equal stereo channel 0, the two stereo channels must equal each
            // other, and the meter readings must match.
            EXPECT_EQ (std::memcmp (mono.audio.getReadPointer (0), stereo.audio.getReadPointer (0), bytes), 0);
            EXPECT_EQ (std::memcmp (stereo.audio.getReadPointer (0), stereo.audio.getReadPointer (1), bytes), 0);
            EXPECT_EQ (mono.meters, stereo.meters);
        }
}
