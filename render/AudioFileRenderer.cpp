#include "render/AudioFileRenderer.h"

#include "engine/LoudnessAhead.h"
#include "processor/PluginProcessor.h"
#include "render/AudioFileTypes.h"
#include "render/BlockWriter.h"
#include "render/InputSource.h"
#include "render/MeasuringWriter.h"
#include "render/R128Meter.h"
#include "render/TruncationCheck.h"
#include "render/WavPipeOutput.h"

#include <cmath>
#include <deque>
#include <filesystem>
#include <unistd.h>

namespace
{

// Fewer, larger writes: the framework's default buffer makes a system call every 16 kB.
constexpr size_t writeBuffer = 1 << 18;

// Frames handed between the threads at a time, in whole blocks (about 1.4 s at
// 48 kHz; four chunks of two buffers each, 4 MB for stereo): each hand-over wakes
// a thread, and at 8 blocks (80 ms) the hand-overs cost a tenth of a mono
// render's time.
constexpr int framesPerChunk = 1 << 16;

// Reductions shallower than this count as "not cutting" in the mean.
constexpr float activeReductionDb = -0.1f;

juce::String quoted (const juce::File& file)
{
    return "\"" + file.getFullPathName() + "\"";
}

juce::String secondsText (juce::int64 frames, double sampleRate)
{
    return juce::String (static_cast<double> (frames) / sampleRate, 2) + " s";
}

double decibels (double linear)
{
    return linear > 0.0 ? 20.0 * std::log10 (linear) : -std::numeric_limits<double>::infinity();
}

int chooseBits (const juce::String& type, int requested, int inputBits, juce::StringArray& warnings,
                juce::String& error)
{
    const auto possible = AudioFileTypes::writableBitDepths (type);

    if (possible.isEmpty())
        return 0; // Ogg Vorbis: no bit depth

    if (requested != 0)
    {
        if (! possible.contains (requested))
            error = AudioFileTypes::displayName (type) + " files cannot hold " + juce::String (requested)
                  + "-bit samples (" + juce::String (possible.getFirst()) + " to "
                  + juce::String (possible.getLast()) + " bits).";
        return requested;
    }

    // MP3 decodes to floating point but carries far less than that; 24 bits hold it.
    if (inputBits == 0)
        return possible.contains (24) ? 24 : possible.getLast();

    if (possible.contains (inputBits))
        return inputBits;

    auto chosen = possible.getFirst();

    for (auto bits : possible)
        if (bits <= inputBits)
            chosen = bits;

    warnings.add ("written with " + juce::String (chosen) + "-bit samples: " + AudioFileTypes::displayName (type)
                  + " files cannot hold " + juce::String (inputBits) + "-bit samples.");
    return chosen;
}

juce::int64 replaceNonFinite (juce::AudioBuffer<float>& buffer, int numSamples)
{
    juce::int64 count = 0;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (samples[i]))
            {
                samples[i] = 0.0f;
                ++count;
            }
    }

    return count;
}

// The partial file lives beside the output (same folder, so the final move is a
// rename) and is removed unless it was moved into place.
class PartialFile
{
public:
    explicit PartialFile (const juce::File& target)
        : file (target.getParentDirectory().getNonexistentChildFile ("." + target.getFileName() + ".partial", {}, false))
    {
    }

    ~PartialFile()
    {
        if (! moved)
            file.deleteFile();
    }

    bool moveTo (const juce::File& target)
    {
        std::error_code error;
        std::filesystem::rename (file.getFullPathName().toStdString(), target.getFullPathName().toStdString(), error);
        moved = ! error;
        return moved;
    }

    const juce::File file;

private:
    bool moved = false;
};

bool isSameFile (const juce::File& a, const juce::File& b)
{
    std::error_code error;
    return a.exists() && b.exists()
        && std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(), error);
}

} // namespace

AudioFileRenderer::AudioFileRenderer (const RenderSettings& s, std::optional<LoudnessTarget> l) : settings (s), loudness (l) {}

int AudioFileRenderer::blockSizeFor (double sampleRate)
{
    return std::max (1, juce::roundToInt (sampleRate / 100.0));
}

int AudioFileRenderer::chunkLengthFor (double sampleRate)
{
    const auto blockSize = blockSizeFor (sampleRate);
    return std::max (1, framesPerChunk / blockSize) * blockSize;
}

juce::int64 AudioFileRenderer::announcedFrames (const juce::File& input)
{
    if (const auto source = InputSource::open (input))
        return source->estimatedFrames();
    return 0;
}

