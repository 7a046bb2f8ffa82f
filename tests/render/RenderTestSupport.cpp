/*
 * Helpers shared by the render tests. They run the built renderer through the shell and capture
 * its output and exit status, write and read audio files through JUCE's format classes, and
 * compare buffers sample for sample. They also drive the processor directly, block by block, so a
 * test can compare that path with the renderer's output. runRenderer builds on shellQuoted and
 * runShell, and processDirectly builds on applyPlain. voiceLike and spokenPhrase supply input
 * signals. Each renderer run uses its own temporary files in the working folder and removes them
 * before returning.
 */
#include "RenderTestSupport.h"

#include "processor/PluginProcessor.h"

#include <cstdlib>
#include <sys/wait.h>

namespace rendertest
{

namespace
{

// Maps a type id to a JUCE format. Any id other than "wav", "aiff" or "flac" yields Ogg Vorbis,
// including "ogg" and an unknown id.
std::unique_ptr<juce::AudioFormat> formatFor (const juce::String& type)
{
    if (type == "wav")
        return std::make_unique<juce::WavAudioFormat>();
    if (type == "aiff")
        return std::make_unique<juce::AiffAudioFormat>();
    if (type == "flac")
        return std::make_unique<juce::FlacAudioFormat>();
    return std::make_unique<juce::OggVorbisAudioFormat>();
}

} // namespace

juce::String shellQuoted (const juce::String& text)
{
    // Wraps the text in single quotes so the shell takes it literally. Each embedded quote becomes
    // '\'' (close, escaped quote, reopen), so it's turns into 'it'\''s'.
    return "'" + text.replace ("'", "'\\''") + "'";
}

int runShell (const juce::String& command, const juce::File& workingFolder)
{
    // The command runs after a change into the working folder, so relative paths in it resolve
    // there.
    const auto status = std::system (("cd " + shellQuoted (workingFolder.getFullPathName()) + " && " + command).toRawUTF8());
    // A normal exit gives the command's exit code; every other status from std::system maps to -1.
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

RenderRun runRenderer (const juce::StringArray& args, const juce::File& workingFolder, const juce::String& feed,
                       const juce::String& drain)
{
    // Each file gets a name not yet taken in the folder, so leftovers from other runs can't be
    // mixed in. All three files are deleted before returning.
    const auto out = workingFolder.getNonexistentChildFile ("stdout", ".txt", false);
    const auto err = workingFolder.getNonexistentChildFile ("stderr", ".txt", false);
    const auto status = workingFolder.getNonexistentChildFile ("status", ".txt", false);

    juce::String renderer = shellQuoted (HUSHLET_RENDER_EXECUTABLE);

    for (const auto& arg : args)
        renderer << " " << shellQuoted (arg);

    // Standard error always goes to its file, even when standard output is piped to drain.
    renderer << " 2>" << shellQuoted (err.getFullPathName());

    // The renderer's own status, whatever the commands around it end with.
    juce::String command = (feed.isNotEmpty() ? feed + " | " : juce::String()) + "{ " + renderer
                         + (feed.isNotEmpty() ? juce::String() : juce::String (" </dev/null")) + "; echo $? >"
                         + shellQuoted (status.getFullPathName()) + "; }";

    // The braced group's output goes to drain or to the out file. Only the renderer writes to it,
    // because echo is redirected to the status file. With neither feed nor drain the command reads
    // { 'r' 'x' 2>'e' </dev/null; echo $? >'s'; } >'o'.
    command << (drain.isNotEmpty() ? " | " + drain : " >" + shellQuoted (out.getFullPathName()));

    RenderRun run;
    // The shell's own status is ignored; the renderer's code is read from the status file instead.
    runShell (command, workingFolder);
    const auto code = status.loadFileAsString().trim();
    // An empty status file means the group never reached the echo, which is reported as -1.
    run.exitCode = code.isNotEmpty() ? code.getIntValue() : -1;
    // The raw bytes keep binary audio intact, and out holds the same data as text. When drain is
    // given no out file is written, so both stay empty.
    out.loadFileAsData (run.outBytes);
    run.out = out.loadFileAsString();
    run.err = err.loadFileAsString();
    out.deleteFile();
    err.deleteFile();
    status.deleteFile();
    return run;
}

bool writeAudio (const juce::File& file, const juce::String& type, const juce::AudioBuffer<float>& samples,
                 double sampleRate, int bits, int blockSize)
{
    auto format = formatFor (type);
    // Removes any earlier file first, because createOutputStream appends to an existing file
    // rather than truncating it.
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    // Picks the "192 kbps" option where the format lists one. indexOf gives -1 for formats without
    // it, which is clamped to option 0.
    const auto quality = std::max (0, format->getQualityOptions().indexOf ("192 kbps"));
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
        stream.get(), sampleRate, static_cast<unsigned> (samples.getNumChannels()), bits, {}, quality));

    if (writer == nullptr)
        return false;

    // On success the writer owns the stream and deletes it, so the unique_ptr must let go. If
    // writer creation fails, the unique_ptr still frees the stream.
    stream.release();
    const auto total = samples.getNumSamples();
    // A blockSize of 0 writes everything in one portion. For example, 1000 frames with blockSize
    // 256 go out as 256, 256, 256 and 232.
    const auto portion = blockSize > 0 ? blockSize : std::max (1, total);

