#include "session/XmlNesting.h"
#include "session/Utf8Check.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>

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

/** Whether the '&' at i starts a reference the parser replaces by the one
    character it names: one of the five names XML predefines (in any case, as
    the parser reads them), or the number of a Unicode character. The parser
    knows no other names, and puts such a name back as text, which it parses
    again as markup when it starts with '<': cut off at the ';', that text can
    end in a reference left open, and the parser then reads past its end. A
    reference the document itself ends in is read past the end too; a number
    that names no character becomes a string that changes when it is written. */
bool startsCharacterReference (const char* text, std::size_t length, std::size_t i) noexcept
{
    std::string_view rest (text + i + 1, length - i - 1);

    const auto startsWithName = [rest] (std::string_view name)
    {
        return rest.size() >= name.size()
            && std::equal (name.begin(), name.end(), rest.begin(), [] (char lower, char c)
                           {
                               return lower == std::tolower (static_cast<unsigned char> (c));
                           });
    };

    for (const std::string_view name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        if (startsWithName (name))
            return true;

    if (rest.empty() || rest.front() != '#')
        return false;

    rest.remove_prefix (1);
    const bool hex = ! rest.empty() && (rest.front() == 'x' || rest.front() == 'X');

    if (hex)
        rest.remove_prefix (1);

    // Where the parser gives up on a number and steps over the next character.
    const std::size_t mostDigits = hex ? 8 : 12;
    std::uint64_t code = 0;
    std::size_t digits = 0;

    for (; digits < rest.size() && rest[digits] != ';'; ++digits)
    {
        const auto value = juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (rest[digits]));

        if (value < 0 || (! hex && value > 9) || digits == mostDigits)
            return false;

        code = code * (hex ? 16 : 10) + static_cast<std::uint64_t> (value);
    }

    const bool closed = digits > 0 && digits < rest.size();
    return closed && code >= 1 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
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

    for (std::size_t i = 0; i < length; ++i)
        if (text[i] == '&' && ! startsCharacterReference (text, length, i))
            return false;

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
