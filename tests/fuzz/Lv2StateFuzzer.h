#pragma once

#include "lv2/PluginInstance.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace testsupport
{

/** Hands arbitrary bytes to an LV2 instance as the state a host kept for it,
    through the instance's own restore: the first byte chooses what the host
    holds (the XML text under the state key, the first release's Base64 under
    its key, both or neither; a program number under either program key; a text
    of the wrong type; the terminating zero counted or not), the second is the
    program number, the rest is the text. Checks that the answer matches what
    was there to find, that a failed restore changes nothing, that a restored
    instance is sound (finite parameters in range, a valid program) and saves
    a text that restores to the same settings. Aborts on a violation, so that
    libFuzzer reports it. */
class Lv2StateFuzzer
{
public:
    Lv2StateFuzzer();
    ~Lv2StateFuzzer();

    void run (const std::uint8_t* data, std::size_t size);

    int restored = 0; // inputs that restored

private:
    std::map<std::string, std::uint32_t> urids;
    LV2_URID_Map map {};
    std::unique_ptr<dess::lv2::PluginInstance> instance;
    juce::MemoryBlock fresh;
};

} // namespace testsupport
