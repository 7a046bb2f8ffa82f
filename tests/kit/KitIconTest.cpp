#include "kit/Icon.h"
#include "kit/KitTestImages.h"

#include <gtest/gtest.h>

using sparkkit::Icon;
using sparkkit::iconPath;

namespace
{

juce::Image drawIcon (int icon, juce::Rectangle<float> box, float scale = 1.0f)
{
    return kittest::render (
        60, 60, scale, [&] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::white);
            g.fillPath (iconPath (static_cast<Icon> (icon), box));
        },
        juce::Colours::black);
}

bool inked (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getBrightness() > 0.5f;
}

} // namespace

TEST (KitIcons, EveryIconIsAFillableShapeInsideItsBox)
{
    // Boxes of other proportions too: the icon fits the shorter side, centred.
    const juce::Rectangle<float> boxes[] { { 10.0f, 10.0f, 40.0f, 40.0f }, { 5.0f, 20.0f, 50.0f, 20.0f }, { 26.0f, 26.0f, 8.0f, 8.0f } };

    for (int icon = 1; icon <= 14; ++icon)
        for (const auto& box : boxes)
        {
            SCOPED_TRACE (juce::String (icon) + " in " + box.toString());
            const auto path = iconPath (static_cast<Icon> (icon), box);
            ASSERT_FALSE (path.isEmpty());
            EXPECT_TRUE (box.contains (path.getBounds())) << path.getBounds().toString();

            const auto image = drawIcon (icon, box);
            const auto area = kittest::inkedArea (image, juce::Colours::black);
            ASSERT_FALSE (area.isEmpty());
            EXPECT_TRUE (box.expanded (1.0f).contains (area.toFloat())) << area.toString();
            EXPECT_NEAR (area.toFloat().getCentreY(), box.getCentreY(), 0.2f * juce::jmin (box.getWidth(), box.getHeight()));
        }
}

TEST (KitIcons, ValuesOutsideTheSetGiveAnEmptyPath)
{
    for (int icon : { 0, 15, 16, -1, 1000 })
    {
        SCOPED_TRACE (icon);
        EXPECT_TRUE (iconPath (static_cast<Icon> (icon), { 10.0f, 10.0f, 40.0f, 40.0f }).isEmpty());
        EXPECT_TRUE (kittest::inkedArea (drawIcon (icon, { 10.0f, 10.0f, 40.0f, 40.0f }), juce::Colours::black).isEmpty());
    }
}

TEST (KitIcons, StrokedIconsAreSolidWhereTheirStrokesCross)
{
    // Outlines of crossing strokes must not cancel each other out when filled.
    const juce::Rectangle<float> box (10.0f, 10.0f, 40.0f, 40.0f);
    EXPECT_TRUE (inked (drawIcon ((int) Icon::cross, box), 30, 30));
    EXPECT_TRUE (inked (drawIcon ((int) Icon::snowflake, box), 30, 30));

    // Each snowflake arm's tip, 0.36 s out, at 0° and 180°.
    const auto snowflake = drawIcon ((int) Icon::snowflake, box);
    EXPECT_TRUE (inked (snowflake, 30, 16));
    EXPECT_TRUE (inked (snowflake, 30, 43));
    EXPECT_FALSE (inked (snowflake, 16, 30)) << "no arm points sideways";

    // The power symbol's ring is open at the top, where its stem stands.
    const auto power = drawIcon ((int) Icon::power, box);
    EXPECT_TRUE (inked (power, 30, 19));
    EXPECT_FALSE (inked (power, 25, 20));
    EXPECT_TRUE (inked (power, 30, 41)) << "ring bottom";
}

