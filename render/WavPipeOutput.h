#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Standard output (or another pipe) for the framework's WAV writer. A pipe
    cannot go back, so the length fields of the header are filled in before it is
    sent: with the length the stream will have when it is known, otherwise with
    the largest value the fields hold, which readers of pipes take as "until the
    stream ends". The writer's attempt to go back and rewrite the header once the
    audio is out is swallowed. */
class WavPipeOutput : public juce::OutputStream
{
public:
    explicit WavPipeOutput (int fileDescriptor);
    ~WavPipeOutput() override;

    /** Sends the header the writer has written so far; frames < 0 when the length
        is not known. */
    bool sendHeader (juce::int64 frames, int bytesPerFrame);

    void flush() override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;
    bool write (const void* data, size_t numBytes) override;

    bool failed() const noexcept { return writeFailed; }

private:
    bool send (const char* data, size_t numBytes);

    const int fd;
    std::vector<char> pending;
    juce::int64 position = 0;
    bool headerSent = false, swallowing = false, writeFailed = false;
};
