/*
 * Paints and drives the footer's round engage key: circleBox places the 34 px circle from the
 * current size, and layout() records the caption and that circle. paintButton draws from those
 * same two sources. Mouse events go through a PopupClick first, so a gesture it claims never
 * reaches the button's press logic.
 */
#include "kit/EngageKey.h"

#include "editor/look/Palette.h"
#include "kit/HeaderIcon.h"
#include "kit/PopupClick.h"

#include <utility>

namespace veduv
{

EngageKey::EngageKey (const Fonts& f)
    : juce::Button ("Engage"), fonts (f)
{
    setTitle ("Engage");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Clicking the key takes no keyboard focus, so it cannot pull focus away from another
    // component.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

EngageKey::~EngageKey() = default;

juce::Rectangle<float> EngageKey::circleBox() const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // Example: a 200 x 40 key gives {164, 3, 34, 34}, so the circle's right edge is 2 px in from
    // the component's edge.
    return { w - 36.0f, h / 2.0f - 17.0f, 34.0f, 34.0f };
}

Layout EngageKey::layout() const
{
    Layout result;
    // The caption area stops 50 px from the right edge, which is 14 px short of the circle at w -
    // 36, and the caption is right-justified into that gap.
    result.texts.push_back ({ "ENGAGE", fonts.get (true, 11.0f, 0.16f), { 0.0f, 0.0f, (float) getWidth() - 50.0f, (float) getHeight() }, juce::Justification::centredRight, palette().text });
    result.shapes.push_back ({ circleBox() });
    return result;
}

bool EngageKey::hitTest (int x, int y)
{
    // A square of 42 px around the 34 px circle: easy to hit, while the caption
    // to its left stays inert.
    const float w = (float) getWidth(), h = (float) getHeight();
    const float px = (float) x, py = (float) y;
    return w - 40.0f <= px && px < w + 2.0f && h / 2.0f - 21.0f <= py && py < h / 2.0f + 21.0f;
}

void EngageKey::mouseDown (const juce::MouseEvent& e)
{
    if (! popupClick.begin (e, onPopup))
        juce::Button::mouseDown (e);
}

void EngageKey::mouseDrag (const juce::MouseEvent& e)
{
    if (! popupClick.isActive())
        juce::Button::mouseDrag (e);
}

void EngageKey::mouseUp (const juce::MouseEvent& e)
{
    if (! popupClick.end())
        juce::Button::mouseUp (e);
}

void EngageKey::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& colours = palette();
    const auto box = circleBox();
    juce::Colour iconInk;

    if (engaged)
    {
        g.setColour (down ? colours.text.darker (0.15f) : colours.text);
        g.fillEllipse (box);
        iconInk = colours.ink;
    }
    else
    {
        g.setColour (highlighted ? colours.faceHover : colours.face);
        g.fillEllipse (box);
        g.setColour (colours.faceEdge.brighter (0.3f));
        // Reducing the box by half a pixel keeps the 1 px outline inside the filled circle's box.
        g.drawEllipse (box.reduced (0.5f), 1.0f);
        iconInk = colours.textDim;
    }

    // An 18 px box inset 8 px on each side centres the icon in the 34 px circle (8 + 18 + 8 = 34).
    drawIcon (g, Icon::power, { box.getX() + 8.0f, box.getY() + 8.0f, 18.0f, 18.0f }, iconInk);

    // Drawing from layout() keeps the painted caption identical to the layout record.
    for (const auto& item : layout().texts)
    {
        g.setColour (item.colour);
        g.setFont (item.font);
        g.drawText (item.text, item.area, juce::Justification (item.justification), false);
    }
}

} // namespace veduv
