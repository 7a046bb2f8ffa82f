/*
 * Paints a knob in six finishes as stacked layers. A cached base image holds the track, shadow,
 * body and, for every finish but dark, the sheen. The value arc and pointer are drawn live over
 * it, then the dark finish's own cached sheen image, then the hover, focus and learn rings.
 * ensureCache repaints the images at device resolution only when the scale, diameter or finish
 * changes. draw snaps the images to whole device pixels and puts the live layers on the same
 * centre. Radii and widths come from KnobGeometry::make, and angleFor maps a 0..1 proportion
 * between startAngle and endAngle.
 */
#include "kit/KnobPainter.h"
#include "kit/Inks.h"

#include <algorithm>
#include <cmath>

namespace sparkkit
{

namespace
{

// Angles are in radians clockwise from twelve o'clock, JUCE's convention, which
// getPointOnCircumference in segment shares.
juce::Path arcPath (juce::Point<float> C, float radius, float from, float to)
{
    juce::Path path;
    path.addCentredArc (C.x, C.y, radius, radius, 0.0f, from, to, true);
    return path;
}

juce::Rectangle<float> circle (juce::Point<float> C, float radius)
{
    return { C.x - radius, C.y - radius, 2.0f * radius, 2.0f * radius };
}

// The stroke is centred on the circle, so half the width falls outside radius; edge lines
// therefore use R - 0.5 with a 1 px width to stay inside the disc.
void strokeCircle (juce::Graphics& g, juce::Point<float> C, float radius, float width)
{
    g.drawEllipse (circle (C, radius), width);
}

void strokeRounded (juce::Graphics& g, const juce::Path& path, float width)
{
    // Rounded ends cap arcs and pointers; strokeButt keeps the dark track, the ticks and the grain
    // square at their exact ends.
    g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void strokeButt (juce::Graphics& g, const juce::Path& path, float width)
{
    g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

juce::Path segment (juce::Point<float> C, float angle, float from, float to)
{
    juce::Path path;
    // A straight radial line at angle, running from distance from to distance to out from C.
    path.startNewSubPath (C.getPointOnCircumference (from, angle));
    path.lineTo (C.getPointOnCircumference (to, angle));
    return path;
}

/** Snaps a logical coordinate to the nearest device pixel. */
float snapped (float value, float scale)
{
    // At scale 2, 10.3 becomes round (20.6) / 2 = 10.5; at scale 1 it becomes 10.
    return std::round (value * scale) / scale;
}

} // namespace

KnobPainter::KnobPainter (Finish finishToUse, KnobSize sizeToUse, juce::Colour accentColour)
    : finish (finishToUse), size (sizeToUse), accent (accentColour)
{
}

float KnobPainter::angleFor (float proportion) const noexcept
{
    // Out-of-range proportions are held to the travel: 1.4 gives endAngle, and 0.5 gives the angle
    // halfway between the ends.
    return startAngle + juce::jlimit (0.0f, 1.0f, proportion) * (endAngle - startAngle);
}

juce::Colour KnobPainter::insideInk() const
{
    // Pearl's light disc gets a dark ink and the other finishes the bright caption ink; KnobLayout
    // applies it only to the light-bodied finishes.
    return finish == Finish::pearl ? juce::Colour (0xFF1D1F24) : inks().text;
}

//==============================================================================
void KnobPainter::draw (juce::Graphics& g, juce::Point<float> centre, float diameter, float proportion, const State& state)
{
    // Floored at 0.25 so that a zero or tiny reported scale still gives a usable image size and a
    // non-zero divisor in snapped and drawCached.
    const float scale = std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.25f);
    const auto geometry = KnobGeometry::make (finish, diameter, size);
    // Must come before topLeft is computed, because ensureCache sets baseSize.
    ensureCache (geometry, scale);

    // The cached image goes on whole device pixels so that it stays sharp; the
    // live layers follow it so that nothing shifts against the base.
    const juce::Point<float> topLeft (snapped (centre.x - baseSize * 0.5f, scale),
                                      snapped (centre.y - baseSize * 0.5f, scale));
    const auto C = topLeft + juce::Point<float> (baseSize * 0.5f, baseSize * 0.5f);
    // Only the cached images fade on a disabled knob; the live layers switch to the dim ink
    // instead.
    const float opacity = state.disabled ? 0.45f : 1.0f;

    // Drawn back to front: arc and pointer over the base, the dark sheen over the pointer, and the
    // rings last so that they stay on top.
    drawCached (g, baseImage, baseSize, C, scale, opacity);
    drawArc (g, C, geometry, proportion, state);
    drawPointer (g, C, geometry, proportion, state);

    if (sheenImage.isValid())
        drawCached (g, sheenImage, sheenSize, C, scale, opacity);

    drawRim (g, C, geometry, state);
}

void KnobPainter::drawCached (juce::Graphics& g, const juce::Image& image, float side, juce::Point<float> centre,
                              float scale, float opacity) const
{
    // Each image is placed on its own snapped corner around the shared centre.
    const juce::Point<float> topLeft (snapped (centre.x - side * 0.5f, scale), snapped (centre.y - side * 0.5f, scale));

    // An image is composited with the opacity of the current fill.
    g.setColour (juce::Colours::black.withAlpha (opacity));
    // Painted at scale times its logical size, the image is drawn back at 1 / scale, so each image
    // pixel lands on one device pixel. The false draws the image's own colours rather than filling
    // its alpha with the brush.
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale).translated (topLeft), false);
}

