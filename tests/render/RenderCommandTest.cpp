// hushlet-render run as a process on generated files: its output must be the
// plug-in's processor driven directly, whatever the format, the settings source
// or the number of jobs; bad inputs must be named and must not stop a batch.

#include "RenderTestSupport.h"

#include "processor/PluginProcessor.h"
#include "render/AudioFileRenderer.h"
#include "render/R128Meter.h"
#include "session/PresetFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rendertest;

namespace
{

// The renderer hands the processor 10 ms at a time.
int renderBlockSize (double sampleRate)
{
    // Gives the block length in frames that the expected audio is processed in. For example 48000
    // Hz gives 480, 44100 Hz gives 441 and 8000 Hz gives 80. Processing in the renderer's block
    // boundaries is what lets the tests compare samples exactly.
    return juce::roundToInt (sampleRate / 100.0);
}

// Each test gets a fresh folder. The tests pass bare names such as "in.wav" on the command line
// and then look for them through file(). Error messages are expected to carry file(name)'s full
// path, so the renderer finds those names in this folder.
class RenderCommandTest : public testing::Test
{
protected:
    // If the folder cannot be made, the fatal failure skips the test body, and TearDown still
    // runs.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    // Names may contain a slash, such as "out-1/take0.wav", to reach the subfolders the renderer
    // writes with --out-dir.
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // Runs the renderer in the test folder. The returned run carries the exit status and the
    // standard output and error text that the tests check.
    RenderRun render (const juce::StringArray& args) const { return runRenderer (args, folder); }

    // Each fixture picks a temp-folder name that does not exist yet, so a folder left by an
    // earlier run cannot be mistaken for this one; TearDown removes it.
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("hushlet-render-test", {}, false);
};

// Every type, mono and stereo, the edge sample rates, and the espeak phrase: the
// rendered file holds exactly what the processor makes of the decoded input,
// encoded by the same writer.
TEST_F (RenderCommandTest, OutputIsTheProcessorDrivenDirectlyInEveryFormat)
{
    // One generated input file. Its type and bits choose the writer, and speech swaps the
    // generated signal for the spoken phrase. The length defaults to 1.5 s.
    struct Case
    {
        const char* name;
        const char* type;
        int bits, channels;
        double sampleRate;
        bool speech;
        double seconds = 1.5;
    };

    // These cover every writer type and both channel counts. The rates run from the lowest
    // accepted (8 kHz) to the highest (192 kHz). The last entry is exactly two of the renderer's
    // chunks long at 48 kHz, so the input ends on a chunk boundary.
    const Case cases[] {
        { "speech.wav", "wav", 16, 1, 48000.0, true },
        { "stereo24.wav", "wav", 24, 2, 44100.0, false },
        { "float.wav", "wav", 32, 2, 96000.0, false },
        { "low-rate.wav", "wav", 16, 1, 8000.0, false },
        { "mono.aiff", "aiff", 24, 1, 48000.0, false },
        { "stereo.flac", "flac", 24, 2, 192000.0, false },
        { "speech16.flac", "flac", 16, 1, 48000.0, true },
        { "stereo.ogg", "ogg", 32, 2, 48000.0, false },
        // Mono in floating point, kept bit for bit: the renderer weighs the loudness
        // ahead of the engine, on another thread. The second ends where a chunk of
        // the renderer's ends.
        { "speech-float.wav", "wav", 32, 1, 48000.0, true },
        { "two-whole-chunks.wav", "wav", 32, 1, 48000.0, false, 2 * AudioFileRenderer::chunkLengthFor (48000.0) / 48000.0 },
    };

    // These are the plain values the option strings below must parse to. The strings "80%" and "90
    // %" give 0.8 and 0.9, "low" gives voice index 0, "Slow" gives speed index 2, and "+3dB" gives
    // 3.
    const Plain settings { { "amount", 0.8f }, { "voice", 0.0f }, { "speed", 2.0f }, { "mix", 0.9f }, { "input", 3.0f } };
    // Case and spacing vary between options, so the parser's tolerance of both is exercised in the
    // same run.
    const juce::StringArray settingArgs { "--amount", "80%", "--voice", "low", "--speed", "Slow",
                                          "--mix", "90 %", "--input", "+3dB" };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The spoken phrase exists only at 48 kHz, so speech cases ignore the case's sample rate,
        // and the next line uses 48 kHz for them.
        const auto source = c.speech ? spokenPhrase().samples : voiceLike (c.channels, c.sampleRate, c.seconds, 0.7f);
        const auto rate = c.speech ? 48000.0 : c.sampleRate;
        ASSERT_TRUE (writeAudio (file (c.name), c.type, source, rate, c.bits));

        auto args = settingArgs;
        // Each case writes "out-" plus its input name, so outputs of earlier cases stay in the
        // folder for the final check for partial files.
        args.addArray ({ c.name, "-o", juce::String ("out-") + c.name, "--quiet" });
        const auto run = render (args);
        // ASSERT stops the whole test at the first case that fails, printing the renderer's
        // standard error.
        ASSERT_EQ (run.exitCode, 0) << run.err;

        // The expected audio starts from the decoded file, not the generated buffer. 16-bit,
        // 24-bit and Vorbis storage change the samples, and the renderer sees the decoded samples
        // too.
        const auto input = readAudio (file (c.name));
        const auto expected = processDirectly (input.samples, rate, settings, renderBlockSize (rate));
        // Vorbis encodes differently when its input comes in other portions, so
        // the expected file is written in the renderer's blocks.
        ASSERT_TRUE (writeAudio (file (juce::String ("expected.") + c.type), c.type, expected, rate, c.bits,
                                 renderBlockSize (rate)));

        // The rendered file is compared with the expected audio after both have gone through the
        // same encoder at the same bit depth.
        const auto rendered = readAudio (file (juce::String ("out-") + c.name));
        EXPECT_EQ (rendered.sampleRate, rate);
        // With no --bits given, the output keeps the input's bit depth.
        EXPECT_EQ (rendered.bits, input.bits);
        EXPECT_TRUE (sameSamples (rendered.samples, readAudio (file (juce::String ("expected.") + c.type)).samples));

        // Floating-point WAV holds the processor's samples themselves.
        if (c.bits == 32 && juce::String (c.type) == "wav")
        {
            // Only 32-bit WAV can hold the processed floats unchanged, so only here is the
            // rendered file compared with the processor's buffer itself.
            EXPECT_TRUE (sameSamples (rendered.samples, expected));
        }

        // The processor did change the file.
        EXPECT_FALSE (sameSamples (rendered.samples, input.samples));
    }

