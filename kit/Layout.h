#pragma once

#include "kit/TextItem.h"

#include <vector>

namespace sparkkit
{

/** What a kit control paints as text (in drawing order) and the areas its drawn
    bodies cover. */
struct Layout
{
    std::vector<TextItem> texts;
    std::vector<juce::Rectangle<float>> shapes;
};

} // namespace sparkkit
