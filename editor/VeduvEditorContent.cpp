// The canvas's backdrop: the scene art, the header and footer bars, the dividers
// between the footer's groups, the maker's wordmark and the fitted title.

#include "editor/CanvasLayout.h"
#include "editor/VeduvEditor.h"
#include "editor/look/Palette.h"

#include <cmath>

namespace
{
/** Where the wordmark is drawn: its height fixed, its width following the image. */
juce::Rectangle<float> wordmarkArea (const juce::Image& image)
{
    const auto box = CanvasLayout::wordmark.toFloat();
    return { box.getX(), box.getY(), box.getHeight() * (float) image.getWidth() / (float) image.getHeight(), box.getHeight() };
}
} // namespace

VeduvEditor::Content::Content (VeduvEditor& ownerToUse) : owner (ownerToUse)
{
    setOpaque (true);
}

void VeduvEditor::Content::paint (juce::Graphics& g)
{
    const auto& colours = veduv::palette();

    owner.art.draw (g, {});

    g.setColour (colours.bar);
    g.fillRect (CanvasLayout::headerBar);
    g.fillRect (CanvasLayout::footerBar);

    g.setColour (juce::Colours::white.withAlpha (0.16f));
    g.fillRect (CanvasLayout::dividerAfterMeters);
    g.fillRect (CanvasLayout::dividerAfterListen);
    g.fillRect (CanvasLayout::dividerBeforeEngage);

    if (owner.wordmark.isValid())
    {
        g.setOpacity (1.0f);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (owner.wordmark, wordmarkArea (owner.wordmark), juce::RectanglePlacement::stretchToFit);
    }

    for (const auto& text : layout().texts)
    {
        g.setColour (text.colour);
        g.setFont (text.font);
        g.drawText (text.text, text.area, juce::Justification (text.justification), false);
    }
}

veduv::Layout VeduvEditor::Content::layout() const
{
    const auto& colours = veduv::palette();
    const auto& fonts = owner.fonts;

    // The largest size, in quarter steps from 9.5 down to 7.5, at which the two
    // words fit the title box.
    const auto box = CanvasLayout::title.toFloat();
    float b = 9.5f;

    for (;;)
    {
        const float width = fonts.get (true, b, 0.1f).getStringWidthFloat ("HUSHLET ")
                          + fonts.get (false, b, 0.1f).getStringWidthFloat ("DE-ESSER");

        if (width + box.getX() <= box.getRight())
            break;

        b -= 0.25f;

        if (b <= 7.5f)
        {
            b = 7.5f;
            break;
        }
    }

    const auto bold = fonts.get (true, b, 0.1f);
    const auto regular = fonts.get (false, b, 0.1f);
    const float w1 = std::ceil (bold.getStringWidthFloat ("HUSHLET")) + 1.0f;
    const float x2 = box.getX() + w1 + regular.getStringWidthFloat (" ");

    veduv::Layout result;
    result.texts.push_back ({ "HUSHLET", bold, box.withWidth (w1), juce::Justification::centredLeft, colours.text });
    result.texts.push_back ({ "DE-ESSER", regular, { x2, box.getY(), box.getRight() - x2, box.getHeight() }, juce::Justification::centredLeft, colours.textDim });

    if (owner.wordmark.isValid())
        result.shapes.push_back ({ wordmarkArea (owner.wordmark) });

    return result;
}
