#pragma once

#include <juce_graphics/juce_graphics.h>

namespace veduv
{

/** The editor header's icons. The numbers are stable. */
enum class Icon
{
    none = 0,
    menu,
    save,
    previous,
    next,
    undo,
    redo,
    settings,
    help,
    power
};

/** Strokes (and where the shape asks for it, fills) the icon on an 18-unit grid
    fitted to box, in colour. A value outside menu..power draws nothing. */
void drawIcon (juce::Graphics& g, Icon icon, juce::Rectangle<float> box, juce::Colour colour);

} // namespace veduv
