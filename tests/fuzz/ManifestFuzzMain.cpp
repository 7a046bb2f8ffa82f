// libFuzzer entry point for the update-list reader: clang++ -fsanitize=fuzzer builds only.

#include "fuzz/ManifestFuzzer.h"

#include <juce_events/juce_events.h>

namespace
{
// Never destroyed: libFuzzer ends the process with exit(). Both are kept in
// pointers so that the leak check at exit sees them as still reachable.
juce::ScopedJuceInitialiser_GUI* framework = nullptr;
testsupport::ManifestFuzzer* fuzzer = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    framework = new juce::ScopedJuceInitialiser_GUI();
    fuzzer = new testsupport::ManifestFuzzer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    fuzzer->run (data, size);
    return 0;
}
