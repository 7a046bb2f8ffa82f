#pragma once

#include "render/RenderReport.h"
#include "render/RenderSettings.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <optional>

/** Renders one audio file through its own instance of the plug-in's processor
    and measures it on the way: reads block by block, writes into a temporary
    file beside the output and moves that into place only once it is complete.
    Standard input and output are streams of WAV. */
class AudioFileRenderer
{
public:
    struct Job
    {
        juce::File input, output;
        /** An id of AudioFileTypes; empty for the input's own type (WAV for MP3). */
        juce::String format;
        /** 0 for the input's own bit depth (or the nearest the output type can hold). */
        int bits = 0;
        /** "-" on the command line: a WAV stream instead of the file. */
        bool fromStandardInput = false, toStandardOutput = false;
        /** An output that is already there is finished (outputs only appear
            complete): leave it alone. */
        bool skipExisting = false;
    };

    /** A gain after the de-esser that brings the integrated loudness to a target,
        found by a first pass over the file. */
    struct LoudnessTarget
    {
        double lufs = -16.0;
        /** The gain stops where the sample peak would pass this. */
        double peakDbfs = -1.0;
    };

    static constexpr double lowestTargetLufs = -50.0;
    static constexpr double highestTargetLufs = -5.0;
    static constexpr double lowestPeakDbfs = -20.0;
    static constexpr double highestPeakDbfs = 0.0;

    /** Called from the rendering thread with the number of frames just done. */
    using Progress = std::function<void (juce::int64 frames)>;

    static constexpr double lowestSampleRate = 8000.0;
    static constexpr double highestSampleRate = 192000.0;

    /** Output quality of Ogg Vorbis files, one of the framework's options. */
    static constexpr const char* oggQuality = "192 kbps";

    explicit AudioFileRenderer (const RenderSettings& settings, std::optional<LoudnessTarget> loudness = {});

    RenderReport render (const Job& job, const Progress& progress = {}) const;

    /** The frames handed to the processor at a time: 10 ms, so the reduction
        statistics are taken over the same stretches at every sample rate. */
    static int blockSizeFor (double sampleRate);

    /** The frames handed between the pass's two threads at a time: whole blocks,
        about 64k frames. */
    static int chunkLengthFor (double sampleRate);

    /** The frame count the file's header announces (for MP3 an estimate), when it
        holds audio the renderer can read; used to size the progress display. */
    static juce::int64 announcedFrames (const juce::File& input);

    /** The frames handed to the progress callback per input frame: two passes
        with a loudness target. */
    int passes() const { return loudness ? 2 : 1; }

private:
    RenderSettings settings;
    std::optional<LoudnessTarget> loudness;
};