void KnobPainter::ensureCache (const KnobGeometry& geometry, float scale)
{
    // The images depend only on scale, diameter and finish; a change to any of them repaints both.
    // The first call has no valid image, so it always builds.
    if (scale == cacheScale && geometry.diameter == cacheDiameter && static_cast<int> (finish) == cacheFinish
        && baseImage.isValid())
        return;

    cacheScale = scale;
    cacheDiameter = geometry.diameter;
    cacheFinish = static_cast<int> (finish);
    // Counts how many times the images have been repainted.
    ++rebuilds;

    const auto makeImage = [scale] (float side)
    {
        // The side is in logical pixels times scale, rounded up, with 4 pixels at least: 188 at
        // scale 2 gives 376. The images start cleared to transparent.
        const int pixels = std::max (4, static_cast<int> (std::ceil (side * scale)));
        return juce::Image (juce::Image::ARGB, pixels, pixels, true);
    };

    // The margin is the shadow plus 4 on every side of the knob, rounded up to whole logical
    // pixels: a 160 px dark knob with shadow 10 gets 188.
    baseSize = std::ceil ((geometry.shadow + 4.0f) * 2.0f + geometry.diameter);
    baseImage = makeImage (baseSize);
    {
        juce::Graphics g (baseImage);
        // Painting works in logical units while the pixels stay at device resolution.
        g.addTransform (juce::AffineTransform::scale (scale));
        const juce::Point<float> C (baseSize * 0.5f, baseSize * 0.5f);
        paintBase (g, C, geometry);

        if (finish != Finish::dark)
            paintSheen (g, C, geometry);
    }

    // Cleared on every build so that a sheen layer from an earlier finish is never drawn.
    sheenImage = {};
    sheenSize = 0.0f;

    if (finish == Finish::dark)
    {
        // The dark finish's sheen lies over the pointer, so it is a layer of its own.
        sheenSize = std::ceil (2.0f * geometry.discRadius + 4.0f);
        // Sized to the disc plus 4: 2 * 62 + 4 = 128 for a 160 px dark knob.
        sheenImage = makeImage (sheenSize);
        juce::Graphics g (sheenImage);
        g.addTransform (juce::AffineTransform::scale (scale));
        paintSheen (g, { sheenSize * 0.5f, sheenSize * 0.5f }, geometry);
    }
}

//==============================================================================
void KnobPainter::paintTrack (juce::Graphics& g, juce::Point<float> C, const KnobGeometry& geometry) const
{
    const auto track = arcPath (C, geometry.trackRadius, startAngle, endAngle);
    // A shadow stroke 1 px wider than the track, then a light line at 45 % of its width, never
    // under 1 px; pearl, glass and glassPearl use this.
    g.setColour (juce::Colours::black.withAlpha (0.26f));
    strokeRounded (g, track, geometry.trackWidth + 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.3f));
    strokeRounded (g, track, std::max (0.45f * geometry.trackWidth, 1.0f));
}

