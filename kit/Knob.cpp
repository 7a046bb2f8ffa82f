#include "kit/Knob.h"
#include "kit/KnobLayout.h"
#include "kit/PopupClick.h"

#include <cmath>

namespace sparkkit
{

Knob::Knob (const KitFonts& fontsToUse, Finish finish, KnobSize sizeToUse, juce::String name, juce::Colour accent)
    : juce::Slider (name),
      painter (finish, sizeToUse, accent),
      fonts (fontsToUse),
      size (sizeToUse)
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setRotaryParameters (painter.startAngle, painter.endAngle, true);

    // Smaller knobs travel their whole range in a shorter drag.
    setMouseDragSensitivity (size == KnobSize::large ? 260 : (size == KnobSize::medium ? 220 : 160));
    setVelocityModeParameters (1.0, 1, 0.0, false, juce::ModifierKeys::shiftModifier);
    setPopupDisplayEnabled (false, false, nullptr);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle (name);
    setWantsKeyboardFocus (true);
    texts.title = name;
}

Knob::~Knob() = default;

State Knob::state() const
{
    const bool over = pointerOver();

    State s;
    // A popup click shows no hover or press: it is not a touch of the value.
    s.hover = over && ! popupClick.isActive();
    s.down = pointerDown() && ! popupClick.isActive();
    s.disabled = ! isEnabled();
    s.focus = hasKeyboardFocus (false) && ! over;
    s.learning = learning;
    return s;
}

Layout Knob::layout() const
{
    auto current = texts;
    const double value = getValue();

    if (valueText)
        current.value = valueText (value);

    if (detailText)
        current.detail = detailText (value);

    return knobLayout (fonts, painter.finish, size, centre, diameter, current, state(), painter.accent, painter.insideInk());
}

juce::Rectangle<int> Knob::boundsFor (KnobSize knobSize, juce::Point<float> c, float d)
{
    const float r = d * 0.5f;
    float left, top, right, bottom;

    if (knobSize == KnobSize::compact)
    {
        // Room for the title on the left and the value on the right.
        left = c.x - r - 54.0f;
        top = c.y - r - 1.0f;
        right = c.x + r + 62.0f;
        bottom = c.y + r + 1.0f;
    }
    else
    {
        const bool large = knobSize == KnobSize::large;
        left = c.x - r - 40.0f;
        top = c.y - r - (large ? 28.0f : 23.0f);
        right = c.x + r + 40.0f;
        bottom = c.y + r + (large ? 46.0f : 22.0f);
    }

    const auto start = juce::Point<int> ((int) std::floor (left), (int) std::floor (top));
    const auto end = juce::Point<int> ((int) std::ceil (right), (int) std::ceil (bottom));
    return { start, end };
}

//==============================================================================
void Knob::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    repaint();
}

void Knob::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    repaint();
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    // The slider would start a drag on a right-click when it has no menu of its
    // own; the knob's menu belongs to its owner instead.
    if (popupClick.begin (e, onPopup))
    {
        repaint();
        return;
    }

    juce::Slider::mouseDown (e);
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    if (! popupClick.isActive())
        juce::Slider::mouseDrag (e);
}

void Knob::mouseUp (const juce::MouseEvent& e)
{
    if (! popupClick.end())
        juce::Slider::mouseUp (e);

    repaint();
}

bool Knob::hitTest (int x, int y)
{
    // A little slack around the circle makes the small knobs easier to grab.
    return centre.getDistanceFrom ({ (float) x, (float) y }) <= diameter * 0.5f + 4.0f;
}

void Knob::paint (juce::Graphics& g)
{
    painter.draw (g, centre, diameter, (float) valueToProportionOfLength (getValue()), state());

    for (const auto& text : layout().texts)
        text.draw (g);
}

void Knob::focusGained (FocusChangeType)
{
    repaint();
}

void Knob::focusLost (FocusChangeType)
{
    repaint();
}

} // namespace sparkkit