namespace
{

// What one pass over the audio measures besides the loudness.
struct Statistics
{
    double reductionSum = 0.0;
    juce::int64 blocks = 0, activeBlocks = 0;
};

// The de-essed audio of the first pass with a loudness target, kept in a
// temporary file (the input may be a pipe, and decoding it again would cost as
// much as the first pass) and read back in the same blocks for the second.
class Spool
{
public:
    explicit Spool (int channels) : numChannels (channels) {}

    bool openedOk() const { return out != nullptr && out->openedOk(); }

    bool add (const juce::AudioBuffer<float>& block, int numSamples)
    {
        for (int channel = 0; channel < numChannels; ++channel)
            if (! out->write (block.getReadPointer (channel), sizeof (float) * static_cast<size_t> (numSamples)))
                return false;
        return true;
    }

    bool rewind()
    {
        out->flush();

        if (out->getStatus().failed())
            return false;

        out.reset();
        in = file.getFile().createInputStream();
        return in != nullptr;
    }

    bool next (juce::AudioBuffer<float>& block, int numSamples)
    {
        const auto bytes = static_cast<int> (sizeof (float)) * numSamples;

        for (int channel = 0; channel < numChannels; ++channel)
            if (in->read (block.getWritePointer (channel), bytes) != bytes)
                return false;
        return true;
    }

private:
    const int numChannels;
    juce::TemporaryFile file { ".hushlet-spool" };
    std::unique_ptr<juce::FileOutputStream> out = file.getFile().createOutputStream();
    std::unique_ptr<juce::FileInputStream> in;
};

} // namespace

