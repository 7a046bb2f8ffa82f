#pragma once

#include "render/RenderReport.h"
#include "render/RenderSettings.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

/** Renders one audio file through its own instance of the plug-in's processor
    and measures it on the way: reads block by block, writes into a temporary
    file beside the output and moves that into place only once it is complete. */
class AudioFileRenderer
{
public:
    struct Job
    {
        juce::File input, output;
        /** An id of AudioFileTypes; empty for the input's own type. */
        juce::String format;
        /** 0 for the input's own bit depth (or the nearest the output type can hold). */
        int bits = 0;
    };

    /** Called from the rendering thread with the number of frames just done. */
    using Progress = std::function<void (juce::int64 frames)>;

    static constexpr double lowestSampleRate = 8000.0;
    static constexpr double highestSampleRate = 192000.0;

    /** Output quality of Ogg Vorbis files, one of the framework's options. */
    static constexpr const char* oggQuality = "192 kbps";

    explicit AudioFileRenderer (const RenderSettings& settings);

    RenderReport render (const Job& job, const Progress& progress = {}) const;

    /** The frames handed to the processor at a time: 10 ms, so the reduction
        statistics are taken over the same stretches at every sample rate. */
    static int blockSizeFor (double sampleRate);

    /** The frame count the file's header announces, when it holds audio the
        renderer can read; used to size the progress display. */
    static juce::int64 announcedFrames (const juce::File& input);

private:
    RenderSettings settings;
};
