#include "render/FileList.h"

#include <gtest/gtest.h>

namespace
{

FileList::Result parse (const std::string& bytes)
{
    return FileList::parse (bytes.data(), bytes.size());
}

std::string utf16 (const char16_t* text, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xfe\xff" : "\xff\xfe";

    for (; *text != 0; ++text)
    {
        const auto high = static_cast<char> (*text >> 8), low = static_cast<char> (*text & 0xff);
        bytes += bigEndian ? std::string { high, low } : std::string { low, high };
    }

    return bytes;
}

} // namespace

// What shells, find, editors and spreadsheets write as a list of names.
TEST (FileList, ReadsOneNameALineAsWritten)
{
    using Names = std::vector<std::string>;

    const std::pair<std::string, Names> cases[] {
        { "a.wav\nb.wav\n", { "a.wav", "b.wav" } },
        { "a.wav\r\nb.wav\r\n", { "a.wav", "b.wav" } },
        { "a.wav\rb.wav", { "a.wav", "b.wav" } },
        { "\n\n  \t\na.wav\n\r\n", { "a.wav" } },
        { "\xef\xbb\xbf"
          "episode \xc3\xa9t\xc3\xa9.mp3",
          { "episode \xc3\xa9t\xc3\xa9.mp3" } },
        // Two lists joined, the second with its byte order mark.
        { "a.wav\n\xef\xbb\xbf"
          "b.wav\n",
          { "a.wav", "b.wav" } },
        // Spaces are part of a name: the list says exactly which file.
        { " spaced name .wav \n-\n", { " spaced name .wav ", "-" } },
        { utf16 (u"a.wav\r\nb\u00e9.wav", false), { "a.wav", "b\xc3\xa9.wav" } },
        { utf16 (u"x.flac\ny.flac\n", true), { "x.flac", "y.flac" } },
        { "", {} },
        { "\n \n", {} },
    };

    for (const auto& [bytes, names] : cases)
    {
        SCOPED_TRACE (bytes);
        const auto read = parse (bytes);
        EXPECT_TRUE (read.error.isEmpty()) << read.error;
        EXPECT_EQ (read.names, names);
    }
}

// An audio file given as the list by mistake, or a broken text, is refused whole
// with a sentence rather than read as odd names (the framework's UTF-8 reading
// would also run past the end of a broken sequence).
TEST (FileList, RefusesWhatIsNotText)
{
    const std::string cases[] {
        std::string ("RIFF\x24\x00\x00\x00WAVEfmt ", 16),
        "a.wav\nb\xc3",
        "a.wav\n\xff\xff\n",
        "a\xc0\x80.wav\n", // an overlong NUL, which the framework would cut the name at
        "\xf8\x88\x80\x80\x80.wav\n",
        std::string ("a.wav\0b.wav", 11),
    };

    for (const auto& bytes : cases)
    {
        SCOPED_TRACE (bytes);
        const auto read = parse (bytes);
        EXPECT_TRUE (read.names.empty());
        EXPECT_EQ (read.error, "is not a text of file names (one a line, in UTF-8)");
    }
}
