/*
 * GoogleTest checks of sparkkit's Draw painting and layout: key bodies, key inks, accent
 * darkening, captions, buttons and segmented strips. Pixel tests render through kittest::render at
 * a chosen scale, then read single pixels' alpha or colour or compare two renders. Layout tests
 * call captionItems, buttonTexts or segmentedTexts and check the returned text items' areas, fonts
 * and colours. Some tests do both, which ties what is painted to the layout that is reported. The
 * helpers in the anonymous namespace supply the shared fonts, states, key-body renders and pixel
 * readers.
 */
#include "kit/Draw.h"
#include "kit/Inks.h"
#include "kit/KitTestImages.h"

#include <gtest/gtest.h>

using sparkkit::Draw;
using sparkkit::Finish;

namespace
{

// Bright enough that accentOnWhite darkens it twice, as KitAccentOnWhite asserts.
const juce::Colour teal { 0xFF7FE8D9 };     // the editor's accent: bright
const juce::Colour deepBlue { 0xFF3050C0 }; // a dark accent

const sparkkit::KitFonts& fonts()
{
    static const auto embedded = veduv::Fonts::fromEmbeddedResources();
    return embedded;
}

// Tests that loop over this array cover all six finishes.
constexpr Finish allFinishes[] { Finish::dark, Finish::pill, Finish::outline, Finish::glass, Finish::pearl, Finish::glassPearl };

sparkkit::State makeState (bool hover, bool down, bool disabled)
{
    // Only hover, down and disabled are set here; every other State field keeps its default.
    sparkkit::State state;
    state.hover = hover;
    state.down = down;
    state.disabled = disabled;
    return state;
}

// Draws only the key body, always with the teal accent. The tests index the result in device
// pixels: at scale 2 the area's left edge at x = 10 is column 20.
juce::Image keyBodyImage (Finish finish, juce::Rectangle<float> area, bool on, const sparkkit::State& state, float scale,
                          int width = 60, int height = 40)
{
    return kittest::render (width, height, scale, [&] (juce::Graphics& g)
                            {
                                Draw::keyBody (g, finish, area, on, state, teal);
                            });
}

int alphaAt (const juce::Image& image, int x, int y)
{
    // Alpha on the 0–255 scale, so a tolerance of 1 is one step of coverage.
    return image.getPixelAt (x, y).getAlpha();
}

juce::String argb (juce::Colour c)
{
    // Colours are compared as display strings that include alpha, so a failed EXPECT_EQ prints
    // both colours readably.
    return c.toDisplayString (true);
}

} // namespace

//==============================================================================
TEST (KitKeyBody, PressedBodyMovesExactlyHalfAPixelDown)
{
    // At pixel scale 2 half a point is one device row: the pressed body's coverage
    // is the resting body's, one row lower, pixel for pixel.
    const juce::Rectangle<float> area (10.0f, 8.0f, 40.0f, 20.0f);

    for (auto finish : allFinishes)
        for (bool on : { false, true })
        {
            // The trace names the finish by its integer value, because Finish has no printer here.
            SCOPED_TRACE (juce::String ((int) finish) + (on ? " on" : " off"));
            const auto resting = keyBodyImage (finish, area, on, makeState (false, false, false), 2.0f);
            const auto pressed = keyBodyImage (finish, area, on, makeState (false, true, false), 2.0f);

            // Pressing must change the picture at all. An ASSERT failure here ends the whole test,
            // not just this finish.
            ASSERT_GT (kittest::countDifferences (resting, pressed), 0);

            int mismatches = 0;
            // Each pressed row y + 1 is checked against resting row y. The last resting row has no
            // partner below it, so it is skipped. At scale 2 the resting top edge sits on device
            // row 16 and the pressed one on row 17.
            for (int y = 0; y + 1 < resting.getHeight(); ++y)
                for (int x = 0; x < resting.getWidth(); ++x)
                    if (std::abs (alphaAt (pressed, x, y + 1) - alphaAt (resting, x, y)) > 1)
                        ++mismatches;

            EXPECT_EQ (mismatches, 0);
        }

    // At scale 4 half a point is two device rows.
    const auto resting4 = keyBodyImage (Finish::pearl, area, false, makeState (false, false, false), 4.0f);
    const auto pressed4 = keyBodyImage (Finish::pearl, area, false, makeState (false, true, false), 4.0f);
    int mismatches = 0;
    // At scale 4 the same check uses a two-row offset, e.g. top edge 32 becomes 34.
    for (int y = 0; y + 2 < resting4.getHeight(); ++y)
        for (int x = 0; x < resting4.getWidth(); ++x)
            if (std::abs (alphaAt (pressed4, x, y + 2) - alphaAt (resting4, x, y)) > 1)
                ++mismatches;
    EXPECT_EQ (mismatches, 0);

    // At scale 1 the pressed body is not snapped back to whole pixels: its top
    // edge lands half-way through a pixel row, which is only partly covered.
    const auto resting = keyBodyImage (Finish::dark, area, false, makeState (false, false, false), 1.0f);
    const auto pressed = keyBodyImage (Finish::dark, area, false, makeState (false, true, false), 1.0f);
    // Column 30 is the middle of the body, which spans x = 10 to 50. The resting top at y = 8
    // gives row 7 no cover and row 8 full cover. The pressed top at 8.5 leaves row 8 about half
    // covered (near 128), hence the 60–200 window.
    EXPECT_EQ (alphaAt (resting, 30, 7), 0);
    EXPECT_EQ (alphaAt (resting, 30, 8), 255);
    EXPECT_GT (alphaAt (pressed, 30, 8), 60);
    EXPECT_LT (alphaAt (pressed, 30, 8), 200);
    EXPECT_EQ (alphaAt (pressed, 30, 9), 255);
}

