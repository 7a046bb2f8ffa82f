/*
 * Checks that KnobGeometry::make turns a finish, a diameter and a knob size into the expected
 * radii, stroke widths, pointer fractions, shadow and face radius. One test pins the two pearl
 * knobs the editor draws. A table-driven test compares all twelve fields of each hand-worked case
 * through expectGeometry. A sweep over finishes, sizes and diameters checks the rules every result
 * must keep: the widest stroke stays inside the diameter, and the body stays inside the track.
 */
#include "kit/KnobGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>

using sparkkit::Finish;
using sparkkit::KnobGeometry;
using sparkkit::KnobSize;

namespace
{

// Compares each of the twelve fields on its own, so a failure names the exact field that is off
// rather than just the whole struct.
void expectGeometry (const KnobGeometry& actual, const KnobGeometry& expected)
{
    // An absolute tolerance, tight enough that a hand-worked decimal such as 46.945 must match to
    // its fourth place.
    constexpr float tolerance = 1.0e-4f;
    EXPECT_NEAR (actual.diameter, expected.diameter, tolerance);
    EXPECT_NEAR (actual.trackRadius, expected.trackRadius, tolerance);
    EXPECT_NEAR (actual.trackWidth, expected.trackWidth, tolerance);
    EXPECT_NEAR (actual.arcWidth, expected.arcWidth, tolerance);
    EXPECT_NEAR (actual.glowWidth, expected.glowWidth, tolerance);
    EXPECT_NEAR (actual.discRadius, expected.discRadius, tolerance);
    EXPECT_NEAR (actual.pointerFrom, expected.pointerFrom, tolerance);
    EXPECT_NEAR (actual.pointerTo, expected.pointerTo, tolerance);
    EXPECT_NEAR (actual.pointerWidth, expected.pointerWidth, tolerance);
    EXPECT_NEAR (actual.dotRadius, expected.dotRadius, tolerance);
    EXPECT_NEAR (actual.shadow, expected.shadow, tolerance);
    EXPECT_NEAR (actual.faceRadius, expected.faceRadius, tolerance);
}

// One row of the finish table. The name goes into SCOPED_TRACE so that a failing field can be
// traced to its row.
struct GeometryCase
{
    const char* name;
    Finish finish;
    float diameter;
    KnobSize size;
    KnobGeometry expected; // diameter, trackRadius, trackWidth, arcWidth, glow, disc, from, to, pointerWidth, dot, shadow, face
};

} // namespace

TEST (KnobGeometry, PearlMatchesTheEditorsTwoKnobs)
{
    // The amount knob: large, 150 px.
    const auto large = KnobGeometry::make (Finish::pearl, 150.0f, KnobSize::large);
    // Each value is the 160 px pearl row scaled by 150 / 160 = 0.9375: track radius 75 gives
    // 70.3125, disc 65 gives 60.9375, widths 4 give 3.75, pointer 3 gives 2.8125 and shadow 16
    // gives 15.
    EXPECT_FLOAT_EQ (large.trackRadius, 70.3125f);
    EXPECT_FLOAT_EQ (large.discRadius, 60.9375f);
    EXPECT_FLOAT_EQ (large.trackWidth, 3.75f);
    EXPECT_FLOAT_EQ (large.arcWidth, 3.75f);
    EXPECT_FLOAT_EQ (large.glowWidth, 7.5f);
    EXPECT_FLOAT_EQ (large.pointerWidth, 2.8125f);
    EXPECT_FLOAT_EQ (large.shadow, 15.0f);
    // The pointer's ends are fractions of the disc radius, so they do not scale and stay equal to
    // the 160 px values.
    EXPECT_FLOAT_EQ (large.pointerFrom, 0.72f);
    EXPECT_FLOAT_EQ (large.pointerTo, 0.91f);

    // The mix knob: compact, 22 px. Every stroke sits on its floor, and there is no glow.
    const auto compact = KnobGeometry::make (Finish::pearl, 22.0f, KnobSize::compact);
    EXPECT_FLOAT_EQ (compact.trackRadius, 9.5f);
    EXPECT_FLOAT_EQ (compact.discRadius, 6.5f);
    EXPECT_FLOAT_EQ (compact.trackWidth, 2.0f);
    EXPECT_FLOAT_EQ (compact.arcWidth, 2.0f);
    // Exact equality, because a compact knob has its glow switched off rather than merely made
    // small.
    EXPECT_EQ (compact.glowWidth, 0.0f);
    EXPECT_FLOAT_EQ (compact.pointerWidth, 1.5f);
    EXPECT_FLOAT_EQ (compact.shadow, 3.0f);
}

