#include "kit/TextItem.h"

namespace sparkkit
{

void TextItem::draw (juce::Graphics& g) const
{
    // Laid out whole rather than with Graphics::drawText, which drops the glyphs
    // past the area's edge: a caption shrunk to its floor may run over its area
    // and must still be read in full, without an ellipsis.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          juce::Justification (justification));

    if (halo)
    {
        // A soft ring in the halo colour keeps the text legible over the scene art.
        static constexpr float offsets[][2] { { 0.0f, 1.0f }, { 1.0f, 0.0f }, { -1.0f, 0.0f }, { 0.0f, -1.0f }, { 0.0f, 1.6f } };
        g.setColour (haloColour);

        for (const auto& offset : offsets)
            glyphs.draw (g, juce::AffineTransform::translation (offset[0], offset[1]));
    }

    g.setColour (colour);
    glyphs.draw (g);
}

} // namespace sparkkit