TEST (KitKeyBody, PressedKeyKeepsItsCaptionInPlace)
{
    const juce::Rectangle<float> area (10.0f, 8.0f, 80.0f, 28.0f);
    // Renders a whole "Listen" button, with no icon and no lamp, at scale 2.
    const auto draw = [&] (bool down)
    {
        return kittest::render (100, 44, 2.0f, [&] (juce::Graphics& g)
                                {
                                    Draw::button (g, fonts(), Finish::dark, area, "Listen", false, makeState (false, down, false), teal,
                                                  sparkkit::Icon::none, false);
                                });
    };

    // The bright caption's pixels, weighted by how far they stand above the body.
    const auto captionCentre = [] (const juce::Image& image)
    {
        double sum = 0.0, weightedY = 0.0, weightedX = 0.0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                // Only pixels brighter than 0.5 count, so the dark body adds nothing. A pixel of
                // brightness 0.9 weighs 0.4. If nothing passes 0.5, sum stays 0, the centre
                // becomes NaN, and the EXPECT_NEAR checks fail.
                const double w = juce::jmax (0.0f, image.getPixelAt (x, y).getBrightness() - 0.5f);
                sum += w;
                weightedY += w * y;
                weightedX += w * x;
            }
        return juce::Point<double> (weightedX / sum, weightedY / sum);
    };

    const auto resting = draw (false), pressed = draw (true);
    const auto restingCentre = captionCentre (resting), pressedCentre = captionCentre (pressed);
    // The 0.05 device-pixel tolerance is far below the one-row shift of the pressed body, so the
    // caption must not follow the body down.
    EXPECT_NEAR (pressedCentre.y, restingCentre.y, 0.05);
    EXPECT_NEAR (pressedCentre.x, restingCentre.x, 0.05);

    // The layout agrees with the picture: buttonTexts reports the same caption area whether the
    // key is down or not.
    const auto restingTexts = Draw::buttonTexts (fonts(), Finish::dark, area, "Listen", false, makeState (false, false, false),
                                                 teal, sparkkit::Icon::none, false);
    const auto pressedTexts = Draw::buttonTexts (fonts(), Finish::dark, area, "Listen", false, makeState (false, true, false),
                                                 teal, sparkkit::Icon::none, false);
    ASSERT_EQ (restingTexts.size(), 1u);
    ASSERT_EQ (pressedTexts.size(), 1u);
    EXPECT_EQ (pressedTexts[0].area, restingTexts[0].area);
}