    // Once every case has rendered, no file whose name contains ".partial" may remain in the
    // folder.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.partial*").size(), 0);
}

// The renderer measures each chunk of a file on its second thread while it reads
// a later one, and the last ones after the loop: the report's loudness and peaks
// are those of the whole input and output measured in one go. Every chunk has a
// level of its own, so that one measured twice or left out shows.
TEST_F (RenderCommandTest, ReportMeasuresEveryChunkOnceAndInOrder)
{
    // One input length for the report check. A fractional number of chunks leaves a shorter last
    // chunk.
    struct Case
    {
        const char* name;
        int channels;
        double sampleRate;
        double chunks; // the file's length in the renderer's chunks
    };

    // There are three shapes: full chunks followed by a part, an exact multiple of chunks, and
    // less than one chunk in total.
    const Case cases[] {
        { "three chunks and a part, mono", 1, 48000.0, 3.4 },
        { "two whole chunks, stereo", 2, 44100.0, 2.0 },
        { "part of one chunk", 2, 48000.0, 0.6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // This is the renderer's chunk length in frames at this rate; the level pattern below is
        // laid out on it.
        const int chunk = AudioFileRenderer::chunkLengthFor (c.sampleRate);
        // For example, 3.4 chunks of length chunk gives round(3.4 × chunk) frames.
        const int frames = juce::roundToInt (c.chunks * chunk);
        // The signal is generated 10 ms longer and then trimmed to the exact frame count, so the
        // length does not depend on how seconds round to frames.
        auto source = voiceLike (c.channels, c.sampleRate, frames / c.sampleRate + 0.01, 0.9f);
        source.setSize (c.channels, frames, true);
        // Four distinct gains, so each chunk differs in level from its neighbours.
        const float levels[] { 0.1f, 0.6f, 0.25f, 0.9f };

        // Chunk k is scaled by levels[k % 4], and the last chunk uses only the frames that remain.
        // With 3.4 chunks, the gains are 0.1, 0.6, 0.25 and 0.9, and the fourth chunk is 0.4 of a
        // chunk long.
        for (int start = 0, k = 0; start < frames; start += chunk, ++k)
            source.applyGain (start, std::min (chunk, frames - start), levels[k % 4]);

        const auto output = file ("out.wav");
        // Removing the previous case's output ensures a render that writes nothing cannot pass on
        // an old file.
        output.deleteFile();
        // Float WAV keeps the source exactly, so the reference meter sees what the renderer read.
        ASSERT_TRUE (writeAudio (file ("in.wav"), "wav", source, c.sampleRate, 32));
        const auto run = render ({ "in.wav", "-o", "out.wav", "--json", "--quiet" });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        // With --json, standard output is the report. Its first entry belongs to the only input.
        const auto report = juce::JSON::parse (run.out)["files"][0];

        const auto rendered = readAudio (output).samples;
        ASSERT_EQ (rendered.getNumSamples(), frames);
        // This is the one-pass reference: the whole input and output are given to a single meter
        // in one call. The report's input figures are compared with index 0 and its output figures
        // with index 1.
        R128Meter whole (c.channels, c.sampleRate);
        whole.add (source, &rendered, frames);

        // The tolerances are far below the level step between chunks, so any chunk measured twice
        // or skipped moves the result outside them.
        EXPECT_NEAR (static_cast<double> (report["inputLufs"]), whole.integratedLufs (0), 1.0e-9);
        EXPECT_NEAR (static_cast<double> (report["outputLufs"]), whole.integratedLufs (1), 1.0e-9);
        EXPECT_NEAR (static_cast<double> (report["inputPeakDbfs"]), 20.0 * std::log10 (whole.peak (0)), 1.0e-6);
        EXPECT_NEAR (static_cast<double> (report["outputPeakDbfs"]), 20.0 * std::log10 (whole.peak (1)), 1.0e-6);
    }
}

// The same settings given three ways render the same file: a preset file saved by
// the plug-in, a host state saved by the plug-in, and the options.
TEST_F (RenderCommandTest, PresetFileStateFileAndOptionsGiveTheSameSettings)
{
    const auto phrase = spokenPhrase();
    // 32-bit float input, so every way of giving the settings processes identical samples.
    ASSERT_TRUE (writeAudio (file ("in.wav"), "wav", phrase.samples, phrase.sampleRate, 32));

    // Voice 2 shows as "Air", mix 0.75 as "75 %" and output 1.5 as "+1.5 dB", which the JSON
    // checks below look for.
    const Plain settings { { "amount", 0.35f }, { "voice", 2.0f }, { "speed", 0.0f }, { "mix", 0.75f }, { "input", -3.0f }, { "output", 1.5f } };
    {
        // The processor lives only in this block and serves only to write the preset and the two
        // state files.
        DESSProcessor processor;
        applyPlain (processor, settings);
        // The preset is saved before bypass is switched on, so only the state files carry bypass.
        ASSERT_TRUE (DESSPresetFile::save (processor, file ("mine.deesserpreset")).ok);

        // The host's bypass switch is on in this state; a batch never renders bypassed.
        processor.parameters.getParameter ("bypass")->setValueNotifyingHost (1.0f);
        // The binary state the host would store, written as it comes.
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        ASSERT_TRUE (file ("session.state").replaceWithData (state.getData(), state.getSize()));

        // The same state kept as XML text, as an editor may save it: a byte order
        // mark and white space before the root.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
        // The state must contain XML to be written out as text.
        ASSERT_NE (xml, nullptr);
        const auto text = "\xef\xbb\xbf\n  " + xml->toString().toStdString();
        ASSERT_TRUE (file ("session-text.state").replaceWithData (text.data(), text.size()));
    }

    // Four sources of one set of settings. The options are spelled differently from the earlier
    // test ("35 %", "Air", "fast", "-3.0 dB") and must still match.
    const std::pair<const char*, juce::StringArray> ways[] {
        { "preset file", { "--preset-file", "mine.deesserpreset" } },
        { "state file", { "--state", "session.state" } },
        { "state file as text", { "--state", "session-text.state" } },
        { "options",
          { "--amount", "35 %", "--voice", "Air", "--speed", "fast", "--mix", "75%", "--input", "-3.0 dB", "--output",
            "+1.5 dB" } },
    };

    // One expected buffer serves all four ways, so any difference in the settings they load shows
    // as a sample mismatch.
    const auto expected = processDirectly (phrase.samples, phrase.sampleRate, settings, renderBlockSize (phrase.sampleRate));

    for (const auto& [way, args] : ways)
    {
        SCOPED_TRACE (way);
        // The settings options come first, then the input and output, which is the order every way
        // shares.
        auto all = args;
        all.addArray ({ "in.wav", "-o", "out.wav", "--json", "--quiet" });
        const auto run = render (all);
        ASSERT_EQ (run.exitCode, 0) << run.err;

        const auto json = juce::JSON::parse (run.out);
        // The report shows the settings as display text, whatever source they came from.
        EXPECT_EQ (json["settings"]["voice"].toString(), "Air");
        EXPECT_EQ (json["settings"]["mix"].toString(), "75 %");
        EXPECT_EQ (json["settings"]["output"].toString(), "+1.5 dB");
        // out.wav is overwritten on each pass, so each comparison reads this way's output.
        EXPECT_TRUE (sameSamples (readAudio (file ("out.wav")).samples, expected));
    }
}

TEST_F (RenderCommandTest, FactoryPresetsAreFoundByFullNameTitleOrIndex)
{
    const auto phrase = spokenPhrase();
    ASSERT_TRUE (writeAudio (file ("in.wav"), "wav", phrase.samples, phrase.sampleRate, 32));

    // "Spoken / Stream Mic": amount 0.45, voice Low, speed Slow.
    const auto expected = processDirectly (phrase.samples, phrase.sampleRate,
                                           { { "amount", 0.45f }, { "voice", 0.0f }, { "speed", 2.0f } },
                                           renderBlockSize (phrase.sampleRate));

    // The preset is looked up three ways: by its full name, by its title alone in lower case, and
    // by its index.
    for (const auto* name : { "Spoken / Stream Mic", "stream mic", "9" })
    {
        SCOPED_TRACE (name);
        const auto run = render ({ "--preset", name, "in.wav", "-o", "out.wav", "--quiet" });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_TRUE (sameSamples (readAudio (file ("out.wav")).samples, expected));
    }

    // Options refine a preset.
    const auto run = render ({ "--preset", "9", "--amount", "10%", "in.wav", "-o", "out.wav", "--json", "--quiet" });
    // The preset is chosen by index, and then --amount is given after it.
    ASSERT_EQ (run.exitCode, 0) << run.err;
    // The option replaces the preset's amount.
    EXPECT_EQ (juce::JSON::parse (run.out)["settings"]["amount"].toString(), "10 %");
    // The preset's voice survives the option.
    EXPECT_EQ (juce::JSON::parse (run.out)["settings"]["voice"].toString(), "Low");
}

TEST_F (RenderCommandTest, ParallelJobsWriteExactlyWhatOneJobWrites)
{
    juce::StringArray inputs;

    // Five inputs alternate WAV and FLAC and grow 0.3 s longer each (1.0 s to 2.2 s), so parallel
    // jobs finish at different times.
    for (int i = 0; i < 5; ++i)
    {
        // Names run take0.wav, take1.flac, take2.wav and so on. Outputs keep these names,
        // extension included.
        const auto name = "take" + juce::String (i) + (i % 2 == 0 ? ".wav" : ".flac");
        ASSERT_TRUE (writeAudio (file (name), i % 2 == 0 ? "wav" : "flac", voiceLike (2, 48000.0, 1.0 + 0.3 * i, 0.5f),
                                 48000.0, 24));
        inputs.add (name);
    }

    for (const auto* jobs : { "1", "4" })
    {
        auto args = inputs;
        // Each job count writes to its own folder, so the two runs can be compared file by file.
        args.addArray ({ "--out-dir", juce::String ("out-") + jobs, "--jobs", jobs, "--amount", "90%", "--quiet" });
        const auto run = render (args);
        ASSERT_EQ (run.exitCode, 0) << run.err;
    }

    for (const auto& name : inputs)
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock one, many;
        ASSERT_TRUE (file ("out-1/" + name).loadFileAsData (one));
        ASSERT_TRUE (file ("out-4/" + name).loadFileAsData (many));
        // The size check rules out two empty or header-only files matching each other.
        EXPECT_GT (one.getSize(), 1000u);
        // The outputs must be identical byte for byte, not just close in samples.
        EXPECT_TRUE (one == many);
    }
}