// Covers each of the six finishes listed in the table, at one size that scales cleanly and one
// that hits floors or thickening.
TEST (KnobGeometry, EveryFinishFollowsItsTable)
{
    // Worked by hand from the finish table. 160 px large is the unit scale
    // (s = 1, c = 1); 100 px medium exercises the 1.18 thickening and the 2s/3s
    // insets; 22 px compact puts most values on their floors and the insets at 0.5.
    const GeometryCase cases[] = {
        { "dark 160 large", Finish::dark, 160.0f, KnobSize::large, { 160.0f, 74.5f, 7.0f, 3.0f, 7.8f, 62.0f, 0.5f, 0.88f, 3.0f, 0.0f, 10.0f, 0.0f } },
        { "dark 22 compact", Finish::dark, 22.0f, KnobSize::compact, { 22.0f, 8.75f, 3.5f, 1.5f, 0.0f, 5.0f, 0.5f, 0.88f, 1.5f, 0.0f, 2.0f, 0.0f } },
        { "pill 160 large", Finish::pill, 160.0f, KnobSize::large, { 160.0f, 71.5f, 7.0f, 7.0f, 16.8f, 60.0f, 0.0f, 0.0f, 0.0f, 4.2f, 16.0f, 0.0f } },
        { "pill 22 compact", Finish::pill, 22.0f, KnobSize::compact, { 22.0f, 9.25f, 2.5f, 2.5f, 0.0f, 6.0f, 0.0f, 0.0f, 0.0f, 1.6f, 3.0f, 0.0f } },
        { "outline 160 large", Finish::outline, 160.0f, KnobSize::large, { 160.0f, 74.0f, 1.4f, 2.6f, 7.8f, 68.0f, 0.0f, 0.0f, 0.0f, 5.5f, 0.0f, 0.0f } },
        { "outline 22 compact", Finish::outline, 22.0f, KnobSize::compact, { 22.0f, 9.5f, 1.0f, 1.5f, 0.0f, 8.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f } },
        { "glass 160 large", Finish::glass, 160.0f, KnobSize::large, { 160.0f, 75.4f, 3.2f, 3.2f, 7.68f, 66.8f, 0.74f, 0.93f, 2.6f, 0.0f, 12.0f, 0.0f } },
        { "glass 100 medium", Finish::glass, 100.0f, KnobSize::medium, { 100.0f, 46.945f, 2.36f, 2.36f, 5.664f, 40.6025f, 0.74f, 0.93f, 1.9175f, 0.0f, 7.5f, 0.0f } },
        { "pearl 160 large", Finish::pearl, 160.0f, KnobSize::large, { 160.0f, 75.0f, 4.0f, 4.0f, 8.0f, 65.0f, 0.72f, 0.91f, 3.0f, 0.0f, 16.0f, 0.0f } },
        { "pearl 100 medium", Finish::pearl, 100.0f, KnobSize::medium, { 100.0f, 46.65f, 2.95f, 2.95f, 5.9f, 39.275f, 0.72f, 0.91f, 2.2125f, 0.0f, 10.0f, 0.0f } },
        { "glassPearl 160 large", Finish::glassPearl, 160.0f, KnobSize::large, { 160.0f, 72.3f, 3.4f, 3.4f, 0.0f, 78.0f, 0.0f, 0.0f, 2.4f, 0.0f, 14.0f, 54.6f } },
        { "glassPearl 22 compact", Finish::glassPearl, 22.0f, KnobSize::compact, { 22.0f, 8.2f, 1.6f, 1.6f, 0.0f, 10.5f, 0.0f, 0.0f, 1.5f, 0.0f, 3.0f, 5.775f } },
    };

    // Each row runs under its own trace, so one bad row does not hide the others.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        expectGeometry (KnobGeometry::make (c.finish, c.diameter, c.size), c.expected);
    }
}

// Rather than fixed values, this test checks geometric rules that must hold for any diameter a
// size is used at.
TEST (KnobGeometry, TheBodyAlwaysFitsInsideTheTrack)
{
    // At the sizes each knob size is made for, the arc stays inside the diameter
    // and off the body (glassPearl is the one finish whose track lies on its body,
    // outside the inner face).
    for (int finish = 0; finish <= 5; ++finish)
        for (int size = 0; size <= 2; ++size)
            for (float diameter : { 22.0f, 32.0f, 48.0f, 100.0f, 150.0f, 240.0f })
            {
                // Compact knobs are drawn only at small diameters, so larger ones are skipped
                // here.
                if ((KnobSize) size == KnobSize::compact && diameter > 48.0f)
                    continue;

                SCOPED_TRACE (testing::Message() << finish << "/" << size << "/" << diameter);
                const auto g = KnobGeometry::make ((Finish) finish, diameter, (KnobSize) size);
                // The outer edge of whichever stroke is wider. For example, pearl at 160 px gives
                // 75 + 4 × 0.5 = 77, which is within the radius of 80.
                const float arcOuter = g.trackRadius + std::max (g.trackWidth, g.arcWidth) * 0.5f;
                // The 1e-4 slack lets a stroke that exactly touches the edge pass despite float
                // rounding.
                EXPECT_LE (arcOuter, diameter * 0.5f + 1.0e-4f);

                // For glassPearl the disc is larger than the track (78 against 72.3 at 160 px), so
                // its inner face is checked instead: 54.6 < 72.3 − 1.7.
                if ((Finish) finish == Finish::glassPearl)
                    EXPECT_LT (g.faceRadius, g.trackRadius - g.trackWidth * 0.5f);
                else
                    EXPECT_LT (g.discRadius, g.trackRadius - g.trackWidth * 0.5f);

                // Even at 22 px every finish must still leave a visible body.
                EXPECT_GT (g.discRadius, 0.0f);
            }
}
