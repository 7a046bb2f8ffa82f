/*
 * Checks how a RoomKnob places, hit-tests, lays out and paints itself from a centre and diameter
 * given in its parent's coordinates, in both compact and large sizes, and how its mouse-wheel
 * moves are grouped into undo steps. The MixKnob and AmountKnob fixtures fix the geometry that
 * every test reads, so each expected rectangle and point follows from their constructor arguments.
 * The wheel tests drive a real DESSProcessor through a slider attachment. They also replace the
 * knob's clock with a hand-set time, so the grouping depends only on the times passed to tick.
 */
#include "kit/RoomKnob.h"
#include "kit/KnobTestFonts.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

using desskit::RoomKnob;
using sparkkit::Finish;
using sparkkit::KnobSize;

namespace
{

// Accent colour passed to every knob here; no test reads it back.
const juce::Colour accent (0xFF7FE8D9);

struct MixKnob : public RoomKnob
{
    // Compact knob centred at (178, 572) in the parent with a 22 px diameter; its bounds start at
    // 147 = 178 - 31 and 545 = 572 - 27, where (31, 27) is the local centre checked below.
    MixKnob() : RoomKnob (knobtest::fonts(), Finish::pearl, KnobSize::compact, "Mix", accent, { 178.0f, 572.0f }, 22.0f) {}
};

struct AmountKnob : public RoomKnob
{
    // Large knob centred at (168, 318) and 150 px across; its bounds start at 53 = 168 - 115 and
    // 215 = 318 - 103, giving the local centre (115, 103).
    AmountKnob() : RoomKnob (knobtest::fonts(), Finish::pearl, KnobSize::large, "Amount", accent, { 168.0f, 318.0f }, 150.0f) {}
};

// Compares each edge within a thousandth of a pixel and prints the actual rectangle on failure,
// because layout areas are floats derived by arithmetic.
void expectArea (juce::Rectangle<float> actual, juce::Rectangle<float> expected)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), 1.0e-3f) << actual.toString();
    EXPECT_NEAR (actual.getY(), expected.getY(), 1.0e-3f) << actual.toString();
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 1.0e-3f) << actual.toString();
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 1.0e-3f) << actual.toString();
}

} // namespace

//==============================================================================
TEST (RoomKnob, PlacesItselfByCentreAndDiameter)
{
    AmountKnob amount;
    // Integer bounds in parent coordinates; the local centre is the parent centre minus this
    // origin.
    EXPECT_EQ (amount.getBounds(), juce::Rectangle<int> (53, 215, 230, 224));
    EXPECT_EQ (amount.centre, juce::Point<float> (115.0f, 103.0f));
    // The base knob draws and lays out a large knob, so it shares the placement.
    EXPECT_EQ (static_cast<sparkkit::Knob&> (amount).centre, juce::Point<float> (115.0f, 103.0f));
    // The base class sees the same diameter, so its painter draws at this size.
    EXPECT_EQ (static_cast<sparkkit::Knob&> (amount).diameter, 150.0f);

    // Compact: a column as wide as the knob plus 40 px, title above and value below.
    MixKnob mix;
    EXPECT_EQ (mix.getBounds(), juce::Rectangle<int> (147, 545, 62, 55));
    EXPECT_EQ (mix.centre, juce::Point<float> (31.0f, 27.0f));
    EXPECT_EQ (mix.diameter, 22.0f);

    // The base knob's painter, captions and hit test see the compact geometry too,
    // not a default 160 px knob at the corner.
    auto& base = static_cast<sparkkit::Knob&> (mix);
    EXPECT_EQ (base.centre, juce::Point<float> (31.0f, 27.0f));
    EXPECT_EQ (base.diameter, 22.0f);
    EXPECT_EQ (base.size, KnobSize::compact);
    // Radius 11 plus a 4 px margin: 15 px right of the centre still hits, 16 px does not.
    EXPECT_TRUE (base.sparkkit::Knob::hitTest (31 + 15, 27));
    EXPECT_FALSE (base.sparkkit::Knob::hitTest (31 + 16, 27));
    // The top-left corner lies outside the small circle, so a hit here would mean the base still
    // used a default-placed knob.
    EXPECT_FALSE (base.sparkkit::Knob::hitTest (2, 2));
}

TEST (RoomKnob, HitsUpTo4PixelsOutsideItsCircle)
{
    AmountKnob amount;
    // Radius 75 plus 4: 79 px from the centre hits and 80 px misses, checked along both axes.
    EXPECT_TRUE (amount.hitTest (115 + 79, 103));
    EXPECT_FALSE (amount.hitTest (115 + 80, 103));
    EXPECT_TRUE (amount.hitTest (115, 103 + 79));
    EXPECT_FALSE (amount.hitTest (115, 103 + 80));

    MixKnob mix;
    EXPECT_TRUE (mix.hitTest (31, 27));
    EXPECT_TRUE (mix.hitTest (31, 27 - 15));
    EXPECT_FALSE (mix.hitTest (31, 27 - 16));
    EXPECT_TRUE (mix.hitTest (31 - 15, 27));
    EXPECT_FALSE (mix.hitTest (31 - 16, 27));
}

