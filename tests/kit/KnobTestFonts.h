#pragma once

#include "kit/KitFonts.h"

namespace knobtest
{

/** The embedded DM Sans pair, shared by the knob tests and released when the
    test run ends, before the framework shuts down (typefaces keep glyph caches
    that must not outlive it). */
const sparkkit::KitFonts& fonts();

} // namespace knobtest
