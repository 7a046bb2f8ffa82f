#pragma once

#include "kit/Draw.h"
#include "kit/Layout.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace sparkkit
{

/** A push or toggle key drawn with the kit's painter. The owner sets the toggle
    state; the key only reports clicks. */
class Key : public juce::Button
{
public:
    Key (const KitFonts& fonts, Finish finish, juce::String text, juce::Colour accent,
         Icon icon = Icon::none, bool lamp = false);
    ~Key() override;

    /** The captions the key paints in its current state, and its body's area. */
    Layout kitLayout() const;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    /** The body's area: the local bounds less half a pixel at the sides and one at
        the top and bottom, so the shadow stays inside the component. */
    juce::Rectangle<float> bodyArea() const;
    State stateFor (bool highlighted, bool down) const;

    KitFonts fonts;
    Finish finish;
    juce::Colour accent;
    Icon icon;
    bool lamp;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Key)
};

} // namespace sparkkit
