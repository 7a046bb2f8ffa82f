/*
 * Tests the LED meter's layout, level ballistics, LED drawing and partial repainting through a
 * subclass that logs every area handed to repaintArea. Levels go in as linear amplitudes made with
 * dbToLevel. The tests read back the displayed dB values in left and right, lit counts from
 * litCount, the readout text from layout and pixels from render. The repaint test compares lit
 * counts and readout before and after each push with the logged areas. It then replays just those
 * areas into the previous picture and requires that picture to match a full render.
 */
#include "kit/LedMeter.h"
#include "kit/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace widgettest;

namespace
{

const juce::Colour ledOn { 0xFFF4F4F4 };
const juce::Colour accent { 0xFF7FE8D9 };
// Expected colour of an unlit LED: the on colour at 0.22 alpha, combined with over onto the black
// background.
const juce::Colour ledOff = over (juce::Colours::black, ledOn.withAlpha (0.22f));

float dbToLevel (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

/** A meter that records the areas it asks to have repainted. */
class RecordingLedMeter : public veduv::LedMeter
{
public:
    RecordingLedMeter() : veduv::LedMeter (veduv::Fonts::fromEmbeddedResources(), "OUT")
    {
        // The 120 by 56 size is what the layout checks and pixel coordinates below assume.
        setBounds (212, 544, 120, 56);
    }

    std::vector<juce::Rectangle<int>> repainted;

protected:
    void repaintArea (juce::Rectangle<int> area) override
    {
        repainted.push_back (area);
        // Forwards to the base so the meter still repaints; the log only observes.
        veduv::LedMeter::repaintArea (area);
    }
};

juce::String readoutOf (const veduv::LedMeter& meter)
{
    // Index 1 is the readout, after the label at index 0; at throws rather than read past a
    // shorter list.
    return meter.layout().texts.at (1).text;
}

/** The pixel area LED j of a row covers on a meter of height h. */
juce::Rectangle<float> ledDisc (bool leftRow, int j, float h)
{
    // Discs are 4 by 4, 6.6 px apart from x = 14; the left row is centred 5 px above mid-height
    // and the right 4 px below, so with h = 56 LED 15 of the left row is centred at (113, 23).
    return juce::Rectangle<float> (4.0f, 4.0f).withCentre ({ 14.0f + 6.6f * (float) j, h / 2.0f + (leftRow ? -5.0f : 4.0f) });
}

} // namespace

TEST (LedMeter, StartsSilentWithItsTexts)
{
    RecordingLedMeter meter;
    EXPECT_TRUE (meter.isOpaque());
    // Both flags start true, so false results can only come from the call: the meter takes no
    // clicks for itself or its children.
    bool clicksOnMeter = true, clicksOnChildren = true;
    meter.getInterceptsMouseClicks (clicksOnMeter, clicksOnChildren);
    EXPECT_FALSE (clicksOnMeter);
    EXPECT_FALSE (clicksOnChildren);

    const auto layout = meter.layout();
    ASSERT_EQ (layout.texts.size(), 4u);
    EXPECT_EQ (layout.texts[0].text, "OUT");
    EXPECT_EQ (layout.texts[0].area, juce::Rectangle<float> (0.0f, 2.0f, 120.0f, 14.0f));
    EXPECT_EQ (layout.texts[1].text, "-INF DB");
    EXPECT_EQ (layout.texts[1].area, juce::Rectangle<float> (0.0f, 41.0f, 120.0f, 13.0f));
    EXPECT_EQ (layout.texts[2].text, "L");
    EXPECT_EQ (layout.texts[3].text, "R");
    EXPECT_EQ (layout.texts[3].area, juce::Rectangle<float> (0.0f, 27.0f, 8.0f, 10.0f));
    ASSERT_EQ (layout.shapes.size(), 1u);
    EXPECT_EQ (layout.shapes[0].bounds, juce::Rectangle<float> (0.0f, 0.0f, 120.0f, 56.0f));
}

TEST (LedMeter, ReadoutAndLitLedsFollowTheLouderLevel)
{
    struct Case
    {
        const char* name;
        float left, right;
        const char* readout;
        int litLeft, litRight;
    };
    // Each case pushes one 1/30 s frame into a fresh meter. The readout follows the louder side.
    // Zero, negative or NaN input reads -INF, and so does -48.5 dB. At -48.4 dB the readout shows
    // the level but no LED lights. Above 0 dB the lit count stops at 16.
    const Case cases[] = {
        { "silence", 0.0f, 0.0f, "-INF DB", 0, 0 },
        { "negative samples", -1.0f, -0.5f, "-INF DB", 0, 0 },
        { "not a number", std::numeric_limits<float>::quiet_NaN(), 0.0f, "-INF DB", 0, 0 },
        { "-48.5 dB", dbToLevel (-48.5f), dbToLevel (-48.5f), "-INF DB", 0, 0 },
        { "-48.4 dB lights nothing but reads", dbToLevel (-48.4f), 0.0f, "-48.4 DB", 0, 0 },
        { "half way", dbToLevel (-24.0f), dbToLevel (-24.0f), "-24.0 DB", 8, 8 },
        { "the louder side reads", dbToLevel (-30.0f), dbToLevel (-10.0f), "-10.0 DB", 6, 13 },
        { "full scale", 1.0f, 1.0f, "0.0 DB", 16, 16 },
        { "above full scale", 2.0f, 0.5f, "6.0 DB", 16, 14 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingLedMeter meter;
        meter.push (c.left, c.right, 1.0 / 30.0);
        EXPECT_EQ (readoutOf (meter), c.readout);
        EXPECT_EQ (veduv::LedMeter::litCount (meter.left), c.litLeft);
        EXPECT_EQ (veduv::LedMeter::litCount (meter.right), c.litRight);
    }
}

TEST (LedMeter, LevelsHalfWayBetweenTwoLedsLightTheUpperOne)
{
    // Each LED spans 3 dB; these levels sit exactly half way into an LED.
    const std::pair<float, int> cases[] { { -46.5f, 1 }, { -40.5f, 3 }, { -4.5f, 15 }, { -1.5f, 16 } };

    // So -46.5 dB, half way into the first LED's span, lights 1 LED, and -1.5 dB lights all 16.
    for (const auto& [db, lit] : cases)
        EXPECT_EQ (veduv::LedMeter::litCount (db), lit) << db << " dB";
}

TEST (LedMeter, AttackIsInstantAndReleaseIs26DbPerSecond)
{
    RecordingLedMeter meter;
    meter.push (1.0f, dbToLevel (-10.0f), 0.1);
    EXPECT_FLOAT_EQ (meter.left, 0.0f);

    // Silence on the left: it falls 2.6 dB per 0.1 s; the right holds its level.
    meter.push (0.0f, dbToLevel (-10.0f), 0.1);
    EXPECT_NEAR (meter.left, -2.6f, 1e-4f);
    EXPECT_NEAR (meter.right, -10.0f, 1e-4f);
    EXPECT_EQ (readoutOf (meter), "-2.6 DB");

    meter.push (0.0f, dbToLevel (-10.0f), 0.1);
    EXPECT_NEAR (meter.left, -5.2f, 1e-4f);

    // A fall smaller than one step's release lands at once.
    meter.push (dbToLevel (-6.0f), dbToLevel (-10.0f), 0.1);
    EXPECT_NEAR (meter.left, -6.0f, 1e-4f);

    // Rising is instant however short the step.
    meter.push (0.0f, 1.0f, 0.001);
    EXPECT_NEAR (meter.right, 0.0f, 1e-4f);
    // The left kept falling during that push: 26 dB/s times 0.001 s puts it 0.026 dB below -6.
    EXPECT_NEAR (meter.left, -6.026f, 1e-4f);
}

TEST (LedMeter, AStepThatIsNotAPositiveTimeNeverLiftsTheDisplay)
{
    RecordingLedMeter meter;
    // A -12 dB level first, so that any release toward the quieter -30 dB input would show.
    meter.push (dbToLevel (-12.0f), dbToLevel (-12.0f), 1.0 / 30.0);

    for (double step : { -1.0, 0.0, std::numeric_limits<double>::quiet_NaN() })
    {
        SCOPED_TRACE (step);
        meter.push (dbToLevel (-30.0f), dbToLevel (-30.0f), step);
        EXPECT_NEAR (meter.left, -12.0f, 1e-3f);
        EXPECT_NEAR (meter.right, -12.0f, 1e-3f);
    }

    // A louder level still shows at once.
    meter.push (1.0f, 1.0f, -1.0);
    EXPECT_NEAR (meter.left, 0.0f, 1e-3f);
}

TEST (LedMeter, LedsAreLitWithTheLastOneInTheAccent)
{
    RecordingLedMeter meter;
    // Rows 22 and 31 lie one pixel above the disc centres at y = 23 and 32, inside the 4 px discs.
    const int row = 28 - 5 - 1, otherRow = 28 + 4 - 1; // pixels fully inside the discs

    // Left at 0 dB lights all 16 LEDs with LED 15 in the accent; right at -24 dB lights LEDs 0 to
    // 7 only.
    meter.push (1.0f, dbToLevel (-24.0f), 0.1);
    auto image = render (meter);
    EXPECT_LE (channelDistance (image.getPixelAt (112, row), accent), 2);     // LED 15, left
    EXPECT_LE (channelDistance (image.getPixelAt (106, row), ledOn), 2);      // LED 14, left
    EXPECT_LE (channelDistance (image.getPixelAt (13, row), ledOn), 2);       // LED 0, left
    EXPECT_LE (channelDistance (image.getPixelAt (60, otherRow), ledOn), 2);  // LED 7, right
    EXPECT_LE (channelDistance (image.getPixelAt (66, otherRow), ledOff), 2); // LED 8, right
    EXPECT_LE (channelDistance (image.getPixelAt (112, otherRow), ledOff), 2);
    EXPECT_EQ (image.getPixelAt (3, 45), juce::Colour (0xFF000000)); // the background

    // The label and the readout are drawn.
    EXPECT_FALSE (inkBounds (image, { 0, 2, 120, 14 }, juce::Colours::black).isEmpty());
    EXPECT_FALSE (inkBounds (image, { 0, 41, 120, 13 }, juce::Colours::black).isEmpty());

    // -48.4 dB lights nothing.
    RecordingLedMeter quiet;
    quiet.push (dbToLevel (-48.4f), dbToLevel (-48.4f), 0.1);
    image = render (quiet);

    for (int j = 0; j < 16; ++j)
    {
        // Truncates the disc centre: j = 1 gives 20 from 20.6, a pixel still inside the disc.
        const int x = (int) (14.0f + 6.6f * (float) j);
        EXPECT_LE (channelDistance (image.getPixelAt (x, row), ledOff), 2) << j;
        EXPECT_LE (channelDistance (image.getPixelAt (x, otherRow), ledOff), 2) << j;
    }
}

TEST (LedMeter, PushRepaintsOnlyTheLedsThatChangedAndTheReadoutWhenItsTextChanged)
{
    RecordingLedMeter meter;
    const float h = (float) meter.getHeight();
    const juce::Rectangle<int> readoutBand (0, 41, 120, 13);
    auto shown = render (meter);

    struct Step
    {
        float leftDb, rightDb;
    };
    // Silence, a repeated step, then -24 to -23.9 dB, which keeps 8 LEDs lit but changes the
    // readout. Then a jump to -6 dB, after which 45 silent frames release 39 dB at 26 dB/s. Three
    // final pushes reach full scale and beyond.
    std::vector<Step> steps { { -60, -60 }, { -24, -100 }, { -24, -100 }, { -23.9f, -100 }, { -6, -30 } };

    for (int i = 0; i < 45; ++i)
        steps.push_back ({ -100, -100 });

    steps.push_back ({ 0, 0 });
    steps.push_back ({ 0, 0 });
    steps.push_back ({ 3, -3 });

    int stepIndex = 0;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (stepIndex++);
        // The state before the push is what the logged areas must account for.
        const int oldLeft = veduv::LedMeter::litCount (meter.left);
        const int oldRight = veduv::LedMeter::litCount (meter.right);
        const auto oldText = readoutOf (meter);

        meter.repainted.clear();
        meter.push (dbToLevel (step.leftDb), dbToLevel (step.rightDb), 1.0 / 30.0);

        const int newLeft = veduv::LedMeter::litCount (meter.left);
        const int newRight = veduv::LedMeter::litCount (meter.right);
        const bool textChanged = readoutOf (meter) != oldText;

        // Each changed LED lies inside a repainted area; no unchanged LED is touched.
        for (bool leftRow : { true, false })
        {
            const int from = leftRow ? oldLeft : oldRight, to = leftRow ? newLeft : newRight;

            for (int j = 0; j < 16; ++j)
            {
                const auto disc = ledDisc (leftRow, j, h);
                // LEDs from the lower to the higher lit count switched state; going from 8 lit to
                // 13 lit changes LEDs 8 to 12.
                const bool changed = j >= std::min (from, to) && j < std::max (from, to);
                // Covered needs one area holding the whole disc. Touched tests the disc shrunk by
                // half a pixel, so an area that only borders an unchanged LED is allowed.
                bool covered = false, touched = false;

                for (const auto& area : meter.repainted)
                {
                    covered = covered || area.toFloat().contains (disc);
                    touched = touched || area.toFloat().intersects (disc.reduced (0.5f));
                }

                EXPECT_EQ (covered, changed) << (leftRow ? "left " : "right ") << j;
                EXPECT_EQ (touched, changed) << (leftRow ? "left " : "right ") << j;
            }
        }

        int readoutRepaints = 0;

        for (const auto& area : meter.repainted)
        {
            // No single area may exceed the readout band's 120 by 13, which rules out repainting
            // the whole meter.
            EXPECT_LE (area.getWidth() * area.getHeight(), 120 * 13) << area.toString();

            // Any area reaching the readout band must be exactly that band.
            if (area.intersects (readoutBand))
            {
                EXPECT_EQ (area, readoutBand);
                ++readoutRepaints;
            }
        }

        EXPECT_EQ (readoutRepaints, textChanged ? 1 : 0);

        if (newLeft == oldLeft && newRight == oldRight && ! textChanged)
        {
            EXPECT_TRUE (meter.repainted.empty());
        }

        // Repainting just those areas brings the picture fully up to date.
        for (const auto& area : meter.repainted)
            repaintInto (shown, meter, area);

        // ASSERT stops at the first mismatch, since every later step would start from a wrong
        // picture.
        ASSERT_EQ (countDifferences (shown, render (meter)), 0);
    }

    // Long after the release has run out, a silent push changes nothing and repaints nothing.
    for (int i = 0; i < 60; ++i)
        meter.push (0.0f, 0.0f, 1.0 / 30.0);
    // Sixty frames release 52 dB, taking even the +3 dB left to about -49 dB. That is below -48.5
    // dB, where the readout already reads -INF and no LED lights.
    meter.repainted.clear();
    meter.push (0.0f, 0.0f, 1.0 / 30.0);
    EXPECT_TRUE (meter.repainted.empty());
}
