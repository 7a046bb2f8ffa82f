#pragma once

#include <juce_graphics/juce_graphics.h>

namespace sparkkit
{

/** The kit's icons. The numbers are stable. */
enum class Icon
{
    none = 0,
    play,
    stop,
    download,
    cross,
    grip,
    power,
    snowflake,
    block,
    chevronDown,
    dot,
    sineWave,
    triangleWave,
    squareWave,
    rampWave
};

/** The icon's outline fitted to box, ready to be filled: stroked icons come back
    already converted to their outlines. A value outside play..rampWave gives an
    empty path. */
juce::Path iconPath (Icon icon, juce::Rectangle<float> box);

} // namespace sparkkit
