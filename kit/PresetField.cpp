#include "kit/PresetField.h"

#include "editor/look/Palette.h"

namespace veduv
{

PresetField::PresetField (const Fonts& f)
    : juce::Button ("Preset"), fonts (f)
{
    setTitle ("Preset");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

PresetField::~PresetField() = default;

Layout PresetField::layout() const
{
    const auto& colours = palette();
    const auto bounds = getLocalBounds().toFloat();
    const float x = bounds.getX(), y = bounds.getY(), h = bounds.getHeight();
    const float right = bounds.getRight();

    const auto badgeFont = fonts.get (true, 9.0f, 0.18f);
    const auto badgeText = badge.toUpperCase();
    const float badgeWidth = badgeFont.getStringWidthFloat (badgeText);

    // The badge's room (4 px of padding and a 26 px gap) is kept even when the
    // badge is empty, so the name never jumps when the badge appears.
    const float nameWidth = juce::jmax (0.0f, juce::jmax (0.0f, right - (x + 12.0f)) - (26.0f + badgeWidth + 4.0f));

    Layout result;
    result.texts.push_back ({ name.toUpperCase(), fonts.get (true, 13.0f, 0.06f), { x + 12.0f, y, nameWidth, h }, juce::Justification::centredLeft, colours.text });
    result.texts.push_back ({ badgeText, badgeFont, { right - 12.0f - (badgeWidth + 4.0f), y, juce::jmax (0.0f, badgeWidth + 4.0f), h }, juce::Justification::centredRight, colours.textDim });
    result.shapes.push_back ({ bounds });
    return result;
}

void PresetField::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& colours = palette();
    const auto local = getLocalBounds().toFloat();
    const juce::Rectangle<float> body (local.getX() + 0.5f, local.getY() + 0.5f,
                                       juce::jmax (0.0f, local.getWidth() - 1.0f),
                                       juce::jmax (0.0f, local.getHeight() - 1.0f));

    g.setColour (down ? colours.face.darker (0.15f) : (highlighted ? colours.faceHover : colours.face));
    g.fillRoundedRectangle (body, 6.0f);
    g.setColour (colours.faceEdge);
    g.drawRoundedRectangle (body, 6.0f, 1.0f);

    // A long name is first squeezed (down to 80 %), then shortened; it never
    // wraps onto a second line.
    for (const auto& item : layout().texts)
    {
        g.setColour (item.colour);
        g.setFont (item.font);
        g.drawFittedText (item.text, item.area.toNearestInt(), juce::Justification (item.justification), 1, 0.8f);
    }
}

} // namespace veduv
