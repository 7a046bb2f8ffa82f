#pragma once

#include "processor/PluginProcessor.h"

namespace testsupport
{

/** What the processor hands a host to keep. */
inline juce::MemoryBlock stateOf (DESSProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** Everything a restore must bring back, in comparable form: the parameters, the
    preset identity as the caller names it (the state document keeps the program
    and the user preset's name, an LV2 host the tag they make), both compare slots
    and the MIDI mappings. */
inline juce::String meaningOf (DESSProcessor& processor, const juce::String& identity)
{
    juce::String m;

    for (auto* parameter : processor.getParameters())
        m << parameter->getValue() << " ";

    m << "| " << identity << " | " << (processor.getActiveSlot() == DESSProcessor::Slot::B ? "B" : "A") << " | ";

    const auto other = processor.getOtherSlot();

    for (float v : other.values)
        m << v << " ";

    m << other.tag << " |";

    for (const auto& mapping : processor.midiLearn.getMappings())
        m << " " << mapping.cc << "/" << mapping.channel << "/" << mapping.paramId;

    return m;
}

} // namespace testsupport
