#include "kit/KnobPainter.h"
#include "kit/Inks.h"

#include <gtest/gtest.h>

#include <cmath>

using sparkkit::Finish;
using sparkkit::KnobGeometry;
using sparkkit::KnobPainter;
using sparkkit::KnobSize;
using sparkkit::State;

namespace
{

const juce::Colour accent (0xFF7FE8D9);
constexpr float pi = juce::MathConstants<float>::pi;

/** Renders a knob centred on (100, 100) of a 200 x 200 canvas at the given pixel scale. */
juce::Image render (KnobPainter& painter, float proportion, const State& state = {}, float diameter = 150.0f,
                    float scale = 1.0f, juce::Point<float> centre = { 100.0f, 100.0f },
                    juce::Colour background = juce::Colours::black)
{
    const int side = juce::roundToInt (200.0f * scale);
    juce::Image image (juce::Image::RGB, side, side, true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (scale));
    painter.draw (g, centre, diameter, proportion, state);
    return image;
}

juce::Colour pixelAt (const juce::Image& image, juce::Point<float> logical, float scale = 1.0f)
{
    return image.getPixelAt ((int) std::floor (logical.x * scale), (int) std::floor (logical.y * scale));
}

/** The point at an angle (clockwise from 12 o'clock) and distance from the canvas centre. */
juce::Point<float> at (float angle, float distance)
{
    return juce::Point<float> (100.0f, 100.0f).getPointOnCircumference (distance, angle);
}

bool isAccent (juce::Colour c)
{
    return c.getGreen() - c.getRed() > 60 && c.getBlue() - c.getRed() > 50;
}

int countAccentPixels (const juce::Image& image)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += isAccent (image.getPixelAt (x, y)) ? 1 : 0;

    return count;
}

bool imagesEqual (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

/** The pearl knob the editor draws for AMOUNT: 150 px, large. */
struct PearlKnob
{
    KnobPainter painter { Finish::pearl, KnobSize::large, accent };
    KnobGeometry geometry = KnobGeometry::make (Finish::pearl, 150.0f, KnobSize::large);

    /** Midway along the pointer. */
    float pointerDistance() const { return 0.5f * (geometry.pointerFrom + geometry.pointerTo) * geometry.discRadius; }
};

} // namespace

TEST (KnobPainter, ValueZeroDrawsNoArcAndPointsLowerLeft)
{
    PearlKnob knob;
    const auto image = render (knob.painter, 0.0f, {}, 150.0f, 1.0f, { 100.0f, 100.0f }, juce::Colour (0xFF404040));

    // Not even the round cap of an empty arc.
    EXPECT_EQ (countAccentPixels (image), 0);

    // 225 degrees: the dark pointer at lower left, bare pearl at the mirrored lower right.
    EXPECT_LT (pixelAt (image, at (1.25f * pi, knob.pointerDistance())).getPerceivedBrightness(), 0.3f);
    EXPECT_GT (pixelAt (image, at (0.75f * pi, knob.pointerDistance())).getPerceivedBrightness(), 0.75f);
}

TEST (KnobPainter, ValueOneSpansTheWholeTravelAndPointsLowerRight)
{
    PearlKnob knob;
    const auto image = render (knob.painter, 1.0f);
    const float track = knob.geometry.trackRadius;

    // The arc runs from the start (225 degrees) over the top to the end (135 degrees)...
    for (float angle : { 1.27f * pi, 1.75f * pi, 2.0f * pi, 2.25f * pi, 2.73f * pi })
    {
        SCOPED_TRACE (angle);
        EXPECT_TRUE (isAccent (pixelAt (image, at (angle, track))));
    }

    // ...and not through the gap at the bottom.
    EXPECT_FALSE (isAccent (pixelAt (image, at (pi, track))));

    EXPECT_LT (pixelAt (image, at (0.75f * pi, knob.pointerDistance())).getPerceivedBrightness(), 0.3f);
    EXPECT_GT (pixelAt (image, at (1.25f * pi, knob.pointerDistance())).getPerceivedBrightness(), 0.75f);
}

