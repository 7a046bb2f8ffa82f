#pragma once

#include "kit/HeaderTextItem.h"

#include <vector>

namespace veduv
{

/** An area covered by a drawn body. */
struct Shape
{
    juce::Rectangle<float> bounds;
};

/** What a header widget or meter paints as text and the areas its bodies cover. */
struct Layout
{
    std::vector<TextItem> texts;
    std::vector<Shape> shapes;
};

} // namespace veduv