TEST (KitKeyBody, SnapsToTheContextsDevicePixels)
{
    // One scale per case: the rectangle snapToPixels must return, and the first device column the
    // body fully covers.
    struct Case
    {
        float scale;
        juce::Rectangle<float> snapped;
        int firstColumn;
    };
    const juce::Rectangle<float> area (10.3f, 8.2f, 30.3f, 30.1f);

    // Scale 2: 10.3 → 10.5 (device column 21); scale 1: 10.3 → 10.
    for (const auto& c : { Case { 2.0f, { 10.5f, 8.0f, 30.5f, 30.0f }, 21 },
                           Case { 1.0f, { 10.0f, 8.0f, 30.0f, 30.0f }, 10 } })
    {
        SCOPED_TRACE (c.scale);
        // Each of x, y, width and height rounds on its own to the nearest 1/scale. At scale 2, y
        // 8.2 → 16.4 → 16 → 8.0 and width 30.3 → 60.6 → 61 → 30.5, so the right edge lands on
        // 41.0, not on 40.5, the device edge nearest to 40.6.
        EXPECT_EQ (Draw::snapToPixels (area, c.scale), c.snapped);

        const auto drawn = keyBodyImage (Finish::dark, area, false, makeState (false, false, false), c.scale);
        const auto aligned = keyBodyImage (Finish::dark, c.snapped, false, makeState (false, false, false), c.scale);
        // Drawing the unsnapped area must be pixel-identical to drawing the snapped one, so
        // keyBody snaps on its own.
        EXPECT_EQ (kittest::countDifferences (drawn, aligned), 0);

        // A crisp left edge: nothing in the column before, full cover in the first.
        const int row = juce::roundToInt (25.0f * c.scale);
        // Logical row 25 lies inside the body (8 to 38) at both scales: device row 25 at scale 1,
        // row 50 at scale 2.
        EXPECT_EQ (alphaAt (drawn, c.firstColumn - 1, row), 0);
        EXPECT_EQ (alphaAt (drawn, c.firstColumn, row), 255);
    }
}

TEST (KitKeyBody, DisabledBodyIsDrawnAtFortyFivePercent)
{
    // One place to sample: a label for the trace, a draw call that takes the disabled flag, and
    // the pixel to read.
    struct Spot
    {
        const char* what;
        std::function<void (juce::Graphics&, bool disabled)> draw;
        juce::Point<int> at;
    };

    const juce::Rectangle<float> key (10.0f, 8.0f, 40.0f, 20.0f);
    const std::vector<Spot> spots {
        // outline: a single translucent fill at the centre
        { "outline body", [&] (juce::Graphics& g, bool d)
          {
              Draw::keyBody (g, Finish::outline, key, false, makeState (false, false, d), teal);
          },
          { 30, 18 } },
        // pearl: the row below the body where only its shadow lies
        { "pearl shadow", [&] (juce::Graphics& g, bool d)
          {
              Draw::keyBody (g, Finish::pearl, key, false, makeState (false, false, d), teal);
          },
          { 30, 28 } },
        // pearl strip: the track under a segment that is neither selected nor hovered, below its label
        { "pearl track", [&] (juce::Graphics& g, bool d)
          {
              // Two labels, segment 0 selected, none hovered, no icons; the sampled point falls in
              // the second segment.
              Draw::segmented (g, fonts(), Finish::pearl, { 0.0f, 0.0f, 60.0f, 30.0f }, { "A", "B" }, 0, -1, makeState (false, false, d), teal, {});
          },
          { 45, 25 } },
    };

    for (const auto& spot : spots)
    {
        SCOPED_TRACE (spot.what);
        const auto enabled = kittest::render (60, 40, 1.0f, [&] (juce::Graphics& g)
                                              {
                                                  spot.draw (g, false);
                                              });
        const auto disabled = kittest::render (60, 40, 1.0f, [&] (juce::Graphics& g)
                                               {
                                                   spot.draw (g, true);
                                               });
        // Float alpha, 0 to 1.
        const float on = enabled.getPixelAt (spot.at.x, spot.at.y).getFloatAlpha();
        const float off = disabled.getPixelAt (spot.at.x, spot.at.y).getFloatAlpha();
        // At least 0.2 alpha is required when enabled, so that the ratio means something. With on
        // = 0.6, the disabled alpha must lie between 0.258 and 0.282.
        ASSERT_GT (on, 0.2f);
        EXPECT_NEAR (off / on, 0.45f, 0.02f);
    }
}

