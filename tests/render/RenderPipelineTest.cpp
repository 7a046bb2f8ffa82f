// hushlet-render where other programs surround it: WAV streams on standard input
// and output (of known and unknown length, and ending early), MP3 input, a
// loudness target, and batches that are interrupted and run again.

#include "RenderTestSupport.h"

#include "render/LoudnessMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace rendertest;

namespace
{

int renderBlockSize (double sampleRate)
{
    return juce::roundToInt (sampleRate / 100.0);
}

double peakDbOf (const juce::AudioBuffer<float>& audio)
{
    float peak = 0.0f;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        peak = std::max (peak, audio.getMagnitude (channel, 0, audio.getNumSamples()));
    return 20.0 * std::log10 (static_cast<double> (peak));
}

double lufsOf (const Audio& audio)
{
    LoudnessMeter meter (audio.samples.getNumChannels(), audio.sampleRate);
    meter.add (audio.samples, audio.samples.getNumSamples());
    return meter.integratedLufs();
}

juce::uint32 littleEndianAt (const juce::MemoryBlock& bytes, size_t offset)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (bytes.getData()) + offset);
}

// Where the "data" chunk's header starts in a WAV file's bytes.
size_t dataChunkOf (const juce::MemoryBlock& bytes)
{
    for (size_t offset = 12; offset + 8 <= bytes.getSize(); offset += 8 + littleEndianAt (bytes, offset + 4))
        if (juce::String (static_cast<const char*> (bytes.getData()) + offset, 4) == "data")
            return offset;
    return 0;
}

class RenderPipelineTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    RenderRun render (const juce::StringArray& args, const juce::String& feed = {}, const juce::String& drain = {}) const
    {
        return runRenderer (args, folder, feed, drain);
    }

    int shell (const juce::String& command) const { return runShell (command, folder); }

    // A float WAV of the spoken phrase on two channels and what the processor makes of it.
    juce::AudioBuffer<float> writePhrase (const juce::String& name) const
    {
        const auto phrase = spokenPhrase();
        juce::AudioBuffer<float> stereo (2, phrase.samples.getNumSamples());
        stereo.copyFrom (0, 0, phrase.samples, 0, 0, stereo.getNumSamples());
        stereo.copyFrom (1, 0, phrase.samples.getReadPointer (0), stereo.getNumSamples(), 0.7f);
        EXPECT_TRUE (writeAudio (file (name), "wav", stereo, 48000.0, 32));
        return stereo;
    }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("hushlet-pipeline-test", {}, false);
};

// A WAV stream on standard input, with its length in the header, with the
// largest length (what ffmpeg sends into a pipe) or with none: the same audio
// comes out, into a file or as a stream on standard output whose header gives
// the length when the input did and "until the end" otherwise.
TEST_F (RenderPipelineTest, StreamsInAndOutCarryWhatFilesCarry)
{
    const auto input = writePhrase ("in.wav");
    const auto expected = processDirectly (input, 48000.0, { { "amount", 0.9f } }, renderBlockSize (48000.0));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file ("in.wav").loadFileAsData (bytes));
    const auto data = dataChunkOf (bytes);
    ASSERT_GT (data, 0u);

    // The same stream with no length at all, as a writer that cannot seek leaves it.
    auto unsized = bytes;
    std::memset (static_cast<char*> (unsized.getData()) + data + 4, 0, 4);
    ASSERT_TRUE (file ("unsized.wav").replaceWithData (unsized.getData(), unsized.getSize()));

    const struct
    {
        const char* name;
        juce::String feed;
        bool lengthKnown;
    } feeds[] {
        { "known length", "cat in.wav", true },
        { "ffmpeg's pipe header", "ffmpeg -nostdin -v error -i in.wav -c:a pcm_f32le -f wav -", false },
        { "no length", "cat unsized.wav", false },
    };

    for (const auto& f : feeds)
    {
        SCOPED_TRACE (f.name);

        const auto toFile = render ({ "-", "-o", "out.wav", "--amount", "90%", "--quiet" }, f.feed);
        ASSERT_EQ (toFile.exitCode, 0) << toFile.err;
        EXPECT_TRUE (sameSamples (readAudio (file ("out.wav")).samples, expected));

        const auto toPipe = render ({ "-", "-o", "-", "--amount", "90%" }, f.feed);
        ASSERT_EQ (toPipe.exitCode, 0) << toPipe.err;
        // Nothing but the audio on standard output: the summary is on standard error.
        EXPECT_TRUE (toPipe.err.contains ("loudness")) << toPipe.err;

        const auto& stream = toPipe.outBytes;
        ASSERT_GT (stream.getSize(), 100u);
        EXPECT_EQ (juce::String (static_cast<const char*> (stream.getData()), 4), "RIFF");
        const auto streamData = dataChunkOf (stream);
        const auto audioBytes = static_cast<juce::uint32> (stream.getSize() - streamData - 8);
        EXPECT_EQ (littleEndianAt (stream, streamData + 4), f.lengthKnown ? audioBytes : 0xffffffffu);

        // Read back through a pipe by another program, as a pipeline would.
        ASSERT_TRUE (file ("stream.bin").replaceWithData (stream.getData(), stream.getSize()));
        ASSERT_EQ (shell ("cat stream.bin | ffmpeg -nostdin -v error -y -f wav -i - -c:a pcm_f32le back.wav"), 0);
        EXPECT_TRUE (sameSamples (readAudio (file ("back.wav")).samples, expected));
    }
}