// One batch with every kind of bad input and one good file: each bad file gets a
// sentence that names it, the good one is rendered, and the exit status says
// that inputs failed.
TEST_F (RenderCommandTest, BadInputsAreNamedAndTheRestOfTheBatchRuns)
{
    // The single valid input, one second of 48 kHz stereo.
    ASSERT_TRUE (writeAudio (file ("good.wav"), "wav", voiceLike (2, 48000.0, 1.0, 0.5f), 48000.0, 16));
    // A zero-byte file.
    ASSERT_TRUE (file ("empty.wav").create());
    ASSERT_TRUE (file ("notes.wav").replaceWithText ("These are not samples.\n"));
    // A valid WAV with six channels, more than the two allowed.
    ASSERT_TRUE (writeAudio (file ("six.wav"), "wav", voiceLike (6, 48000.0, 0.2, 0.5f), 48000.0, 16));
    // 4000 Hz is below the 8 kHz floor. The next file, at 384000 Hz, is above the 192 kHz ceiling.
    ASSERT_TRUE (writeAudio (file ("slow.wav"), "wav", voiceLike (1, 4000.0, 0.5, 0.5f), 4000.0, 16));
    ASSERT_TRUE (writeAudio (file ("fast.wav"), "wav", voiceLike (1, 384000.0, 0.1, 0.5f), 384000.0, 16));
    // A valid header with zero frames.
    ASSERT_TRUE (writeAudio (file ("nothing.wav"), "wav", juce::AudioBuffer<float> (2, 0), 48000.0, 16));

    {
        juce::MemoryBlock whole;
        ASSERT_TRUE (writeAudio (file ("whole.wav"), "wav", voiceLike (2, 48000.0, 1.0, 0.5f), 48000.0, 16));
        ASSERT_TRUE (file ("whole.wav").loadFileAsData (whole));
        // Keeping only the first half of the bytes leaves a header that promises more audio than
        // the file holds.
        ASSERT_TRUE (file ("cut.wav").replaceWithData (whole.getData(), whole.getSize() / 2));

        ASSERT_TRUE (writeAudio (file ("whole.flac"), "flac", voiceLike (2, 48000.0, 1.0, 0.5f), 48000.0, 16));
        juce::MemoryBlock wholeFlac;
        ASSERT_TRUE (file ("whole.flac").loadFileAsData (wholeFlac));
        // The FLAC loses its last 100 bytes.
        ASSERT_TRUE (file ("cut.flac").replaceWithData (wholeFlac.getData(), wholeFlac.getSize() - 100));
    }

    // Floating-point samples that are not numbers: rendered as silence, with a warning.
    auto broken = voiceLike (1, 48000.0, 1.0, 0.5f);
    // One NaN and one infinity, so the report must count exactly 2 non-finite samples.
    broken.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    broken.setSample (0, 200, std::numeric_limits<float>::infinity());
    // 32-bit float WAV is needed, because integer samples cannot hold these values.
    ASSERT_TRUE (writeAudio (file ("nan.wav"), "wav", broken, 48000.0, 32));

    // Each bad file is paired with the text its error must contain. The part before ";" must
    // directly follow the quoted path.
    const struct
    {
        const char* name;
        const char* says;
    } bad[] {
        { "missing.wav", "could not be found" },
        { "empty.wav", "is empty" },
        { "notes.wav", "is not a WAV, AIFF, FLAC, Ogg Vorbis or MP3 file" },
        { "six.wav", "has 6 channels; only mono and stereo" },
        { "slow.wav", "has a sample rate of 4000 Hz; sample rates from 8 kHz to 192 kHz" },
        { "fast.wav", "has a sample rate of 384000 Hz" },
        { "nothing.wav", "has no audio in it" },
        { "cut.wav", "is cut short" },
        { "cut.flac", "is cut short" },
    };

    // good.wav and nan.wav come first. The test reads nan.wav's entry at index 1, so the report
    // keeps command-line order even with three jobs.
    juce::StringArray args { "good.wav", "nan.wav", "--out-dir", "out", "--json", "--quiet", "--jobs", "3" };
    for (const auto& b : bad)
        args.add (b.name);

    const auto run = render (args);
    // Status 3 means some inputs failed while the others were rendered.
    EXPECT_EQ (run.exitCode, 3) << run.err;

    const auto json = juce::JSON::parse (run.out);
    ASSERT_TRUE (json["files"].isArray()) << run.out;
    // good.wav and nan.wav both count as rendered. Non-finite samples produce a warning, not a
    // failure.
    EXPECT_EQ (static_cast<int> (json["rendered"]), 2);
    EXPECT_EQ (static_cast<int> (json["failed"]), static_cast<int> (std::size (bad)));

    for (const auto& b : bad)
    {
        SCOPED_TRACE (b.name);
        // An error sentence opens with the input's full path in quotes, followed by a space.
        const auto sentence = "\"" + file (b.name).getFullPathName() + "\" ";
        // For example, six.wav needs the quoted path followed by "has 6 channels". The next check
        // looks for the whole text, clause included.
        EXPECT_TRUE (run.err.contains (sentence + juce::String (b.says).upToFirstOccurrenceOf (";", false, false)))
            << run.err;
        EXPECT_TRUE (run.err.contains (b.says)) << run.err;
        // No output may appear for a failed input, not even a partial one.
        EXPECT_FALSE (file ("out/" + juce::String (b.name)).exists());
    }

    // One second at 48 kHz is 48000 frames, comfortably above the 40000 checked.
    EXPECT_GT (readAudio (file ("out/good.wav")).samples.getNumSamples(), 40000);

    const auto nan = json["files"][1];
    EXPECT_TRUE (static_cast<bool> (nan["ok"]));
    EXPECT_EQ (static_cast<int> (nan["nonFiniteSamples"]), 2);
    const auto rendered = readAudio (file ("out/nan.wav")).samples;
    // Every written sample must be a finite number.
    for (int i = 0; i < rendered.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (rendered.getSample (0, i))) << i;

    // Temporary outputs are gone from the output folder after a batch with failures and parallel
    // jobs.
    EXPECT_EQ (file ("out").findChildFiles (juce::File::findFiles, false, "*partial*").size(), 0);
}