TEST (KitKeyBody, CornerRadiiFollowTheFinish)
{
    // Dark grows from 4.4 at height 20 to only 5.0 at height 40, so its radius is not in
    // proportion to height.
    EXPECT_FLOAT_EQ (Draw::bodyRadius (Finish::dark, 20.0f), 4.4f);
    EXPECT_FLOAT_EQ (Draw::bodyRadius (Finish::dark, 40.0f), 5.0f);
    // A pill's radius is half its height, which makes its ends fully round.
    EXPECT_FLOAT_EQ (Draw::bodyRadius (Finish::pill, 40.0f), 20.0f);
    EXPECT_FLOAT_EQ (Draw::bodyRadius (Finish::outline, 20.0f), 5.6f);
    EXPECT_FLOAT_EQ (Draw::bodyRadius (Finish::outline, 40.0f), 6.0f);

    // The three glass and pearl finishes share one set of radii.
    for (auto finish : { Finish::glass, Finish::pearl, Finish::glassPearl })
    {
        EXPECT_FLOAT_EQ (Draw::bodyRadius (finish, 20.0f), 6.0f);
        EXPECT_FLOAT_EQ (Draw::bodyRadius (finish, 40.0f), 7.0f);
    }
}

//==============================================================================
TEST (KitKeyInk, FollowsFinishStateAndAccent)
{
    const auto& ink = sparkkit::inks();
    const auto none = makeState (false, false, false);
    const auto hover = makeState (true, false, false);
    const auto disabled = makeState (false, false, true);

    // One expected ink for one combination of finish, on, state and accent.
    struct Row
    {
        Finish finish;
        bool on;
        sparkkit::State state;
        juce::Colour accent;
        juce::Colour expected;
    };
    // Rows run in groups: disabled first, then pearl, then glass, then lit dark, pill and outline,
    // then unlit. Disabled pearl keeps the same grey at 45 % whether on or off; every other
    // disabled finish uses ink.dim. The lit pearl and pill rows switch ink with the accent, teal
    // against deepBlue. The lit glassPearl ink equals accentOnWhite (teal) as asserted below.
    // Hover lifts unlit text to full ink.text.
    const Row table[] {
        { Finish::pearl, false, disabled, teal, juce::Colour (0xFF24262C).withAlpha (0.45f) },
        { Finish::pearl, true, disabled, teal, juce::Colour (0xFF24262C).withAlpha (0.45f) },
        { Finish::dark, true, disabled, teal, ink.dim },
        { Finish::pill, false, disabled, teal, ink.dim },
        { Finish::outline, true, disabled, teal, ink.dim },
        { Finish::glass, true, disabled, teal, ink.dim },
        { Finish::glassPearl, false, disabled, teal, ink.dim },

        { Finish::pearl, true, none, teal, juce::Colour (0xFF15171B) },
        { Finish::pearl, true, none, deepBlue, juce::Colours::white },
        { Finish::pearl, false, none, teal, juce::Colour (0xFF24262C) },
        { Finish::pearl, false, hover, teal, juce::Colour (0xFF24262C) },

        { Finish::glassPearl, true, none, teal, teal.darker (0.25f).darker (0.25f) },
        { Finish::glass, true, none, teal, juce::Colours::white },
        { Finish::glass, false, none, teal, ink.text.withAlpha (0.92f) },
        { Finish::glass, false, hover, teal, ink.text },
        { Finish::glassPearl, false, none, teal, ink.text.withAlpha (0.92f) },
        { Finish::glassPearl, false, hover, teal, ink.text },

        { Finish::dark, true, none, deepBlue, ink.inkOnLight },
        { Finish::pill, true, none, teal, ink.inkOnLight },
        { Finish::pill, true, none, deepBlue, juce::Colours::white },
        { Finish::outline, true, none, teal, teal.interpolatedWith (juce::Colours::white, 0.25f) },

        { Finish::dark, false, none, teal, ink.text.withAlpha (0.86f) },
        { Finish::pill, false, none, teal, ink.text.withAlpha (0.86f) },
        { Finish::outline, false, none, teal, ink.text.withAlpha (0.86f) },
        { Finish::dark, false, hover, teal, ink.text },
        { Finish::pill, false, hover, teal, ink.text },
        { Finish::outline, false, hover, teal, ink.text },
    };

    for (const auto& row : table)
    {
        SCOPED_TRACE (juce::String ((int) row.finish) + (row.on ? " on" : " off") + (row.state.hover ? " hover" : "")
                      + (row.state.disabled ? " disabled" : "") + " accent " + argb (row.accent));
        // Both sides go through argb, so alpha differences count and failures print readable
        // colours.
        EXPECT_EQ (argb (Draw::keyInk (row.finish, row.on, row.state, row.accent)), argb (row.expected));
    }
}

