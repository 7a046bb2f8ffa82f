#include "render/FileList.h"
#include "session/Utf8Check.h"

#include <cstring>
#include <limits>

FileList::Result FileList::parse (const void* data, size_t size)
{
    Result result;
    const auto* text = static_cast<const char*> (data);

    // An empty file's bytes may come as a null pointer.
    if (size == 0)
        return result;

    // Some editors and shells write lists in UTF-16 with a byte order mark; the
    // framework reads those within the size it is given.
    if (size >= 2 && ((text[0] == '\xff' && text[1] == '\xfe') || (text[0] == '\xfe' && text[1] == '\xff')))
    {
        if (size > static_cast<size_t> (std::numeric_limits<int>::max()))
        {
            result.error = "is too large for a list of file names";
            return result;
        }

        const auto utf8 = juce::String::createStringFromData (data, static_cast<int> (size)).toStdString();
        return parse (utf8.data(), utf8.size());
    }

    if (size > static_cast<size_t> (std::numeric_limits<int>::max()))
    {
        result.error = "is too large for a list of file names";
        return result;
    }

    // The framework's UTF-8 reading trusts its input and would read past the end
    // of a broken sequence: check it first.
    if (std::memchr (text, 0, size) != nullptr || ! dess::isWellFormedUtf8 (text, size))
    {
        result.error = "is not a text of file names (one a line, in UTF-8)";
        return result;
    }

    for (size_t start = 0; start < size;)
    {
        size_t end = start;

        while (end < size && text[end] != '\n' && text[end] != '\r')
            ++end;

        // A byte order mark starts the list, or a line where lists were joined:
        // it is never part of a name.
        while (end - start >= 3 && std::memcmp (text + start, "\xef\xbb\xbf", 3) == 0)
            start += 3;

        const std::string name (text + start, end - start);

        if (juce::String::fromUTF8 (name.data(), static_cast<int> (name.size())).trim().isNotEmpty())
            result.names.push_back (name);

        // CR LF ends one line, not two.
        start = end + (end + 1 < size && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
    }

    return result;
}
