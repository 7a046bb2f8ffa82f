#pragma once

#include "kit/Key.h"
#include "kit/PopupClick.h"

#include <functional>

namespace desskit
{

/** The de-esser's toggle key (the "Listen" key): a kit key with a caption and a
    lamp, whose popup click (right button or ctrl) asks for the MIDI-learn menu
    and never presses or toggles the key. */
class FootKey : public sparkkit::Key
{
public:
    FootKey (const sparkkit::KitFonts& fonts, sparkkit::Finish finish, juce::String name, juce::String text,
             juce::Colour accent, bool lamp);
    ~FootKey() override;

    /** Called on a popup click. */
    std::function<void()> onPopup;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    // From a popup mouse-down to the next mouse-up: the button never sees that
    // gesture, or a drag with the right button held would press it and the
    // release would click it.
    sparkkit::PopupClick popupClick;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FootKey)
};

} // namespace desskit
