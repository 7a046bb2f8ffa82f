// hushlet-render's speed as a multiple of real time: a stereo 48 kHz, 24-bit WAV
// of about a minute (the spoken phrase, repeated), read, de-essed, measured and
// written, by one job and by as many jobs as there are cores (one file each).

#include "render/BatchRenderer.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <thread>

namespace
{

constexpr double sampleRate = 48000.0;

// A scratch folder, removed when the benchmarks end.
struct ScratchFolder
{
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("hushlet-render-bench", {}, false);
};

juce::File benchFolder()
{
    // The processors' parameter trees expect the framework's message manager.
    // Never shut down: as a static object it was shut down at exit, after other
    // static objects had gone, and crashed there once the results were printed.
    [[maybe_unused]] static const auto* framework = new juce::ScopedJuceInitialiser_GUI();
    static const ScratchFolder scratch;
    return scratch.folder;
}

// About 60 s of the phrase on both channels, written once per run.
const juce::File& inputFile()
{
    static const juce::File file = []
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (juce::File (HUSHLET_VOICE_FILE).createInputStream().release(), true));
        juce::AudioBuffer<float> phrase (2, static_cast<int> (reader->lengthInSamples));
        reader->read (&phrase, 0, phrase.getNumSamples(), 0, true, true);

        const auto target = benchFolder().getChildFile ("minute.wav");
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (target.createOutputStream().release(), sampleRate, 2, 24, {}, 0));

        for (double written = 0.0; written < 60.0; written += phrase.getNumSamples() / sampleRate)
            writer->writeFromAudioSampleBuffer (phrase, 0, phrase.getNumSamples());

        return target;
    }();
    return file;
}

void renderFiles (benchmark::State& state, int jobs)
{
    const auto& input = inputFile();
    const BatchRenderer batch (RenderSettings {}, jobs);

    std::vector<AudioFileRenderer::Job> work;
    for (int i = 0; i < jobs; ++i)
        work.push_back ({ input, benchFolder().getChildFile ("out-" + juce::String (i) + ".wav"), {}, 0 });

    double audioSeconds = 0.0;

    for (auto _ : state)
        for (const auto& report : batch.run (work, nullptr, {}))
        {
            if (! report.ok())
                state.SkipWithError (report.message.toRawUTF8());
            audioSeconds += report.durationSeconds();
        }

    state.counters["xRealTime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    state.counters["jobs"] = jobs;
}

void renderOneJob (benchmark::State& state) { renderFiles (state, 1); }

void renderAllJobs (benchmark::State& state)
{
    renderFiles (state, static_cast<int> (std::max (1u, std::thread::hardware_concurrency())));
}

} // namespace

BENCHMARK (renderOneJob)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (2.0);
BENCHMARK (renderAllJobs)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (2.0);
