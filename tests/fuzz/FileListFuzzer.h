#pragma once

#include <cstddef>
#include <cstdint>

namespace testsupport
{

/** Hands arbitrary bytes to hushlet-render's --files-from reader. Checks that
    every list ends in names or in a sentence that says why, never both; that
    each name is one non-blank line of valid UTF-8 text, found as written in the
    input; and that the names, written out one a line, read back the same.
    Aborts on a violation, so that libFuzzer reports it. */
class FileListFuzzer
{
public:
    void run (const std::uint8_t* data, std::size_t size);

    int accepted = 0; // lists that gave names
};

} // namespace testsupport
