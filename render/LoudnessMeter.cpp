/*
 * Measures integrated loudness by feeding libebur128 in its integrated mode. add turns the
 * framework's per-channel blocks into interleaved frames, and addInterleaved hands these to the
 * library. integratedLufs can be asked at any point. When the library's state could not be
 * created, adding does nothing and the loudness reads minus infinity.
 */
#include "render/LoudnessMeter.h"

#include <ebur128.h>

#include <limits>

// libebur128's state, which its header declares as an unnamed struct.
struct LoudnessMeter::Measurement
{
    Measurement (int numChannels, double sampleRate)
        : state (ebur128_init (static_cast<unsigned> (numChannels), static_cast<unsigned long> (sampleRate), EBUR128_MODE_I))
    {
    }

    ~Measurement()
    {
        // A state whose creation failed is null and has nothing to destroy.
        if (state != nullptr)
            ebur128_destroy (&state);
    }

    ebur128_state* state;
};

LoudnessMeter::LoudnessMeter (int numChannels, double sampleRate)
    : measurement (std::make_unique<Measurement> (numChannels, sampleRate))
{
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add (const juce::AudioBuffer<float>& block, int numSamples)
{
    if (measurement->state == nullptr || numSamples <= 0)
        return;

    const auto channels = block.getNumChannels();
    interleaved.resize (static_cast<size_t> (numSamples * channels));

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* source = block.getReadPointer (channel);

        // Frame i of channel c goes to index i * channels + c: in stereo, sample 2 of the right
        // channel lands at index 5.
        for (int i = 0; i < numSamples; ++i)
            interleaved[static_cast<size_t> (i * channels + channel)] = source[i];
    }

    addInterleaved (interleaved.data(), numSamples);
}

void LoudnessMeter::addInterleaved (const float* frames, int numFrames)
{
    if (measurement->state != nullptr && numFrames > 0)
        ebur128_add_frames_float (measurement->state, frames, static_cast<size_t> (numFrames));
}

double LoudnessMeter::integratedLufs() const
{
    double lufs = -std::numeric_limits<double>::infinity();

    // A query the library cannot answer also reads as minus infinity, like silence.
    if (measurement->state == nullptr || ebur128_loudness_global (measurement->state, &lufs) != EBUR128_SUCCESS)
        return -std::numeric_limits<double>::infinity();

    return lufs;
}
