#pragma once

#include <juce_core/juce_core.h>

namespace sparkkit
{

/** The captions around a knob. An empty string is not laid out. */
struct KnobTexts
{
    juce::String title;    // the knob's name
    juce::String value;    // the value text
    juce::String detail;   // a second, descriptive line
    juce::String minLabel; // at the start of the travel
    juce::String maxLabel; // at the end of the travel
};

} // namespace sparkkit
