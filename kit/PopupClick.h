#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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

} // namespace sparkkit
