#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** Where a render's samples come from: a file of one of the framework's formats
    (MP3 included, for decoding only), or a WAV stream on standard input, whose
    length may be unknown. Hands out the audio in order, block by block, and
    knows how much of it really arrived: the framework's readers pad a missing
    end with silence and do not say so. */
class InputSource
{
public:
    /** Opens a file, or standard input for "-". Null when it holds no audio the
        renderer can read (the reason is then the caller's to word). */
    static std::unique_ptr<InputSource> open (const juce::File& file);
    static std::unique_ptr<InputSource> openStandardInput();

    ~InputSource();

    /** The name the framework's reader gives its format ("WAV file", "MP3 file", ...). */
    juce::String formatName() const;
    int bitsPerSample() const;
    /** Whether the samples are floating point (and so may be NaN or infinite). */
    bool isFloatingPoint() const;
    double sampleRate() const;
    int numChannels() const;
    const juce::StringPairArray& metadata() const;

    /** The frames the header announces; -1 when it does not say (a stream from a
        pipe, MP3, whose decoded length only the decoding tells). */
    juce::int64 announcedFrames() const { return announced; }

    /** The announced length, or for MP3 the framework's estimate; 0 when unknown.
        For progress displays. */
    juce::int64 estimatedFrames() const;

    /** Reads the next frames into the start of the block; fewer than asked for
        (0 at last) once the audio has ended. */
    int read (juce::AudioBuffer<float>& block, int numFrames);

    /** Whether the audio ended before the length its header announced. */
    bool endedEarly() const { return announced >= 0 && position < announced; }

    juce::int64 framesRead() const { return position; }

private:
    class PipeStream;
    enum class Kind
    {
        file,
        pipe,
        mp3
    };

    InputSource (std::unique_ptr<juce::AudioFormatReader> reader, Kind kind, PipeStream* pipe, juce::int64 announced);

    int readMp3 (juce::AudioBuffer<float>& block, int numFrames);

    std::unique_ptr<juce::AudioFormatReader> reader;
    const Kind kind;
    PipeStream* const pipe;
    const juce::int64 announced;
    juce::int64 position = 0;
    bool ended = false;

    // MP3 is decoded a frame (1152 samples) at a time, so that a read that runs out
    // is a whole frame that did not arrive.
    juce::AudioBuffer<float> decoded;
    int decodedStart = 0, decodedEnd = 0;
};
