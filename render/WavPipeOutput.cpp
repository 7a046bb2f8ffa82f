/*
 * Adapts the framework's WAV writer to a pipe. Everything the writer emits is buffered until
 * sendHeader finds the data chunk, patches the RIFF and data sizes, and sends the header. After
 * that, bytes collect in pending and go out through flush in 64 KiB batches, with the rest sent on
 * destruction. Once the header is out, seeking away from the end turns on swallowing, so the
 * writer's header rewrite is dropped. A failed descriptor write latches writeFailed.
 */
#include "render/WavPipeOutput.h"

#include <cerrno>
#include <unistd.h>

namespace
{

// 65536 bytes collect before each send.
constexpr size_t sendEvery = 1 << 16;
constexpr juce::uint32 untilTheEnd = 0xffffffff;

juce::uint32 readLittleEndian (const char* p)
{
    return juce::ByteOrder::littleEndianInt (p);
}

void writeLittleEndian (char* p, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char> ((value >> (8 * i)) & 0xff);
}

} // namespace

WavPipeOutput::WavPipeOutput (int fileDescriptor) : fd (fileDescriptor) {}

WavPipeOutput::~WavPipeOutput()
{
    flush();
}

bool WavPipeOutput::sendHeader (juce::int64 frames, int bytesPerFrame)
{
    // A header needs at least the 12 bytes "RIFF", size and form type.
    if (pending.size() < 12 || std::string (pending.data(), 4) != "RIFF")
        return false;

    const auto headerSize = static_cast<juce::int64> (pending.size());
    const auto dataSize = frames * bytesPerFrame;
    // The RIFF size counts everything after its first 8 bytes, plus a pad byte for odd data. For
    // example, a 44-byte header with 1000 frames of 4 bytes gives 36 + 4000 = 4036.
    const auto riffSize = headerSize - 8 + dataSize + (dataSize & 1);
    // Real sizes are written only when the frame count is given and the total stays below the
    // placeholder.
    const auto known = frames >= 0 && riffSize < static_cast<juce::int64> (untilTheEnd);

    // Walks the chunks after the 12-byte head, each being an 8-byte header plus a body padded to
    // even length. If no data chunk is buffered yet, the call returns false and nothing is sent.
    for (size_t offset = 12; offset + 8 <= pending.size();)
    {
        auto* chunk = pending.data() + offset;

        if (std::string (chunk, 4) == "data")
        {
            writeLittleEndian (chunk + 4, known ? static_cast<juce::uint32> (dataSize) : untilTheEnd);
            writeLittleEndian (pending.data() + 4, known ? static_cast<juce::uint32> (riffSize) : untilTheEnd);
            headerSent = true;
            // Empties pending, so from here on it holds only audio.
            const auto header = std::exchange (pending, {});
            return send (header.data(), header.size());
        }

        const auto length = readLittleEndian (chunk + 4);
        offset += 8 + length + (length & 1);
    }

    return false;
}

void WavPipeOutput::flush()
{
    // Before the header is sent, nothing may go out, since the size fields are not yet patched.
    if (headerSent && ! pending.empty())
    {
        send (pending.data(), pending.size());
        pending.clear();
    }
}

bool WavPipeOutput::setPosition (juce::int64 newPosition)
{
    // Going back to rewrite the header: what the pipe carries cannot change, and
    // the header sent first already says what it needs to. What is written there
    // is dropped until the writer comes back to the end.
    if (headerSent)
        swallowing = newPosition != position;

    // Before the header is sent, only a seek to the current position succeeds.
    return newPosition == position || headerSent;
}

bool WavPipeOutput::write (const void* data, size_t numBytes)
{
    // position does not advance while swallowing, so a later seek back to it ends swallowing.
    if (swallowing)
        return true;

    if (writeFailed)
        return false;

    const auto* bytes = static_cast<const char*> (data);
    pending.insert (pending.end(), bytes, bytes + numBytes);
    position += static_cast<juce::int64> (numBytes);

    // Before the header, everything stays buffered however large it grows.
    if (headerSent && pending.size() >= sendEvery)
        flush();

    return ! writeFailed;
}

bool WavPipeOutput::send (const char* data, size_t numBytes)
{
    while (numBytes > 0 && ! writeFailed)
    {
        const auto sent = ::write (fd, data, numBytes);

        // A write interrupted by a signal is retried.
        if (sent < 0 && errno == EINTR)
            continue;

        // Any other error, or a zero write, latches the failure. Part of the data may already have
        // been sent.
        if (sent <= 0)
        {
            writeFailed = true;
            break;
        }

        // A partial write continues from the first unsent byte.
        data += sent;
        numBytes -= static_cast<size_t> (sent);
    }

    return ! writeFailed;
}
