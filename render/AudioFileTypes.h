#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** The file types the renderer reads and writes: the framework's basic formats,
    named on the command line by a short id. MP3 is read only. */
namespace AudioFileTypes
{

/** The types read: "wav", "aiff", "flac", "ogg", "mp3". */
const juce::StringArray& ids();

/** The types written: "wav", "aiff", "flac", "ogg". */
const juce::StringArray& writableIds();

/** The type an output gets when none is asked for: the input's, or WAV for a
    type that is only read. */
juce::String defaultOutputFor (const juce::String& inputId);

/** The id of a reader's or writer's format, or empty for another format. */
juce::String idOfFormatName (const juce::String& formatName);

/** "WAV", "AIFF", "FLAC", "Ogg Vorbis", "MP3". */
juce::String displayName (const juce::String& id);

/** The extension (with its dot) a file of this type gets: ".wav", ".aiff", ".flac", ".ogg", ".mp3". */
juce::String extension (const juce::String& id);

/** The id for a file name's extension (".aif" gives "aiff"), or empty. */
juce::String idOfExtension (const juce::File& file);

/** The bit depths a type can be written with; empty for Ogg Vorbis, which has
    none, and for MP3, which is not written. */
juce::Array<int> writableBitDepths (const juce::String& id);

/** A new format object of the type. */
std::unique_ptr<juce::AudioFormat> createFormat (const juce::String& id);

} // namespace AudioFileTypes
