#pragma once

#include <juce_core/juce_core.h>

/** What rendering one file did, or why it could not. */
struct RenderReport
{
    /** Which side failed: the exit code tells them apart. */
    enum class Failure
    {
        none,
        input,
        output
    };

    juce::File input, output;
    /** How messages and reports name them: the full path, or "-" for standard
        input and output. */
    juce::String inputName, outputName;
    Failure failure = Failure::none;
    /** The output was already there and was left alone (--skip-existing). */
    bool skipped = false;
    /** On failure, a sentence that names the file. */
    juce::String message;
    /** Things the user should know about a file that was rendered. */
    juce::StringArray warnings;

    juce::String inputFormat, outputFormat;
    int inputBits = 0, outputBits = 0;
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 numFrames = 0;

    /** Sample peaks, linear. */
    float inputPeak = 0.0f, outputPeak = 0.0f;
    /** Integrated loudness, LUFS; minus infinity when there is too little sound to measure. */
    double inputLufs = 0.0, outputLufs = 0.0;

    /** With a loudness target: the de-essed loudness before the gain, the gain
        applied after the de-esser, and whether the peak ceiling stopped it short. */
    bool loudnessTargeted = false;
    double targetLufs = 0.0, peakCeilingDbfs = 0.0;
    double deessedLufs = 0.0, loudnessGainDb = 0.0;
    bool peakLimited = false;
    /** Band-centre gain reduction in dB (at most 0), per 10 ms: the deepest, and
        the mean over the stretches where the de-esser was cutting. */
    float deepestReductionDb = 0.0f, meanReductionDb = 0.0f;
    /** The share of the file (0..1) during which it was cutting. */
    double activeShare = 0.0;
    /** NaN or infinite input samples, rendered as silence. */
    juce::int64 nonFiniteSamples = 0;

    /** For an input that ended early: the frames that were rendered. */
    juce::int64 framesRendered = 0;

    double secondsTaken = 0.0;

    bool ok() const noexcept { return failure == Failure::none; }
    double durationSeconds() const noexcept { return sampleRate > 0.0 ? static_cast<double> (numFrames) / sampleRate : 0.0; }
    double speed() const noexcept { return secondsTaken > 0.0 ? durationSeconds() / secondsTaken : 0.0; }
};
