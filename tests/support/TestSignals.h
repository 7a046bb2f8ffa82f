#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace testsupport
{

using Signal = std::vector<float>;

Signal sine (double hz, double sampleRate, int numSamples, float amplitude);

/** White noise, uniform in ±amplitude, reproducible from the seed. */
Signal whiteNoise (int numSamples, float amplitude, juce::int64 seed);

/** White noise band-passed around a centre frequency (a sibilant stand-in). */
Signal bandNoise (double centreHz, double sampleRate, int numSamples, float amplitude, juce::int64 seed);

/** A voice-like sequence: a vowel (harmonics of 140 Hz shaped by two formants
    below 2 kHz) with bursts of 7 kHz band noise every 400 ms. sibilant marks
    the samples inside a burst. */
struct VoiceLike
{
    Signal samples;
    std::vector<bool> sibilant;
};

VoiceLike voiceLike (double sampleRate, double seconds);

/** The spoken test phrase (48 kHz mono). Fails the calling test if missing. */
Signal loadTestPhrase();

/** Energy (sum of squared FFT magnitudes) between two frequencies in each
    1024-sample frame, Hann-windowed, hop 1024. */
std::vector<double> bandEnergyPerFrame (const Signal& signal, double sampleRate, double loHz, double hiHz);

double decibels (double energyRatio);

/** Runs a signal through a processing function in blocks of the given size,
    as a host would, and returns the result. */
template <typename Process>
Signal processInBlocks (const Signal& input, int blockSize, Process&& process)
{
    Signal output (input);

    for (size_t start = 0; start < output.size(); start += static_cast<size_t> (blockSize))
    {
        const int n = static_cast<int> (std::min (output.size() - start, static_cast<size_t> (blockSize)));
        float* channels[] = { output.data() + start };
        juce::AudioBuffer<float> buffer (channels, 1, n);
        process (buffer);
    }

    return output;
}

} // namespace testsupport