TEST (KitAccentOnWhite, DarkensInQuarterStepsUntilItReadsOnWhite)
{
    // A colour that already reads on white is left alone.
    EXPECT_EQ (Draw::accentOnWhite (deepBlue), deepBlue);

    // The teal accent needs two steps, white three: each step takes a fifth off
    // every channel, so perceived brightness falls by the same factor.
    EXPECT_EQ (Draw::accentOnWhite (teal), teal.darker (0.25f).darker (0.25f));
    EXPECT_EQ (Draw::accentOnWhite (juce::Colours::white), juce::Colours::white.darker (0.25f).darker (0.25f).darker (0.25f));

    // Over a spread of colours: the result reads on white and is the first step
    // that does, never more than six steps down.
    for (juce::uint32 r = 0; r < 256; r += 51)
        for (juce::uint32 gr = 0; gr < 256; gr += 51)
            for (juce::uint32 b = 0; b < 256; b += 51)
            {
                const juce::Colour c ((juce::uint8) r, (juce::uint8) gr, (juce::uint8) b);
                const auto result = Draw::accentOnWhite (c);
                auto expected = c;
                int steps = 0;
                // The reference rule: darken by 0.25 while perceived brightness is above 0.55, at
                // most six times.
                while (steps < 6 && expected.getPerceivedBrightness() > 0.55f)
                    expected = expected.darker (0.25f), ++steps;

                SCOPED_TRACE (argb (c));
                EXPECT_EQ (result, expected);
                // This holds for every colour in the grid, so six steps always suffice here.
                // White, the brightest, needs three.
                EXPECT_LE (result.getPerceivedBrightness(), 0.55f);
                // Darkening keeps alpha; every colour in this grid is opaque.
                EXPECT_EQ (result.getAlpha(), c.getAlpha());
            }
}

//==============================================================================
TEST (KitCaption, FitsUpperCasedAtTheRequestedSize)
{
    // The caption item keeps the given area, colour and size, is centred, and has no halo. Only
    // the text changes, to upper case.
    const auto items = Draw::captionItems (fonts(), "Medium", { 0.0f, 0.0f, 200.0f, 20.0f }, juce::Colours::red, 11.0f);
    ASSERT_EQ (items.size(), 1u);
    EXPECT_EQ (items[0].text, "MEDIUM");
    EXPECT_EQ (items[0].font, fonts().get (true, 11.0f, 0.14f));
    EXPECT_EQ (items[0].area, (juce::Rectangle<float> (0.0f, 0.0f, 200.0f, 20.0f)));
    EXPECT_EQ (items[0].justification, juce::Justification::centred);
    EXPECT_EQ (items[0].colour, juce::Colours::red);
    EXPECT_FALSE (items[0].halo);

    // An empty caption yields no items, so nothing is drawn.
    EXPECT_TRUE (Draw::captionItems (fonts(), "", { 0.0f, 0.0f, 200.0f, 20.0f }, juce::Colours::red, 11.0f).empty());
}

TEST (KitCaption, ShrinksToFitButNeverBelowSeventyTwoPercent)
{
    const float size = 12.0f;
    // The caption's width at full size and kerning, against which the test areas are sized.
    const float natural = fonts().get (true, size, 0.14f).getStringWidthFloat ("MEDIUM");

    // 85 % of the room it needs (8 px of margin aside): shrinks to 85 %.
    auto items = Draw::captionItems (fonts(), "medium", { 0.0f, 0.0f, 8.0f + 0.85f * natural, 20.0f }, juce::Colours::white, size);
    ASSERT_EQ (items.size(), 1u);
    // 0.85 × 12 = 10.2. A shrunk caption also switches its kerning factor from 0.14 to 0.1.
    EXPECT_NEAR (items[0].font.getHeight(), 0.85f * size, 0.01f);
    EXPECT_FLOAT_EQ (items[0].font.getExtraKerningFactor(), 0.1f);

    // A third of the room: stops at 72 %.
    items = Draw::captionItems (fonts(), "medium", { 0.0f, 0.0f, 8.0f + 0.3f * natural, 20.0f }, juce::Colours::white, size);
    ASSERT_EQ (items.size(), 1u);
    // A third of the room would ask for 0.3 × 12 = 3.6; the size stops at the floor, 0.72 × 12 =
    // 8.64.
    EXPECT_FLOAT_EQ (items[0].font.getHeight(), 0.72f * size);
    EXPECT_FLOAT_EQ (items[0].font.getExtraKerningFactor(), 0.1f);
    EXPECT_EQ (items[0].text, "MEDIUM");
}

