#pragma once

#include "kit/Finish.h"
#include "kit/KitFonts.h"
#include "kit/KnobSize.h"
#include "kit/KnobTexts.h"
#include "kit/Layout.h"
#include "kit/State.h"

namespace sparkkit
{

/** The captions of a knob of this finish and size centred on centre: the title
    above, the value below the knob (dark and pill finishes) or inside it (the
    others, split into a number and a unit line), the detail line, the end labels
    and the knob's own area. A compact knob has its title to the left and its
    value to the right. Pure: no side effects. */
Layout knobLayout (const KitFonts& fonts, Finish finish, KnobSize size, juce::Point<float> centre, float diameter,
                   const KnobTexts& texts, const State& state, juce::Colour accent, juce::Colour insideInk);

} // namespace sparkkit
