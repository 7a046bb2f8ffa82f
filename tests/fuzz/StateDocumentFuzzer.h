#pragma once

#include <cstddef>
#include <cstdint>

namespace testsupport
{

/** Hands arbitrary bytes to a processor as a host's state and checks that the
    instance stays sound: finite parameters in range, a valid program, an other
    compare slot that is empty or complete, a state that saves and restores
    again, and no change at all when the bytes are not a state of this plug-in.
    Aborts on a violation, so that libFuzzer reports it. */
void fuzzStateDocument (const std::uint8_t* data, std::size_t size);

} // namespace testsupport
