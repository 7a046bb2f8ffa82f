#include "kit/TextItem.h"

namespace sparkkit
{

void TextItem::draw (juce::Graphics& g) const
{
    g.setFont (font);
    const juce::Justification just (justification);

    if (halo)
    {
        // A soft dark (or light) ring keeps the text legible over the scene art.
        static constexpr float offsets[][2] { { 0.0f, 1.0f }, { 1.0f, 0.0f }, { -1.0f, 0.0f }, { 0.0f, -1.0f }, { 0.0f, 1.6f } };
        g.setColour (haloColour);

        for (const auto& offset : offsets)
            g.drawText (text, area.translated (offset[0], offset[1]), just, false);
    }

    g.setColour (colour);
    g.drawText (text, area, just, false);
}

} // namespace sparkkit