TEST (KitCaption, AtTheFloorOverflowsItsAreaWholeAndUnclipped)
{
    // A 40 px area in the middle of a 240 px image; the caption needs far more.
    const juce::Rectangle<float> area (100.0f, 0.0f, 40.0f, 24.0f);
    const juce::String caption ("Sibilance band");
    const auto image = kittest::render (
        240, 24, 1.0f, [&] (juce::Graphics& g)
        {
            // Draw::text paints what captionItems lays out, here at the 12 px request that cannot
            // fit in 40 px.
            Draw::text (g, fonts(), caption, area, juce::Colours::white, 12.0f);
        },
        juce::Colours::black);

    // The box of every pixel that differs from the black background.
    const auto ink = kittest::inkedArea (image, juce::Colours::black);
    ASSERT_FALSE (ink.isEmpty());

    // Runs over both sides of its area, centred on it.
    EXPECT_LT (ink.getX(), (int) area.getX() - 5);
    EXPECT_GT (ink.getRight(), (int) area.getRight() + 5);
    EXPECT_NEAR (ink.toFloat().getCentreX(), area.getCentreX(), 1.5f);

    // Every glyph is there: the ink is as wide as the whole caption at the floor
    // size (an ellipsis or a cut would make it narrower).
    const auto floorFont = fonts().get (true, 0.72f * 12.0f, 0.1f);
    // The full upper-cased caption measured at the floor size, 8.64 with kerning 0.1. The
    // tolerance allows for anti-aliased edges.
    const float whole = floorFont.getStringWidthFloat (caption.toUpperCase());
    EXPECT_GT ((float) ink.getWidth(), whole - 3.0f);
    EXPECT_LT ((float) ink.getWidth(), whole + 2.0f);
}

TEST (KitCaption, LineFeedSplitsOnTheVerticalCentre)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, 100.0f, 40.0f);
    const float size = 11.0f;
    // Each line of a two-line caption is set at 92 % of the size: 10.12, so each line box is 12.12
    // tall.
    const float lineSize = 0.92f * size;
    const float lineHeight = 2.0f + lineSize;

    auto items = Draw::captionItems (fonts(), "Low\nhigh", area, juce::Colours::white, size);
    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[0].text, "LOW");
    EXPECT_EQ (items[1].text, "HIGH");
    // The first box ends on the area's centre, y = 20, and starts at 20 − 12.12 = 7.88. The second
    // starts on the centre.
    EXPECT_EQ (items[0].area, (juce::Rectangle<float> (0.0f, 20.0f - lineHeight, 100.0f, lineHeight)));
    EXPECT_EQ (items[1].area, (juce::Rectangle<float> (0.0f, 20.0f, 100.0f, lineHeight)));
    EXPECT_FLOAT_EQ (items[0].font.getHeight(), lineSize);
    EXPECT_FLOAT_EQ (items[1].font.getHeight(), lineSize);

    // On the picture: ink above the centre row and ink below it, none across it.
    const auto image = kittest::render (
        100, 40, 1.0f, [&] (juce::Graphics& g)
        {
            Draw::text (g, fonts(), "Low\nhigh", area, juce::Colours::white, size);
        },
        juce::Colours::black);
    // The picture is split at row 20. Top ink must end above row 20, and bottom ink must start
    // below that half's first row.
    const auto top = kittest::inkedArea (image.getClippedImage ({ 0, 0, 100, 20 }), juce::Colours::black);
    const auto bottom = kittest::inkedArea (image.getClippedImage ({ 0, 20, 100, 20 }), juce::Colours::black);
    ASSERT_FALSE (top.isEmpty());
    ASSERT_FALSE (bottom.isEmpty());
    EXPECT_LT (top.getBottom(), 20);
    EXPECT_GT (bottom.getY(), 0);

    // A second line feed splits the lower half again, on its own centre.
    items = Draw::captionItems (fonts(), "a\nb\nc", area, juce::Colours::white, size);
    ASSERT_EQ (items.size(), 3u);
    // The lower half is split again with a further 92 %: 0.92 × 10.12 = 9.31, so each inner box is
    // 11.31 tall. The split falls on the lower box's centre, 20 + 6.06 = 26.06. The first line
    // keeps its box.
    const float innerHeight = 2.0f + 0.92f * lineSize;
    const float lowerCentre = 20.0f + lineHeight / 2.0f;
    EXPECT_EQ (items[0].area, (juce::Rectangle<float> (0.0f, 20.0f - lineHeight, 100.0f, lineHeight)));
    EXPECT_EQ (items[1].area, (juce::Rectangle<float> (0.0f, lowerCentre - innerHeight, 100.0f, innerHeight)));
    EXPECT_EQ (items[2].area, (juce::Rectangle<float> (0.0f, lowerCentre, 100.0f, innerHeight)));
    EXPECT_FLOAT_EQ (items[2].font.getHeight(), 0.92f * lineSize);
}