// Command lines that cannot be used stop before anything is written, with status 2.
TEST_F (RenderCommandTest, UnusableCommandLinesAreRefusedBeforeAnythingIsWritten)
{
    ASSERT_TRUE (writeAudio (file ("in.wav"), "wav", voiceLike (1, 48000.0, 0.5, 0.5f), 48000.0, 16));
    ASSERT_TRUE (writeAudio (file ("two.wav"), "wav", voiceLike (1, 48000.0, 0.5, 0.5f), 48000.0, 16));
    // An empty file with the same name as in.wav in a subfolder. With --out-dir, both inputs would
    // go to out/in.wav.
    ASSERT_TRUE (file ("other/in.wav").create());
    // The preset XML stops in the middle of its first parameter.
    ASSERT_TRUE (file ("broken.deesserpreset").replaceWithText ("<DeEsser program=\"0\"><PARAM id=\"amount\""));
    // Well-formed XML whose root does not belong to this plug-in.
    ASSERT_TRUE (file ("foreign.state").replaceWithText ("<OtherPlugin/>"));
    // An overlong form of the null character, after white space: the framework's
    // strings are sized by characters and copied by bytes, so trimming that text
    // as a string would overrun the copy (found by fuzzing).
    ASSERT_TRUE (file ("overlong.state").replaceWithData (" < a=\"b\xe0\x80\x80\"-7.5\"/><P", 20));

    juce::MemoryBlock before;
    // This copy of in.wav's bytes shows afterwards that no case, including "-o in.wav" and
    // "--out-dir .", touched the input.
    ASSERT_TRUE (file ("in.wav").loadFileAsData (before));

    // Each command line is paired with text its error must contain. The last two use a format and
    // an option that do not exist.
    const std::pair<juce::StringArray, const char*> cases[] {
        { { "in.wav" }, "-o FILE for one input, or --out-dir DIR" },
        { { "in.wav", "-o", "x.wav", "--amount", "150%" }, "--amount: 150% is outside 0 % to 100 %" },
        { { "in.wav", "-o", "x.wav", "--input", "-30dB" }, "--input: -30dB is outside -24.0 dB to +24.0 dB" },
        { { "in.wav", "-o", "x.wav", "--mix", "lots" }, "--mix: \"lots\" is not a number" },
        { { "in.wav", "-o", "x.wav", "--voice", "loud" }, "is not one of Low, High, Air" },
        { { "in.wav", "-o", "x.wav", "--preset", "Nope" }, "\"Nope\" is not a factory preset" },
        { { "in.wav", "-o", "x.wav", "--preset", "14" }, "\"14\" is not a factory preset" },
        { { "in.wav", "-o", "x.wav", "--preset-file", "broken.deesserpreset" }, "is damaged or incomplete, so it was not loaded." },
        { { "in.wav", "-o", "x.wav", "--state", "foreign.state" }, "is not a saved state of Hushlet De-Esser" },
        { { "in.wav", "-o", "x.wav", "--state", "overlong.state" }, "is damaged or incomplete" },
        { { "in.wav", "-o", "x.wav", "--preset", "1", "--state", "foreign.state" }, "excludes" },
        { { "in.wav", "two.wav", "-o", "x.wav" }, "use --out-dir for several" },
        { { "in.wav", "-o", "in.wav" }, "is an input file; inputs are never overwritten" },
        { { "in.wav", "--out-dir", "." }, "is an input file; inputs are never overwritten" },
        { { "in.wav", "other/in.wav", "--out-dir", "out" }, "would both be written to" },
        { { "in.wav", "-o", "x.flac", "--format", "ogg" }, "does not match the output file's extension" },
        { { "in.wav", "-o", "x.flac", "--bits", "32" }, "FLAC files hold 16 to 24 bits" },
        { { "in.wav", "-o", "x.wav", "--format", "mp3" }, "--format" },
        { { "in.wav", "-o", "x.wav", "--wet", "1" }, "--wet" },
    };

    for (const auto& [args, says] : cases)
    {
        SCOPED_TRACE (args.joinIntoString (" "));
        const auto run = render (args);
        // Every one of these is refused with status 2, the status for command-line errors.
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_TRUE (run.err.contains (says)) << run.err;
        // None of the outputs the cases name may appear.
        EXPECT_FALSE (file ("x.wav").exists() || file ("x.flac").exists() || file ("out/in.wav").exists());
    }

    juce::MemoryBlock after;
    ASSERT_TRUE (file ("in.wav").loadFileAsData (after));
    // in.wav's bytes are unchanged after all the refused runs.
    EXPECT_TRUE (before == after);
}

