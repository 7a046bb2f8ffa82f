/*
 * Generates reproducible test signals and measures them. Noise is seeded, band noise is white
 * noise filtered and rescaled to a peak, and the voice-like mix returns, with its samples, a
 * per-sample mask of where the noise bursts lie. bandEnergyPerFrame reduces a signal to one band
 * energy per frame, and decibels turns a ratio of two such energies into a level a test can
 * compare.
 */
#include "support/TestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>

namespace testsupport
{

Signal sine (double hz, double sampleRate, int numSamples, float amplitude)
{
    Signal s (static_cast<size_t> (numSamples));

    for (int i = 0; i < numSamples; ++i)
        s[static_cast<size_t> (i)] = amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate));

    return s;
}

Signal whiteNoise (int numSamples, float amplitude, juce::int64 seed)
{
    juce::Random random (seed);
    Signal s (static_cast<size_t> (numSamples));

    // nextFloat lies in [0, 1), so 2x - 1 spans [-1, 1) before scaling.
    for (auto& x : s)
        x = amplitude * (2.0f * random.nextFloat() - 1.0f);

    return s;
}

Signal bandNoise (double centreHz, double sampleRate, int numSamples, float amplitude, juce::int64 seed)
{
    auto s = whiteNoise (numSamples, 1.0f, seed);
    // Two identical band-passes at Q 2 run in series, so the band falls off twice as steeply as
    // through one filter.
    juce::dsp::IIR::Filter<float> first (juce::dsp::IIR::Coefficients<float>::makeBandPass (sampleRate, centreHz, 2.0));
    juce::dsp::IIR::Filter<float> second (juce::dsp::IIR::Coefficients<float>::makeBandPass (sampleRate, centreHz, 2.0));

    float peak = 0.0f;

    for (auto& x : s)
    {
        x = second.processSample (first.processSample (x));
        peak = std::max (peak, std::abs (x));
    }

    // Scaling by the peak measured after filtering puts the largest magnitude exactly at
    // amplitude, whatever gain the filters had.
    for (auto& x : s)
        x *= amplitude / peak;

    return s;
}

VoiceLike voiceLike (double sampleRate, double seconds)
{
    const int n = static_cast<int> (sampleRate * seconds);
    VoiceLike v;
    v.samples.assign (static_cast<size_t> (n), 0.0f);
    v.sibilant.assign (static_cast<size_t> (n), false);

    // Vowel: harmonics of 140 Hz weighted by formants near 700 Hz and 1200 Hz.
    for (int h = 1; h * 140.0 < 2000.0; ++h)
    {
        const double f = h * 140.0;
        // Two bell-shaped weights peak at 700 and 1200 Hz: the 700 Hz harmonic (h = 5) gets 1 +
        // 0.6 / (1 + (500/300)^2), about 1.16. Harmonics run h = 1 to 14, since 15 × 140 = 2100.
        const double weight = 1.0 / (1.0 + std::pow ((f - 700.0) / 250.0, 2.0))
                            + 0.6 / (1.0 + std::pow ((f - 1200.0) / 300.0, 2.0));

        for (int i = 0; i < n; ++i)
            v.samples[static_cast<size_t> (i)] += static_cast<float> (0.12 * weight * std::sin (juce::MathConstants<double>::twoPi * f * i / sampleRate + h));
    }

    const auto noise = bandNoise (7000.0, sampleRate, n, 0.5f, 7);
    const int period = static_cast<int> (0.4 * sampleRate);
    const int burst = static_cast<int> (0.12 * sampleRate);
    const int fade = static_cast<int> (0.01 * sampleRate);

    // The first burst starts half a period in, and a burst that would run past the end is left
    // out, so every marked burst is whole.
    for (int start = period / 2; start + burst < n; start += period)
    {
        for (int i = 0; i < burst; ++i)
        {
            const auto k = static_cast<size_t> (start + i);
            // Ramps from 0 to 1 over the first fade samples and back down over the last; at 48 kHz
            // fade is 480, so i = 240 gives 0.5.
            const float envelope = static_cast<float> (std::min ({ 1.0, double (i) / fade, double (burst - i) / fade }));
            v.samples[k] += envelope * noise[k];
            v.sibilant[k] = true;
        }
    }

    return v;
}

Signal loadTestPhrase()
{
    const juce::File file (juce::String (HUSHLET_TEST_DATA_DIR) + "/sibilant-phrase-48k.wav");
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return {};
    }

    EXPECT_EQ (reader->sampleRate, 48000.0);
    // Only the first channel is read, so a stereo file would yield its left channel.
    juce::AudioBuffer<float> buffer (1, static_cast<int> (reader->lengthInSamples));
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false);
    return Signal (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
}

std::vector<double> bandEnergyPerFrame (const Signal& signal, double sampleRate, double loHz, double hiHz)
{
    constexpr int order = 10;
    constexpr int size = 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window (size, juce::dsp::WindowingFunction<float>::hann, false);
    // The frequency-only transform works in place and needs room for twice the FFT size.
    std::vector<float> frame (2 * size);
    std::vector<double> energies;

    // Frames do not overlap, and trailing samples too few for a whole frame are dropped.
    for (size_t start = 0; start + size <= signal.size(); start += size)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        std::copy_n (signal.begin() + static_cast<std::ptrdiff_t> (start), size, frame.begin());
        window.multiplyWithWindowingTable (frame.data(), size);
        fft.performFrequencyOnlyForwardTransform (frame.data(), true);

        double energy = 0.0;

        for (int bin = 0; bin <= size / 2; ++bin)
        {
            // Bin width is sampleRate / 1024, 46.875 Hz at 48 kHz, so a band from 4000 to 10000 Hz
            // takes bins 86 through 213.
            const double hz = bin * sampleRate / size;

            if (hz >= loHz && hz < hiHz)
                energy += double (frame[static_cast<size_t> (bin)]) * frame[static_cast<size_t> (bin)];
        }

        energies.push_back (energy);
    }

    return energies;
}

double decibels (double energyRatio)
{
    // Ratios at or below 1e-30, zero included, floor at -300 dB instead of reaching log10 of zero.
    return 10.0 * std::log10 (std::max (energyRatio, 1.0e-30));
}

} // namespace testsupport
