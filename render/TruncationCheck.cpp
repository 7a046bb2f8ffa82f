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

} // namespace

bool isCutShort (const juce::File& file, const juce::String& typeId)
{
    if (typeId == "wav" || typeId == "aiff")
        return containerIsCutShort (file);

    if (typeId == "flac")
        return flacIsCutShort (file);

    return false;
}

} // namespace TruncationCheck
