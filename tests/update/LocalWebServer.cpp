/*
 * Runs a small HTTP server on the loopback address on its own thread, handling one connection at a
 * time. The constructor binds a port chosen by the OS and starts the thread. run() accepts each
 * client and handle() reads the request head, looks up the reply that serve() stored under the
 * request path, and writes the status line, headers and body in chunks through sendAll(). One
 * mutex guards the reply table, the received requests and the per-path byte counts: the server
 * thread writes them while test code reads them through requests(), wasRequested() and
 * bytesSent(). Register a reply before the client asks for it, or that path gets a 404.
 */
#include "update/LocalWebServer.h"

#include <cerrno>
#include <csignal>
#include <sys/socket.h>

namespace testsupport
{

LocalWebServer::LocalWebServer()
    : juce::Thread ("test web server")
{
    // A client that hangs up mid-reply must not end the test process.
    std::signal (SIGPIPE, SIG_IGN);

    // Port 0 lets the OS pick a free port, which port() reports afterwards. A failed bind aborts,
    // since no test could reach the server.
    if (! listener.createListener (0, "127.0.0.1"))
        std::abort();

    // The thread starts only after the listener is bound, so run() never waits on an unbound
    // socket.
    startThread();
}

LocalWebServer::~LocalWebServer()
{
    // The exit flag is set before the listener closes. When waitForNextConnection then returns
    // null, run() sees the flag and leaves instead of sleeping and retrying. stopThread waits up
    // to ten seconds.
    signalThreadShouldExit();
    listener.close();
    stopThread (10000);
}

void LocalWebServer::serve (const juce::String& path, Reply reply)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // A later call for the same path replaces the earlier reply. It only affects requests whose
    // head is read after this point.
    replies[path] = std::move (reply);
}

std::vector<LocalWebServer::Request> LocalWebServer::requests() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Returns a copy taken under the lock, so callers can iterate it while the server thread keeps
    // appending.
    return received;
}

bool LocalWebServer::wasRequested (const juce::String& path) const
{
    // Scans a snapshot and compares exact strings, so a query string must match as well.
    for (const auto& r : requests())
        if (r.path == path)
            return true;

    return false;
}

juce::int64 LocalWebServer::bytesSent (const juce::String& path) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto found = sent.find (path);
    // Counts body bytes only, and gives zero for a path no reply has reached yet.
    return found == sent.end() ? 0 : found->second;
}

void LocalWebServer::run()
{
    while (! threadShouldExit())
    {
        // Returns null when accepting fails or the listener has been closed.
        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

        if (client == nullptr)
        {
            // A short sleep keeps a failing accept from spinning the CPU. It is skipped when the
            // thread is leaving.
            if (! threadShouldExit())
                juce::Thread::sleep (5);

            continue;
        }

        handle (*client);

        // A lingering close: end the reply with a FIN and wait for the client
        // to hang up, so that no reset can throw away bytes still in flight.
        ::shutdown (client->getRawSocketHandle(), SHUT_WR);
        char drain[4096];
        // Reads until the client closes (a read of 0), an error, or two seconds with no data.
        while (client->waitUntilReady (true, 2000) == 1 && client->read (drain, sizeof (drain), false) > 0)
        {
        }

        client->close();
    }
}

void LocalWebServer::handle (juce::StreamingSocket& client)
{
    juce::MemoryBlock head;

    // Only the head is read; any request body is ignored. Bytes read past the blank line stay in
    // head but are cut off before the head is recorded.
    while (head.toString().indexOf ("\r\n\r\n") < 0)
    {
        // Five seconds of silence, or a closed connection, drops the request without recording it.
        if (client.waitUntilReady (true, 5000) != 1)
            return;

        char buffer[1024];
        const int n = client.read (buffer, sizeof (buffer), false);

        if (n <= 0)
            return;

        head.append (buffer, static_cast<size_t> (n));
    }

    const auto headText = head.toString();
    // The path is the text between the first two spaces of the request line: "GET /a?b HTTP/1.1"
    // gives "/a?b", query included.
    const auto path = headText.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
    // Copied by construction: the framework's assignment of an empty block
    // hands null pointers to memcpy.
    const auto reply = [&]
    {
        // Recording the request and copying the reply share one lock, so serve() cannot change the
        // entry midway.
        const std::lock_guard<std::mutex> lock (mutex);
        received.push_back ({ path, headText.upToFirstOccurrenceOf ("\r\n\r\n", false, false) });
        const auto found = replies.find (path);
        if (found != replies.end())
            return found->second;

        // An unregistered path gets status 404 with an empty body and a Content-Length of 0.
        Reply missing;
        missing.status = 404;
        return missing;
    }();

    // A non-negative contentLength changes only the header; the whole body is still sent. A
    // 100-byte body with contentLength 50 claims 50 bytes and sends 100.
    const auto length = reply.contentLength >= 0 ? reply.contentLength : static_cast<juce::int64> (reply.body.getSize());
    // extraHeaders go in as raw text just before the blank line that ends the head.
    const juce::String response = "HTTP/1.1 " + juce::String (reply.status) + " Test\r\nContent-Length: " + juce::String (length)
                                + "\r\nConnection: close\r\n" + reply.extraHeaders + "\r\n";

    if (! sendAll (client, response.toRawUTF8(), static_cast<int> (response.getNumBytesAsUTF8())))
        return;

    juce::int64 done = 0;
    const auto total = static_cast<juce::int64> (reply.body.getSize());

    // Checking threadShouldExit lets the destructor cut a slow, paused transfer short.
    while (done < total && ! threadShouldExit())
    {
        // A 10000-byte body with chunkBytes 4096 goes out as 4096, 4096 and 1808 bytes. chunkBytes
        // must be positive; at zero, done never advances.
        const int n = static_cast<int> (std::min<juce::int64> (reply.chunkBytes, total - done));

        if (! sendAll (client, static_cast<const char*> (reply.body.getData()) + done, n))
            break;

        done += n;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            // The count is updated after each chunk, so a test can watch progress during pauses. A
            // new request for the same path starts the count again.
            sent[path] = done;
        }

        if (reply.pauseMs > 0)
            juce::Thread::sleep (reply.pauseMs);
    }
}

bool LocalWebServer::sendAll (juce::StreamingSocket& client, const char* data, int size)
{
    // The socket may take only part of a write; wait for room and go on.
    while (size > 0)
    {
        // A write of zero bytes, or an EAGAIN or EWOULDBLOCK error, waits up to two seconds for
        // room and then retries.
        const int n = client.write (data, size);

        if (n > 0)
        {
            data += n;
            size -= n;
        }
        else if ((n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) || client.waitUntilReady (false, 2000) != 1)
        {
            return false; // the client hung up
        }
    }

    return true;
}

} // namespace testsupport
