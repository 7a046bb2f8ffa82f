#pragma once

namespace veduv
{

/** The embedded editor file that was generated from fileName (for example
    "DMSans-Bold.ttf"), with its size in bytes; null and size 0 when there is none.

    Callers name resources by their original file names, never by the generated
    symbols, so renaming a symbol in the generator cannot silently break them. The
    match is exact and case-sensitive. */
const char* resource (const char* fileName, int& size);

} // namespace veduv
