#include "render/InputSource.h"

#include <cerrno>
#include <limits>
#include <unistd.h>
#include <vector>

namespace
{

// Room for the chunks before a WAV stream's audio (format, broadcast and
// bookkeeping chunks); the reader looks back into them.
constexpr size_t headerRoom = 4 << 20;

constexpr int readBuffer = 1 << 18;

// MPEG audio layer 3 decodes to this many samples per frame.
constexpr int mp3FrameSamples = 1152;

// Writers that send WAV into a pipe cannot go back to fill in the length, so they
// announce 0 or the largest size the field holds (some a little less): a data
// chunk this large from a pipe is taken as "until the stream ends".
constexpr juce::int64 unknownLengthFrom = 0x7ffff000;

bool isSilent (const juce::AudioBuffer<float>& frame)
{
    for (int channel = 0; channel < frame.getNumChannels(); ++channel)
        if (frame.getMagnitude (channel, 0, frame.getNumSamples()) != 0.0f)
            return false;
    return true;
}

} // namespace

/** Standard input for the framework's WAV reader. A pipe cannot seek, but the
    reader moves around: it looks back while it parses the header and jumps past
    chunks it skips (for a stream of unknown length, past the end of the audio).
    So the first bytes are kept, and a position is only reached when something is
    read there. */
class InputSource::PipeStream : public juce::InputStream
{
public:
    explicit PipeStream (int descriptor) : fd (descriptor) {}

    juce::int64 getTotalLength() override { return -1; }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        position = std::max<juce::int64> (0, newPosition);
        return true;
    }

    bool isExhausted() override
    {
        if (position < static_cast<juce::int64> (kept.size()))
            return false;

        if (keeping)
        {
            // Past the room for the header, the reader has wandered into the audio.
            if (position >= static_cast<juce::int64> (headerRoom))
                return true;

            char next;
            const auto before = position;
            const auto got = read (&next, 1);
            position = before;
            return got == 0;
        }

        return ended && position >= consumed;
    }

    int read (void* destination, int numBytes) override
    {
        auto* out = static_cast<char*> (destination);
        int done = 0;

        if (position < static_cast<juce::int64> (kept.size()))
        {
            const auto n = static_cast<int> (std::min<juce::int64> (numBytes, static_cast<juce::int64> (kept.size()) - position));
            std::copy_n (kept.data() + position, n, out);
            done += n;
            position += n;
        }

        if (done < numBytes && position < consumed)
            return countReturned (done); // what was not kept cannot be read again

        if (keeping)
        {
            if (position >= static_cast<juce::int64> (headerRoom))
                return countReturned (done);

            const auto room = std::max<juce::int64> (0, static_cast<juce::int64> (headerRoom) - position);
            numBytes = static_cast<int> (std::min<juce::int64> (numBytes, done + room));
        }

        // Positions beyond what has arrived are reached by reading on.
        char skipped[4096];
        while (consumed < position && ! ended)
            pull (skipped, static_cast<int> (std::min<juce::int64> (sizeof (skipped), position - consumed)));

        if (consumed < position)
            return countReturned (done);

        while (done < numBytes && ! ended)
        {
            const auto got = pull (out + done, numBytes - done);
            done += got;
            position += got;
        }

        return countReturned (done);
    }

    /** The reader has its header; what comes now is audio, read once, in order. */
    void stopKeeping() { keeping = false; }

    /** Bytes handed out since the last call. */
    juce::int64 takeReturned() { return std::exchange (returned, 0); }

private:
    int countReturned (int n)
    {
        returned += n;
        return n;
    }

    int pull (char* destination, int numBytes)
    {
        for (;;)
        {
            const auto got = ::read (fd, destination, static_cast<size_t> (numBytes));

            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
            {
                ended = true;
                return 0;
            }

            if (keeping)
                kept.insert (kept.end(), destination, destination + got);

            consumed += got;
            return static_cast<int> (got);
        }
    }

    const int fd;
    std::vector<char> kept;
    juce::int64 position = 0, consumed = 0, returned = 0;
    bool keeping = true, ended = false;
};

//==============================================================================
InputSource::InputSource (std::unique_ptr<juce::AudioFormatReader> r, Kind k, PipeStream* p, juce::int64 a)
    : reader (std::move (r)), kind (k), pipe (p), announced (a)
{
    if (kind == Kind::mp3)
        decoded.setSize (numChannels(), mp3FrameSamples);
}

