/*
 * Paints a key through Draw::button and reports its captions through Draw::buttonTexts with the
 * same arguments, so what kitLayout lists matches what paintButton draws. bodyArea insets the
 * bounds for both, and stateFor turns JUCE's hover and press flags plus the enabled flag into the
 * kit's State.
 */
#include "kit/Key.h"

namespace sparkkit
{

Key::Key (const KitFonts& fontsToUse, Finish finishToUse, juce::String caption, juce::Colour accentColour,
          Icon iconToUse, bool withLamp)
    : juce::Button (caption),
      fonts (fontsToUse),
      finish (finishToUse),
      accent (accentColour),
      icon (iconToUse),
      lamp (withLamp)
{
    // The base constructor only names the component; the painted caption and the accessible title
    // are set here.
    setButtonText (caption);
    setTitle (caption);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

Key::~Key() = default;

juce::Rectangle<float> Key::bodyArea() const
{
    const auto bounds = getLocalBounds().toFloat();
    // For a 100 by 30 key this gives {0.5, 1, 99, 28}; jmax keeps width and height at 0 when the
    // bounds are smaller than the inset.
    return { bounds.getX() + 0.5f, bounds.getY() + 1.0f,
             juce::jmax (bounds.getWidth() - 1.0f, 0.0f), juce::jmax (bounds.getHeight() - 2.0f, 0.0f) };
}

State Key::stateFor (bool highlighted, bool down) const
{
    // Only hover, press and enabled are known to a key; the other State fields keep whatever State
    // starts with.
    State state;
    state.hover = highlighted;
    state.down = down;
    state.disabled = ! isEnabled();
    return state;
}

void Key::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    Draw::button (g, fonts, finish, bodyArea(), getButtonText(), getToggleState(), stateFor (highlighted, down),
                  accent, icon, lamp);
}

Layout Key::kitLayout() const
{
    // The same arguments as paint: juce::Button paints with isOver() and isDown().
    const auto area = bodyArea();
    Layout layout;
    layout.texts = Draw::buttonTexts (fonts, finish, area, getButtonText(), getToggleState(),
                                      stateFor (isOver(), isDown()), accent, icon, lamp);
    // The body's area is the layout's one shape, next to the captions.
    layout.shapes.push_back (area);
    return layout;
}

} // namespace sparkkit
