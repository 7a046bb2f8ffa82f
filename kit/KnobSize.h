#pragma once

namespace sparkkit
{

/** How big a knob is drawn, which sets its caption sizes and how much its
    strokes thicken relative to the diameter. The numbers are stable. */
enum class KnobSize
{
    large = 0,
    medium,
    compact
};

} // namespace sparkkit
