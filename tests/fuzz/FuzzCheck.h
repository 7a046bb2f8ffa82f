#pragma once

#include <cstdio>
#include <cstdlib>

namespace testsupport
{

/** Ends the run when a fuzz target finds a promise broken, naming the target
    and the promise, so that libFuzzer (or the replay runner) keeps the input. */
inline void fuzzRequire (bool condition, const char* target, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "%s fuzz: %s\n", target, what);
        std::abort();
    }
}

} // namespace testsupport