//==============================================================================
TEST (KitButton, PlacesTheCaptionBesideLampAndIcon)
{
    // Each case gives a key, an icon and a lamp flag, and the caption area and font height that
    // must result.
    struct Case
    {
        const char* what;
        juce::Rectangle<float> area;
        sparkkit::Icon icon;
        bool lamp;
        juce::Rectangle<float> captionArea;
        float size;
    };

    // For the lamp case, the caption starts after the 0.9 × 28 = 25.2 slot: 4 + 25.2 = 29.2. Its
    // width is 80 − 25.2 − 0.35 × 28 = 45.0. For the short icon, the slot is 0.9 × 30 = 27,
    // leaving 63 of the 90.
    const Case cases[] {
        { "plain", { 4, 2, 80, 28 }, sparkkit::Icon::none, false, { 4, 2, 80, 28 }, 11.76f },
        { "small plain", { 0, 0, 60, 16 }, sparkkit::Icon::none, false, { 0, 0, 60, 16 }, 9.0f },
        // lamp slot 0.9h = 25.2; the caption keeps 0.35h clear at the right
        { "lamp", { 4, 2, 80, 28 }, sparkkit::Icon::none, true, { 29.2f, 2, 45.0f, 28 }, 11.76f },
        // tall: icon above, caption below
        { "tall icon", { 0, 0, 60, 50 }, sparkkit::Icon::play, false, { 0, 29, 60, 16 }, 10.5f },
        // short: icon slot of 0.9h before the caption
        { "short icon", { 0, 0, 90, 30 }, sparkkit::Icon::play, false, { 27, 0, 63, 30 }, 12.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto items = Draw::buttonTexts (fonts(), Finish::pearl, c.area, "Go", false, makeState (false, false, false),
                                              teal, c.icon, c.lamp);
        ASSERT_EQ (items.size(), 1u);
        // Areas and sizes are compared within 1e-3, because the expected values come from
        // fractions of the height.
        EXPECT_NEAR (items[0].area.getX(), c.captionArea.getX(), 1e-3f);
        EXPECT_NEAR (items[0].area.getY(), c.captionArea.getY(), 1e-3f);
        EXPECT_NEAR (items[0].area.getWidth(), c.captionArea.getWidth(), 1e-3f);
        EXPECT_NEAR (items[0].area.getHeight(), c.captionArea.getHeight(), 1e-3f);
        EXPECT_NEAR (items[0].font.getHeight(), c.size, 1e-3f);
    }

    // An icon without a caption draws no text at all.
    EXPECT_TRUE (Draw::buttonTexts (fonts(), Finish::pearl, { 0, 0, 30, 30 }, "", false, makeState (false, false, false),
                                    teal, sparkkit::Icon::stop, false)
                     .empty());
}

TEST (KitButton, LampLightsOnlyWhenOnAndEnabled)
{
    // Lamp centre of an 80 x 28 key at (10, 8): x = 10 + 7 + (25.2 - 7) / 2 = 26.1, y = 22.
    const juce::Rectangle<float> area (10.0f, 8.0f, 80.0f, 28.0f);
    // Renders a lit-capable pearl button on black at scale 1 and reads (26, 22), the lamp centre
    // 26.1 rounded down.
    const auto lampPixel = [&] (bool on, bool disabled)
    {
        const auto image = kittest::render (
            100, 44, 1.0f, [&] (juce::Graphics& g)
            {
                Draw::button (g, fonts(), Finish::pearl, area, "Listen", on, makeState (false, false, disabled), teal,
                              sparkkit::Icon::none, true);
            },
            juce::Colours::black);
        return image.getPixelAt (26, 22);
    };

    // On: the dark lamp that reads on the bright teal body.
    EXPECT_EQ (argb (lampPixel (true, false)), argb (juce::Colour (0xFF15171B)));

    // Off: a shade darker than the pearl body around it (black at 22 %).
    const auto off = lampPixel (false, false);
    // Off, the lamp must be neither the body's brightness nor the dark lit lamp, but between 0.6
    // and 0.85.
    EXPECT_GT (off.getBrightness(), 0.6f);
    EXPECT_LT (off.getBrightness(), 0.85f);

    // On but disabled: unlit, not the dark lamp.
    EXPECT_GT (lampPixel (true, true).getBrightness(), 0.2f);
}

//==============================================================================
TEST (KitSegmentedDraw, StripWithoutLabelsIsOneEmptySelectedSegment)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, 150.0f, 30.0f);
    const auto image = kittest::render (
        150, 30, 1.0f, [&] (juce::Graphics& g)
        {
            // No labels, segment 0 selected, none hovered, no icons.
            Draw::segmented (g, fonts(), Finish::pearl, area, {}, 0, -1, makeState (false, false, false), teal, {});
        },
        juce::Colours::black);

    // The selected accent body spans the whole inner width, with no divider or label on it.
    const auto left = image.getPixelAt (6, 15), middle = image.getPixelAt (75, 15), right = image.getPixelAt (143, 15);
    // Teal's green far exceeds its red, so a 60-step gap shows the accent body is under the
    // centre.
    EXPECT_GT (middle.getGreen(), middle.getRed() + 60);
    // Along row 15, every column from 5 to 144 stays within 4 of the centre's green, so no divider
    // or label breaks the body.
    for (int x = 5; x < 145; ++x)
        EXPECT_LT (std::abs ((int) image.getPixelAt (x, 15).getGreen() - (int) middle.getGreen()), 4) << x;
    // Both ends match, so the body is symmetric.
    EXPECT_EQ (argb (left), argb (right));

    // With no labels there are no text items either.
    EXPECT_TRUE (Draw::segmentedTexts (fonts(), Finish::pearl, area, {}, 0, -1, makeState (false, false, false), teal, {}).empty());
}