void KnobPainter::paintDropShadow (juce::Graphics& g, juce::Point<float> C, const KnobGeometry& geometry, float alpha) const
{
    if (geometry.shadow <= 0.0f)
        return;

    // The shadow hangs 0.45 shadow below the centre. It is solid shade out to (discRadius - 0.35
    // shadow) / q and fades to transparent at q. For a 160 px dark knob q = 72 and the stop is (62
    // - 3.5) / 72, about 0.81. jlimit keeps that stop between 0 and 0.99.
    const juce::Point<float> S (C.x, C.y + 0.45f * geometry.shadow);
    const float q = geometry.discRadius + geometry.shadow;
    const auto shade = juce::Colours::black.withAlpha (alpha);

    juce::ColourGradient gradient (shade, S, juce::Colours::transparentBlack, S.translated (q, 0.0f), true);
    gradient.addColour (juce::jlimit (0.0, 0.99, (double) ((geometry.discRadius - 0.35f * geometry.shadow) / q)), shade);
    g.setGradientFill (gradient);
    g.fillEllipse (circle (S, q));
}

void KnobPainter::paintTicks (juce::Graphics& g, juce::Point<float> C, float outer, float shortLength, float longLength,
                              float width, juce::Colour colour) const
{
    g.setColour (colour);

    // Eleven marks at proportion steps of 0.1, each reaching inward from outer.
    for (int i = 0; i <= 10; ++i)
    {
        // Longer marks at the start, the middle and the end of the travel.
        const float length = (i == 0 || i == 5 || i == 10) ? longLength : shortLength;
        strokeButt (g, segment (C, angleFor ((float) i / 10.0f), outer - length, outer), width);
    }
}

void KnobPainter::pearlDisc (juce::Graphics& g, juce::Point<float> C, float x)
{
    // x is the disc's radius; the radial body gradient is brightest up and to the left and darkest
    // down and to the right, with a lighter stop at 0.55.
    juce::ColourGradient body (juce::Colours::white, C.translated (-0.35f * x, -0.45f * x),
                               juce::Colour (0xFFD9DCE2), C.translated (0.55f * x, 0.85f * x), true);
    body.addColour (0.55, juce::Colour (0xFFF3F4F6));
    g.setGradientFill (body);
    g.fillEllipse (circle (C, x));

    // A faint warm-to-cool tint across the disc: the mother-of-pearl in the name.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x0AFFE9D2), C.translated (-x, 0.0f),
                                             juce::Colour (0x0AD2E4FF), C.translated (x, 0.0f), false));
    g.fillEllipse (circle (C, x));

    g.setColour (juce::Colour (0xFFB9BDC6));
    // The 1 px edge sits at x - 0.5 so that it stays inside the disc.
    strokeCircle (g, C, x - 0.5f, 1.0f);
}