TEST (KitIcons, WaveShapesGoTheRightWay)
{
    const juce::Rectangle<float> box (10.0f, 10.0f, 40.0f, 40.0f); // s = 40, centre (30, 30)

    // The sine rises first: its first half is above the centre line, the second below.
    const auto sine = drawIcon ((int) Icon::sineWave, box);
    EXPECT_TRUE (inked (sine, 23, 18));
    EXPECT_FALSE (inked (sine, 23, 42));
    EXPECT_TRUE (inked (sine, 36, 42));
    EXPECT_FALSE (inked (sine, 36, 18));

    // The ramp falls from top left to bottom right.
    const auto ramp = drawIcon ((int) Icon::rampWave, box);
    EXPECT_TRUE (inked (ramp, 19, 19));
    EXPECT_TRUE (inked (ramp, 41, 41));
    EXPECT_FALSE (inked (ramp, 41, 19));

    // The square wave's top runs over the left half only.
    const auto square = drawIcon ((int) Icon::squareWave, box);
    EXPECT_TRUE (inked (square, 22, 18));
    EXPECT_FALSE (inked (square, 38, 18));
    EXPECT_TRUE (inked (square, 38, 42));

    // Thin boxes still give a visible stroke of at least 1.2 px.
    const auto tiny = iconPath (Icon::triangleWave, { 0.0f, 0.0f, 10.0f, 10.0f });
    EXPECT_GE (tiny.getBounds().getWidth(), 6.2f + 1.2f - 0.01f);
}

TEST (KitIcons, FilledIconsHaveTheirShapes)
{
    const juce::Rectangle<float> box (10.0f, 10.0f, 40.0f, 40.0f);
    const auto bounds = [&] (Icon icon)
    {
        return iconPath (icon, box).getBounds();
    };
    const auto expectNear = [] (juce::Rectangle<float> actual, juce::Rectangle<float> expected)
    {
        EXPECT_NEAR (actual.getX(), expected.getX(), 1e-3f);
        EXPECT_NEAR (actual.getY(), expected.getY(), 1e-3f);
        EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 1e-3f);
        EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 1e-3f);
    };

    expectNear (bounds (Icon::stop), { 20.4f, 20.4f, 19.2f, 19.2f });
    expectNear (bounds (Icon::block), { 18.0f, 18.0f, 24.0f, 24.0f });
    expectNear (bounds (Icon::dot), { 22.8f, 22.8f, 14.4f, 14.4f });
    // Download: shaft from 0.34 s above the centre, base bar down to 0.35 s below.
    expectNear (bounds (Icon::download), { 18.0f, 16.4f, 24.0f, 27.6f });

    // The play triangle points right, its tip at 0.3 s right of the centre.
    const auto play = bounds (Icon::play);
    EXPECT_NEAR (play.getX(), 30.0f - 8.8f, 1e-3f);
    EXPECT_NEAR (play.getRight(), 30.0f + 12.0f, 1e-3f);
    EXPECT_TRUE (iconPath (Icon::play, box).contains (40.0f, 30.0f));
    EXPECT_FALSE (iconPath (Icon::play, box).contains (23.0f, 41.0f));

    // Grip: six discs, a gap between its two columns.
    const auto grip = drawIcon ((int) Icon::grip, box);
    EXPECT_TRUE (inked (grip, 26, 21));
    EXPECT_TRUE (inked (grip, 33, 38));
    EXPECT_FALSE (inked (grip, 30, 30));
}

TEST (KitIcons, ChevronPointsDownAndTrianglePointsUp)
{
    const juce::Rectangle<float> box (10.0f, 10.0f, 40.0f, 40.0f); // s = 40, centre (30, 30)

    // The chevron's vertex is below the centre and its arms open upward.
    const auto chevron = drawIcon ((int) Icon::chevronDown, box);
    EXPECT_TRUE (inked (chevron, 30, 33));
    EXPECT_FALSE (inked (chevron, 30, 26));
    EXPECT_TRUE (inked (chevron, 23, 27));

    // The triangle wave peaks at the top centre and rests on both bottom corners.
    const auto triangle = drawIcon ((int) Icon::triangleWave, box);
    EXPECT_TRUE (inked (triangle, 30, 18));
    EXPECT_FALSE (inked (triangle, 30, 41));
    EXPECT_TRUE (inked (triangle, 18, 42));
}
