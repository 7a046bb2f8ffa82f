#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <mutex>

namespace testsupport
{

/** A small HTTP/1.1 server on 127.0.0.1 for the update checker's tests: serves
    canned replies by path, one connection at a time, and records the requests.
    A reply may claim another length than it sends, send more than it claims,
    or trickle out slowly so that a test can act during a transfer. */
class LocalWebServer : private juce::Thread
{
public:
    struct Reply
    {
        int status = 200;
        juce::MemoryBlock body;
        juce::int64 contentLength = -1; // the body's size when negative
        juce::String extraHeaders;      // each line ending in \r\n
        int chunkBytes = 1 << 16;
        int pauseMs = 0; // between chunks
    };

    struct Request
    {
        juce::String path;
        juce::String head; // request line and headers
    };

    LocalWebServer();
    ~LocalWebServer() override;

    int port() const { return listener.getBoundPort(); }
    juce::String base() const { return "http://127.0.0.1:" + juce::String (port()); }

    void serve (const juce::String& path, Reply reply);
    std::vector<Request> requests() const;
    bool wasRequested (const juce::String& path) const;

    /** Bytes sent for path by replies that have finished or broken off. */
    juce::int64 bytesSent (const juce::String& path) const;

private:
    void run() override;
    void handle (juce::StreamingSocket& client);
    static bool sendAll (juce::StreamingSocket& client, const char* data, int size);

    juce::StreamingSocket listener;
    mutable std::mutex mutex;
    std::map<juce::String, Reply> replies;
    std::vector<Request> received;
    std::map<juce::String, juce::int64> sent;
};

} // namespace testsupport