void KnobPainter::paintBase (juce::Graphics& g, juce::Point<float> C, const KnobGeometry& geometry) const
{
    // Paints into the cached base image; inside each case the steps run back to front.
    const float R = geometry.discRadius;
    const float s = geometry.diameter / 160.0f;

    switch (finish)
    {
        case Finish::pearl:
            // The shadow comes after the track, so it darkens the track where the two overlap, and
            // the disc then covers the shadow's centre.
            paintTrack (g, C, geometry);
            paintDropShadow (g, C, geometry, 0.5f);
            pearlDisc (g, C, R);
            break;

        case Finish::dark:
        {
            // A recessed track with faint lit edges.
            const auto track = arcPath (C, geometry.trackRadius, startAngle, endAngle);
            // A wider faint stroke, then the well colour 1.5 px narrower on top, leaves a lit edge
            // 0.75 px wide on each side.
            g.setColour (juce::Colours::white.withAlpha (0.07f));
            strokeButt (g, track, geometry.trackWidth + 1.5f);
            g.setColour (inks().well);
            strokeButt (g, track, geometry.trackWidth);

            paintDropShadow (g, C, geometry, 0.6f);

            g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF3A3C42), C.translated (0.0f, -R),
                                                     juce::Colour (0xFF141518), C.translated (0.0f, R), false));
            g.fillEllipse (circle (C, R));

            // Radial grain, then fine concentric rings, like a machined cap.
            for (int i = 0; i < 120; ++i)
            {
                // 120 spokes, one every 3 degrees, alternate faint light and dark from 15 % of R
                // to 1 px inside the edge.
                const float angle = juce::MathConstants<float>::twoPi * (float) i / 120.0f;
                g.setColour (i % 2 == 0 ? juce::Colours::white.withAlpha (0.018f) : juce::Colours::black.withAlpha (0.03f));
                strokeButt (g, segment (C, angle, 0.15f * R, R - 1.0f), 0.6f);
            }

            // For a 160 px knob, R = 62 and the step is 2, giving 25 rings from 12.4 to 60.4.
            const float ringStep = std::max (2.0f * s, 1.5f);
            g.setColour (juce::Colours::black.withAlpha (0.05f));
            for (float radius = 0.2f * R; radius < R - 1.0f; radius += ringStep)
                strokeCircle (g, C, radius, 0.5f);

            // A light line inside a dark outer edge bevels the cap.
            g.setColour (juce::Colours::white.withAlpha (0.08f));
            strokeCircle (g, C, R - 1.5f, 1.0f);
            g.setColour (juce::Colours::black.withAlpha (0.75f));
            strokeCircle (g, C, R - 0.5f, 1.0f);
            break;
        }

        case Finish::pill:
            // The faint track is drawn before the shadow and the disc.
            g.setColour (juce::Colours::white.withAlpha (0.07f));
            strokeRounded (g, arcPath (C, geometry.trackRadius, startAngle, endAngle), geometry.trackWidth);

            paintDropShadow (g, C, geometry, 0.5f);

            g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF27282D), C.translated (0.0f, -R),
                                                     juce::Colour (0xFF18191C), C.translated (0.0f, R), false));
            g.fillEllipse (circle (C, R));
            g.setColour (juce::Colours::white.withAlpha (0.06f));
            strokeCircle (g, C, R - 0.5f, 1.0f);
            break;

        case Finish::outline:
        {
            // A translucent dark disc that is darker at the top.
            g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.5f), C.translated (0.0f, -R),
                                                     juce::Colours::black.withAlpha (0.3f), C.translated (0.0f, R), false));
            g.fillEllipse (circle (C, R));
            g.setColour (juce::Colours::white.withAlpha (0.14f));
            strokeCircle (g, C, R - 0.5f, 1.0f);

            g.setColour (juce::Colours::white.withAlpha (0.2f));
            strokeRounded (g, arcPath (C, geometry.trackRadius, startAngle, endAngle), geometry.trackWidth);

            // The ticks end inside the arc by half its width plus a gap: at 160 px large, 74 - 1.3
            // - 2 = 70.7, with marks 4 and 7 long.
            const float outer = geometry.trackRadius - geometry.arcWidth * 0.5f - std::max (2.0f * s, 1.0f);
            paintTicks (g, C, outer, std::max (4.0f * s, 1.5f), std::max (7.0f * s, 2.5f),
                        std::max (s, 0.75f), juce::Colours::white.withAlpha (0.35f));
            break;
        }

        case Finish::glass:
            paintTrack (g, C, geometry);
            paintDropShadow (g, C, geometry, 0.5f);

            // A round glass window: dark and light veils, a lit rim and a dark edge.
            g.setColour (juce::Colours::black.withAlpha (0.22f));
            // A dark veil and then a light one over the same circle.
            g.fillEllipse (circle (C, R));
            g.setColour (juce::Colours::white.withAlpha (0.12f));
            g.fillEllipse (circle (C, R));
            // The gradient becomes the brush for the next stroke, so the rim is lit at the top and
            // fades toward the bottom.
            g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.55f), C.translated (0.0f, -R),
                                                     juce::Colours::white.withAlpha (0.16f), C.translated (0.0f, R), false));
            strokeCircle (g, C, R - 0.6f, 1.2f);
            g.setColour (juce::Colours::black.withAlpha (0.3f));
            strokeCircle (g, C, R + 0.5f, 1.0f);
            break;

        case Finish::glassPearl:
        {
            const float face = geometry.faceRadius;
            // The pearl disc fills the whole body, so the track is drawn after it to lie on top.
            paintDropShadow (g, C, geometry, 0.5f);
            pearlDisc (g, C, R);
            paintTrack (g, C, geometry);

            // The dark glass window in the middle of the pearl, where the value sits.
            g.setColour (juce::Colour (0xE6121317));
            g.fillEllipse (circle (C, face));
            g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.1f), C.translated (0.0f, -face),
                                                     juce::Colours::white.withAlpha (0.0f), C, false));
            g.fillEllipse (circle (C, face));

            // The rim is 5 % of the face and at least 1.5 wide, stroked just outside the face.
            const float rim = std::max (0.05f * face, 1.5f);
            g.setColour (juce::Colour (0xFF3A3D44));
            strokeCircle (g, C, face + rim * 0.5f, rim);

            const float gap = std::max (2.0f * s, 0.75f);
            const float outer = geometry.trackRadius - geometry.trackWidth * 0.5f - gap;
            // The ticks fill the ring between the face's rim and the track. At 160 px large, outer
            // = 72.3 - 1.7 - 2 = 68.6 and room = 68.6 - (54.6 + 2.73 + 2), about 9.27, giving
            // marks 9.27 and 5.56 long. Under 1 px of room there are no ticks.
            const float room = outer - (face + rim + gap);

            if (room >= 1.0f)
                paintTicks (g, C, outer, 0.6f * room, room, std::max (s, 0.75f), juce::Colour (0xFF7A7F8A));
            break;
        }
    }
}

