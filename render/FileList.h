#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/** The list of inputs that --files-from reads: one file name a line, in UTF-8
    (with or without byte order marks, or UTF-16 with one), lines ended by LF, CR LF or CR, blank
    lines skipped. A name is kept as written, spaces and all: it is what a shell
    or `find` printed. Anything that is not such a text (a NUL byte, a broken
    UTF-8 sequence: an audio file named by mistake, say) is refused whole, with
    a sentence that says why, rather than read as thousands of odd names. */
class FileList
{
public:
    struct Result
    {
        std::vector<std::string> names;
        juce::String error; // empty when the list was read
    };

    static Result parse (const void* data, size_t size);
    static Result parse (const juce::MemoryBlock& bytes) { return parse (bytes.getData(), bytes.getSize()); }
};
