/*
 * Finds where a header text's glyphs land: the text is set on one line cut at its area's width,
 * justified in the area, and the bounds of the glyph outlines are returned.
 */
#include "kit/HeaderTextItem.h"

namespace veduv
{

juce::Rectangle<float> TextItem::ink() const
{
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, area.getWidth(), false);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          juce::Justification (justification));

    juce::Path outlines;
    glyphs.createPath (outlines);
    return outlines.getBounds();
}

} // namespace veduv
