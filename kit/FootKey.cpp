/*
 * Routes the key's mouse events through a PopupClick. When it claims a mouse-down, the press, the
 * drags and the release are kept from sparkkit::Key; otherwise each event falls through unchanged.
 */
#include "kit/FootKey.h"
#include "kit/PopupClick.h"

namespace desskit
{

FootKey::FootKey (const sparkkit::KitFonts& fontsToUse, sparkkit::Finish finishToUse, juce::String name,
                  juce::String caption, juce::Colour accentColour, bool withLamp)
    : sparkkit::Key (fontsToUse, finishToUse, caption, accentColour, sparkkit::Icon::none, withLamp)
{
    // The name becomes both the component name and its title, while the caption goes only to Key.
    setName (name);
    setTitle (name);
}

FootKey::~FootKey() = default;

void FootKey::mouseDown (const juce::MouseEvent& e)
{
    if (! popupClick.begin (e, onPopup))
        sparkkit::Key::mouseDown (e);
}

void FootKey::mouseDrag (const juce::MouseEvent& e)
{
    if (! popupClick.isActive())
        sparkkit::Key::mouseDrag (e);
}

void FootKey::mouseUp (const juce::MouseEvent& e)
{
    if (! popupClick.end())
        sparkkit::Key::mouseUp (e);
}

} // namespace desskit