// Goes into the base image for every finish but dark, whose sheen has its own image so that it can
// lie over the pointer.
void KnobPainter::paintSheen (juce::Graphics& g, juce::Point<float> C, const KnobGeometry& geometry) const
{
    const float R = geometry.discRadius;

    switch (finish)
    {
        case Finish::pearl:
        {
            // A radial highlight up and to the left fades out within 0.55 R, then a top rim line
            // fades out by 0.2 R above centre.
            const auto spot = C.translated (-0.4f * R, -0.55f * R);
            g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.85f), spot,
                                                     juce::Colours::white.withAlpha (0.0f), spot.translated (0.55f * R, 0.0f), true));
            g.fillEllipse (circle (C, R - 1.0f));

            g.setGradientFill (juce::ColourGradient (juce::Colours::white, C.translated (0.0f, -R),
                                                     juce::Colours::white.withAlpha (0.0f), C.translated (0.0f, -0.2f * R), false));
            strokeCircle (g, C, R - 1.0f, 1.0f);
            break;
        }

        case Finish::dark:
        {
            const auto spot = C.translated (-0.3f * R, -0.5f * R);
            g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.1f), spot,
                                                     juce::Colours::white.withAlpha (0.0f), spot.translated (0.9f * R, 0.0f), true));
            g.fillEllipse (circle (C, R - 1.0f));
            break;
        }

        case Finish::pill:
            // Only a rim line, lit at the top and fading by the centre.
            g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.12f), C.translated (0.0f, -R),
                                                     juce::Colours::white.withAlpha (0.0f), C, false));
            strokeCircle (g, C, R - 1.0f, 1.0f);
            break;

        case Finish::glass:
        {
            const auto spot = C.translated (-0.35f * R, -0.5f * R);
            g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.22f), spot,
                                                     juce::Colours::white.withAlpha (0.0f), spot.translated (0.6f * R, 0.0f), true));
            g.fillEllipse (circle (C, R - 1.0f));
            break;
        }

        case Finish::glassPearl:
        {
            const float face = geometry.faceRadius;
            // The highlight sits on the dark face, not on the pearl around it.
            const auto spot = C.translated (-0.35f * face, -0.5f * face);
            g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.16f), spot,
                                                     juce::Colours::white.withAlpha (0.0f), spot.translated (0.7f * face, 0.0f), true));
            g.fillEllipse (circle (C, face));

            g.setGradientFill (juce::ColourGradient (juce::Colours::white, C.translated (0.0f, -R),
                                                     juce::Colours::white.withAlpha (0.0f), C.translated (0.0f, -0.2f * R), false));
            strokeCircle (g, C, R - 1.0f, 1.0f);
            break;
        }

        case Finish::outline:
            break; // a matt, translucent body has no sheen
    }
}

//==============================================================================
void KnobPainter::drawArc (juce::Graphics& g, juce::Point<float> C, const KnobGeometry& geometry, float proportion,
                           const State& state) const
{
    const float angle = angleFor (proportion);

    // Within 0.002 radians of the start the arc is skipped, so a value at its minimum draws no
    // arc.
    if (std::abs (angle - startAngle) < 0.002f)
        return;

    const auto arc = arcPath (C, geometry.trackRadius, startAngle, angle);
    const auto colour = state.disabled ? inks().dim : (state.down ? accent.brighter (0.18f) : accent);

    if ((finish == Finish::glass || finish == Finish::pearl) && ! state.disabled)
    {
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        strokeRounded (g, arc, geometry.arcWidth + 1.6f);
    }

    if (geometry.glowWidth > 0.0f && ! state.disabled)
    {
        // The glow strengthens from 0.16 at rest to 0.2 on hover and 0.256 while pressed; compact
        // knobs have no glow width.
        g.setColour (colour.withAlpha (state.down ? 0.256f : (state.hover ? 0.2f : 0.16f)));
        strokeRounded (g, arc, geometry.glowWidth);
    }

    g.setColour (colour);

    // Butt ends match the dark finish's square-ended track.
    if (finish == Finish::dark)
        strokeButt (g, arc, geometry.arcWidth);
    else
        strokeRounded (g, arc, geometry.arcWidth);

    if (finish == Finish::dark && size != KnobSize::compact)
    {
        // A light core line at 30 % of the arc width, at least 0.6 px, on all but compact dark
        // knobs.
        g.setColour (colour.interpolatedWith (juce::Colours::white, 0.45f).withAlpha (0.8f));
        strokeButt (g, arc, std::max (0.3f * geometry.arcWidth, 0.6f));
    }
}

