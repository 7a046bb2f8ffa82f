#include "engine/DeEsserEngine.h"
#include "engine/LoudnessAhead.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <optional>

namespace
{

/** The spoken test phrase, on both channels. */
const juce::AudioBuffer<float>& voice()
{
    static const juce::AudioBuffer<float> phrase = []
    {
        const juce::File file (HUSHLET_VOICE_FILE);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

        if (reader == nullptr)
        {
            std::fprintf (stderr, "cannot read %s\n", file.getFullPathName().toRawUTF8());
            std::exit (1);
        }

        juce::AudioBuffer<float> buffer (2, static_cast<int> (reader->lengthInSamples));
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        return buffer;
    }();

    return phrase;
}

/** De-esses the phrase block by block; when ramping, the amount knob moves on
    every block so that its smoothing never settles. The engine runs the widest
    instructions the processor has unless the benchmark names a set. Weighed
    ahead, it takes the loudness of each pass over the phrase from readings made
    before the timing (those of the first pass), as a file render does from
    another thread. */
void processVoice (benchmark::State& state, bool ramping, std::optional<DeEsserEngine::Instructions> instructions = {},
                   int numChannels = 2, bool weighedAhead = false)
{
    const int blockSize = static_cast<int> (state.range (0));
    const auto& source = voice();
    juce::AudioBuffer<float> block (numChannels, blockSize);

    DeEsserEngine engine;
    engine.prepare (48000.0, blockSize, numChannels);

    // A set the processor lacks falls back to its widest and says so, rather than
    // failing the run.
    if (instructions.has_value())
    {
        engine.useInstructions (*instructions);

        if (engine.getInstructions() != *instructions)
            state.SetLabel ("this processor lacks the set: ran its widest");
    }

    DeEsserSettings settings;
    int position = 0;
    int blocks = 0;

    LoudnessAhead ahead (48000.0, settings.inputDb);
    std::vector<LoudnessAhead::Reading> readings;
    const int pass = source.getNumSamples() / blockSize * blockSize;

    if (weighedAhead)
        ahead.follow (source.getReadPointer (0), source.getReadPointer (numChannels - 1), pass, readings);

    for (auto _ : state)
    {
        if (position + blockSize > source.getNumSamples())
            position = 0;

        if (weighedAhead && position == 0)
            engine.takeLoudnessAhead (readings.data(), static_cast<int> (readings.size()), ahead.getInputGain());

        for (int ch = 0; ch < numChannels; ++ch)
            block.copyFrom (ch, 0, source, ch, position, blockSize);

        if (ramping)
            settings.amount = (++blocks % 2 == 0) ? 0.35f : 0.75f;

        engine.process (block, settings);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        position += blockSize;
    }

    // Seconds per frame; printed with an SI prefix ("n" for nanoseconds).
    state.counters["per_frame"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void atRest (benchmark::State& state) { processVoice (state, false); }
void ramping (benchmark::State& state) { processVoice (state, true); }
void atRestMono (benchmark::State& state) { processVoice (state, false, {}, 1); }
void atRestWeighedAhead (benchmark::State& state) { processVoice (state, false, {}, 2, true); }
void atRestMonoWeighedAhead (benchmark::State& state) { processVoice (state, false, {}, 1, true); }

/** At rest with a named instruction set (0 baseline x86-64, 1 AVX2, 2 AVX-512), for
    the figures of processors narrower than this one. */
void atRestWith (benchmark::State& state)
{
    processVoice (state, false, static_cast<DeEsserEngine::Instructions> (state.range (1)));
}

} // namespace

BENCHMARK (atRest)->Arg (64)->Arg (512);
BENCHMARK (ramping)->Arg (64)->Arg (512);
BENCHMARK (atRestMono)->Arg (64)->Arg (512);
BENCHMARK (atRestWeighedAhead)->Arg (64)->Arg (512);
BENCHMARK (atRestMonoWeighedAhead)->Arg (64)->Arg (512);
BENCHMARK (atRestWith)->ArgsProduct ({ { 64, 512 }, { 0, 1, 2 } })->ArgNames ({ "block", "instructions" });

BENCHMARK_MAIN();
