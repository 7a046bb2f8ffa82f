#pragma once

#include "editor/look/Fonts.h"
#include "kit/HeaderLayout.h"
#include "kit/PopupClick.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace veduv
{

/** The round power key in the editor's footer with its "ENGAGE" caption at the
    left. Only the circle (with a few pixels of slack) is clickable; the caption
    is not. A right-click or ctrl-click calls `onPopup` instead of pressing.

    The editor owns `engaged` (true while the host's bypass is off) and repaints
    when it changes; a normal click reaches it through the click callback. */
class EngageKey : public juce::Button
{
public:
    explicit EngageKey (const Fonts& fonts);
    ~EngageKey() override;

    /** The caption and the circle's box. */
    Layout layout() const;

    /** The circle's box: diameter 34, centred 19 px in from the right edge. */
    juce::Rectangle<float> circleBox() const;

    bool engaged = true;
    std::function<void()> onPopup;
    Fonts fonts;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    sparkkit::PopupClick popupClick;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EngageKey)
};

} // namespace veduv