// A pipe that ends before the length its header announced: the renderer says
// how much it rendered and where that went, and exits with status 3; a reader
// that goes away from standard output is a write failure (status 4).
TEST_F (RenderPipelineTest, StreamsThatBreakOffAreReported)
{
    const auto input = writePhrase ("in.wav");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file ("in.wav").loadFileAsData (bytes));
    const auto headerSize = static_cast<int> (dataChunkOf (bytes) + 8);
    const auto framesSent = 24000 + 123;
    const auto feed = "head -c " + juce::String (headerSize + framesSent * 8) + " in.wav";

    const auto toFile = render ({ "-", "-o", "out.wav", "--quiet" }, feed);
    EXPECT_EQ (toFile.exitCode, 3);
    const auto announced = juce::String (input.getNumSamples() / 48000.0, 2);
    EXPECT_TRUE (toFile.err.contains ("standard input ended early: after 0.50 s of the " + announced + " s its header announced"))
        << toFile.err;
    EXPECT_TRUE (toFile.err.contains ("\"" + file ("out.wav").getFullPathName() + "\" was not written")) << toFile.err;
    EXPECT_FALSE (file ("out.wav").exists());

    const auto toPipe = render ({ "-", "-o", "-", "--quiet" }, feed);
    EXPECT_EQ (toPipe.exitCode, 3);
    EXPECT_TRUE (toPipe.err.contains ("the 0.50 s rendered went to standard output")) << toPipe.err;
    ASSERT_TRUE (file ("partial.bin").replaceWithData (toPipe.outBytes.getData(), toPipe.outBytes.getSize()));
    ASSERT_EQ (shell ("cat partial.bin | ffmpeg -nostdin -v error -y -f wav -i - -c:a pcm_f32le back.wav"), 0);
    EXPECT_EQ (readAudio (file ("back.wav")).samples.getNumSamples(), framesSent);

    const auto closed = render ({ "in.wav", "-o", "-", "--quiet" }, {}, "head -c 1000 >/dev/null");
    EXPECT_EQ (closed.exitCode, 4);
    EXPECT_TRUE (closed.err.contains ("standard output could not be written completely")) << closed.err;

    const auto notWav = render ({ "-", "-o", "out.wav", "--quiet" }, "echo 'not audio'");
    EXPECT_EQ (notWav.exitCode, 3);
    EXPECT_TRUE (notWav.err.contains ("standard input does not carry a WAV stream")) << notWav.err;
}

