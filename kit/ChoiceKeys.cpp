/*
 * Turns a segmented strip into a choice row whose presses and releases pass through a popup-click
 * tracker, so a popup click fires onPopup instead of choosing, and whose tooltip follows the
 * segment under the mouse.
 */
#include "kit/ChoiceKeys.h"
#include "kit/PopupClick.h"

namespace desskit
{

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
    // The press goes only to the tracker, never to the Segmented base.
    popupClick.begin (e, onPopup);
}

void ChoiceKeys::mouseUp (const juce::MouseEvent& e)
{
    // The release of a popup click never picks a segment, wherever it lands.
    if (! popupClick.end())
        sparkkit::Segmented::mouseUp (e);
}

juce::String ChoiceKeys::tooltipAt (juce::Point<float> position)
{
    const int index = segmentAt (position.x);

    // An index the list lacks, whether below or above it, reads as an empty string from
    // StringArray, so it falls back to the general tooltip.
    if (index < tips.size() && tips[index].isNotEmpty())
        return tips[index];

    return juce::SettableTooltipClient::getTooltip();
}

juce::String ChoiceKeys::getTooltip()
{
    return tooltipAt (getMouseXYRelative().toFloat());
}

} // namespace desskit
