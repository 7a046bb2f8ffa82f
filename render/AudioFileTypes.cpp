/*
 * Maps the short type ids used on the command line to the framework's audio formats and back. Each
 * query makes a fresh format object through createFormat, and both reverse lookups walk ids() in
 * its order, so the first id whose format matches wins and an unmatched name or extension gives an
 * empty id.
 */
#include "render/AudioFileTypes.h"

namespace AudioFileTypes
{

const juce::StringArray& ids()
{
    static const juce::StringArray all { "wav", "aiff", "flac", "ogg", "mp3" };
    return all;
}

const juce::StringArray& writableIds()
{
    static const juce::StringArray written { "wav", "aiff", "flac", "ogg" };
    return written;
}

juce::String defaultOutputFor (const juce::String& inputId)
{
    // An empty or unknown id is not among the written ones either, so it also gives "wav"; "mp3"
    // gives "wav", while "flac" stays "flac".
    return writableIds().contains (inputId) ? inputId : juce::String ("wav");
}

std::unique_ptr<juce::AudioFormat> createFormat (const juce::String& id)
{
    if (id == "wav")
        return std::make_unique<juce::WavAudioFormat>();
    if (id == "aiff")
        return std::make_unique<juce::AiffAudioFormat>();
    if (id == "flac")
        return std::make_unique<juce::FlacAudioFormat>();
    if (id == "ogg")
        return std::make_unique<juce::OggVorbisAudioFormat>();
    if (id == "mp3")
        return std::make_unique<juce::MP3AudioFormat>();
    return {};
}

juce::String idOfFormatName (const juce::String& formatName)
{
    // Each id in ids() has a branch in createFormat, so the pointer is never null in this loop.
    for (const auto& id : ids())
        if (createFormat (id)->getFormatName() == formatName)
            return id;

    return {};
}

juce::String displayName (const juce::String& id)
{
    if (id == "ogg")
        return "Ogg Vorbis";
    return id.toUpperCase();
}

juce::String extension (const juce::String& id)
{
    return "." + id;
}

juce::String idOfExtension (const juce::File& file)
{
    for (const auto& id : ids())
        if (createFormat (id)->getFileExtensions().contains (file.getFileExtension(), true))
            return id;

    return {};
}

juce::Array<int> writableBitDepths (const juce::String& id)
{
    if (! writableIds().contains (id) || id == "ogg")
        return {};
    return createFormat (id)->getPossibleBitDepths();
}

} // namespace AudioFileTypes