// MP3 goes through the framework's decoder and comes out as WAV (24-bit unless
// asked otherwise); a file cut short is named, as for the other types.
TEST_F (RenderPipelineTest, Mp3IsDecodedAndWrittenAsWav)
{
    writePhrase ("phrase.wav");
    ASSERT_EQ (shell ("ffmpeg -nostdin -v error -i phrase.wav -c:a libmp3lame -b:a 128k episode.mp3"), 0);
    ASSERT_EQ (shell ("ffmpeg -nostdin -v error -i phrase.wav -ac 1 -ar 22050 -c:a libmp3lame -b:a 48k mono.mp3"), 0);

    const auto run = render ({ "episode.mp3", "mono.mp3", "--out-dir", "out", "--json", "--quiet" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_EQ (juce::JSON::parse (run.out)["files"][0]["inputFormat"].toString(), "mp3");

    for (const auto* name : { "episode", "mono" })
    {
        SCOPED_TRACE (name);
        const auto rendered = readAudio (file ("out/" + juce::String (name) + ".wav"));
        EXPECT_EQ (rendered.bits, 24);

        // The framework's own decoding of the file, as long as the rendered audio,
        // through the processor and into 24 bits.
        auto decoded = readAudio (file (juce::String (name) + ".mp3"));
        const auto length = rendered.samples.getNumSamples();
        const auto seconds = static_cast<double> (length) / rendered.sampleRate;
        // The encoder adds its delay and pads the last frame, by less than three frames.
        EXPECT_GE (seconds, 4.0) << length;
        EXPECT_LT (std::abs (seconds - spokenPhrase().samples.getNumSamples() / 48000.0), 3 * 1152 / rendered.sampleRate + 0.05);
        ASSERT_LE (length, decoded.samples.getNumSamples());
        decoded.samples.setSize (decoded.samples.getNumChannels(), length, true);

        const auto expected = processDirectly (decoded.samples, decoded.sampleRate, {}, renderBlockSize (decoded.sampleRate));
        ASSERT_TRUE (writeAudio (file ("expected.wav"), "wav", expected, decoded.sampleRate, 24));
        EXPECT_TRUE (sameSamples (rendered.samples, readAudio (file ("expected.wav")).samples));
    }

    juce::MemoryBlock whole;
    ASSERT_TRUE (file ("episode.mp3").loadFileAsData (whole));
    ASSERT_TRUE (file ("cut.mp3").replaceWithData (whole.getData(), whole.getSize() * 2 / 3));

    const auto cut = render ({ "cut.mp3", "-o", "cut.wav", "--quiet" });
    EXPECT_EQ (cut.exitCode, 3);
    EXPECT_TRUE (cut.err.contains ("\"" + file ("cut.mp3").getFullPathName() + "\" is cut short")) << cut.err;
    EXPECT_FALSE (file ("cut.wav").exists());

    const auto named = render ({ "episode.mp3", "-o", "episode-soft.mp3", "--quiet" });
    EXPECT_EQ (named.exitCode, 2);
    EXPECT_TRUE (named.err.contains ("MP3 files are read, not written")) << named.err;
}

// The loudness target: the written file measures the target within 0.1 LU, its
// samples are the de-essed ones times the reported gain, and a target the peak
// ceiling does not allow stops at the ceiling and says so.
TEST_F (RenderPipelineTest, LoudnessTargetIsReachedUnlessThePeakCeilingStopsIt)
{
    const auto input = writePhrase ("in.wav");
    const auto deessed = processDirectly (input, 48000.0, {}, renderBlockSize (48000.0));

    for (const auto target : { -16.0, -23.0, -30.0 })
    {
        SCOPED_TRACE (target);
        const auto run = render ({ "in.wav", "-o", "out.wav", "--loudness", juce::String (target, 0), "--json", "--quiet" });
        ASSERT_EQ (run.exitCode, 0) << run.err;

        const auto report = juce::JSON::parse (run.out)["files"][0];
        EXPECT_FALSE (static_cast<bool> (report["peakLimited"]));
        const auto output = readAudio (file ("out.wav"));
        EXPECT_NEAR (lufsOf (output), target, 0.1);
        EXPECT_NEAR (static_cast<double> (report["outputLufs"]), target, 0.1);
        EXPECT_LE (peakDbOf (output.samples), -1.0);

        // The de-essed samples times the gain (the report rounds the gain's last digits).
        const auto gain = juce::Decibels::decibelsToGain (static_cast<double> (report["loudnessGainDb"]));
        ASSERT_EQ (output.samples.getNumSamples(), deessed.getNumSamples());

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < deessed.getNumSamples(); ++i)
            {
                const auto wanted = deessed.getSample (channel, i) * gain;
                ASSERT_NEAR (output.samples.getSample (channel, i), wanted, 1.0e-6 * std::abs (wanted) + 1.0e-12) << i;
            }
        EXPECT_NEAR (static_cast<double> (report["deessedLufs"]) + static_cast<double> (report["loudnessGainDb"]), target, 0.1);
    }

    const auto loud = render ({ "in.wav", "-o", "loud.wav", "--loudness", "-6 LUFS", "--peak", "-2", "--quiet" });
    ASSERT_EQ (loud.exitCode, 0) << loud.err;
    EXPECT_TRUE (loud.out.contains ("the gain stopped at")) << loud.out;
    EXPECT_TRUE (loud.out.contains ("-2.0 dBFS ceiling: the target was not reached")) << loud.out;
    const auto limited = readAudio (file ("loud.wav"));
    EXPECT_NEAR (peakDbOf (limited.samples), -2.0, 0.01);
    EXPECT_LT (lufsOf (limited), -6.5);

    for (const auto& [args, says] : std::vector<std::pair<juce::StringArray, const char*>> {
             { { "--loudness", "-60" }, "--loudness: -60 is outside -50 to -5 LUFS" },
             { { "--loudness", "0" }, "--loudness: 0 is outside -50 to -5 LUFS" },
             { { "--loudness", "loud" }, "--loudness: \"loud\" is not a number of LUFS" },
             { { "--loudness", "-16", "--peak", "+3" }, "--peak: +3 is outside -20 to 0 dBFS" },
             { { "--peak", "-2" }, "--peak requires --loudness" } })
    {
        SCOPED_TRACE (says);
        auto all = args;
        all.addArray ({ "in.wav", "-o", "x.wav" });
        const auto run = render (all);
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_TRUE (run.err.contains (says)) << run.err;
        EXPECT_FALSE (file ("x.wav").exists());
    }
}

// A batch from a list, killed part of the way through: every output that is
// there is complete, and the same command run again with --skip-existing renders
// only the rest, leaving the finished ones alone; the appended report holds one
// JSON line per rendered file.
TEST_F (RenderPipelineTest, AnInterruptedBatchRunAgainRendersOnlyWhatIsMissing)
{
    juce::StringArray names;

    for (int i = 0; i < 8; ++i)
    {
        const auto name = "take" + juce::String (i).paddedLeft ('0', 2) + ".wav";
        ASSERT_TRUE (writeAudio (file (name), "wav", voiceLike (2, 48000.0, 4.0, 0.2f + 0.05f * i), 48000.0, 24));
        names.add (file (name).getFullPathName());
    }

    ASSERT_TRUE (file ("list.txt").replaceWithText (names.joinIntoString ("\n") + "\n\n", false, false, "\n"));

    const auto reference = render ({ "--files-from", "list.txt", "--out-dir", "reference", "--quiet" });
    ASSERT_EQ (reference.exitCode, 0) << reference.err;

    const juce::StringArray batch { HUSHLET_RENDER_EXECUTABLE, "--files-from", file ("list.txt").getFullPathName(),
                                    "--out-dir", file ("out").getFullPathName(), "--skip-existing", "--jobs", "1",
                                    "--quiet", "--append-report", file ("report.jsonl").getFullPathName() };

    const auto finished = [this]
    {
        return file ("out").findChildFiles (juce::File::findFiles, false, "take*.wav");
    };

    {
        juce::ChildProcess interrupted;
        ASSERT_TRUE (interrupted.start (batch, 0));

        while (finished().isEmpty() && interrupted.isRunning())
            juce::Thread::sleep (2);

        interrupted.kill();
        interrupted.waitForProcessToFinish (10000);
    }

    const auto before = finished();
    ASSERT_GT (before.size(), 0);
    ASSERT_LT (before.size(), names.size()) << "the batch ended before it could be interrupted";

    std::map<juce::String, juce::Time> finishedAt;

    for (const auto& output : before)
    {
        juce::MemoryBlock made, expected;
        ASSERT_TRUE (output.loadFileAsData (made));
        ASSERT_TRUE (file ("reference/" + output.getFileName()).loadFileAsData (expected));
        EXPECT_TRUE (made == expected) << output.getFileName() << " is there but not complete";
        finishedAt[output.getFileName()] = output.getLastModificationTime();
    }

    juce::Thread::sleep (20);

    juce::StringArray args (batch);
    args.remove (0);
    args.removeString ("--quiet");
    args.add ("--json");
    const auto resumed = render (args);
    ASSERT_EQ (resumed.exitCode, 0) << resumed.err;

    const auto summary = juce::JSON::parse (resumed.out);
    EXPECT_EQ (static_cast<int> (summary["skipped"]), before.size());
    EXPECT_EQ (static_cast<int> (summary["rendered"]), names.size() - before.size());

    for (const auto& name : names)
    {
        const auto outputName = juce::File (name).getFileName();
        SCOPED_TRACE (outputName);
        juce::MemoryBlock made, expected;
        ASSERT_TRUE (file ("out/" + outputName).loadFileAsData (made));
        ASSERT_TRUE (file ("reference/" + outputName).loadFileAsData (expected));
        EXPECT_TRUE (made == expected);

        if (finishedAt.count (outputName) > 0)
        {
            EXPECT_EQ (file ("out/" + outputName).getLastModificationTime(), finishedAt[outputName]);
        }
    }

    // One line per rendered file, each a whole JSON object; the kill may have come
    // between a file's completion and its line.
    juce::StringArray lines;
    lines.addLines (file ("report.jsonl").loadFileAsString().trimEnd());
    std::set<juce::String> reported;

    for (const auto& line : lines)
    {
        const auto entry = juce::JSON::parse (line);
        ASSERT_TRUE (entry.isObject()) << line;
        EXPECT_TRUE (static_cast<bool> (entry["ok"]));
        EXPECT_TRUE (reported.insert (entry["output"].toString()).second) << "reported twice: " << line;
    }

    EXPECT_GE (static_cast<int> (reported.size()), names.size() - 1);
    EXPECT_LE (static_cast<int> (reported.size()), names.size());
}

// The inputs of --files-from come from standard input with "-", and a batch
// that cannot go to one stream is refused.
TEST_F (RenderPipelineTest, ListsAndStreamsAreCheckedBeforeRendering)
{
    ASSERT_TRUE (writeAudio (file ("a.wav"), "wav", voiceLike (1, 48000.0, 0.5, 0.5f), 48000.0, 16));
    ASSERT_TRUE (writeAudio (file ("b.wav"), "wav", voiceLike (1, 48000.0, 0.5, 0.5f), 48000.0, 16));

    const auto fromList = render ({ "--files-from", "-", "--out-dir", "out", "--quiet" }, "printf 'a.wav\\r\\nb.wav\\n'");
    ASSERT_EQ (fromList.exitCode, 0) << fromList.err;
    EXPECT_TRUE (file ("out/a.wav").existsAsFile() && file ("out/b.wav").existsAsFile());

    // A "-" in a list is standard input too; an audio file given as the list is not a list.
    ASSERT_TRUE (file ("twice.txt").replaceWithText ("-\n-\n"));
    ASSERT_TRUE (file ("a.wav").copyFileTo (file ("not-a-list.wav")));

    const auto dashInListFromInput = render ({ "--files-from", "-", "-o", "x.wav" }, "printf 'a.wav\\n-\\n'");
    EXPECT_EQ (dashInListFromInput.exitCode, 2);
    EXPECT_TRUE (dashInListFromInput.err.contains ("either the audio (-) or the list of files")) << dashInListFromInput.err;

    const std::pair<juce::StringArray, const char*> cases[] {
        { { "--files-from", "twice.txt", "-o", "x.wav" }, "standard input (-) can be read only once" },
        { { "--files-from", "not-a-list.wav", "--out-dir", "out" }, "not-a-list.wav\" is not a text of file names (one a line, in UTF-8)." },
        { { "a.wav", "b.wav", "-o", "-" }, "-o - sends one stream to standard output, but 2 inputs were given" },
        { { "-", "--out-dir", "out" }, "standard input (-) has no name to write under in --out-dir" },
        { { "-", "-", "-o", "x.wav" }, "standard input (-) can be read only once" },
        { { "-", "--files-from", "-", "-o", "x.wav" }, "either the audio (-) or the list of files" },
        { { "a.wav", "-o", "-", "--format", "flac" }, "standard output (-o -) carries WAV only" },
        { { "--files-from", "missing.txt", "--out-dir", "out" }, "could not be found" },
    };

    for (const auto& [args, says] : cases)
    {
        SCOPED_TRACE (args.joinIntoString (" "));
        const auto run = render (args);
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_TRUE (run.err.contains (says)) << run.err;
        EXPECT_EQ (run.outBytes.getSize(), 0u);
    }
}

} // namespace
