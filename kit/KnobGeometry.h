#pragma once

#include "kit/Finish.h"
#include "kit/KnobSize.h"

namespace sparkkit
{

/** Every radius and width of a knob, derived from its finish, diameter and size.
    Fields a finish does not use stay 0. */
struct KnobGeometry
{
    float diameter = 0.0f;
    float trackRadius = 0.0f; // radius of the track and of the value arc
    float trackWidth = 0.0f;
    float arcWidth = 0.0f;    // width of the value arc
    float glowWidth = 0.0f;   // width of the arc's glow; 0 means no glow
    float discRadius = 0.0f;  // the knob body
    float pointerFrom = 0.0f; // pointer ends, as fractions of discRadius
    float pointerTo = 0.0f;
    float pointerWidth = 0.0f;
    float dotRadius = 0.0f;  // dot pointers
    float shadow = 0.0f;     // drop-shadow size
    float faceRadius = 0.0f; // the inner face of the glassPearl finish

    static KnobGeometry make (Finish finish, float diameter, KnobSize size);
};

} // namespace sparkkit
