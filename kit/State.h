#pragma once

namespace sparkkit
{

/** The interaction state a painter draws. */
struct State
{
    bool hover = false;    // mouse over the control, or dragging it
    bool down = false;     // mouse button held on it
    bool disabled = false; // component not enabled
    bool focus = false;    // keyboard focus while the mouse is elsewhere
    bool learning = false; // the current MIDI-learn target
};

} // namespace sparkkit
