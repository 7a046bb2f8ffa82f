#pragma once

#include "kit/PopupClick.h"
#include "kit/Segmented.h"

#include <functional>

namespace desskit
{

/** The de-esser's choice rows (VOICE, SPEED): a segmented strip with one tooltip
    per segment, whose popup click (right button or ctrl) asks for the MIDI-learn
    menu and never changes the choice. */
class ChoiceKeys : public sparkkit::Segmented,
                   public juce::SettableTooltipClient
{
public:
    ChoiceKeys (const sparkkit::KitFonts& fonts, sparkkit::Finish finish, juce::String name,
                juce::StringArray labels, juce::Colour accent);
    ~ChoiceKeys() override;

    /** Called on a popup click. */
    std::function<void()> onPopup;

    /** One tooltip per segment; a segment without one (or with an empty one)
        shows the control's general tooltip. */
    juce::StringArray tips;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** The tooltip of the segment under the mouse. */
    juce::String getTooltip() override;

    /** The tooltip of the segment at a local position. */
    juce::String tooltipAt (juce::Point<float> position);

private:
    sparkkit::PopupClick popupClick;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceKeys)
};

} // namespace desskit
