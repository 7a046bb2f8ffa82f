/*
 * Builds a multichannel voice-like buffer from a 140 Hz harmonic tone pulsed into syllables plus
 * half-sine bursts of 6 kHz band noise and a 6.3 kHz tone, then scales the whole buffer to the
 * requested peak.
 */
#include "support/VoiceLikeSignal.h"

#include <cmath>

namespace testsupport
{

juce::AudioBuffer<float> makeVoiceLikeSignal (int numChannels, double sampleRate, double seconds, float peak)
{
    const auto numSamples = static_cast<int> (seconds * sampleRate);
    juce::AudioBuffer<float> signal (numChannels, numSamples);
    juce::Random random (0x4855534c);

    constexpr double fundamental = 140.0;
    constexpr double sibilantTone = 6300.0;
    constexpr double burstPeriod = 0.25, burstStart = 0.14, burstLength = 0.08;
    const auto twoPi = juce::MathConstants<double>::twoPi;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        juce::IIRFilter sibilantBand;
        sibilantBand.setCoefficients (juce::IIRCoefficients::makeBandPass (sampleRate, 6000.0, 1.5));
        // Each channel gets fresh filter state and its own phase offset while drawing from the one
        // random stream, so channels are alike but not identical.
        const auto phaseOffset = 0.4 * channel;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = i / sampleRate;

            double voiced = 0.0;
            for (int harmonic = 1; harmonic <= 12; ++harmonic)
                voiced += std::sin (twoPi * fundamental * harmonic * t + phaseOffset * harmonic) / harmonic;

            // Swings between 0.2 and 1.0 three times a second.
            const auto syllable = 0.6 + 0.4 * std::sin (twoPi * 3.0 * t);
            const auto noise = sibilantBand.processSingleSampleRaw (random.nextFloat() * 2.0f - 1.0f);

            // In each 0.25 s period the burst runs from 0.14 to 0.22 s, shaped by half a sine that
            // starts and ends at zero.
            const auto inBurst = std::fmod (t, burstPeriod) - burstStart;
            const auto burstEnvelope = (inBurst >= 0.0 && inBurst < burstLength)
                                         ? std::sin (juce::MathConstants<double>::pi * inBurst / burstLength)
                                         : 0.0;
            const auto sibilant = burstEnvelope * (3.0 * noise + 0.8 * std::sin (twoPi * sibilantTone * t + phaseOffset));

            signal.setSample (channel, i, static_cast<float> (0.5 * voiced * syllable + sibilant));
        }
    }

    // getMagnitude takes the largest absolute sample over all channels, so the loudest sample of
    // any channel lands on peak.
    signal.applyGain (peak / signal.getMagnitude (0, numSamples));
    return signal;
}

} // namespace testsupport