void KnobPainter::drawPointer (juce::Graphics& g, juce::Point<float> C, const KnobGeometry& geometry, float proportion,
                               const State& state) const
{
    const float angle = angleFor (proportion);
    const float R = geometry.discRadius;
    const auto& ink = inks();

    switch (finish)
    {
        case Finish::pearl:
            g.setColour (state.disabled ? ink.dim : juce::Colour (0xFF23252B));
            // For a 160 px pearl knob the disc radius is 65, so the pointer runs from 46.8 to
            // about 59.2.
            strokeRounded (g, segment (C, angle, geometry.pointerFrom * R, geometry.pointerTo * R), geometry.pointerWidth);
            break;

        case Finish::dark:
        case Finish::glass:
        {
            const auto line = segment (C, angle, geometry.pointerFrom * R, geometry.pointerTo * R);
            g.setColour (juce::Colours::black.withAlpha (finish == Finish::dark ? 0.45f : 0.35f));
            strokeRounded (g, line, geometry.pointerWidth + 2.0f);
            g.setColour (state.disabled ? ink.dim : ink.text);
            strokeRounded (g, line, geometry.pointerWidth);
            break;
        }

        case Finish::pill:
        {
            // The dot keeps its own radius plus 15 % of R, at least 1 px, inside the disc's edge.
            // For a 160 px pill: 60 - 4.2 - 9 = 46.8. Tiny knobs are held at the centre.
            const float distance = std::max (R - geometry.dotRadius - std::max (0.15f * R, 1.0f), 0.0f);
            g.setColour (state.disabled ? ink.dim : (state.down ? accent.brighter (0.2f) : ink.text));
            g.fillEllipse (circle (C.getPointOnCircumference (distance, angle), geometry.dotRadius));
            break;
        }

        case Finish::outline:
        {
            // The dot rides on the track, backed so that it reads over the arc.
            const auto dot = C.getPointOnCircumference (geometry.trackRadius, angle);
            // A black backing at the full dot radius, with an accent core at 55 % of it.
            g.setColour (juce::Colours::black.withAlpha (0.55f));
            g.fillEllipse (circle (dot, geometry.dotRadius));
            g.setColour (state.disabled ? ink.dim : accent);
            g.fillEllipse (circle (dot, 0.55f * geometry.dotRadius));
            break;
        }

        case Finish::glassPearl:
        {
            const float face = geometry.faceRadius;
            g.setColour (state.disabled ? ink.dim : ink.text);
            // The pointer stays on the dark face, from 72 % to 95 % of its radius; pointerFrom and
            // pointerTo are not used here.
            strokeRounded (g, segment (C, angle, 0.72f * face, 0.95f * face), geometry.pointerWidth);
            break;
        }
    }
}

void KnobPainter::drawRim (juce::Graphics& g, juce::Point<float> C, const KnobGeometry& geometry, const State& state) const
{
    // The hover ring lies on the disc's edge and is brighter while pressed.
    if (state.hover && ! state.disabled)
    {
        g.setColour (juce::Colours::white.withAlpha (state.down ? 0.18f : 0.1f));
        strokeCircle (g, C, geometry.discRadius, 1.0f);
    }

    // Focus and learn share one ring just outside the arc; learn is drawn last, over focus.
    const float ring = std::max (geometry.arcWidth, geometry.trackWidth) * 0.5f + geometry.trackRadius + 2.5f;

    // The ring radius is half the wider stroke plus the track radius plus 2.5: for a 160 px dark
    // knob, 3.5 + 74.5 + 2.5 = 80.5.
    if (state.focus)
    {
        g.setColour (accent.withAlpha (0.7f));
        strokeCircle (g, C, ring, 1.0f);
    }

    if (state.learning)
    {
        // The learn ring is 2 px wide and drawn after focus, so it covers the focus ring.
        g.setColour (juce::Colour (0xFFFFB020));
        strokeCircle (g, C, ring, 2.0f);
    }
}

} // namespace sparkkit
