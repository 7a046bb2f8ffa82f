#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace testsupport
{

/** A voice-like signal: a low harmonic tone shaped into syllables, with bursts
    of noise and a high tone around 6 kHz standing in for sibilants, scaled to
    the given peak. Fixed seed, so every run and every plug-in that is fed it
    sees the same samples. */
juce::AudioBuffer<float> makeVoiceLikeSignal (int numChannels, double sampleRate, double seconds, float peak);

} // namespace testsupport
