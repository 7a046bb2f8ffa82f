// libFuzzer entry point: clang++ -fsanitize=fuzzer builds only.

#include "fuzz/StateDocumentFuzzer.h"

#include <juce_events/juce_events.h>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    testsupport::fuzzStateDocument (data, size);
    return 0;
}
