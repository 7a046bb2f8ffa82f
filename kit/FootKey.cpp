#include "kit/FootKey.h"

namespace desskit
{

namespace
{

bool isPopupClick (const juce::ModifierKeys& mods)
{
    // The framework counts ctrl-clicks as popup clicks on the Mac only; the
    // key's menu opens on a ctrl-click everywhere, as on a right-click.
    return mods.isRightButtonDown() || mods.isCtrlDown();
}

} // namespace

FootKey::FootKey (const sparkkit::KitFonts& fontsToUse, sparkkit::Finish finishToUse, juce::String name,
                  juce::String caption, juce::Colour accentColour, bool withLamp)
    : sparkkit::Key (fontsToUse, finishToUse, caption, accentColour, sparkkit::Icon::none, withLamp)
{
    setName (name);
    setTitle (name);
}

FootKey::~FootKey() = default;

void FootKey::mouseDown (const juce::MouseEvent& e)
{
    popupClick = isPopupClick (e.mods);

    if (popupClick)
    {
        if (onPopup != nullptr)
            onPopup();

        return;
    }

    sparkkit::Key::mouseDown (e);
}

void FootKey::mouseDrag (const juce::MouseEvent& e)
{
    if (! popupClick)
        sparkkit::Key::mouseDrag (e);
}

void FootKey::mouseUp (const juce::MouseEvent& e)
{
    if (popupClick)
    {
        popupClick = false;
        return;
    }

    sparkkit::Key::mouseUp (e);
}

} // namespace desskit
