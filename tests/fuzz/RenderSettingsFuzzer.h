#pragma once

#include "processor/PluginProcessor.h"

#include <cstddef>
#include <cstdint>

namespace testsupport
{

/** Hands arbitrary bytes to hushlet-render's settings reader: as a saved state
    file (first byte's low bits 00: the framework's binary wrapping or plain
    XML text), as a user preset file given with --preset-file (10), or as
    command-line texts (odd: one line per option, its first character choosing
    the parameter, "@" a factory preset name). Checks that every
    request ends in settings or in a sentence that says why, never both, and
    that the settings are finite, in range and never bypassed. Aborts on a
    violation, so that libFuzzer reports it. */
class RenderSettingsFuzzer
{
public:
    RenderSettingsFuzzer();
    ~RenderSettingsFuzzer();

    void run (const std::uint8_t* data, std::size_t size);

    int accepted = 0; // requests that gave settings

private:
    DESSProcessor scratch;
    juce::File folder, stateFile, presetFile;
};

} // namespace testsupport
