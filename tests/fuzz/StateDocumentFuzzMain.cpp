// libFuzzer entry point: clang++ -fsanitize=fuzzer builds only.

#include "fuzz/StateDocumentFuzzer.h"

#include <juce_events/juce_events.h>

namespace
{
// Never destroyed: libFuzzer ends the process with exit(), when the order in
// which static objects go would let the framework free its own tables twice.
// Both stay reachable, so LeakSanitizer does not report them at exit.
juce::ScopedJuceInitialiser_GUI* framework = nullptr;
testsupport::StateDocumentFuzzer* fuzzer = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    framework = new juce::ScopedJuceInitialiser_GUI();
    fuzzer = new testsupport::StateDocumentFuzzer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    fuzzer->run (data, size);
    return 0;
}