TEST (KitSegmentedDraw, LabelsFillEqualSegmentsAndIconsReplaceThem)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, 155.0f, 30.0f);
    const juce::StringArray labels { "low", "high", "air" };

    for (auto finish : allFinishes)
    {
        SCOPED_TRACE ((int) finish);
        // Outline strips are inset 2 px, the others 2.5 px. Segment widths are then 50.33 and 50.
        const float inset = finish == Finish::outline ? 2.0f : 2.5f;
        const float segment = (155.0f - 2.0f * inset) / 3.0f;

        auto items = Draw::segmentedTexts (fonts(), finish, area, labels, 1, -1, makeState (false, false, false), teal, {});
        ASSERT_EQ (items.size(), 3u);

        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (items[(size_t) i].text, labels[i].toUpperCase());
            // Segment i starts at inset + i × segment; for pearl, i = 2 starts at 2.5 + 100 =
            // 102.5.
            EXPECT_NEAR (items[(size_t) i].area.getX(), inset + (float) i * segment, 1e-3f);
            EXPECT_NEAR (items[(size_t) i].area.getWidth(), segment, 1e-3f);
            // Segment labels are set at 11.5 whatever the finish.
            EXPECT_FLOAT_EQ (items[(size_t) i].font.getHeight(), 11.5f);
        }

        // The selected label takes the ink of a lit key; the pearl strip's others are dark grey.
        if (finish == Finish::pearl)
        {
            // The selected pearl label takes the lit pearl key's ink from the KitKeyInk table.
            EXPECT_EQ (argb (items[1].colour), argb (juce::Colour (0xFF15171B)));
            EXPECT_EQ (argb (items[0].colour), argb (juce::Colour (0xFF3A3D45)));
        }

        // An icon for the middle segment takes its label's place.
        items = Draw::segmentedTexts (fonts(), finish, area, labels, 1, -1, makeState (false, false, false), teal,
                                      { sparkkit::Icon::none, sparkkit::Icon::snowflake });
        // The snowflake replaces "HIGH". Icon::none keeps "LOW", and "AIR", which has no icon
        // entry, keeps its label too.
        ASSERT_EQ (items.size(), 2u);
        EXPECT_EQ (items[0].text, "LOW");
        EXPECT_EQ (items[1].text, "AIR");
    }
}
