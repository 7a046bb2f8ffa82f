#pragma once

namespace sparkkit
{

/** The surface style of a control; one value for the whole editor, handed to
    every kit control when it is made. The numbers are stable. */
enum class Finish
{
    dark = 0,  // dark vertical gradient, light grey when on
    pill,      // flat fill with fully rounded ends, accent fill when on
    outline,   // translucent black with a thin outline, accent tint when on
    glass,     // translucent layers with a gradient rim
    pearl,     // light pearl gradient, accent gradient when on
    glassPearl // glass when off, pearl when on
};

} // namespace sparkkit
