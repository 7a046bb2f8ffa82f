#pragma once

// The libFuzzer entry points of one fuzz target: HUSHLET_FUZZ_TARGET (Fuzzer)
// in a target's main file defines them for a class with a default constructor
// and run (data, size). The same entry points serve the replay driver
// (FuzzReplayMain.cpp) in builds without libFuzzer.

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>

namespace testsupport::fuzzentry
{

// Never destroyed: libFuzzer ends the process with exit(), when the order in
// which static objects go would let the framework free its own tables twice.
// Both stay reachable, so LeakSanitizer does not report them at exit.
inline juce::ScopedJuceInitialiser_GUI* framework = nullptr;

template <typename Fuzzer>
Fuzzer*& instance()
{
    static Fuzzer* fuzzer = nullptr;
    return fuzzer;
}

template <typename Fuzzer>
int initialise()
{
    framework = new juce::ScopedJuceInitialiser_GUI();
    instance<Fuzzer>() = new Fuzzer();
    return 0;
}

} // namespace testsupport::fuzzentry

#define HUSHLET_FUZZ_TARGET(FuzzerType)                                                \
    extern "C" int LLVMFuzzerInitialize (int*, char***)                                \
    {                                                                                  \
        return testsupport::fuzzentry::initialise<FuzzerType>();                       \
    }                                                                                  \
                                                                                       \
    extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size) \
    {                                                                                  \
        testsupport::fuzzentry::instance<FuzzerType>()->run (data, size);              \
        return 0;                                                                      \
    }