RenderReport AudioFileRenderer::render (const Job& job, const Progress& progress) const
{
    const auto started = juce::Time::getMillisecondCounterHiRes();

    RenderReport report;
    report.input = job.input;
    report.output = job.output;
    report.inputName = job.fromStandardInput ? juce::String ("-") : job.input.getFullPathName();
    report.outputName = job.toStandardOutput ? juce::String ("-") : job.output.getFullPathName();

    const auto inputText = job.fromStandardInput ? juce::String ("standard input") : quoted (job.input);
    const auto outputText = job.toStandardOutput ? juce::String ("standard output") : quoted (job.output);

    const auto fail = [&report] (RenderReport::Failure failure, const juce::String& message)
    {
        report.failure = failure;
        report.message = message;
        return report;
    };

    const auto inputFailure = [&] (const juce::String& what)
    {
        return fail (RenderReport::Failure::input, inputText + " " + what);
    };

    //==============================================================================
    if (job.skipExisting && ! job.toStandardOutput && job.output.existsAsFile())
    {
        report.skipped = true;
        return report;
    }

    std::unique_ptr<InputSource> source;

    if (job.fromStandardInput)
    {
        source = InputSource::openStandardInput();

        if (source == nullptr)
            return inputFailure ("does not carry a WAV stream (another program can send one, for instance "
                                 "ffmpeg -i FILE -f wav -).");
    }
    else
    {
        if (! job.input.existsAsFile())
            return inputFailure ("could not be found.");

        if (job.input.getSize() == 0)
            return inputFailure ("is empty.");

        if (! job.input.hasReadAccess())
            return inputFailure ("could not be opened for reading.");

        source = InputSource::open (job.input);

        if (source == nullptr)
            return inputFailure ("is not a WAV, AIFF, FLAC, Ogg Vorbis or MP3 file, or it is damaged.");
    }

    report.inputFormat = AudioFileTypes::idOfFormatName (source->formatName());
    report.inputBits = report.inputFormat == "mp3" ? 0 : source->bitsPerSample();
    report.sampleRate = source->sampleRate();
    report.numChannels = source->numChannels();
    report.numFrames = source->announcedFrames();

    if (report.numChannels != 1 && report.numChannels != 2)
        return inputFailure ("has " + juce::String (report.numChannels)
                             + " channels; only mono and stereo files can be rendered.");

    if (! (report.sampleRate >= lowestSampleRate && report.sampleRate <= highestSampleRate))
        return inputFailure ("has a sample rate of " + juce::String (report.sampleRate, 0)
                             + " Hz; sample rates from 8 kHz to 192 kHz can be rendered.");

    if (report.numFrames == 0)
        return inputFailure ("has no audio in it.");

    if (! job.fromStandardInput && TruncationCheck::isCutShort (job.input, report.inputFormat))
        return inputFailure ("is cut short or damaged: it holds less audio than its header announces.");

    //==============================================================================
    const auto outputFailure = [&] (const juce::String& what)
    {
        return fail (RenderReport::Failure::output, outputText + " " + what);
    };

    if (! job.toStandardOutput && isSameFile (job.input, job.output))
        return outputFailure ("is the input file itself; inputs are never overwritten.");

    report.outputFormat = job.format.isNotEmpty() ? job.format : AudioFileTypes::defaultOutputFor (report.inputFormat);
    auto format = AudioFileTypes::createFormat (report.outputFormat);

    juce::String bitsError;
    report.outputBits = chooseBits (report.outputFormat, job.bits, report.inputBits, report.warnings, bitsError);

    if (bitsError.isNotEmpty())
        return outputFailure ("was not written: " + bitsError);

    std::optional<PartialFile> partial;
    std::unique_ptr<juce::OutputStream> stream;
    WavPipeOutput* pipeOutput = nullptr;

    if (job.toStandardOutput)
    {
        auto pipe = std::make_unique<WavPipeOutput> (STDOUT_FILENO);
        pipeOutput = pipe.get();
        stream = std::move (pipe);
    }
    else
    {
        partial.emplace (job.output);
        auto fileStream = std::make_unique<juce::FileOutputStream> (partial->file, writeBuffer);

        if (! fileStream->openedOk())
            return outputFailure ("could not be written: " + fileStream->getStatus().getErrorMessage().trimEnd()
                                  + " (check that the folder exists and is writable).");
        stream = std::move (fileStream);
    }

    // Same type as the input: keep its metadata (a broadcast WAV's time stamp and
    // description, for instance).
    const auto metadata = report.outputFormat == report.inputFormat ? source->metadata() : juce::StringPairArray();
    const auto qualityIndex = std::max (0, format->getQualityOptions().indexOf (oggQuality));

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), report.sampleRate, static_cast<unsigned> (report.numChannels),
                                 report.outputBits == 0 ? 16 : report.outputBits, metadata, qualityIndex));

    if (writer == nullptr)
        return outputFailure ("could not be written: " + AudioFileTypes::displayName (report.outputFormat)
                              + " cannot hold this audio.");

    stream.release(); // the writer owns it now
    BlockWriter blocks (*writer);

    if (pipeOutput != nullptr
        && ! pipeOutput->sendHeader (report.numFrames, report.numChannels * report.outputBits / 8))
        return outputFailure ("could not be written (is the program reading it still there?).");

    //==============================================================================
    DESSProcessor processor;
    const auto layout = report.numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (layout);
    buses.outputBuses.add (layout);
    processor.setBusesLayout (buses);
    settings.applyTo (processor);

    const auto blockSize = blockSizeFor (report.sampleRate);
    processor.prepareToPlay (report.sampleRate, blockSize);

    juce::AudioBuffer<float> block (report.numChannels, blockSize);
    juce::MidiBuffer noMidi;
    Statistics statistics;

    R128Meter meter (report.numChannels, report.sampleRate); // the input, and the de-essed output
    std::optional<Spool> spool;

    if (loudness)
    {
        spool.emplace (report.numChannels);

        if (! spool->openedOk())
            return outputFailure ("was not written: the temporary file for the loudness pass could not be written "
                                  "(is the temporary folder full?).");
    }

    const auto writeFailure = [&]
    {
        return outputFailure (job.toStandardOutput ? juce::String ("could not be written completely (is the program reading it still there?).")
                                                   : juce::String ("could not be written completely (is the disk full?)."));
    };

    const auto spoolFailure = [&]
    {
        return outputFailure ("was not written: the temporary file for the loudness pass could not be written or "
                              "read back (is the temporary folder full?).");
    };

    const auto floatingPoint = source->isFloatingPoint();

    // De-essing here; on a second thread, in turn, reading the chunks ahead and
    // weighing the loudness the engine follows in them (the follower's filters,
    // run ahead of the engine) beside measuring the loudness of an earlier chunk,
    // and writing (or spooling) the chunks de-essed.
    std::optional<MeasuringWriter> back;
    back.emplace (report.numChannels, blockSize, chunkLengthFor (report.sampleRate) / blockSize, nullptr,
                  [&] (const juce::AudioBuffer<float>& wet, int length)
                  {
                      return spool ? spool->add (wet, length) : blocks.write (wet, length);
                  });

    LoudnessAhead loudnessAhead (report.sampleRate, processor.readSettings().inputDb);
    std::vector<LoudnessAhead::Reading> readings[3]; // of the chunk de-essed, the next, and the one after

    for (auto& list : readings)
        list.reserve (static_cast<size_t> (back->chunkCapacity() / dess::LevelFollower::blockLength + 1));

    bool more = true;

    // Runs beside the de-essing: a chunk's input, block by block as the source
    // gives it, made finite, and its loudness weighed, in the same loop as the
    // loudness of an earlier chunk is measured. Both are filters whose every frame
    // waits on the one before; side by side each hides the other's latency.
    const auto readAndWeigh = [&] (MeasuringWriter::Chunk& chunk, std::vector<LoudnessAhead::Reading>& weighed,
                                   const MeasuringWriter::Chunk* toMeasure)
    {
        chunk.numSamples = 0;

        while (more && chunk.numSamples < back->chunkCapacity())
        {
            // Straight into the chunk, a block at a time.
            juce::AudioBuffer<float> into (chunk.dry.getArrayOfWritePointers(), report.numChannels, chunk.numSamples, blockSize);
            const auto length = source->read (into, blockSize);

            if (length <= 0)
            {
                more = false;
                break;
            }

            // Integer samples are always numbers.
            if (floatingPoint)
                report.nonFiniteSamples += replaceNonFinite (into, length);

            chunk.numSamples += length;
        }

        weighed.clear();
        LoudnessAhead::Beside follower (loudnessAhead, chunk.dry.getReadPointer (0), chunk.dry.getReadPointer (report.numChannels - 1),
                                        chunk.numSamples, weighed);

        if (toMeasure != nullptr)
            meter.add (toMeasure->dry, &toMeasure->wet, toMeasure->numSamples, &follower);

        follower.finish();
    };

    // A chunk de-essed, block by block as it was read.
    const auto deEss = [&] (MeasuringWriter::Chunk& chunk, const std::vector<LoudnessAhead::Reading>& weighed)
    {
        processor.engine.takeLoudnessAhead (weighed.data(), static_cast<int> (weighed.size()), loudnessAhead.getInputGain());

        for (int start = 0; start < chunk.numSamples; start += blockSize)
        {
            const auto length = std::min (blockSize, chunk.numSamples - start);

            // The de-essing works on a copy in place, made here block by block (the
            // other thread has the more to do, and the block is then in the cache).
            for (int channel = 0; channel < report.numChannels; ++channel)
                chunk.wet.copyFrom (channel, start, chunk.dry, channel, start, length);

            juce::AudioBuffer<float> wet (chunk.wet.getArrayOfWritePointers(), report.numChannels, start, length);
            processor.processBlock (wet, noMidi);

            const auto reduction = processor.engine.reductionDb.exchange (0.0f);
            report.deepestReductionDb = std::min (report.deepestReductionDb, reduction);
            ++statistics.blocks;

            if (reduction < activeReductionDb)
            {
                statistics.reductionSum += reduction;
                ++statistics.activeBlocks;
            }

            if (progress)
                progress (length);
        }

        // The settings stay put for the whole pass, so the engine takes every reading.
        jassert (processor.engine.isTakingLoudnessAhead());
    };

    // The first (with a loudness target, only) pass: read, de-ess, measure.
    //
    // The second thread reads two chunks ahead of the one de-essed, so that one
    // chunk that takes it longer than usual (a slow write, say) does not hold the
    // de-essing up. Each reading job also measures the oldest chunk de-essed and
    // not yet measured, and after the last job this thread measures the rest, so
    // the chunks are measured in order. A job posted while chunk k is de-essed
    // measures chunk k - 1 at the latest; its buffers are handed out again for
    // chunk k - 1 + MeasuringWriter::chunksInFlight, asked for once every job up to
    // that of chunk k + 2 is done.
    static_assert (MeasuringWriter::chunksInFlight >= 5);
    std::deque<const MeasuringWriter::Chunk*> unmeasured;

    struct Reading
    {
        MeasuringWriter::Chunk* chunk;
        std::size_t ticket;
    };

    std::deque<Reading> readsAhead;

    // Whether the input goes on is known only to the jobs, so a chunk is always
    // read ahead: past the end it stays empty.
    const auto readAhead = [&] (int index)
    {
        auto* chunk = back->nextChunk();

        if (chunk == nullptr)
            return; // the writing failed

        const MeasuringWriter::Chunk* toMeasure = nullptr;

        if (! unmeasured.empty())
        {
            toMeasure = unmeasured.front();
            unmeasured.pop_front();
        }

        readsAhead.push_back ({ chunk, back->runBeside ([&, chunk, toMeasure, &weighed = readings[index % 3]]
                                                        {
                                                            readAndWeigh (*chunk, weighed, toMeasure);
                                                        }) });
    };

    auto* current = back->nextChunk();

    if (current != nullptr)
    {
        readAndWeigh (*current, readings[0], nullptr);
        readAhead (1);
    }

    for (int index = 0; current != nullptr && current->numSamples > 0; ++index)
    {
        readAhead (index + 2);
        deEss (*current, readings[index % 3]);
        back->submit();
        unmeasured.push_back (current);
        current = nullptr;

        if (! readsAhead.empty())
        {
            back->waitFor (readsAhead.front().ticket);
            current = readsAhead.front().chunk;
            readsAhead.pop_front();
        }
    }

    processor.engine.stopTakingLoudnessAhead(); // the readings go now

    const auto passWritten = back->finish();

    // What no job measured, once the writer is done with every chunk.
    for (const auto* chunk : unmeasured)
        meter.add (chunk->dry, &chunk->wet, chunk->numSamples);

    back.reset();

    if (! passWritten)
        return spool ? spoolFailure() : writeFailure();

    report.inputLufs = meter.integratedLufs (0);
    report.inputPeak = meter.peak (0);
    report.outputLufs = meter.integratedLufs (1);
    report.outputPeak = meter.peak (1);
    report.framesRendered = source->framesRead();

    if (source->endedEarly())
    {
        const auto rendered = secondsText (report.framesRendered, report.sampleRate);
        const auto written = job.toStandardOutput && ! loudness ? "; the " + rendered + " rendered went to standard output"
                                                                : "; " + outputText + " was not written";
        return inputFailure ("ended early: after " + rendered + " of the "
                             + secondsText (report.numFrames, report.sampleRate) + " its header announced" + written + ".");
    }

    if (report.framesRendered == 0)
        return inputFailure ("has no audio in it.");

    report.numFrames = report.framesRendered;

    // The second pass: the gain that brings the de-essed audio to the target, as far
    // as the peak ceiling allows.
    if (loudness)
    {
        report.loudnessTargeted = true;
        report.targetLufs = loudness->lufs;
        report.peakCeilingDbfs = loudness->peakDbfs;
        report.deessedLufs = report.outputLufs;

        if (std::isfinite (report.deessedLufs))
        {
            report.loudnessGainDb = loudness->lufs - report.deessedLufs;
            const auto headroom = loudness->peakDbfs - decibels (report.outputPeak);

            if (report.loudnessGainDb > headroom)
            {
                report.loudnessGainDb = headroom;
                report.peakLimited = true;
            }
        }
        else
        {
            report.warnings.add ("too quiet to measure its loudness: no loudness gain was applied.");
        }

        const auto gain = static_cast<float> (juce::Decibels::decibelsToGain (report.loudnessGainDb, -1000.0));
        R128Meter gained (report.numChannels, report.sampleRate);

        if (! spool->rewind())
            return spoolFailure();

        for (juce::int64 position = 0; position < report.numFrames; position += blockSize)
        {
            const auto length = static_cast<int> (std::min<juce::int64> (blockSize, report.numFrames - position));
            block.setSize (report.numChannels, length, false, false, true);

            if (! spool->next (block, length))
                return spoolFailure();

            block.applyGain (0, length, gain);
            gained.add (block, nullptr, length);

            if (! blocks.write (block, length))
                return writeFailure();

            if (progress)
                progress (length);
        }

        report.outputLufs = gained.integratedLufs();
        report.outputPeak = gained.peak();
    }

    processor.releaseResources();

    // The last bytes leave while the writer still owns the stream, so that a
    // reader that went away is noticed.
    if (pipeOutput != nullptr)
    {
        pipeOutput->flush();

        if (pipeOutput->failed())
            return writeFailure();
    }

    writer.reset(); // finishes the file: headers, last pages, closing the stream

    if (partial)
    {
        if (partial->file.getSize() == 0)
            return writeFailure();

        if (isSameFile (job.input, job.output))
            return outputFailure ("is the input file itself; inputs are never overwritten.");

        if (! partial->moveTo (job.output))
            return outputFailure ("could not be put in place of the finished temporary file " + quoted (partial->file) + ".");
    }

    report.meanReductionDb = statistics.activeBlocks > 0 ? static_cast<float> (statistics.reductionSum / static_cast<double> (statistics.activeBlocks)) : 0.0f;
    report.activeShare = statistics.blocks > 0 ? static_cast<double> (statistics.activeBlocks) / static_cast<double> (statistics.blocks) : 0.0;

    if (report.nonFiniteSamples > 0)
        report.warnings.add (juce::String (report.nonFiniteSamples)
                             + " samples were not numbers (NaN or infinite) and were rendered as silence.");

    report.secondsTaken = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    return report;
}
