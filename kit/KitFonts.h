#pragma once

#include "editor/look/Fonts.h"

namespace sparkkit
{

/** The kit's font source: the regular and bold typefaces (either may be null) and
    the same lookup as the editor's fonts. The editor fills both from the one
    embedded DM Sans pair, so the kit simply shares the editor's type. */
using KitFonts = veduv::Fonts;

} // namespace sparkkit