TEST_F (RenderCommandTest, AnOutputThatCannotBeWrittenIsAWriteFailure)
{
    ASSERT_TRUE (writeAudio (file ("in.wav"), "wav", voiceLike (1, 48000.0, 0.5, 0.5f), 48000.0, 16));
    // A plain file sits where the output's folder would have to be, so the write fails only after
    // rendering.
    ASSERT_TRUE (file ("blocker").replaceWithText ("a file where a folder is needed"));

    const auto run = render ({ "in.wav", "-o", "blocker/out.wav", "--quiet" });
    // Status 4 is a write failure, distinct from 2 (command line) and 3 (input).
    EXPECT_EQ (run.exitCode, 4) << run.err;
    // The message quotes the output's full path.
    EXPECT_TRUE (run.err.contains ("\"" + file ("blocker/out.wav").getFullPathName() + "\" could not be written")) << run.err;
}

TEST_F (RenderCommandTest, ConvertsTypeAndBitDepthOnRequest)
{
    const auto phrase = spokenPhrase();
    ASSERT_TRUE (writeAudio (file ("in.wav"), "wav", phrase.samples, phrase.sampleRate, 16));

    // --format flac with --out-dir turns in.wav into out/in.flac, and --bits raises the 16-bit
    // input to 24 bits.
    const auto run = render ({ "in.wav", "--out-dir", "out", "--format", "flac", "--bits", "24", "--quiet" });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto flac = readAudio (file ("out/in.flac"));
    EXPECT_EQ (flac.bits, 24);
    // Converting does not change the frame count.
    EXPECT_EQ (flac.samples.getNumSamples(), phrase.samples.getNumSamples());

    // Float WAV into AIFF, which cannot hold 32 bits: the nearest it can, with a note.
    ASSERT_TRUE (writeAudio (file ("float.wav"), "wav", phrase.samples, phrase.sampleRate, 32));
    // The .aiff extension alone chooses the type. The input is 32-bit float, which AIFF is not
    // given here.
    const auto converted = render ({ "float.wav", "-o", "float.aiff", "--quiet" });
    ASSERT_EQ (converted.exitCode, 0) << converted.err;
    // 32 bits falls back to 24, the nearest depth the writer accepts for AIFF.
    EXPECT_EQ (readAudio (file ("float.aiff")).bits, 24);
    // The note goes to standard output and is printed despite --quiet.
    EXPECT_TRUE (converted.out.contains ("written with 24-bit samples")) << converted.out;
}