TEST (KnobPainter, HalfwayPointsStraightUpWithTheArcToTheTop)
{
    PearlKnob knob;
    const auto image = render (knob.painter, 0.5f);

    EXPECT_LT (pixelAt (image, at (0.0f, knob.pointerDistance())).getPerceivedBrightness(), 0.3f);
    EXPECT_TRUE (isAccent (pixelAt (image, at (1.9f * pi, knob.geometry.trackRadius))));
    EXPECT_FALSE (isAccent (pixelAt (image, at (2.1f * pi, knob.geometry.trackRadius))));
}

TEST (KnobPainter, CacheIsRebuiltOncePerScaleChangeAndNeverForValueOrState)
{
    PearlKnob knob;
    EXPECT_EQ (knob.painter.rebuilds, 0);

    render (knob.painter, 0.2f);
    EXPECT_EQ (knob.painter.rebuilds, 1);

    State busy;
    busy.hover = busy.down = busy.focus = busy.learning = true;
    State disabled;
    disabled.disabled = true;

    for (float value : { 0.0f, 0.5f, 1.0f })
        for (const auto& state : { State {}, busy, disabled })
            render (knob.painter, value, state);

    EXPECT_EQ (knob.painter.rebuilds, 1);

    // Moving to a display with another pixel scale: one rebuild, at that scale.
    render (knob.painter, 0.3f, {}, 150.0f, 2.0f);
    render (knob.painter, 0.9f, busy, 150.0f, 2.0f);
    EXPECT_EQ (knob.painter.rebuilds, 2);
    EXPECT_EQ (knob.painter.baseSize, 188.0f); // ceil ((15 + 4) * 2 + 150)
    EXPECT_EQ (knob.painter.baseImage.getWidth(), 376);

    render (knob.painter, 0.3f, {}, 150.0f, 1.0f);
    EXPECT_EQ (knob.painter.rebuilds, 3);

    // A new diameter needs a new base too.
    render (knob.painter, 0.3f, {}, 120.0f, 1.0f);
    EXPECT_EQ (knob.painter.rebuilds, 4);
}

TEST (KnobPainter, DisabledDrawsTheBaseAt45PercentWithoutGlow)
{
    PearlKnob enabledKnob, disabledKnob;
    State disabled;
    disabled.disabled = true;

    const auto enabled = render (enabledKnob.painter, 1.0f);
    const auto greyed = render (disabledKnob.painter, 1.0f, disabled);

    // Over black, the base at 45 % opacity is 45 % of each channel.
    const auto bright = pixelAt (enabled, { 100.0f, 100.0f });
    const auto faded = pixelAt (greyed, { 100.0f, 100.0f });
    ASSERT_GT (bright.getRed(), 200);
    EXPECT_NEAR (faded.getRed(), 0.45f * bright.getRed(), 3.0f);
    EXPECT_NEAR (faded.getGreen(), 0.45f * bright.getGreen(), 3.0f);
    EXPECT_NEAR (faded.getBlue(), 0.45f * bright.getBlue(), 3.0f);

    // Just outside the arc's stroke but inside its glow: teal when enabled, nothing when disabled.
    const auto glowSpot = juce::Point<float> (100.5f, 100.0f - enabledKnob.geometry.trackRadius - 3.2f);
    const auto glow = pixelAt (enabled, glowSpot);
    EXPECT_GT (glow.getGreen(), glow.getRed() + 10);
    EXPECT_LT (pixelAt (greyed, glowSpot).getGreen(), 6);

    // The arc itself is drawn in the dim ink, not the accent.
    const auto arc = pixelAt (greyed, { 100.5f, 100.0f - enabledKnob.geometry.trackRadius });
    EXPECT_FALSE (isAccent (arc));
    EXPECT_NEAR (arc.getRed(), sparkkit::inks().dim.getRed(), 12);
    EXPECT_NEAR (arc.getBlue(), sparkkit::inks().dim.getBlue(), 12);
}

