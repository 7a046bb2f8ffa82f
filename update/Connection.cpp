/*
 * Runs one job's HTTP GET requests over a single WebInputStream at a time. open() builds and
 * connects the stream and turns the answer into a Got; get() then reads the body into memory, or
 * download() streams it into a file, and every path ends in release(). The stream pointer is
 * shared with cancel(), which another thread may call at any moment, so the pointer is only
 * replaced or removed under lock, while connecting and reading use it outside the lock. The
 * cancelled flag is checked before, during and after each request, and it replaces any other
 * error.
 */
#include "update/Connection.h"

namespace tarnby::update
{

bool Connection::open (const juce::String& url, const juce::String& headers, Got& got)
{
    // A job that is cancelled before the request starts gets no stream at all.
    if (cancelled)
    {
        got.error = "cancelled";
        return false;
    }

    juce::WebInputStream* opening = nullptr;
    {
        const juce::ScopedLock sl (lock);
        stream = std::make_unique<juce::WebInputStream> (juce::URL (url), false);
        stream->withConnectionTimeout (timeoutMs).withNumRedirectsToFollow (0);

        if (headers.isNotEmpty())
            stream->withExtraHeaders (headers);

        // cancel() may have run between the check above and the stream being stored. Checking
        // again under the same lock closes that gap: either cancel() sees the stream, or this sees
        // the flag.
        if (cancelled)
            stream->cancel();

        opening = stream.get();
    }

    // Not under the lock: connecting may block for the whole timeout, and a
    // cancel from the message thread must be able to reach the stream meanwhile.
    // Only this thread replaces or releases the stream, so the pointer stays valid.
    if (opening->connect (nullptr))
    {
        got.status = opening->getStatusCode();

        // A cancel that arrives during the connect can still leave a status behind. The flag takes
        // precedence, so the caller sees "cancelled" rather than an HTTP error.
        if (cancelled)
            got.error = "cancelled";
        else if (opening->isError())
            got.error = noAnswerReason;
        else if (got.status != 200)
            got.error = "the update server answered " + juce::String (got.status);
    }
    else
    {
        got.status = 0;
        got.error = cancelled ? "cancelled" : noAnswerReason;
    }

    // On success the stream is left open for get() or download() to read. Every failure releases
    // it.
    if (got.error.isEmpty())
        return true;

    release();
    return false;
}

Connection::Got Connection::get (const juce::String& url, int maxBytes)
{
    Got got;

    if (open (url, "Cache-Control: no-cache\r\n", got))
    {
        juce::HeapBlock<char> chunk (listChunk);
        juce::MemoryOutputStream body (got.body, false);

        while (! cancelled)
        {
            const int n = stream->read (chunk, listChunk);

            if (n <= 0)
                break;

            body.write (chunk, static_cast<size_t> (n));

            // The limit is checked after each write, so the body can end up to one chunk past
            // maxBytes. For example, with maxBytes 20000 the loop stops after the second
            // 16384-byte chunk, at 32768 bytes.
            if (body.getDataSize() > static_cast<size_t> (maxBytes))
            {
                got.error = "the reply was too large";
                break;
            }
        }

        body.flush();
        release();
    }

    // A cancel replaces a size error as well.
    if (cancelled)
        got.error = "cancelled";

    return got;
}

Connection::Got Connection::download (const juce::String& url, const juce::File& file, long long expectedSize,
                                      const std::function<bool (long long)>& progress)
{
    Got got;

    if (! open (url, {}, got))
        return got;

    // Any earlier file at this path is removed, so the result holds only this download's bytes.
    file.deleteFile();
    juce::FileOutputStream out (file, fileBuffer);

    if (! out.openedOk())
    {
        release();
        got.error = "could not write to " + file.getParentDirectory().getFullPathName();
        return got;
    }

    juce::HeapBlock<char> chunk (installerChunk);
    long long total = 0;

    while (! cancelled)
    {
        const int n = stream->read (chunk, installerChunk);

        if (n <= 0)
            break;

        total += n;

        // The size is counted before the write, so the chunk that crosses expectedSize never
        // reaches the file.
        if (total > expectedSize)
        {
            got.error = "the download is larger than the update list says";
            break;
        }

        if (! out.write (chunk, static_cast<size_t> (n)))
        {
            got.error = "could not write the download (is the disk full?)";
            break;
        }

        // Returning false from progress ends the loop through the same flag cancel() uses, so the
        // result reads "cancelled".
        if (progress != nullptr && ! progress (total))
            cancelled = true;
    }

    out.flush();
    release();

    // Data still in the buffer is written at flush, so a failure there shows only in the stream's
    // status.
    if (out.getStatus().failed() && got.error.isEmpty())
        got.error = "could not write the download (is the disk full?)";

    // A short body is an error even when every read succeeded. For example, a server that closes
    // after 900 of 1000 bytes gives "900 of 1000 bytes".
    if (cancelled)
        got.error = "cancelled";
    else if (total != expectedSize && got.error.isEmpty())
        got.error = "the download stopped part way (" + juce::String (total) + " of " + juce::String (expectedSize) + " bytes)";

    return got;
}

void Connection::cancel()
{
    // The flag is set before the lock is taken. A request that has not stored its stream yet sees
    // the flag in open(); one that has stored it gets its stream cancelled here.
    cancelled = true;
    const juce::ScopedLock sl (lock);

    if (stream != nullptr)
        stream->cancel();
}

void Connection::release()
{
    // Taken out under the lock, destroyed outside it: closing a stream may wait
    // for the network, and cancel() must not block on that.
    std::unique_ptr<juce::WebInputStream> old;
    {
        const juce::ScopedLock sl (lock);
        old = std::move (stream);
    }
}

} // namespace tarnby::update
