#pragma once

#include <juce_graphics/juce_graphics.h>

namespace veduv
{

/** One text an editor header widget or meter paints. */
struct TextItem
{
    juce::String text;
    juce::Font font;
    juce::Rectangle<float> area;
    int justification = juce::Justification::centred;
    juce::Colour colour;

    /** The bounds of the glyph outlines as the text is laid out in its area: one
        line, cut at the area's width without ellipsis, justified. Empty for an
        empty or all-space text. */
    juce::Rectangle<float> ink() const;
};

} // namespace veduv