TEST (RoomKnob, CompactLayoutIsTitleAboveAndValueBelow)
{
    MixKnob mix;
    mix.setRange (0.0, 1.0);
    mix.setValue (1.0);
    // Formats 1.0 as "100 %", the value text expected below.
    mix.valueText = [] (double v)
    {
        return juce::String (juce::roundToInt (v * 100.0)) + " %";
    };

    auto layout = mix.kitLayout();
    ASSERT_EQ (layout.texts.size(), 2u);

    const auto& title = layout.texts[0];
    EXPECT_EQ (title.text, "MIX");
    // An 80 px wide box whose middle, -9 + 40 = 31, is the knob's centre x; it overhangs the 62 px
    // component on both sides.
    expectArea (title.area, { -9.0f, 1.0f, 80.0f, 14.0f });
    EXPECT_EQ (title.font, knobtest::fonts().get (true, 11.0f, 0.16f));
    EXPECT_EQ (title.justification, juce::Justification::centred);
    EXPECT_EQ (title.colour, juce::Colour (0xFFF4F4F4));

    const auto& value = layout.texts[1];
    EXPECT_EQ (value.text, "100 %");
    expectArea (value.area, { -9.0f, 41.0f, 80.0f, 13.0f });
    EXPECT_EQ (value.font, knobtest::fonts().get (false, 10.0f, 0.1f));
    EXPECT_EQ (value.colour, juce::Colour (0xFFA9ABB0));
    EXPECT_FALSE (title.halo || value.halo);

    ASSERT_EQ (layout.shapes.size(), 1u);
    // The knob circle: 20 = 31 - 11 and 16 = 27 - 11, 22 px square.
    expectArea (layout.shapes[0], { 20.0f, 16.0f, 22.0f, 22.0f });

    mix.setEnabled (false);
    // Disabled, the title takes the value's dimmer colour.
    EXPECT_EQ (mix.kitLayout().texts[0].colour, juce::Colour (0xFFA9ABB0));
}

TEST (RoomKnob, LargeLayoutIsTheBaseKnobs)
{
    AmountKnob amount;
    amount.setRange (0.0, 1.0);
    amount.setValue (0.5);
    amount.valueText = [] (double)
    {
        return juce::String ("50 %");
    };
    amount.texts.minLabel = "OFF";
    amount.texts.maxLabel = "MAX";

    const auto kit = amount.kitLayout();
    const auto base = amount.layout();
    // The large size defers to the base Knob layout, so texts and areas must match entry for
    // entry.
    ASSERT_EQ (kit.texts.size(), base.texts.size());
    ASSERT_EQ (kit.texts.size(), 5u); // title, number, unit, two end labels

    for (size_t i = 0; i < kit.texts.size(); ++i)
    {
        EXPECT_EQ (kit.texts[i].text, base.texts[i].text);
        EXPECT_EQ (kit.texts[i].area, base.texts[i].area);
    }

    // The number sits in the knob's body around the knob's own centre.
    EXPECT_TRUE (juce::Rectangle<float> (40.0f, 28.0f, 150.0f, 150.0f).contains (kit.texts[1].area));
}

TEST (RoomKnob, CompactPaintsAtItsOwnCentreWithItsTitle)
{
    MixKnob mix;
    mix.setRange (0.0, 1.0);
    mix.setValue (0.5);

    // A cleared RGB image exactly the component's size, filled dark first so that bright pixels
    // can only come from the knob or its text.
    juce::Image image (juce::Image::RGB, mix.getWidth(), mix.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xFF101010));
        // Painted straight into the image at the component's own origin, so pixel (31, 29), two
        // below the local centre, must fall inside the pearl body.
        mix.paint (g);
    }

    // The pearl body is at (31, 27), not at the base knob's default place.
    EXPECT_GT (image.getPixelAt (31, 29).getPerceivedBrightness(), 0.7f);

    int bright = 0;
    // Counts bright pixels in rows 1 to 14 across x 10 to 51, the title box clipped to the
    // component.
    for (int y = 1; y < 15; ++y)
        for (int x = 10; x < 52; ++x)
            bright += image.getPixelAt (x, y).getPerceivedBrightness() > 0.6f ? 1 : 0;
    EXPECT_GT (bright, 10); // the title's letters
}

