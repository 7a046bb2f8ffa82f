#pragma once

#include "processor/PluginProcessor.h"

#include <cstddef>
#include <cstdint>

namespace testsupport
{

/** Hands arbitrary bytes to the preset-file reader as a ".deesserpreset" file
    and checks its promises: the checker and the loader agree; a refused file
    says why (its quoted name first) and leaves the settings, the preset
    identity and the undo history as they were; an accepted one leaves every
    parameter finite and in range, listening off, the host's bypass untouched
    and the file's name as the preset's, and saves and loads back to the same
    settings. Aborts on a violation, so that libFuzzer reports it. One
    processor serves every input. */
class PresetFileFuzzer
{
public:
    PresetFileFuzzer();
    ~PresetFileFuzzer();

    void run (const std::uint8_t* data, std::size_t size);

    int accepted = 0; // files that loaded, as a sign the fuzzing gets deep

private:
    DESSProcessor processor;
    juce::File folder, input, resaved;
};

} // namespace testsupport
