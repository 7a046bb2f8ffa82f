#pragma once

#include "processor/PluginProcessor.h"

#include <cstddef>
#include <cstdint>

namespace testsupport
{

/** Hands arbitrary bytes to a processor as a host's state and checks that the
    instance stays sound: finite parameters in range, a valid program, an other
    compare slot that is empty or complete, a state that saves and restores to
    the same settings, and no change at all when the bytes are not a state of
    this plug-in. Aborts on a violation, so that libFuzzer reports it. One
    instance serves every input: constructing a processor per input would
    dominate the run. */
class StateDocumentFuzzer
{
public:
    StateDocumentFuzzer();

    void run (const std::uint8_t* data, std::size_t size);

private:
    DESSProcessor processor;
    juce::MemoryBlock fresh;
};

} // namespace testsupport