//==============================================================================
namespace
{

/** The AMOUNT knob attached to a real processor's parameter, with a hand-driven clock. */
struct RoomKnobWheel : public testing::Test
{
    RoomKnobWheel()
    {
        // Points the knob at the processor's undo history so that a wheel burst can hold
        // checkpoints back.
        knob.undoHold = &processor.undoHistory;
        // The knob reads time through this clock, so the gaps it sees are exactly the differences
        // between the times passed to tick.
        knob.clock = [this]
        {
            return nowMs;
        };
    }

    // Sets the clock first, then sends one wheel notch of 0.1 at the knob's centre, and records
    // the parameter's normalised value afterwards.
    void tick (double atMs)
    {
        nowMs = atMs;
        const auto position = knob.centre;
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), position, {},
                                      juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                      juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                      juce::MouseInputSource::defaultTiltY, &knob, &knob, juce::Time ((juce::int64) atMs),
                                      position, juce::Time ((juce::int64) atMs), 0, false);
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = 0.1f;
        knob.mouseWheelMove (event, wheel);
        values.push_back (amount().getValue());
    }

    juce::AudioProcessorParameter& amount() { return *processor.parameters.getParameter ("amount"); }
    // The number of undo steps recorded so far.
    size_t steps() const { return processor.undoHistory.stacks.past.size(); }

    DESSProcessor processor;
    AmountKnob knob;
    // Declared after processor and knob, so both exist when it binds them and both outlive it.
    juce::SliderParameterAttachment attachment { *processor.parameters.getParameter ("amount"), knob, nullptr };
    // Start time, matching the first tick in every test.
    double nowMs = 100000.0;
    std::vector<float> values;
};

} // namespace

TEST_F (RoomKnobWheel, TicksUnder650MsApartMakeOneUndoStep)
{
    ASSERT_EQ (steps(), 0u);
    const float before = amount().getValue();

    // Four ticks 600 ms apart: the burst spans 1.8 s, but no gap reaches 650 ms.
    for (double t : { 0.0, 600.0, 1200.0, 1800.0 })
        tick (100000.0 + t);

    // Guards against a vacuous pass: had the ticks not moved the value, a single step would prove
    // nothing.
    ASSERT_GT (values.back(), before + 0.05f); // every tick moved the value
    EXPECT_EQ (steps(), 1u);

    // One undo takes the value back to where it was before the burst, both in the parameter and on
    // the attached knob.
    processor.undoHistory.undo();
    EXPECT_EQ (amount().getValue(), before);
    EXPECT_NEAR (knob.getValue(), before, 1.0e-6);
    EXPECT_EQ (processor.undoHistory.firstDifferentFromNow(), -1); // nothing further to undo

    processor.undoHistory.redo();
    EXPECT_EQ (amount().getValue(), values.back());
}

TEST_F (RoomKnobWheel, TicksOver650MsApartMakeOneStepEach)
{
    const float before = amount().getValue();

    for (double t : { 0.0, 700.0, 1400.0 })
        tick (100000.0 + t);

    // Gaps of 700 ms each exceed 650 ms, so each tick closes its own step.
    EXPECT_EQ (steps(), 3u);

    // Undoing walks back through the recorded values one tick at a time.
    processor.undoHistory.undo();
    EXPECT_EQ (amount().getValue(), values[1]);
    processor.undoHistory.undo();
    EXPECT_EQ (amount().getValue(), values[0]);
    processor.undoHistory.undo();
    EXPECT_EQ (amount().getValue(), before);
    EXPECT_NEAR (knob.getValue(), before, 1.0e-6);
}

TEST_F (RoomKnobWheel, ANewBurstAfterAPauseIsANewStep)
{
    const float before = amount().getValue();

    tick (100000.0);
    tick (100300.0);
    tick (101300.0); // a pause of a second starts the second burst
    tick (101500.0);
    // Gaps of 300, 1000 and 200 ms: only the 1000 ms gap starts a new step.
    EXPECT_EQ (steps(), 2u);

    processor.undoHistory.undo();
    EXPECT_EQ (amount().getValue(), values[1]);
    processor.undoHistory.undo();
    EXPECT_EQ (amount().getValue(), before);

    // The hold is released after every tick.
    EXPECT_EQ (processor.undoHistory.suppressCount.load(), 0);
}

TEST_F (RoomKnobWheel, WithoutAnUndoHistoryEveryTickIsTheSlidersOwnGesture)
{
    // With no history to hold, the wheel path must not depend on one.
    knob.undoHold = nullptr;

    for (double t : { 0.0, 100.0, 200.0 })
        tick (100000.0 + t);

    // Nothing holds the gestures back: each tick checkpoints on its own.
    EXPECT_EQ (steps(), 3u);
}
