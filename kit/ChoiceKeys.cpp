#include "kit/ChoiceKeys.h"

namespace desskit
{

namespace
{

bool isPopupClick (const juce::ModifierKeys& mods)
{
    // The framework counts ctrl-clicks as popup clicks on the Mac only; the
    // strip's menu opens on a ctrl-click everywhere, as on a right-click.
    return mods.isRightButtonDown() || mods.isCtrlDown();
}

} // namespace

ChoiceKeys::ChoiceKeys (const sparkkit::KitFonts& fontsToUse, sparkkit::Finish finishToUse, juce::String name,
                        juce::StringArray labelsToShow, juce::Colour accentColour)
    : sparkkit::Segmented (fontsToUse, finishToUse, std::move (labelsToShow), accentColour)
{
    setName (name);
    setTitle (name);
}

ChoiceKeys::~ChoiceKeys() = default;

void ChoiceKeys::mouseDown (const juce::MouseEvent& e)
{
    popupClick = isPopupClick (e.mods);

    if (popupClick && onPopup != nullptr)
        onPopup();
}

void ChoiceKeys::mouseUp (const juce::MouseEvent& e)
{
    // The release of a popup click never picks a segment, wherever it lands.
    if (! popupClick)
        sparkkit::Segmented::mouseUp (e);

    popupClick = false;
}

juce::String ChoiceKeys::tooltipAt (juce::Point<float> position)
{
    const int index = segmentAt (position.x);

    if (index < tips.size() && tips[index].isNotEmpty())
        return tips[index];

    return juce::SettableTooltipClient::getTooltip();
}

juce::String ChoiceKeys::getTooltip()
{
    return tooltipAt (getMouseXYRelative().toFloat());
}

} // namespace desskit
