// libFuzzer entry point: clang++ -fsanitize=fuzzer builds only.

#include "fuzz/StateDocumentFuzzer.h"

#include <juce_events/juce_events.h>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Never shut down: libFuzzer ends the process with exit(), when the order in
    // which static objects go would let the framework free its own tables twice.
    new juce::ScopedJuceInitialiser_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    testsupport::fuzzStateDocument (data, size);
    return 0;
}
