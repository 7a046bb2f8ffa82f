#pragma once

#include <juce_graphics/juce_graphics.h>

/** The X server's side of the host test: what a user sees on the (virtual)
    display, whoever drew it, and a host's tolerance of X errors. Kept apart so that
    Xlib's macros never meet the rest of the test. */
namespace screengrab
{

/** The pixels the X server shows in an area of the root window; a black image when
    there is no display. */
juce::Image grab (juce::Rectangle<int> area);

/** Outside a standalone app Xlib's default error handler ends the process on the
    window-manager atoms a bare virtual display lacks; a host survives them. */
void ignoreXErrors();

} // namespace screengrab
