/*
 * Paints a header key as a rounded face with an optional centred icon and an optional caption,
 * coloured from the editor palette by the key's on, hover, pressed and enabled states. layout()
 * gives the caption item and the key's whole area. paintButton reuses those text items but paints
 * them in its own ink, so a disabled key's caption dims even though layout() only picks between
 * ink and text.
 */
#include "kit/DarkKey.h"

#include "editor/look/Palette.h"

namespace veduv
{

DarkKey::DarkKey (const Fonts& f, juce::String name, Icon i, juce::String t)
    : juce::Button (name), fonts (f), icon (i), text (std::move (t))
{
    setTitle (name);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

DarkKey::~DarkKey() = default;

Layout DarkKey::layout() const
{
    const auto& colours = palette();
    const auto bounds = getLocalBounds().toFloat();
    Layout result;

    if (text.isNotEmpty())
        result.texts.push_back ({ text, fonts.get (true, 12.0f, 0.06f), bounds, juce::Justification::centred,
                                  on ? colours.ink : colours.text });

    result.shapes.push_back ({ bounds });
    return result;
}

void DarkKey::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& colours = palette();
    const auto local = getLocalBounds().toFloat();
    // Half a pixel inside the bounds, so the one-pixel edge stroke covers whole pixels; width and
    // height never go below zero.
    const juce::Rectangle<float> body (local.getX() + 0.5f, local.getY() + 0.5f,
                                       juce::jmax (0.0f, local.getWidth() - 1.0f),
                                       juce::jmax (0.0f, local.getHeight() - 1.0f));
    const bool disabled = ! isEnabled();

    // A disabled key looks like an unlit one whatever its slot state, so its dim
    // ink always stands on a dark face.
    const bool lit = on && ! disabled;

    juce::Colour face = on ? colours.text : (highlighted ? colours.faceHover : colours.face);

    if (down)
        face = face.darker (0.15f);

    // Disabled replaces both the on colour and the pressed darkening.
    if (disabled)
        face = colours.face.withAlpha (0.6f);

    g.setColour (face);
    g.fillRoundedRectangle (body, 6.0f);

    // Only an unlit face gets the edge line, and a disabled key always counts as unlit.
    if (! lit)
    {
        g.setColour (colours.faceEdge);
        g.drawRoundedRectangle (body, 6.0f, 1.0f);
    }

    const juce::Colour ink = disabled ? colours.text.withAlpha (0.35f) : (on ? colours.ink : colours.text);

    if (icon != Icon::none)
        drawIcon (g, icon, juce::Rectangle<float> (18.0f, 18.0f).withCentre (body.getCentre()), ink);

    for (const auto& item : layout().texts)
    {
        g.setColour (ink);
        g.setFont (item.font);
        g.drawText (item.text, item.area, juce::Justification (item.justification), false);
    }
}

} // namespace veduv
