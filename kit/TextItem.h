#pragma once

#include <juce_graphics/juce_graphics.h>

namespace sparkkit
{

/** One text a kit control paints, with where and how. Widgets publish these in
    their layout records, and paint exactly these. */
struct TextItem
{
    juce::String text; // drawn verbatim
    juce::Font font;
    juce::Rectangle<float> area; // component coordinates
    int justification = juce::Justification::centred;
    juce::Colour colour;
    bool halo = false;
    juce::Colour haloColour;

    /** Draws the text, first five times offset in the halo colour when it has a
        halo, without ellipsis. */
    void draw (juce::Graphics& g) const;
};

} // namespace sparkkit
