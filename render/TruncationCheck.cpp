#include "render/TruncationCheck.h"

#include <FLAC/stream_decoder.h>

namespace TruncationCheck
{

namespace
{

// WAV and AIFF state their total size in the first eight bytes.
bool containerIsCutShort (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (! in.openedOk() || in.getTotalLength() < 8)
        return false;

    char tag[4] {};
    in.read (tag, 4);
    const auto tagText = juce::String (tag, 4);

    juce::int64 declared = -1;

    if (tagText == "RIFF")
        declared = static_cast<juce::uint32> (in.readInt());
    else if (tagText == "FORM")
        declared = static_cast<juce::uint32> (in.readIntBigEndian());

    // 0 and 0xffffffff are the placeholders of unfinished or RF64 files.
    if (declared <= 0 || declared == 0xffffffffLL)
        return false;

    return declared + 8 > in.getTotalLength();
}

struct FlacCount
{
    FLAC__uint64 announced = 0;
    FLAC__uint64 decoded = 0;
    bool failed = false;
};

FLAC__StreamDecoderWriteStatus countFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                           const FLAC__int32* const[], void* data)
{
    static_cast<FlacCount*> (data)->decoded += frame->header.blocksize;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void readLength (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data)
{
    if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
        static_cast<FlacCount*> (data)->announced = metadata->data.stream_info.total_samples;
}

void noteError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
{
    static_cast<FlacCount*> (data)->failed = true;
}

bool flacIsCutShort (const juce::File& file)
{
    auto* decoder = FLAC__stream_decoder_new();

    if (decoder == nullptr)
        return false;

    FlacCount count;
    // Only the frame headers matter; skipping the MD5 keeps this quick.
    FLAC__stream_decoder_set_md5_checking (decoder, false);

    const auto status = FLAC__stream_decoder_init_file (decoder, file.getFullPathName().toRawUTF8(), countFrame,
                                                        readLength, noteError, &count);

    if (status == FLAC__STREAM_DECODER_INIT_STATUS_OK)
        FLAC__stream_decoder_process_until_end_of_stream (decoder);

    FLAC__stream_decoder_finish (decoder);
    FLAC__stream_decoder_delete (decoder);

    // libFLAC hands on a frame that fails its checksum (as a cut-off last frame
    // does) as silence, so a decoding error counts as well. An announced length of
    // 0 means "unknown" (a stream written without seeking).
    return count.failed || (count.announced > 0 && count.decoded < count.announced);
}

// ID3v2 tags come before the first frame: "ID3", version, flags, then a
// size of four 7-bit bytes (a footer adds ten more bytes).
juce::int64 id3Size (juce::InputStream& in)
{
    juce::uint8 head[10] {};

    if (in.read (head, 10) != 10 || head[0] != 'I' || head[1] != 'D' || head[2] != '3')
        return 0;

    const auto size = (static_cast<juce::int64> (head[6] & 0x7f) << 21) | ((head[7] & 0x7f) << 14)
                    | ((head[8] & 0x7f) << 7) | (head[9] & 0x7f);
    return 10 + size + ((head[5] & 0x10) != 0 ? 10 : 0);
}

juce::uint32 bigEndian (const juce::uint8* p)
{
    return (static_cast<juce::uint32> (p[0]) << 24) | (static_cast<juce::uint32> (p[1]) << 16)
         | (static_cast<juce::uint32> (p[2]) << 8) | p[3];
}

// Encoders note the stream's size in its first frame: LAME and ffmpeg in a Xing
// ("Xing" or "Info") tag, Fraunhofer's encoder in a VBRI tag. A file without
// either says nothing about its length.
bool mp3IsCutShort (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    const auto frameStart = id3Size (in);
    in.setPosition (frameStart);

    juce::uint8 frame[192] {};
    const auto got = in.read (frame, sizeof (frame));

    if (got < 48 || frame[0] != 0xff || (frame[1] & 0xe0) != 0xe0)
        return false;

    juce::int64 announced = -1;

    for (int offset = 4; offset + 16 <= got && announced < 0; ++offset)
    {
        const auto* tag = frame + offset;
        const juce::String name (reinterpret_cast<const char*> (tag), 4);

        if (name == "Xing" || name == "Info")
        {
            const auto flags = bigEndian (tag + 4);
            const auto* field = tag + 8;

            if ((flags & 1) != 0)
                field += 4; // the frame count

            if ((flags & 2) != 0 && field + 4 <= frame + got)
                announced = bigEndian (field);
            else
                break;
        }
        else if (name == "VBRI" && offset + 18 <= got)
        {
            announced = bigEndian (tag + 10);
        }
    }

    return announced > 0 && frameStart + announced > in.getTotalLength();
}

} // namespace

bool isCutShort (const juce::File& file, const juce::String& typeId)
{
    if (typeId == "wav" || typeId == "aiff")
        return containerIsCutShort (file);

    if (typeId == "flac")
        return flacIsCutShort (file);

    if (typeId == "mp3")
        return mp3IsCutShort (file);

    return false;
}

} // namespace TruncationCheck
