/*
 * Draws the header's line icons straight into a Graphics context. drawIcon scales an 18-unit
 * design grid to the box's shorter side and builds each shape as a Path. It strokes each path with
 * curved joins and rounded caps, and fills only the gear's teeth and the help dot. Values outside
 * menu..power return before the colour is set.
 */
#include "kit/HeaderIcon.h"

namespace veduv
{

namespace
{

void stroke (juce::Graphics& g, const juce::Path& path, float width)
{
    g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Expects at least one point. The first point starts a new subpath, so successive calls on one
// path add separate strokes.
void addPolyline (juce::Path& path, std::initializer_list<juce::Point<float>> points, bool closed = false)
{
    auto it = points.begin();
    path.startNewSubPath (*it);

    for (++it; it != points.end(); ++it)
        path.lineTo (*it);

    if (closed)
        path.closeSubPath();
}

} // namespace

void drawIcon (juce::Graphics& g, Icon icon, juce::Rectangle<float> box, juce::Colour colour)
{
    const int index = static_cast<int> (icon);

    if (index < static_cast<int> (Icon::menu) || index > static_cast<int> (Icon::power))
        return;

    // Drawn on an 18-unit grid so the icons keep their proportions at any size.
    const float u = juce::jmin (box.getWidth(), box.getHeight()) / 18.0f;
    const float cx = box.getCentreX();
    const float cy = box.getCentreY();
    // Example: a 36 x 24 box gives u = 24 / 18 ≈ 1.33 and a stroke of about 2.13 px, centred in
    // the box.
    const float width = 1.6f * u;
    using P = juce::Point<float>;

    g.setColour (colour);
    juce::Path path;

    switch (icon)
    {
        case Icon::menu:
            // Three bars, each 14 units wide and 5 units apart.
            for (float dy : { -5.0f, 0.0f, 5.0f })
                addPolyline (path, { P (cx - 7 * u, cy + dy * u), P (cx + 7 * u, cy + dy * u) });
            stroke (g, path, width);
            break;

        case Icon::save:
            // The body outline with its upper-right corner cut diagonally, then the open top
            // shutter and bottom label, whose ends meet the body's edge.
            addPolyline (path, { P (cx - 7 * u, cy - 7 * u), P (cx + 4 * u, cy - 7 * u), P (cx + 7 * u, cy - 4 * u), P (cx + 7 * u, cy + 7 * u), P (cx - 7 * u, cy + 7 * u) }, true);
            addPolyline (path, { P (cx - 4 * u, cy - 7 * u), P (cx - 4 * u, cy - 3 * u), P (cx + 3 * u, cy - 3 * u),
                                 P (cx + 3 * u, cy - 7 * u) });
            addPolyline (path, { P (cx - 4 * u, cy + 7 * u), P (cx - 4 * u, cy + 2 * u), P (cx + 4 * u, cy + 2 * u),
                                 P (cx + 4 * u, cy + 7 * u) });
            stroke (g, path, width);
            break;

        case Icon::previous:
        case Icon::next:
        {
            // q mirrors the chevron: previous points left with its tip at cx - 3u, and next points
            // right with its tip at cx + 3u.
            const float q = icon == Icon::previous ? -1.0f : 1.0f;
            addPolyline (path, { P (cx - 2.5f * q * u, cy - 6 * u), P (cx + 3 * q * u, cy), P (cx - 2.5f * q * u, cy + 6 * u) });
            stroke (g, path, width);
            break;
        }

        case Icon::undo:
        case Icon::redo:
        {
            const bool undo = icon == Icon::undo;
            // q and the negated angles mirror both the arc and the arrowhead, so redo is undo
            // flipped left to right about cx.
            const float q = undo ? 1.0f : -1.0f;
            const float from = undo ? -1.9477875f : 1.9477875f;
            const float to = undo ? 2.6703539f : -2.6703539f;
            path.addCentredArc (cx, cy + 0.5f * u, 6.5f * u, 6.5f * u, 0.0f, from, to, true);

            const P tip (cx - 6 * q * u, cy - 3.6f * u);
            addPolyline (path, { P (tip.x, tip.y - 4 * u), tip, P (tip.x + 4 * q * u, tip.y + 0.6f * u) });
            stroke (g, path, width);
            break;
        }

        case Icon::settings:
        {
            juce::Path teeth;

            for (int k = 0; k < 8; ++k)
            {
                juce::Path tooth;
                tooth.addRoundedRectangle (-1.6f * u, -8.2f * u, 3.2f * u, 3.4f * u, 0.8f * u);
                // Each tooth is built at the origin, spanning 8.2 to 4.8 units above it. It is
                // rotated by k x 45 degrees and then moved to the centre, which gives eight evenly
                // spaced teeth.
                tooth.applyTransform (juce::AffineTransform::rotation ((float) k * juce::MathConstants<float>::pi / 4.0f)
                                          .translated (cx, cy));
                teeth.addPath (tooth);
            }

            // The teeth are filled before the rings are stroked. The outer ring, at radius 5.5,
            // overlaps their inner ends at 4.8 units.
            g.fillPath (teeth);
            path.addEllipse (cx - 5.5f * u, cy - 5.5f * u, 11 * u, 11 * u);
            path.addEllipse (cx - 2.2f * u, cy - 2.2f * u, 4.4f * u, 4.4f * u);
            stroke (g, path, width);
            break;
        }

        case Icon::help:
        {
            path.addEllipse (cx - 8 * u, cy - 8 * u, 16 * u, 16 * u);
            path.addCentredArc (cx, cy - 2 * u, 2.8f * u, 2.8f * u, 0.0f, -juce::MathConstants<float>::halfPi,
                                0.75f * juce::MathConstants<float>::pi, true);
            // Continues from the arc's end down to the stem's foot at cy + 2u; the dot below it is
            // filled separately at cy + 5u.
            path.lineTo (cx, cy + 2 * u);
            stroke (g, path, width);
            g.fillEllipse (cx - 1.1f * u, cy + 5 * u - 1.1f * u, 2.2f * u, 2.2f * u);
            break;
        }

        case Icon::power:
            path.addCentredArc (cx, cy + 0.8f * u, 6.5f * u, 6.5f * u, 0.0f, 0.6911504f, 5.5920353f, true);
            addPolyline (path, { P (cx, cy - 7.5f * u), P (cx, cy - 0.5f * u) });
            // The power symbol gets a heavier 1.9-unit stroke than the 1.6 used by the others.
            stroke (g, path, 1.9f * u);
            break;

        case Icon::none:
            break;
    }
}

} // namespace veduv
