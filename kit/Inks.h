#pragma once

#include <juce_graphics/juce_graphics.h>

namespace sparkkit
{

/** The kit's fixed text and track colours. */
struct Inks
{
    juce::Colour text { 0xFFF4F4F5 };  // bright captions on dark keys
    juce::Colour label { 0xFFA7A9B0 }; // secondary captions: detail lines, end labels, compact titles
    juce::Colour dim { 0xFF6C6E76 };   // disabled captions, arcs and pointers
    juce::Colour well { 0xFF0C0D0F };  // recessed tracks of the dark finishes
    juce::Colour panel { 0xFF1B1C20 };
    juce::Colour raised { 0xFF2A2C31 };
    juce::Colour hairline { 0x24FFFFFF };
    juce::Colour inkOnLight { 0xFF0B0B0D }; // dark caption on a lit light key
};

/** The one ink table. Safe to call from any thread (function-local static). */
const Inks& inks();

} // namespace sparkkit
