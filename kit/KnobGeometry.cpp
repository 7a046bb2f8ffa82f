/*
 * Turns a knob's finish, diameter and size into the radii and stroke widths that the painter and
 * the caption layout both draw with. Every length is set for a 160 px knob and scaled by diameter
 * / 160. A switch on the finish fills only the fields that finish draws with, and compact knobs
 * then have their glow removed.
 */
#include "kit/KnobGeometry.h"

#include <algorithm>

namespace sparkkit
{

KnobGeometry KnobGeometry::make (Finish finish, float diameter, KnobSize size)
{
    using std::max;

    const bool compact = size == KnobSize::compact;

    // Everything is drawn for a 160 px knob and scaled; smaller sizes thicken
    // their strokes (c) so that they still read, and every stroke has a floor.
    const float R = diameter * 0.5f;
    const float s = diameter / 160.0f;
    const float c = size == KnobSize::large ? 1.0f : (size == KnobSize::medium ? 1.18f : 1.55f);
    const float sc = s * c;
    // Compact knobs keep a fixed half-pixel margin at the edge instead of a scaled one.
    const float e = compact ? 0.5f : 2.0f * s;
    const float l = compact ? 0.5f : 3.0f * s;
    // Shared stroke bases with floors: a 160 px large knob has s = c = 1, so h = 4, m = 8, o = 3;
    // a 40 px compact knob has sc = 0.3875, so h floors to 2, m is 3.1 and o floors to 1.5.
    const float h = max (4.0f * sc, 2.0f);
    const float m = max (8.0f * sc, 2.0f);
    const float o = max (3.0f * sc, 1.5f);

    KnobGeometry g;
    g.diameter = diameter;

    switch (finish)
    {
        case Finish::dark:
            g.trackWidth = h + o;
            g.arcWidth = o;
            g.glowWidth = 2.6f * o;
            // For the 160 px large knob the track is 7 wide at radius 80 - 3.5 - 2 = 74.5, and the
            // disc inside it has radius 74.5 - 3.5 - 9 = 62.
            g.trackRadius = R - (h + o) * 0.5f - e;
            g.discRadius = g.trackRadius - (h + o) * 0.5f - max (9.0f * sc, 2.0f);
            g.pointerFrom = 0.5f;
            g.pointerTo = 0.88f;
            g.pointerWidth = o;
            g.shadow = max (10.0f * s, 2.0f);
            break;

        case Finish::pill:
        {
            const float t = max (7.0f * sc, 2.5f);
            // Track and arc share one width, so the value arc covers the track exactly.
            g.trackWidth = t;
            g.arcWidth = t;
            g.glowWidth = 2.4f * t;
            g.trackRadius = R - t * 0.5f - (compact ? 0.5f : 5.0f * s);
            g.discRadius = g.trackRadius - t * 0.5f - m;
            g.dotRadius = max (4.2f * sc, 1.6f);
            g.shadow = max (16.0f * s, 3.0f);
            break;
        }

        case Finish::outline:
            g.trackWidth = max (1.4f * sc, 1.0f);
            g.arcWidth = max (2.6f * sc, 1.5f);
            g.glowWidth = 3.0f * g.arcWidth;
            // Outline sets no shadow, so paintDropShadow draws nothing for it.
            g.trackRadius = R - (compact ? 1.5f : 6.0f * s);
            g.discRadius = g.trackRadius - max (6.0f * s, 1.5f);
            g.dotRadius = max (5.5f * sc, 2.0f);
            break;

        case Finish::glass:
        {
            const float u = max (3.2f * sc, 1.6f);
            g.trackWidth = u;
            g.arcWidth = u;
            g.glowWidth = 2.4f * u;
            g.trackRadius = R - u * 0.5f - l;
            g.discRadius = g.trackRadius - u * 0.5f - max (7.0f * sc, 2.0f);
            g.pointerFrom = 0.74f;
            g.pointerTo = 0.93f;
            g.pointerWidth = max (2.6f * sc, 1.5f);
            g.shadow = max (12.0f * s, 3.0f);
            break;
        }

        case Finish::pearl:
            g.trackWidth = h;
            g.arcWidth = h;
            g.glowWidth = 2.0f * h;
            g.trackRadius = R - h * 0.5f - l;
            g.discRadius = g.trackRadius - h * 0.5f - m;
            g.pointerFrom = 0.72f;
            g.pointerTo = 0.91f;
            g.pointerWidth = o;
            g.shadow = max (16.0f * s, 3.0f);
            break;

        case Finish::glassPearl:
        {
            const float u = max (3.4f * sc, 1.6f);
            g.trackWidth = u;
            g.arcWidth = u;
            // The pearl disc fills the body out to the edge margin, so the track lies on the disc
            // rather than around it.
            g.trackRadius = R - e - u * 0.5f - max (4.0f * sc, 1.5f);
            g.discRadius = R - e;
            g.pointerWidth = max (2.4f * sc, 1.5f);
            // The dark inner face takes 70 % of the body's radius, or 55 % on a compact knob.
            g.faceRadius = (R - e) * (compact ? 0.55f : 0.7f);
            g.shadow = max (14.0f * s, 3.0f);
            break;
        }
    }

    // Small knobs have no room for a glow around the arc.
    if (compact)
        g.glowWidth = 0.0f;

    return g;
}

} // namespace sparkkit