InputSource::~InputSource() = default;

std::unique_ptr<InputSource> InputSource::open (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // The readers ask for a few kilobytes at a time; without a buffer each of
    // those is a system call.
    auto stream = file.createInputStream();

    if (stream == nullptr)
        return {};

    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::make_unique<juce::BufferedInputStream> (stream.release(), readBuffer, true)));

    if (reader == nullptr)
        return {};

    // The MP3 reader's length is an estimate from the file's size or its first
    // frame's bookkeeping; the decoding tells the true one.
    if (reader->getFormatName() == juce::MP3AudioFormat().getFormatName())
        return std::unique_ptr<InputSource> (new InputSource (std::move (reader), Kind::mp3, nullptr, -1));

    const auto length = reader->lengthInSamples;
    return std::unique_ptr<InputSource> (new InputSource (std::move (reader), Kind::file, nullptr, length));
}

std::unique_ptr<InputSource> InputSource::openStandardInput()
{
    auto stream = std::make_unique<PipeStream> (STDIN_FILENO);
    auto* pipe = stream.get();
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (stream.release(), true));

    if (reader == nullptr)
        return {};

    pipe->stopKeeping();

    const auto bytesPerFrame = static_cast<juce::int64> (reader->numChannels * reader->bitsPerSample / 8);
    auto announced = reader->lengthInSamples;

    if (bytesPerFrame > 0 && (announced == 0 || announced * bytesPerFrame >= unknownLengthFrom))
    {
        announced = -1;
        reader->lengthInSamples = std::numeric_limits<juce::int64>::max() / 4;
    }

    return std::unique_ptr<InputSource> (new InputSource (std::move (reader), Kind::pipe, pipe, announced));
}

juce::String InputSource::formatName() const { return reader->getFormatName(); }
int InputSource::bitsPerSample() const { return static_cast<int> (reader->bitsPerSample); }
bool InputSource::isFloatingPoint() const { return reader->usesFloatingPointData; }
double InputSource::sampleRate() const { return reader->sampleRate; }
int InputSource::numChannels() const { return static_cast<int> (reader->numChannels); }
const juce::StringPairArray& InputSource::metadata() const { return reader->metadataValues; }

juce::int64 InputSource::estimatedFrames() const
{
    if (kind == Kind::mp3)
        return std::max<juce::int64> (0, reader->lengthInSamples);

    return std::max<juce::int64> (0, announced);
}

int InputSource::read (juce::AudioBuffer<float>& block, int numFrames)
{
    if (kind == Kind::mp3)
        return readMp3 (block, numFrames);

    if (announced >= 0)
        numFrames = static_cast<int> (std::min<juce::int64> (numFrames, announced - position));

    if (ended || numFrames <= 0)
        return 0;

    const auto channels = numChannels();
    auto got = numFrames;

    if (kind == Kind::pipe)
    {
        pipe->takeReturned();
        reader->read (block.getArrayOfWritePointers(), channels, position, numFrames);
        const auto bytesPerFrame = static_cast<juce::int64> (channels * bitsPerSample() / 8);
        got = static_cast<int> (pipe->takeReturned() / bytesPerFrame);
        ended = got < numFrames;
    }
    else if (! reader->read (block.getArrayOfWritePointers(), channels, position, numFrames))
    {
        got = 0;
        ended = true;
    }

    position += got;
    return got;
}

int InputSource::readMp3 (juce::AudioBuffer<float>& block, int numFrames)
{
    const auto channels = numChannels();
    int done = 0;

    while (done < numFrames && ! ended)
    {
        if (decodedStart == decodedEnd)
        {
            if (! reader->read (decoded.getArrayOfWritePointers(), channels, position + done, mp3FrameSamples))
            {
                ended = true;
                break;
            }

            // Once its file is used up, the framework's decoder hands out silent
            // frames for ever (it reads ahead, so the last real frames still come
            // after that): the first silent frame then is where the audio ended.
            if (reader->input->isExhausted() && isSilent (decoded))
            {
                ended = true;
                break;
            }

            decodedStart = 0;
            decodedEnd = mp3FrameSamples;
        }

        const auto n = std::min (numFrames - done, decodedEnd - decodedStart);

        for (int channel = 0; channel < channels; ++channel)
            block.copyFrom (channel, done, decoded, channel, decodedStart, n);

        decodedStart += n;
        done += n;
    }

    position += done;
    return done;
}
