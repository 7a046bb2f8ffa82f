#include "render/AudioFileRenderer.h"

#include "processor/PluginProcessor.h"
#include "render/AudioFileTypes.h"
#include "render/LoudnessMeter.h"
#include "render/TruncationCheck.h"

#include <cmath>
#include <filesystem>

namespace
{

// Reductions shallower than this count as "not cutting" in the mean.
constexpr float activeReductionDb = -0.1f;

juce::String quoted (const juce::File& file)
{
    return "\"" + file.getFullPathName() + "\"";
}

std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file.createInputStream()));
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

float peakOf (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    float peak = 0.0f;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        peak = std::max (peak, buffer.getMagnitude (channel, 0, numSamples));

    return peak;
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

AudioFileRenderer::AudioFileRenderer (const RenderSettings& s) : settings (s) {}

int AudioFileRenderer::blockSizeFor (double sampleRate)
{
    return std::max (1, juce::roundToInt (sampleRate / 100.0));
}

juce::int64 AudioFileRenderer::announcedFrames (const juce::File& input)
{
    if (const auto reader = openReader (input))
        return std::max<juce::int64> (0, reader->lengthInSamples);
    return 0;
}

RenderReport AudioFileRenderer::render (const Job& job, const Progress& progress) const
{
    const auto started = juce::Time::getMillisecondCounterHiRes();

    RenderReport report;
    report.input = job.input;
    report.output = job.output;

    const auto fail = [&report] (RenderReport::Failure failure, const juce::String& message)
    {
        report.failure = failure;
        report.message = message;
        return report;
    };

    const auto inputFailure = [&] (const juce::String& what)
    {
        return fail (RenderReport::Failure::input, quoted (job.input) + " " + what);
    };

    //==============================================================================
    if (! job.input.existsAsFile())
        return inputFailure ("could not be found.");

    if (job.input.getSize() == 0)
        return inputFailure ("is empty.");

    if (! job.input.hasReadAccess())
        return inputFailure ("could not be opened for reading.");

    const auto reader = openReader (job.input);

    if (reader == nullptr)
        return inputFailure ("is not a WAV, AIFF, FLAC or Ogg Vorbis file, or it is damaged.");

    report.inputFormat = AudioFileTypes::idOfFormatName (reader->getFormatName());
    report.inputBits = static_cast<int> (reader->bitsPerSample);
    report.sampleRate = reader->sampleRate;
    report.numChannels = static_cast<int> (reader->numChannels);
    report.numFrames = reader->lengthInSamples;

    if (report.numChannels != 1 && report.numChannels != 2)
        return inputFailure ("has " + juce::String (report.numChannels)
                             + " channels; only mono and stereo files can be rendered.");

    if (! (report.sampleRate >= lowestSampleRate && report.sampleRate <= highestSampleRate))
        return inputFailure ("has a sample rate of " + juce::String (report.sampleRate, 0)
                             + " Hz; sample rates from 8 kHz to 192 kHz can be rendered.");

    if (report.numFrames <= 0)
        return inputFailure ("has no audio in it.");

    if (TruncationCheck::isCutShort (job.input, report.inputFormat))
        return inputFailure ("is cut short or damaged: it holds less audio than its header announces.");

    //==============================================================================
    const auto outputFailure = [&] (const juce::String& what)
    {
        return fail (RenderReport::Failure::output, quoted (job.output) + " " + what);
    };

    if (isSameFile (job.input, job.output))
        return outputFailure ("is the input file itself; inputs are never overwritten.");

    report.outputFormat = job.format.isNotEmpty() ? job.format : report.inputFormat;
    auto format = AudioFileTypes::createFormat (report.outputFormat);

    juce::String bitsError;
    report.outputBits = chooseBits (report.outputFormat, job.bits, report.inputBits, report.warnings, bitsError);

    if (bitsError.isNotEmpty())
        return outputFailure ("was not written: " + bitsError);

    PartialFile partial (job.output);
    auto stream = std::make_unique<juce::FileOutputStream> (partial.file);

    if (! stream->openedOk())
        return outputFailure ("could not be written: " + stream->getStatus().getErrorMessage().trimEnd()
                              + " (check that the folder exists and is writable).");

    // Same type as the input: keep its metadata (a broadcast WAV's time stamp and
    // description, for instance).
    const auto metadata = report.outputFormat == report.inputFormat ? reader->metadataValues : juce::StringPairArray();
    const auto qualityIndex = std::max (0, format->getQualityOptions().indexOf (oggQuality));

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), report.sampleRate, static_cast<unsigned> (report.numChannels),
                                 report.outputBits == 0 ? 16 : report.outputBits, metadata, qualityIndex));

    if (writer == nullptr)
        return outputFailure ("could not be written: " + AudioFileTypes::displayName (report.outputFormat)
                              + " cannot hold this audio.");

    stream.release(); // the writer owns it now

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

    LoudnessMeter loudnessIn (report.numChannels, report.sampleRate);
    LoudnessMeter loudnessOut (report.numChannels, report.sampleRate);
    juce::AudioBuffer<float> block (report.numChannels, blockSize);
    juce::MidiBuffer noMidi;

    double reductionSum = 0.0;
    juce::int64 blocks = 0, activeBlocks = 0;

    for (juce::int64 position = 0; position < report.numFrames; position += blockSize)
    {
        const auto length = static_cast<int> (std::min<juce::int64> (blockSize, report.numFrames - position));
        block.setSize (report.numChannels, length, false, false, true);

        if (! reader->read (block.getArrayOfWritePointers(), report.numChannels, position, length))
            return inputFailure ("could not be read to its end; it is damaged or cut short.");

        report.nonFiniteSamples += replaceNonFinite (block, length);
        report.inputPeak = std::max (report.inputPeak, peakOf (block, length));
        loudnessIn.add (block, length);

        processor.processBlock (block, noMidi);

        const auto reduction = processor.engine.reductionDb.exchange (0.0f);
        report.deepestReductionDb = std::min (report.deepestReductionDb, reduction);
        ++blocks;

        if (reduction < activeReductionDb)
        {
            reductionSum += reduction;
            ++activeBlocks;
        }

        report.outputPeak = std::max (report.outputPeak, peakOf (block, length));
        loudnessOut.add (block, length);

        if (! writer->writeFromAudioSampleBuffer (block, 0, length))
            return outputFailure ("could not be written completely (is the disk full?).");

        if (progress)
            progress (length);
    }

    processor.releaseResources();

    writer.reset(); // finishes the file: headers, last pages, closing the stream

    if (partial.file.getSize() == 0)
        return outputFailure ("could not be written completely (is the disk full?).");

    if (isSameFile (job.input, job.output))
        return outputFailure ("is the input file itself; inputs are never overwritten.");

    if (! partial.moveTo (job.output))
        return outputFailure ("could not be put in place of the finished temporary file "
                              + quoted (partial.file) + ".");

    report.inputLufs = loudnessIn.integratedLufs();
    report.outputLufs = loudnessOut.integratedLufs();
    report.meanReductionDb = activeBlocks > 0 ? static_cast<float> (reductionSum / static_cast<double> (activeBlocks)) : 0.0f;
    report.activeShare = blocks > 0 ? static_cast<double> (activeBlocks) / static_cast<double> (blocks) : 0.0;

    if (report.nonFiniteSamples > 0)
        report.warnings.add (juce::String (report.nonFiniteSamples)
                             + " samples were not numbers (NaN or infinite) and were rendered as silence.");

    report.secondsTaken = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    return report;
}
