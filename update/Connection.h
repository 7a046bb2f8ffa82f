#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace tarnby::update
{

/** One job's web requests. The job's thread makes the requests; the message
    thread may cancel them at any moment (cancelled, and the open stream is
    cancelled under lock), which ends a blocked connect or read promptly.
    Redirects are never followed: the list and installers must be fetched from
    exactly the addresses that were checked. */
class Connection
{
public:
    /** The outcome of a request: the HTTP status (0 without an answer), the body
        read (get only) and a short lower-case error, empty on success. */
    struct Got
    {
        int status = 0;
        juce::MemoryBlock body;
        juce::String error;
    };

    /** The error when the server could not be reached at all. It carries its own
        hint, so a sentence around it should not repeat it. */
    static inline const juce::String noAnswerReason { "no answer from the update server, are you online?" };

    static constexpr int timeoutMs = 20000;
    static constexpr int listChunk = 16384;
    static constexpr int installerChunk = 65536;
    static constexpr int fileBuffer = 16384;

    /** Opens a GET request; true when it answered 200 without error. On false,
        got holds the status and the error, and no stream is left open. */
    bool open (const juce::String& url, const juce::String& headers, Got& got);

    /** Reads a reply of at most maxBytes, uncached. A longer reply is cut off as
        it streams ("the reply was too large"). */
    Got get (const juce::String& url, int maxBytes);

    /** Streams a reply into file, stopping as soon as it exceeds expectedSize;
        progress gets the running total and returns false to cancel. The caller
        deletes the file on any error. */
    Got download (const juce::String& url, const juce::File& file, long long expectedSize,
                  const std::function<bool (long long)>& progress);

    /** Cancels from another thread: the flag, then the open stream. */
    void cancel();

    juce::CriticalSection lock;
    std::unique_ptr<juce::WebInputStream> stream;
    std::atomic<bool> cancelled { false };

private:
    void release();
};

} // namespace tarnby::update
