/*
 * Builds each kit icon as a filled Path fitted to a box and scaled by the box's shorter side, s.
 * Line-shaped icons are first drawn as centre lines in a scratch path, then turned into outlines
 * by outlineOf. A caller can therefore fill every icon the same way without stroking. Any value
 * outside play..rampWave gives an empty path.
 */
#include "kit/Icon.h"

#include <cmath>

namespace sparkkit
{

namespace
{

using P = juce::Point<float>;

// Expects at least one point; unlike the header's version, it never closes the subpath.
void addPolyline (juce::Path& path, std::initializer_list<P> points)
{
    auto it = points.begin();
    path.startNewSubPath (*it);

    for (++it; it != points.end(); ++it)
        path.lineTo (*it);
}

/** A centre line turned into its outline, so that every icon is filled alike. */
juce::Path outlineOf (const juce::Path& centreLine, float width)
{
    juce::Path outline;
    // Extra accuracy keeps arcs smooth when the icon is drawn on a 2x display.
    juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (outline, centreLine, {}, 4.0f);
    return outline;
}

void addDisc (juce::Path& path, P centre, float diameter)
{
    path.addEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
}

} // namespace

juce::Path iconPath (Icon icon, juce::Rectangle<float> box)
{
    juce::Path path;
    const int index = static_cast<int> (icon);

    if (index < static_cast<int> (Icon::play) || index > static_cast<int> (Icon::rampWave))
        return path;

    // Example: a 20 x 16 box gives s = 16, so the cross is stroked 1.28 wide.
    const float s = juce::jmin (box.getWidth(), box.getHeight());
    const float cx = box.getCentreX();
    const float cy = box.getCentreY();
    // Waves keep at least 1.2 px of stroke in small boxes: s = 12 gives 0.84, which is raised to
    // 1.2, while s = 24 gives 1.68.
    const float waveWidth = juce::jmax (0.07f * s, 1.2f);
    juce::Path line;

    switch (icon)
    {
        case Icon::play:
            // The triangle's flat side sits 0.22 s left of centre and its tip 0.3 s right of
            // centre.
            path.addTriangle (cx - 0.22f * s, cy - 0.28f * s, cx - 0.22f * s, cy + 0.28f * s, cx + 0.3f * s, cy);
            break;

        case Icon::stop:
            path.addRoundedRectangle (juce::Rectangle<float> (0.48f * s, 0.48f * s).withCentre ({ cx, cy }), 0.06f * s);
            break;

        case Icon::download:
            // The shaft, the arrowhead and the base bar are separate subpaths. The shaft reaches
            // 0.04 s below cy, past the arrowhead's top edge.
            path.addRectangle (cx - 0.04f * s, cy - 0.34f * s, 0.08f * s, 0.38f * s);
            path.addTriangle (cx - 0.2f * s, cy, cx + 0.2f * s, cy, cx, cy + 0.2f * s);
            path.addRectangle (cx - 0.3f * s, cy + 0.28f * s, 0.6f * s, 0.07f * s);
            break;

        case Icon::cross:
            addPolyline (line, { P (cx - 0.24f * s, cy - 0.24f * s), P (cx + 0.24f * s, cy + 0.24f * s) });
            addPolyline (line, { P (cx + 0.24f * s, cy - 0.24f * s), P (cx - 0.24f * s, cy + 0.24f * s) });
            path = outlineOf (line, 0.08f * s);
            break;

        case Icon::grip:
            // Six discs in two columns 0.2 s apart and three rows 0.2 s apart.
            for (float dy : { -0.2f, 0.0f, 0.2f })
                for (float dx : { -0.1f, 0.1f })
                    addDisc (path, { cx + dx * s, cy + dy * s }, 0.1f * s);
            break;

        case Icon::power:
            line.addCentredArc (cx, cy + 0.03f * s, 0.26f * s, 0.26f * s, 0.0f, 0.6f, 5.6831856f, true);
            addPolyline (line, { P (cx, cy - 0.32f * s), P (cx, cy - 0.02f * s) });
            path = outlineOf (line, 0.08f * s);
            break;

        case Icon::snowflake:
        {
            const float twigAngle = juce::degreesToRadians (43.0f);
            // A direction clockwise from straight up, y growing downward.
            const auto towards = [] (float angle)
            {
                return P (std::sin (angle), -std::cos (angle));
            };

            for (int arm = 0; arm < 6; ++arm)
            {
                // Arms are placed every 60 degrees, starting straight up, and each is 0.36 s long.
                // Each arm gets two twigs 0.1 s long, branching 43 degrees to either side from a
                // joint 0.22 s out.
                const float angle = (float) arm * juce::MathConstants<float>::pi / 3.0f;
                const P centre (cx, cy);
                addPolyline (line, { centre, centre + towards (angle) * (0.36f * s) });

                const P joint = centre + towards (angle) * (0.22f * s);

                for (float side : { -1.0f, 1.0f })
                    addPolyline (line, { joint, joint + towards (angle + side * twigAngle) * (0.1f * s) });
            }

            path = outlineOf (line, 0.055f * s);
            break;
        }

        case Icon::block:
            path.addRoundedRectangle (juce::Rectangle<float> (0.6f * s, 0.6f * s).withCentre ({ cx, cy }), 0.12f * s);
            break;

        case Icon::chevronDown:
            addPolyline (line, { P (cx - 0.18f * s, cy - 0.08f * s), P (cx, cy + 0.1f * s), P (cx + 0.18f * s, cy - 0.08f * s) });
            path = outlineOf (line, 0.08f * s);
            break;

        case Icon::dot:
            addDisc (path, { cx, cy }, 0.36f * s);
            break;

        case Icon::sineWave:
        {
            constexpr int segments = 24;
            line.startNewSubPath (cx - 0.31f * s, cy);

            for (int j = 1; j <= segments; ++j)
            {
                // The phase runs negative, so the wave rises first. At j = 6 the phase is -π/2,
                // and the point sits 0.3 s above the centre, since y grows downward.
                const float phase = -juce::MathConstants<float>::twoPi * (float) j / (float) segments;
                line.lineTo (cx - 0.31f * s + 0.62f * s * (float) j / (float) segments, cy + 0.3f * s * std::sin (phase));
            }

            path = outlineOf (line, waveWidth);
            break;
        }

        case Icon::triangleWave:
            // The triangle, square and ramp span the same 0.62 s by 0.6 s as the sine, so all four
            // waves share one footprint.
            addPolyline (line, { P (cx - 0.31f * s, cy + 0.3f * s), P (cx, cy - 0.3f * s), P (cx + 0.31f * s, cy + 0.3f * s) });
            path = outlineOf (line, waveWidth);
            break;

        case Icon::squareWave:
            addPolyline (line, { P (cx - 0.31f * s, cy + 0.3f * s), P (cx - 0.31f * s, cy - 0.3f * s), P (cx, cy - 0.3f * s),
                                 P (cx, cy + 0.3f * s), P (cx + 0.31f * s, cy + 0.3f * s) });
            path = outlineOf (line, waveWidth);
            break;

        case Icon::rampWave:
            // On screen, the ramp falls from top left to bottom right.
            addPolyline (line, { P (cx - 0.31f * s, cy - 0.3f * s), P (cx + 0.31f * s, cy + 0.3f * s) });
            path = outlineOf (line, waveWidth);
            break;

        case Icon::none:
            break;
    }

    return path;
}

} // namespace sparkkit