    for (int start = 0; start < total; start += portion)
        if (! writer->writeFromAudioSampleBuffer (samples, start, std::min (portion, total - start)))
            return false;

    // The writer is destroyed on return, which flushes it and completes the file.
    return true;
}

Audio readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The reader is chosen among the registered basic formats. An unreadable or unknown file
    // leaves the returned Audio with no channels, sample rate 0 and bits 0.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    Audio audio;

    if (reader == nullptr)
        return audio;

    audio.sampleRate = reader->sampleRate;
    audio.bits = static_cast<int> (reader->bitsPerSample);
    // The buffer is sized to the whole file and filled in a single read starting at sample 0.
    audio.samples.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (audio.samples.getArrayOfWritePointers(), audio.samples.getNumChannels(), 0,
                  audio.samples.getNumSamples());
    return audio;
}

// Checks channel count and length first, then every sample with exact float equality. Only the
// first mismatch is reported, in channel-major order.
testing::AssertionResult sameSamples (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
{
    if (actual.getNumChannels() != expected.getNumChannels() || actual.getNumSamples() != expected.getNumSamples())
        return testing::AssertionFailure() << "shape " << actual.getNumChannels() << "x" << actual.getNumSamples()
                                           << ", expected " << expected.getNumChannels() << "x" << expected.getNumSamples();

    for (int channel = 0; channel < actual.getNumChannels(); ++channel)
        for (int i = 0; i < actual.getNumSamples(); ++i)
            if (actual.getSample (channel, i) != expected.getSample (channel, i))
                return testing::AssertionFailure() << "channel " << channel << ", sample " << i << ": "
                                                   << actual.getSample (channel, i) << " instead of "
                                                   << expected.getSample (channel, i);

    return testing::AssertionSuccess();
}

void applyPlain (DESSProcessor& processor, const Plain& values)
{
    for (const auto& [id, plain] : values)
    {
        auto* parameter = processor.parameters.getParameter (id);
        // Each plain value goes through the parameter's own range mapping to 0..1, the form a host
        // change arrives in. Every id must name an existing parameter.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }
}

juce::AudioBuffer<float> processDirectly (const juce::AudioBuffer<float>& input, double sampleRate,
                                          const Plain& values, int blockSize)
{
    DESSProcessor processor;
    // One channel gets a mono layout; any other count gets stereo.
    const auto layout = input.getNumChannels() == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (layout);
    buses.outputBuses.add (layout);
    processor.setBusesLayout (buses);
    // Parameters are set before prepareToPlay, so the processor is prepared with them already in
    // place.
    applyPlain (processor, values);
    processor.prepareToPlay (sampleRate, blockSize);

    // Processing is done in place on a copy, so the caller's input is left untouched.
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;

    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        const auto length = std::min (blockSize, output.getNumSamples() - start);
        // Each block is a view into output's memory at offset start, so processBlock writes
        // straight into output. The last block may be short: 1000 samples at 256 give 256, 256,
        // 256 and 232. blockSize must be positive.
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, length);
        processor.processBlock (block, midi);
    }

    return output;
}

Audio spokenPhrase()
{
    // Reads the committed phrase from the test data folder. A missing file yields readAudio's
    // empty Audio.
    return readAudio (juce::File (HUSHLET_TEST_DATA_DIR).getChildFile ("sibilant-phrase-48k.wav"));
}

juce::AudioBuffer<float> voiceLike (int numChannels, double sampleRate, double seconds, float peak)
{
    // Fractional samples are truncated: 2.5 s at 44100 Hz gives 110250 samples.
    const auto numSamples = static_cast<int> (seconds * sampleRate);
    juce::AudioBuffer<float> signal (numChannels, numSamples);
    // A fixed seed makes the noise, and so the whole signal, identical on every run.
    juce::Random random (0x52454e44);
    const auto twoPi = juce::MathConstants<double>::twoPi;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        juce::IIRFilter hiss;
        // Each channel gets its own high-pass at 5 kHz, or at 0.4 of the sample rate when that is
        // lower (3.2 kHz at 8 kHz), which keeps the cutoff below Nyquist.
        hiss.setCoefficients (juce::IIRCoefficients::makeHighPass (sampleRate, std::min (5000.0, sampleRate * 0.4)));

        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = i / sampleRate;
            double voiced = 0.0;

            for (int harmonic = 1; harmonic <= 8; ++harmonic)
                voiced += std::sin (twoPi * 150.0 * harmonic * t + 0.3 * channel) / harmonic;

            // Bursts fill the last 100 ms of each 300 ms period: t = 0.25 s falls in a burst and t
            // = 0.15 s does not.
            const auto inBurst = std::fmod (t, 0.3) > 0.2;
            const auto noise = hiss.processSingleSampleRaw (random.nextFloat() * 2.0f - 1.0f);
            signal.setSample (channel, i, static_cast<float> (0.4 * voiced + (inBurst ? 2.5 * noise : 0.0)));
        }
    }

    // Scales the whole buffer so that its largest absolute sample across all channels equals peak.
    signal.applyGain (peak / signal.getMagnitude (0, numSamples));
    return signal;
}

} // namespace rendertest
