#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>

namespace sparkkit
{

/** Whether a mouse-down asks for a control's popup menu (MIDI learn and the like)
    rather than touching its value: the right button, or a ctrl-click. The
    framework counts ctrl-clicks as popup clicks on the Mac only; the controls
    open their menus on a ctrl-click everywhere. */
inline bool isPopupClick (const juce::ModifierKeys& mods)
{
    return mods.isPopupMenu() || mods.isRightButtonDown() || mods.isCtrlDown();
}

/** One mouse gesture of a control that has a popup menu. A popup mouse-down calls
    the menu callback, and the control then keeps the whole gesture (drag and
    release) from its own handling: a drag with the right button held would
    otherwise press or move the control, and the release would click it. */
class PopupClick
{
public:
    /** Call from mouseDown. True when this is a popup click: the callback has been
        called and the control must not handle the press itself. */
    bool begin (const juce::MouseEvent& e, const std::function<void()>& onPopup)
    {
        active = isPopupClick (e.mods);

        if (active && onPopup)
            onPopup();

        return active;
    }

    /** Whether the gesture under way started as a popup click (mouseDrag and paint). */
    bool isActive() const noexcept { return active; }

    /** Call from mouseUp. True when the gesture was a popup click, which the
        control must swallow; the next gesture starts afresh either way. */
    bool end() noexcept { return std::exchange (active, false); }

private:
    bool active = false;
};

} // namespace sparkkit
