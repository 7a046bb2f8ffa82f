#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

/** Integrated loudness (EBU R128, in LUFS) of a whole file, fed block by block. */
class LoudnessMeter
{
public:
    LoudnessMeter (int numChannels, double sampleRate);
    ~LoudnessMeter();

    void add (const juce::AudioBuffer<float>& block, int numSamples);
    void addInterleaved (const float* frames, int numFrames);

    /** Minus infinity for silence or a file shorter than one 400 ms block. */
    double integratedLufs() const;

private:
    struct Measurement;
    std::unique_ptr<Measurement> measurement;
    std::vector<float> interleaved;

    JUCE_DECLARE_NON_COPYABLE (LoudnessMeter)
};