TEST (KnobPainter, LearnRingIsDrawnOverTheFocusRing)
{
    PearlKnob knob;
    const auto& g = knob.geometry;
    const float ring = std::max (g.arcWidth, g.trackWidth) * 0.5f + g.trackRadius + 2.5f;
    const juce::Point<float> onRing (100.5f, 100.0f - ring);

    State focus;
    focus.focus = true;
    const auto focused = pixelAt (render (knob.painter, 0.0f, focus), onRing);
    // The accent at 70 %, a little softened by anti-aliasing.
    EXPECT_GT (focused.getGreen(), focused.getRed() + 40) << focused.toDisplayString (true);
    EXPECT_GT (focused.getBlue(), focused.getRed() + 30) << focused.toDisplayString (true);

    State both = focus;
    both.learning = true;
    const auto learning = pixelAt (render (knob.painter, 0.0f, both), onRing);
    EXPECT_NEAR (learning.getRed(), 0xFF, 4);
    EXPECT_NEAR (learning.getGreen(), 0xB0, 8);
    EXPECT_NEAR (learning.getBlue(), 0x20, 8);

    // Without either, nothing is drawn there.
    EXPECT_LT (pixelAt (render (knob.painter, 0.0f), onRing).getPerceivedBrightness(), 0.05f);
}

TEST (KnobPainter, IsPlacedOnWholeDevicePixels)
{
    // A fractional centre snaps: at scale 1 to the whole pixel, at scale 2 to the
    // half pixel, and the live layers move with the cached base.
    KnobPainter painter (Finish::pearl, KnobSize::large, accent);

    EXPECT_TRUE (imagesEqual (render (painter, 0.62f, {}, 150.0f, 1.0f, { 100.3f, 99.8f }),
                              render (painter, 0.62f, {}, 150.0f, 1.0f, { 100.0f, 100.0f })));
    EXPECT_TRUE (imagesEqual (render (painter, 0.62f, {}, 150.0f, 2.0f, { 100.3f, 99.8f }),
                              render (painter, 0.62f, {}, 150.0f, 2.0f, { 100.5f, 100.0f })));
    EXPECT_FALSE (imagesEqual (render (painter, 0.62f, {}, 150.0f, 2.0f, { 100.3f, 99.8f }),
                               render (painter, 0.62f, {}, 150.0f, 2.0f, { 100.0f, 100.0f })));
}

TEST (KnobPainter, EveryFinishDrawsItsArcOnTheTrackAndOnlyThere)
{
    for (int finish = 0; finish <= 5; ++finish)
        for (auto [size, diameter] : { std::pair { KnobSize::large, 150.0f }, std::pair { KnobSize::medium, 100.0f } })
        {
            SCOPED_TRACE (juce::String (finish) + "/" + juce::String ((int) size));
            KnobPainter painter ((Finish) finish, size, accent);
            const auto geometry = KnobGeometry::make ((Finish) finish, diameter, size);
            const auto image = render (painter, 0.5f, {}, diameter);

            // The arc from the start up to the top, none past the top.
            EXPECT_TRUE (isAccent (pixelAt (image, at (1.75f * pi, geometry.trackRadius))));
            EXPECT_FALSE (isAccent (pixelAt (image, at (2.3f * pi, geometry.trackRadius))));

            // Only the outline finish marks value 0 with its accent-centred dot.
            const int atZero = countAccentPixels (render (painter, 0.0f, {}, diameter));
            if ((Finish) finish == Finish::outline)
                EXPECT_GT (atZero, 0);
            else
                EXPECT_EQ (atZero, 0);

            EXPECT_EQ (painter.sheenImage.isValid(), (Finish) finish == Finish::dark);
        }
}

TEST (KnobPainter, TextOnTheBodyIsDarkOnlyOnPearl)
{
    EXPECT_EQ (KnobPainter (Finish::pearl, KnobSize::large, accent).insideInk(), juce::Colour (0xFF1D1F24));

    for (auto finish : { Finish::dark, Finish::pill, Finish::outline, Finish::glass, Finish::glassPearl })
        EXPECT_EQ (KnobPainter (finish, KnobSize::large, accent).insideInk(), sparkkit::inks().text);
}
