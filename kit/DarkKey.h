#pragma once

#include "editor/look/Fonts.h"
#include "kit/HeaderIcon.h"
#include "kit/HeaderLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace veduv
{

/** A square key of the editor's header (menu, save, previous and next preset, the
    compare slots, undo, redo, settings, help), in the editor's own dark style.

    The editor owns `on` (the selected compare slot) and repaints when it changes;
    clicks reach the editor through the button's click callback. */
class DarkKey : public juce::Button
{
public:
    /** name is the button's name and accessible title; icon and text may each be
        empty (Icon::none, an empty string). */
    DarkKey (const Fonts& fonts, juce::String name, Icon icon, juce::String text);
    ~DarkKey() override;

    /** The label this key paints (none for an icon-only key) and the area it covers. */
    Layout layout() const;

    bool on = false;
    Fonts fonts;
    Icon icon = Icon::none;
    juce::String text;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DarkKey)
};

} // namespace veduv
