#pragma once

#include <juce_core/juce_core.h>

/** Whether a file was cut short (an interrupted copy, download or recording): it
    holds less audio than its header announces. The framework's readers pad the
    missing end with silence and report no error, so the renderer asks first. */
namespace TruncationCheck
{

/** For WAV and AIFF, from the container's size field; for FLAC, by decoding the
    frames and counting them against the stream's announced length (a frame that
    fails its checksum counts as damage); for MP3, from the stream size its first
    frame's Xing or VBRI tag notes. Ogg Vorbis, and MP3 without such a tag,
    announce no length and are never reported. */
bool isCutShort (const juce::File& file, const juce::String& typeId);

} // namespace TruncationCheck
