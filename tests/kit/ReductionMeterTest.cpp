/*
 * Tests the reduction meter, a 160 by 264 widget placed at (712, 196) on a 960 by 600 canvas whose
 * scene comes from a SceneArt. Reductions go in as negative dB through push. The tests read the
 * displayed bar value, the readout text from layout and pixels from render. The bar clamps at -12
 * dB, deepens at once and recovers at 24 dB/s, while the readout holds a deeper value for 0.6 s.
 * Repaint tests replay the logged areas into the old picture; the backdrop tests check the cached
 * scene image, its scale and its offset.
 */
#include "kit/ReductionMeter.h"
#include "kit/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace widgettest;

namespace
{

// Colour the filled bar is expected to show.
const juce::Colour accent { 0xFF7FE8D9 };

/** A meter that records the areas it asks to have repainted, placed as in the editor. */
class RecordingReductionMeter : public ReductionMeter
{
public:
    explicit RecordingReductionMeter (SceneArt& sceneArt)
        : ReductionMeter (veduv::Fonts::fromEmbeddedResources(), sceneArt)
    {
        // The same place as in the editor, so the scene behind it is the canvas from (712, 196).
        setBounds (712, 196, 160, 264);
    }

    std::vector<juce::Rectangle<int>> repainted;

protected:
    void repaintArea (juce::Rectangle<int> area) override
    {
        repainted.push_back (area);
        // Forwards to the base so the meter still repaints; the log only observes.
        ReductionMeter::repaintArea (area);
    }
};

juce::String readoutOf (const ReductionMeter& meter)
{
    // Index 1 is the readout, after the REDUCTION label.
    return meter.layout().texts.at (1).text;
}

/** Where the bar ends for a displayed reduction. */
float barEnd (float db)
{
    // Pixel y of the bar's end, with 214 px spanning 12 dB from y = 3: 0 dB ends at 3, -6 dB at
    // 110 and -12 dB at 217.
    return db / -12.0f * 214.0f + 3.0f;
}

/** The backdrop of the whole canvas as the editor's content would show it. */
juce::Image canvasBackdrop (SceneArt& art, float scale)
{
    // The whole canvas at the given scale, rounded to whole pixels, to be sampled at the meter's
    // offset.
    juce::Image image (juce::Image::RGB, juce::roundToInt (960 * scale), juce::roundToInt (600 * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    art.draw (g, {});
    return image;
}

class ReductionMeterTest : public ::testing::Test
{
protected:
    // art is declared first, so it is built before the meter's constructor receives it and
    // destroyed after the meter.
    SceneArt art;
    RecordingReductionMeter meter { art };
};

} // namespace

TEST_F (ReductionMeterTest, StartsEmptyWithItsTexts)
{
    EXPECT_TRUE (meter.isOpaque());
    // clicksOnMeter starts false, so a true result must come from the call; unlike the LED meter,
    // this one takes clicks itself but not for children.
    bool clicksOnMeter = false, clicksOnChildren = true;
    meter.getInterceptsMouseClicks (clicksOnMeter, clicksOnChildren);
    EXPECT_TRUE (clicksOnMeter);
    EXPECT_FALSE (clicksOnChildren);

    const auto layout = meter.layout();
    ASSERT_EQ (layout.texts.size(), 2u);
    EXPECT_EQ (layout.texts[0].text, "REDUCTION");
    EXPECT_EQ (layout.texts[0].area, juce::Rectangle<float> (0.0f, 228.0f, 160.0f, 14.0f));
    EXPECT_EQ (layout.texts[1].text, "0.0 DB");
    EXPECT_EQ (layout.texts[1].area, juce::Rectangle<float> (0.0f, 246.0f, 160.0f, 16.0f));
    ASSERT_EQ (layout.shapes.size(), 1u);
    // The only shape is the trough: 44 px wide, centred on x = 80, ending at y = 220.
    EXPECT_EQ (layout.shapes[0].bounds, juce::Rectangle<float> (58.0f, 0.0f, 44.0f, 220.0f));
}

TEST_F (ReductionMeterTest, ReadoutRoundsToOneDecimalAndNeverReadsBelowZero)
{
    struct Case
    {
        float held;
        const char* text;
    };
    // Values above zero read 0.0, and small negatives round to 0.0 without a minus sign; -6.04 and
    // -6.06 show rounding to one decimal.
    const Case cases[] = {
        { 0.0f, "0.0 DB" },
        { -0.04f, "0.0 DB" },
        { 1.5f, "0.0 DB" },
        { -6.04f, "-6.0 DB" },
        { -6.06f, "-6.1 DB" },
        { -20.0f, "-20.0 DB" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ReductionMeter::readoutText (c.held), c.text) << c.held;
}

TEST_F (ReductionMeterTest, DeepReductionReadsInFullWhileTheBarStopsAtTwelveDb)
{
    meter.push (-20.0f, 1.0 / 30.0);
    // The bar stops at -12 dB, where barEnd gives y = 217.
    EXPECT_FLOAT_EQ (meter.bar, -12.0f);
    EXPECT_EQ (readoutOf (meter), "-20.0 DB");

    const auto image = render (meter);
    // The bar fills x 62 to 98, 4 px inside the trough's 58 to 102 on each side, so x = 98 is the
    // first pixel past it.
    EXPECT_LE (channelDistance (image.getPixelAt (80, 4), accent), 2);   // top of the bar
    EXPECT_LE (channelDistance (image.getPixelAt (80, 216), accent), 2); // its end at 217
    EXPECT_GT (channelDistance (image.getPixelAt (80, 218), accent), 40);
    EXPECT_GT (channelDistance (image.getPixelAt (61, 100), accent), 40); // 4 px of trough either side
    EXPECT_GT (channelDistance (image.getPixelAt (98, 100), accent), 40);
}

TEST_F (ReductionMeterTest, BarRecoversAt24DbPerSecondAndDeeperReductionShowsAtOnce)
{
    // Each 0.1 s lifts the bar 2.4 dB: -12, -9.6, -7.2. Then -8 at only 0.001 s is deeper and
    // lands at once. A -1 input lifts the bar 2.4 dB from -8 to -5.6, and 1 s of zero stops at 0
    // without passing it.
    meter.push (-12.0f, 0.1);
    EXPECT_FLOAT_EQ (meter.bar, -12.0f);
    meter.push (0.0f, 0.1);
    EXPECT_NEAR (meter.bar, -9.6f, 1e-4f);
    meter.push (0.0f, 0.1);
    EXPECT_NEAR (meter.bar, -7.2f, 1e-4f);
    meter.push (-8.0f, 0.001);
    EXPECT_NEAR (meter.bar, -8.0f, 1e-4f);
    meter.push (-1.0f, 0.1);
    EXPECT_NEAR (meter.bar, -5.6f, 1e-4f);
    meter.push (0.0f, 1.0);
    EXPECT_FLOAT_EQ (meter.bar, 0.0f);

    // Not a number counts as no reduction.
    meter.push (std::numeric_limits<float>::quiet_NaN(), 0.1);
    EXPECT_FLOAT_EQ (meter.bar, 0.0f);
}

TEST_F (ReductionMeterTest, AStepThatIsNotAPositiveTimeMovesNothingButAttack)
{
    // The bar and readout start at -6, so any change caused by the bad steps would show.
    meter.push (-6.0f, 0.1);

    // A clock that jumped back, or no time at all, neither deepens the bar nor
    // spends the readout's hold.
    for (double step : { -1.0, 0.0, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity() })
    {
        SCOPED_TRACE (step);
        meter.push (0.0f, step);
        EXPECT_FLOAT_EQ (meter.bar, -6.0f);
        EXPECT_EQ (readoutOf (meter), "-6.0 DB");
    }

    // A deeper reduction still shows at once.
    meter.push (-9.0f, -1.0);
    EXPECT_FLOAT_EQ (meter.bar, -9.0f);
}

TEST_F (ReductionMeterTest, ReadoutHoldsASpikeForSixTenthsOfASecond)
{
    const double step = 1.0 / 30.0;
    // Frames are 1/30 s. By the third silent frame the bar has risen 0.1 s times 24 dB/s, to -3.6,
    // and by 0.25 s it is back at 0, while the readout keeps -6.0.
    meter.push (-6.0f, step);
    EXPECT_EQ (readoutOf (meter), "-6.0 DB");

    for (int i = 1; i <= 15; ++i) // 0.5 s of nothing
    {
        meter.push (0.0f, step);

        if (i == 3)
        {
            EXPECT_NEAR (meter.bar, -3.6f, 1e-3f);
        }
    }

    EXPECT_FLOAT_EQ (meter.bar, 0.0f);
    EXPECT_EQ (readoutOf (meter), "-6.0 DB");

    for (int i = 0; i < 6; ++i) // 0.7 s in all
        meter.push (0.0f, step);

    // After 21 frames, 0.7 s, the 0.6 s hold has run out.
    EXPECT_EQ (readoutOf (meter), "0.0 DB");

    // A deeper value takes over the readout at once, a shallower one waits for the hold.
    meter.push (-4.0f, step);
    EXPECT_EQ (readoutOf (meter), "-4.0 DB");
    meter.push (-2.0f, step);
    EXPECT_EQ (readoutOf (meter), "-4.0 DB");
    meter.push (-9.0f, step);
    EXPECT_EQ (readoutOf (meter), "-9.0 DB");
}

TEST_F (ReductionMeterTest, PushRepaintsOnlyTheMovedPartOfTheBarAndAChangedReadout)
{
    const juce::Rectangle<int> readoutBand (0, 246, 160, 16);
    auto shown = render (meter);

    // Rest, a jump to -6, a repeat and a deeper -6.5. Next come 12 silent frames: 0.4 s lifts the
    // bar 9.6 dB to 0 while the readout still holds. Then -20 twice, clamped to -12 so the second
    // moves no bar, then -13 and -3. Last come 40 silent frames, 1.33 s, outlasting both recovery
    // and hold.
    std::vector<float> steps { 0, 0, -6, -6, -6.5f };

    for (int i = 0; i < 12; ++i)
        steps.push_back (0);

    for (float r : { -20.0f, -20.0f, -13.0f, -3.0f })
        steps.push_back (r);

    for (int i = 0; i < 40; ++i)
        steps.push_back (0);

    int stepIndex = 0;

    for (float r : steps)
    {
        SCOPED_TRACE (juce::String (stepIndex++) + ": " + juce::String (r));
        const float oldBar = meter.bar;
        const auto oldText = readoutOf (meter);

        meter.repainted.clear();
        meter.push (r, 1.0 / 30.0);

        const bool barMoved = meter.bar != oldBar;
        const bool textChanged = readoutOf (meter) != oldText;
        int barRepaints = 0, readoutRepaints = 0;

        for (const auto& area : meter.repainted)
        {
            // An area equal to the readout band counts as its repaint; any other must be the bar
            // strip.
            if (area == readoutBand)
            {
                ++readoutRepaints;
                continue;
            }

            // The strip of the bar between its old and its new end, with a pixel to spare.
            ++barRepaints;
            EXPECT_EQ (area.getX(), 62);
            EXPECT_EQ (area.getWidth(), 36);
            const float top = std::min (barEnd (oldBar), barEnd (meter.bar)) - 1.0f;
            const float bottom = std::max (barEnd (oldBar), barEnd (meter.bar)) + 1.0f;
            EXPECT_LE ((float) area.getY(), top);
            EXPECT_GE ((float) area.getBottom(), bottom);
            // The height may exceed the exact strip by at most 2 px beyond its 1 px margins,
            // leaving room to round out to whole pixels.
            EXPECT_LE ((float) area.getHeight(), bottom - top + 2.0f);
        }

        EXPECT_EQ (barRepaints, barMoved ? 1 : 0);
        EXPECT_EQ (readoutRepaints, textChanged ? 1 : 0);

        for (const auto& area : meter.repainted)
            repaintInto (shown, meter, area);

        // ASSERT stops at the first mismatch, since every later step would start from a wrong
        // picture.
        ASSERT_EQ (countDifferences (shown, render (meter)), 0);
    }

    // The last pushes found everything at rest.
    EXPECT_TRUE (meter.repainted.empty());
}

TEST_F (ReductionMeterTest, BackdropIsBuiltOnFirstPaintAndAgainOnlyWhenTheScaleChanges)
{
    // No backdrop exists before the first paint.
    EXPECT_TRUE (meter.cache.isNull());

    render (meter, 1.0f);
    ASSERT_TRUE (meter.cache.isValid());
    EXPECT_EQ (meter.cache.getBounds(), juce::Rectangle<int> (0, 0, 160, 264));
    EXPECT_FLOAT_EQ (meter.cacheScale, 1.0f);

    // Holding on to each built image keeps its storage from being reused, so a
    // rebuilt cache is always a different object.
    auto previous = meter.cache;
    meter.push (-6.0f, 0.1);
    render (meter, 1.0f);
    juce::Image partial (juce::Image::RGB, 160, 264, true);
    repaintInto (partial, meter, { 62, 2, 36, 110 });
    // A new value and a partial repaint reuse the backdrop rather than rebuilding it.
    EXPECT_EQ (meter.cache.getPixelData(), previous.getPixelData());

    struct Case
    {
        float scale;
        int width, height;
    };
    // Each scale change rebuilds the backdrop at 160 by 264 times the scale, the return to 1.0
    // included, and two more paints at the same scale keep that image.
    const Case cases[] = { { 2.0f, 320, 528 }, { 1.5f, 240, 396 }, { 1.0f, 160, 264 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        render (meter, c.scale);
        EXPECT_NE (meter.cache.getPixelData(), previous.getPixelData());
        EXPECT_EQ (meter.cache.getBounds(), juce::Rectangle<int> (0, 0, c.width, c.height));
        EXPECT_FLOAT_EQ (meter.cacheScale, c.scale);

        previous = meter.cache;
        render (meter, c.scale);
        render (meter, c.scale);
        EXPECT_EQ (meter.cache.getPixelData(), previous.getPixelData());
    }
}

TEST_F (ReductionMeterTest, ShowsTheSceneItCoversAtEveryScale)
{
    struct Sample
    {
        int x, y;
    };
    // Samples in the margins beside the trough, where only the scene shows.
    const Sample margins[] = { { 2, 5 }, { 20, 100 }, { 50, 200 }, { 110, 30 }, { 150, 150 }, { 130, 215 } };

    for (float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto image = render (meter, scale);
        const auto backdrop = canvasBackdrop (art, scale);
        int unlikeTheCanvasOrigin = 0;

        for (const auto& s : margins)
        {
            const int x = juce::roundToInt ((float) s.x * scale), y = juce::roundToInt ((float) s.y * scale);
            // The scene pixel behind the sample: the canvas at the meter's scaled position.
            const auto behind = backdrop.getPixelAt (x + juce::roundToInt (712 * scale), y + juce::roundToInt (196 * scale));
            EXPECT_LE (channelDistance (image.getPixelAt (x, y), behind), 2) << s.x << ", " << s.y;

            // Counts samples where the canvas origin differs from the meter's offset by more than
            // 8, so a backdrop read from (0, 0) would fail the check above.
            if (channelDistance (backdrop.getPixelAt (x, y), behind) > 8)
                ++unlikeTheCanvasOrigin;
        }

        // The samples can tell a backdrop drawn from the wrong place.
        EXPECT_GT (unlikeTheCanvasOrigin, 0);

        // The empty trough darkens the scene behind it.
        const int tx = juce::roundToInt (80 * scale), ty = juce::roundToInt (30 * scale);
        const auto behindTrough = backdrop.getPixelAt (tx + juce::roundToInt (712 * scale), ty + juce::roundToInt (196 * scale));
        // The trough is expected to show black at 0.35 alpha over the scene, within a tolerance of
        // 3.
        EXPECT_LE (channelDistance (image.getPixelAt (tx, ty), over (behindTrough, juce::Colours::black.withAlpha (0.35f))), 3);
    }

    // Moved elsewhere, it shows the scene of its new place.
    meter.setTopLeftPosition (700, 150);
    const auto image = render (meter, 1.0f);
    const auto backdrop = canvasBackdrop (art, 1.0f);

    for (const auto& s : margins)
        EXPECT_LE (channelDistance (image.getPixelAt (s.x, s.y), backdrop.getPixelAt (700 + s.x, 150 + s.y)), 2)
            << s.x << ", " << s.y;
}