TEST_F (RenderCommandTest, SummaryAndHelpTellWhatAUserNeeds)
{
    const auto phrase = spokenPhrase();
    ASSERT_TRUE (writeAudio (file ("in.wav"), "wav", phrase.samples, phrase.sampleRate, 24));

    const auto run = render ({ "in.wav", "-o", "out.wav", "--json", "--quiet", "--amount", "100%" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    // The first and only file's report.
    const auto report = juce::JSON::parse (run.out)["files"][0];

    // The phrase is at 48 kHz, so the duration is its frame count divided by 48000.
    EXPECT_NEAR (static_cast<double> (report["durationSeconds"]), phrase.samples.getNumSamples() / 48000.0, 1.0e-9);
    // The phrase is written as 24-bit, so the read-back peak may differ slightly from the
    // source's. The tolerance is 0.01 dB.
    EXPECT_NEAR (static_cast<double> (report["inputPeakDbfs"]), 20.0 * std::log10 (phrase.samples.getMagnitude (0, 0, phrase.samples.getNumSamples())), 0.01);
    // These are wide bounds that only check the input loudness is a plausible speech level.
    EXPECT_LT (static_cast<double> (report["inputLufs"]), -10.0);
    EXPECT_GT (static_cast<double> (report["inputLufs"]), -40.0);
    // A spoken phrase full of "s" at full strength: clearly cut, and quieter out.
    EXPECT_LT (static_cast<double> (report["deepestReductionDb"]), -6.0);
    // The mean reduction must be a real cut, more than 1 dB.
    EXPECT_LT (static_cast<double> (report["meanReductionDb"]), -1.0);
    // Both values are negative in dB, so the deepest reduction is at most the mean reduction.
    EXPECT_LE (static_cast<double> (report["deepestReductionDb"]), static_cast<double> (report["meanReductionDb"]));
    EXPECT_LT (static_cast<double> (report["outputLufs"]), static_cast<double> (report["inputLufs"]));
    // The render must run faster than real time.
    EXPECT_GT (static_cast<double> (report["timesRealTime"]), 1.0);

    const auto help = render ({ "--help" });
    // --help succeeds with status 0 and no input.
    EXPECT_EQ (help.exitCode, 0);

    for (const auto* expected : { "--amount", "0 % to 100 % (default 50 %)", "--voice", "Low, High, Air (default High)",
                                  "--speed", "Fast, Medium, Slow", "--mix", "--input", "-24.0 dB to +24.0 dB",
                                  "--output", "--listen", "--preset", "--preset-file", "--state", "--format", "--bits",
                                  "--jobs", "--json", "--out-dir", "-o", "--version", "--loudness", "two passes", "--peak",
                                  "--files-from", "--skip-existing", "--append-report",
                                  "Reads WAV, AIFF, FLAC, Ogg Vorbis and MP3 files, and a WAV stream from standard input",
                                  "writes WAV, AIFF, FLAC and Ogg Vorbis files, and a WAV stream to standard output" })
        EXPECT_TRUE (help.out.contains (expected)) << expected;

    // The man page documents every option --help lists.
    const auto manPage = juce::File (HUSHLET_SOURCE_DIR).getChildFile ("packaging/hushlet-render.1").loadFileAsString().replace ("\\-", "-");
    // Every "--" word in the help text is gathered to check it against the man page.
    juce::StringArray tokens;
    // Turning ",=:()" into spaces splits forms such as "--jobs=N" or "(--amount)" into bare option
    // names.
    tokens.addTokens (help.out.replaceCharacters (",=:()", "     "), " \n", {});

    for (const auto& token : tokens)
    {
        // A lone "--" is skipped. Only real option names are checked.
        if (token.startsWith ("--") && token.length() > 2)
        {
            // The man page sets each option in bold between \fB and \fR. Its "\-" was already
            // turned into "-", so the help's spelling matches.
            EXPECT_TRUE (manPage.contains ("fB" + token + "\\fR")) << token << " is missing from the man page";
        }
    }

    const auto version = render ({ "--version" });
    EXPECT_EQ (version.exitCode, 0);
    // The version line is "hushlet-render " followed by the trimmed contents of the source tree's
    // VERSION file.
    EXPECT_EQ (version.out.trim(), "hushlet-render " + juce::File (HUSHLET_SOURCE_DIR).getChildFile ("VERSION").loadFileAsString().trim());
}

} // namespace
