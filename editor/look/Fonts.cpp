/*
 * Builds the editor's fonts from the embedded DM Sans typefaces; get picks the typeface by weight
 * and falls back to a framework font of the same height and weight when that typeface is null.
 */
#include "editor/look/Fonts.h"

#include "editor/look/EmbeddedResource.h"

namespace veduv
{

juce::Font Fonts::get (bool isBold, float height, float kerning) const
{
    const auto& typeface = isBold ? bold : regular;

    juce::Font font = typeface != nullptr ? juce::Font (typeface).withHeight (height)
                                          : juce::Font (height, isBold ? juce::Font::bold : juce::Font::plain);

    if (kerning != 0.0f)
        font.setExtraKerningFactor (kerning);

    return font;
}

static juce::Typeface::Ptr embeddedTypeface (const char* fileName)
{
    int size = 0;
    const auto* data = resource (fileName, size);

    // A missing or empty resource gives a null typeface, which get then replaces with the
    // framework font.
    if (data == nullptr || size <= 0)
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

Fonts Fonts::fromEmbeddedResources()
{
    return { embeddedTypeface ("DMSans-Regular.ttf"), embeddedTypeface ("DMSans-Bold.ttf") };
}

} // namespace veduv
