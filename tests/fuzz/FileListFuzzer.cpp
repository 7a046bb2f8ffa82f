/*
 * Feeds arbitrary bytes to FileList::parse and aborts through fuzzRequire on any broken promise. A
 * result must carry either an error or names; each name must be one non-blank, valid UTF-8 line,
 * and names must match the raw input unless it starts with a UTF-16 byte order mark. The names,
 * written back one per line, must parse to the same list. accepted counts the lists that gave
 * names.
 */
#include "fuzz/FileListFuzzer.h"
#include "fuzz/FuzzCheck.h"
#include "render/FileList.h"

#include <string_view>

namespace testsupport
{

namespace
{

void require (bool condition, const char* what)
{
    fuzzRequire (condition, "file list", what);
}

bool isUtf16 (const std::uint8_t* data, std::size_t size)
{
    // UTF-16 is recognised only by a byte order mark in the first two bytes, in either byte order.
    return size >= 2 && ((data[0] == 0xff && data[1] == 0xfe) || (data[0] == 0xfe && data[1] == 0xff));
}

} // namespace

void FileListFuzzer::run (const std::uint8_t* data, std::size_t size)
{
    const auto read = FileList::parse (data, size);

    // An empty error with no names is allowed; names alongside an error are not.
    require (read.error.isEmpty() || read.names.empty(), "a refused list still gave names");

    if (read.error.isNotEmpty())
        return;

    const std::string_view input (reinterpret_cast<const char*> (data), size);
    std::string written;

    for (const auto& name : read.names)
    {
        // The explicit length of 3 keeps the NUL in the set; a plain literal would end before it.
        require (name.find_first_of (std::string_view ("\r\n\0", 3)) == std::string::npos, "a name holds a line end or a NUL");
        require (juce::CharPointer_UTF8::isValidString (name.data(), static_cast<int> (name.size())), "a name is not valid UTF-8");
        require (juce::String::fromUTF8 (name.data(), static_cast<int> (name.size())).trim().isNotEmpty(), "a blank line became a name");

        // UTF-8 lists give their names byte for byte; UTF-16 ones are converted.
        if (! isUtf16 (data, size))
            require (input.find (name) != std::string_view::npos, "a name is not in the list as written");

        written += name + "\n";
    }

    // Every name, the last included, is followed by "\n", so the reparse also covers a final line
    // end.
    const auto again = FileList::parse (written.data(), written.size());
    require (again.error.isEmpty() && again.names == read.names, "the names written out one a line read back differently");

    // Successful parses that give no names are not counted.
    if (! read.names.empty())
        ++accepted;
}

} // namespace testsupport
