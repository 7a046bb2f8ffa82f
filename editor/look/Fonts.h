#pragma once

#include <juce_graphics/juce_graphics.h>

namespace veduv
{

/** The editor's two typefaces. Either may be null (a missing resource); text then
    falls back to the framework's default sans-serif font of the same size and
    weight, so the editor still works, only in another typeface. */
struct Fonts
{
    juce::Typeface::Ptr regular;
    juce::Typeface::Ptr bold;

    /** A font of the given weight and height; a kerning other than 0 becomes the
        font's extra kerning factor. */
    juce::Font get (bool isBold, float height, float kerning) const;

    /** The embedded DM Sans Regular and Bold ("DMSans-Regular.ttf",
        "DMSans-Bold.ttf"); a typeface whose resource is missing stays null. */
    static Fonts fromEmbeddedResources();
};

} // namespace veduv
