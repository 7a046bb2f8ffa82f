#include "session/XmlNesting.h"
#include "session/Utf8Check.h"

#include <juce_core/juce_core.h>

#include <cstring>

namespace dess
{

namespace
{

/** Position just after the first occurrence of the marker at or after i, or the end. */
std::size_t skipPast (const char* text, std::size_t length, std::size_t i, const char* marker) noexcept
{
    const std::size_t n = std::strlen (marker);

    for (; i + n <= length; ++i)
        if (std::memcmp (text + i, marker, n) == 0)
            return i + n;

    return length;
}

/** One flat walk over the tags: whether they nest deeper than maxDepth. Where
    the root element starts goes to rootStart (length when there is none). */
bool nestsDeeper (const char* text, std::size_t length, int maxDepth, std::size_t& rootStart) noexcept
{
    int depth = 0;
    std::size_t i = 0;
    rootStart = length;

    while (i < length)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }

        const char next = i + 1 < length ? text[i + 1] : '\0';

        if (next == '?')
        {
            i = skipPast (text, length, i + 2, "?>");
        }
        else if (next == '!')
        {
            if (i + 4 <= length && std::memcmp (text + i, "<!--", 4) == 0)
                i = skipPast (text, length, i + 4, "-->");
            else if (i + 9 <= length && std::memcmp (text + i, "<![CDATA[", 9) == 0)
                i = skipPast (text, length, i + 9, "]]>");
            else
                i = skipPast (text, length, i + 2, ">");
        }
        else if (next == '/')
        {
            --depth;
            i = skipPast (text, length, i + 2, ">");
        }
        else
        {
            rootStart = std::min (rootStart, i);

            if (++depth > maxDepth)
                return true;

            // Walk to the end of the tag, stepping over quoted attribute values,
            // which may hold '>' or "/>".
            char quote = '\0';
            char previous = '\0';

            for (i += 1; i < length; ++i)
            {
                const char c = text[i];

                if (quote != '\0')
                {
                    if (c == quote)
                        quote = '\0';
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    if (previous == '/')
                        --depth;

                    ++i;
                    break;
                }

                previous = c;
            }
        }
    }

    return false;
}

} // namespace

bool xmlNestsDeeperThan (const char* text, std::size_t length, int maxDepth) noexcept
{
    std::size_t rootStart = 0;
    return nestsDeeper (text, length, maxDepth, rootStart);
}

bool xmlIsSafeToParse (const char* text, std::size_t length, int maxDepth) noexcept
{
    std::size_t rootStart = 0;

    if (! isWellFormedUtf8 (text, length) || nestsDeeper (text, length, maxDepth, rootStart))
        return false;

    // A document type counts its own nested brackets, so the parser may place
    // the root somewhere else than the walk above does, and the checks below
    // would look at the wrong text. The plug-in never writes one.
    if (skipPast (text, length, 0, "<!DOCTYPE") != length)
        return false;

    // Only the prolog (the declaration, comments) may hold an instruction.
    // From the root's start on, in an element's content, a tag or even a
    // quoted value the parser may read otherwise, it is refused outright: the
    // plug-in's own documents escape every "<" there.
    for (auto i = rootStart; i + 1 < length; ++i)
        if (text[i] == '<' && text[i + 1] == '?')
            return false;

    // A reference ("&#x41;") the text ends in before its ';': the parser steps
    // over the character that stopped it, and so over the end of the text.
    for (auto i = length; i-- > 0;)
    {
        if (text[i] == ';')
            break;

        if (text[i] == '&')
            return false;
    }

    return true;
}

bool wrappedXmlIsSafeToParse (const void* data, int sizeInBytes, int maxDepth) noexcept
{
    if (data == nullptr || sizeInBytes <= 8)
        return true;

    const auto* bytes = static_cast<const unsigned char*> (data);
    const auto declared = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
    const int length = std::min (declared, sizeInBytes - 8);

    if (length <= 0)
        return true;

    return xmlIsSafeToParse (reinterpret_cast<const char*> (bytes + 8), static_cast<std::size_t> (length), maxDepth);
}

} // namespace dess
