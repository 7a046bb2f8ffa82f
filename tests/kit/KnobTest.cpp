/*
 * Tests knobLayout, which turns a finish, size, centre, diameter, caption texts and state into
 * positioned text items and knob shapes, and tests the Knob component built on it. The layout
 * tests derive each expected text box from the body radius R and the number height K, so a change
 * in KnobGeometry shows up here as well. The component tests cover the bounds computed from a
 * centre, the hit area, the slider set-up, drag speed, popup clicks, the reported state, and
 * painting. Mouse handlers are driven with hand-made events, and TestKnob lets a test decide what
 * the pointer is over or pressing.
 */
#include "kit/Knob.h"
#include "kit/Inks.h"
#include "kit/KnobGeometry.h"
#include "kit/KnobLayout.h"
#include "kit/KnobTestFonts.h"

#include <gtest/gtest.h>

using sparkkit::Finish;
using sparkkit::Knob;
using sparkkit::KnobGeometry;
using sparkkit::KnobSize;
using sparkkit::KnobTexts;
using sparkkit::State;

namespace
{

// The accent given to every layout and knob; the press colours checked below are derived from it.
const juce::Colour accent (0xFF7FE8D9);
// Dark ink for text on the light pearl body, passed in as the layout's inside-text colour.
const juce::Colour pearlInk (0xFF1D1F24);

// Prints the actual rectangle with each failing coordinate, which shows which side of a text box
// moved.
void expectArea (juce::Rectangle<float> actual, juce::Rectangle<float> expected)
{
    constexpr float tolerance = 1.0e-3f;
    EXPECT_NEAR (actual.getX(), expected.getX(), tolerance) << actual.toString();
    EXPECT_NEAR (actual.getY(), expected.getY(), tolerance) << actual.toString();
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), tolerance) << actual.toString();
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), tolerance) << actual.toString();
}

// Keeps only the strings, in order, so that one comparison checks which caption lines exist, their
// order, and their upper-casing.
juce::StringArray textsOf (const sparkkit::Layout& layout)
{
    juce::StringArray texts;

    for (const auto& item : layout.texts)
        texts.add (item.text);

    return texts;
}

// The 150 px large pearl knob centred at (115, 103) with the title "Amount" and no detail or end
// labels, so only the title and value lines can appear.
sparkkit::Layout pearlLarge (const juce::String& value, const State& state = {})
{
    KnobTexts texts;
    texts.title = "Amount";
    texts.value = value;
    return sparkkit::knobLayout (knobtest::fonts(), Finish::pearl, KnobSize::large, { 115.0f, 103.0f }, 150.0f, texts,
                                 state, accent, pearlInk);
}

/** Stands in for the mouse, which a test cannot move: what the real mouse would
    report as over and pressed. */
struct TestKnob : public Knob
{
    using Knob::Knob;
    // The tests set these by hand to say whether the pointer is over or holding the knob.
    bool over = false, pressed = false;
    bool pointerOver() const override { return over; }
    bool pointerDown() const override { return pressed; }
};

// downAt becomes the mouse-down position, and the event time doubles as the down time. The event
// counts one click, and it is flagged as dragged exactly when position differs from downAt.
juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods,
                             juce::Point<float> downAt)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &target, &target, now, downAt, now, 1, position != downAt };
}

} // namespace

//==============================================================================
TEST (KnobLayout, LargePearlSplitsTheValueIntoNumberAndUnitInsideTheBody)
{
    // The fields are given in the order title, value, detail, minimum label and maximum label, as
    // the expected output below shows.
    KnobTexts texts { "Amount", "12.5 dB", "smooth", "off", "max" };
    const auto layout = sparkkit::knobLayout (knobtest::fonts(), Finish::pearl, KnobSize::large, { 115.0f, 103.0f }, 150.0f,
                                              texts, {}, accent, pearlInk);

    // Every caption is upper-cased, and the value is split at its space into a number and a unit
    // line.
    ASSERT_EQ (textsOf (layout), juce::StringArray ({ "AMOUNT", "12.5", "DB", "SMOOTH", "OFF", "MAX" }));

    // 65 × 150 / 160, the pearl disc radius at this diameter.
    const float R = 60.9375f; // the pearl disc of a 150 px knob
    // 24.375, the number's full font height on a large knob.
    const float K = 0.4f * R;
    const auto& title = layout.texts[0];
    const auto& number = layout.texts[1];
    const auto& unit = layout.texts[2];
    const auto& detail = layout.texts[3];

    // The title spans the whole 230 px width that Knob::boundsFor gives a 150 px large knob.
    expectArea (title.area, { 0.0f, 2.0f, 230.0f, 16.5f });
    EXPECT_EQ (title.font, knobtest::fonts().get (true, 12.5f, 0.18f));
    EXPECT_EQ (title.colour, sparkkit::inks().text);
    EXPECT_TRUE (title.halo);

    // The number stands 0.75K above the centre when a unit line follows it.
    expectArea (number.area, { 115.0f - 0.9f * R, 103.0f - 0.75f * K, 1.8f * R, 1.2f * K });
    EXPECT_EQ (number.font, knobtest::fonts().get (true, K, 0.0f));
    EXPECT_EQ (number.colour, pearlInk);
    EXPECT_TRUE (number.halo);
    EXPECT_EQ (number.haloColour, juce::Colours::white.withAlpha (0.35f)); // dark ink on a light body

    // The unit's top is at 103 + 0.45 × 24.375 = 113.97, exactly where the number's box ends, so
    // the two lines abut without overlapping.
    expectArea (unit.area, { 115.0f - 0.8f * R, 103.0f + 0.45f * K, 1.6f * R, 12.0f });
    EXPECT_EQ (unit.font, knobtest::fonts().get (true, 10.0f, 0.16f));
    EXPECT_EQ (unit.colour, pearlInk.withAlpha (0.75f));

    // 103 + 75 + 6: six pixels under the knob's outer edge.
    expectArea (detail.area, { 0.0f, 184.0f, 230.0f, 14.0f });
    EXPECT_EQ (detail.colour, sparkkit::inks().label);

    // The minimum label ends at 56.5, six pixels left of x = 62.5. The maximum label starts six
    // pixels right of x = 167.5. Both labels are centred on y = 103 + 64.5, mirrored about the
    // knob's centre.
    expectArea (layout.texts[4].area, { 115.0f - 52.5f - 62.0f, 103.0f + 64.5f - 6.0f, 56.0f, 12.0f });
    EXPECT_EQ (layout.texts[4].justification, juce::Justification::centredRight);
    expectArea (layout.texts[5].area, { 115.0f + 52.5f + 6.0f, 161.5f, 56.0f, 12.0f });
    EXPECT_EQ (layout.texts[5].justification, juce::Justification::centredLeft);

    // The knob's square (centre ± 75) is the only shape the layout returns.
    ASSERT_EQ (layout.shapes.size(), 1u);
    expectArea (layout.shapes[0], { 40.0f, 28.0f, 150.0f, 150.0f });
}

TEST (KnobLayout, MediumPearlUsesItsOwnSizes)
{
    // d = 90: s = 0.5625, c = 1.18, so the track is 2.655 wide at radius 41.985
    // and the disc's radius is 35.3475.
    KnobTexts texts { "Mix", "40 %", "wet", "dry", "wet" };
    const juce::Point<float> centre (100.0f, 100.0f);
    const auto layout = sparkkit::knobLayout (knobtest::fonts(), Finish::pearl, KnobSize::medium, centre, 90.0f,
                                              texts, {}, accent, pearlInk);
    ASSERT_EQ (textsOf (layout), juce::StringArray ({ "MIX", "40", "%", "WET", "DRY", "WET" }));

    // On a medium knob the number height is 0.56R (19.79) rather than 0.4R, and r is half the
    // diameter.
    const float R = 35.3475f, K = 0.56f * R, r = 45.0f;
    expectArea (layout.texts[0].area, { 100.0f - r - 40.0f, 100.0f - r - 21.0f, 170.0f, 15.0f });
    EXPECT_EQ (layout.texts[0].font, knobtest::fonts().get (true, 11.0f, 0.18f));
    expectArea (layout.texts[1].area, { 100.0f - 0.9f * R, 100.0f - 0.75f * K, 1.8f * R, 1.2f * K });
    EXPECT_EQ (layout.texts[1].font, knobtest::fonts().get (true, K, 0.0f));
    EXPECT_EQ (layout.texts[2].font, knobtest::fonts().get (true, 8.0f, 0.16f));
    // The detail sits three pixels under the knob's edge, and unlike on the large knob its font is
    // not bold.
    expectArea (layout.texts[3].area, { 100.0f - r - 40.0f, 100.0f + r + 3.0f, 170.0f, 12.0f });
    EXPECT_EQ (layout.texts[3].font, knobtest::fonts().get (false, 9.5f, 0.14f));
    EXPECT_EQ (layout.texts[4].font, knobtest::fonts().get (false, 8.5f, 0.1f));
}

// Without a space, the value stays whole and moves from 0.75K to 0.6K above the centre, which
// centres its 1.2K-tall box exactly on the centre line.
TEST (KnobLayout, AValueWithoutASpaceIsOneNumberSetHigherWithNoUnitLine)
{
    const auto layout = pearlLarge ("50%");
    ASSERT_EQ (textsOf (layout), juce::StringArray ({ "AMOUNT", "50%" }));

    const float K = 0.4f * 60.9375f;
    EXPECT_NEAR (layout.texts[1].area.getY(), 103.0f - 0.6f * K, 1.0e-3f);
    EXPECT_NEAR (layout.texts[1].area.getHeight(), 1.2f * K, 1.0e-3f);
}

// The number may take 1.3R, about 79.2 px, of width before its font shrinks.
TEST (KnobLayout, AWideNumberShrinksToFitButNotBelow55Percent)
{
    const float R = 60.9375f;
    const float K = 0.4f * R;
    const float allowed = 1.3f * R;

    // "50" fits as it is.
    EXPECT_FLOAT_EQ (pearlLarge ("50 %").texts[1].font.getHeight(), K);

    // A somewhat wide number shrinks exactly to the allowed width.
    const auto somewhat = pearlLarge ("8888888 Hz").texts[1];
    // The shrunk height must fall strictly between the floor of 0.55K (13.41) and the full K
    // (24.38).
    ASSERT_LT (somewhat.font.getHeight(), K);
    ASSERT_GT (somewhat.font.getHeight(), 0.55f * K);
    // A fresh font at the chosen height measures the number itself, which must land within half a
    // pixel of the allowed width.
    EXPECT_NEAR (knobtest::fonts().get (true, somewhat.font.getHeight(), 0.0f).getStringWidthFloat ("8888888"), allowed, 0.5f);

    // A very wide one stops at 55 % and overflows.
    const auto huge = pearlLarge ("888888888888888888 Hz").texts[1];
    // At the floor the height stays at 0.55K, and the text is left wider than allowed rather than
    // being shrunk further.
    EXPECT_FLOAT_EQ (huge.font.getHeight(), 0.55f * K);
    EXPECT_GT (huge.font.getStringWidthFloat (huge.text), allowed);
}

TEST (KnobLayout, InsideNumberColourFollowsTheState)
{
    State pressed;
    pressed.down = true;
    State disabled;
    disabled.disabled = true;

    // With the dark pearl ink, a press darkens the accent by 0.45. The unit line keeps its 0.75
    // alpha on top of that colour.
    EXPECT_EQ (pearlLarge ("50 %", pressed).texts[1].colour, accent.darker (0.45f));
    EXPECT_EQ (pearlLarge ("50 %", pressed).texts[2].colour, accent.darker (0.45f).withAlpha (0.75f));
    // Disabled replaces the ink with the dim ink on both the number and the title.
    EXPECT_EQ (pearlLarge ("50 %", disabled).texts[1].colour, sparkkit::inks().dim);
    EXPECT_EQ (pearlLarge ("50 %", disabled).texts[0].colour, sparkkit::inks().dim); // the title greys out too

    // On a dark body (light ink) a press blends the accent toward white instead, with a dark halo.
    KnobTexts texts { "Amount", "50 %", {}, {}, {} };
    // Glass is given the light text ink, so the press colour comes from the light-ink branch.
    const auto glass = sparkkit::knobLayout (knobtest::fonts(), Finish::glass, KnobSize::large, { 115.0f, 103.0f }, 150.0f,
                                             texts, pressed, accent, sparkkit::inks().text);
    EXPECT_EQ (glass.texts[1].colour, accent.interpolatedWith (juce::Colours::white, 0.35f));
    EXPECT_EQ (glass.texts[1].haloColour, juce::Colours::black.withAlpha (0.42f));
    // Only the alpha is compared, and it goes through a Colour so that both sides round 0.7 to the
    // same 8-bit value.
    EXPECT_EQ (glass.texts[2].colour.getAlpha(), juce::Colours::black.withAlpha (0.7f).getAlpha());
}

TEST (KnobLayout, EachFinishPlacesTheValueBelowOrInsideItsOwnBody)
{
    // Where the number's box starts, for a 150 px large knob centred at (115, 103).
    const float r = 75.0f;
    // The body radius of a finish at 150 px large, used to work out where each inside number's box
    // starts.
    const auto disc = [] (Finish f)
    {
        return KnobGeometry::make (f, 150.0f, KnobSize::large).discRadius;
    };
    // For glassPearl the number sits inside the inner face, so the face radius takes the disc's
    // place in the K = 0.4 × radius formula.
    const float face = KnobGeometry::make (Finish::glassPearl, 150.0f, KnobSize::large).faceRadius;

    struct Case
    {
        Finish finish;
        float top;
        float height;
        bool halo;
    };
    // Dark and pill put a 20 px value box three pixels under the knob, at 181. Outline scales its
    // number by 0.17 of the diameter rather than by a body radius. Outline's number alone has no
    // halo.
    const Case cases[] = {
        { Finish::dark, 103.0f + r + 3.0f, 20.0f, true },
        { Finish::pill, 103.0f + r + 3.0f, 20.0f, true },
        { Finish::outline, 103.0f - 0.75f * 0.17f * 150.0f, 1.2f * 0.17f * 150.0f, false },
        { Finish::glass, 103.0f - 0.75f * 0.4f * disc (Finish::glass), 1.2f * 0.4f * disc (Finish::glass), true },
        { Finish::pearl, 103.0f - 0.75f * 0.4f * disc (Finish::pearl), 1.2f * 0.4f * disc (Finish::pearl), true },
        { Finish::glassPearl, 103.0f - 0.75f * 0.4f * face, 1.2f * 0.4f * face, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.finish);
        // A detail text is included so the last line can be checked for each finish.
        KnobTexts texts { "Amount", "50 %", "firm", {}, {} };
        const auto layout = sparkkit::knobLayout (knobtest::fonts(), c.finish, KnobSize::large, { 115.0f, 103.0f }, 150.0f,
                                                  texts, {}, accent, juce::Colours::transparentBlack);

        // Only the finishes that put the value below the knob keep "50 %" as one line; the others
        // split it into number and unit.
        const bool below = c.finish == Finish::dark || c.finish == Finish::pill;
        ASSERT_EQ (textsOf (layout), below ? juce::StringArray ({ "AMOUNT", "50 %", "FIRM" })
                                           : juce::StringArray ({ "AMOUNT", "50", "%", "FIRM" }));
        EXPECT_NEAR (layout.texts[1].area.getY(), c.top, 1.0e-3f);
        EXPECT_NEAR (layout.texts[1].area.getHeight(), c.height, 1.0e-3f);
        EXPECT_EQ (layout.texts[1].halo, c.halo);

        // The detail line sits under the value below the knob, or just under the knob.
        EXPECT_NEAR (layout.texts.back().area.getY(), below ? c.top + 19.0f : 103.0f + r + 6.0f, 1.0e-3f);
    }
}

// Compact keeps only the title and the value on one row, and the detail and end labels are
// dropped.
TEST (KnobLayout, CompactPutsTheTitleLeftAndTheValueRight)
{
    KnobTexts texts { "Mix", "100 %", "ignored detail", "off", "max" };
    const auto layout = sparkkit::knobLayout (knobtest::fonts(), Finish::pearl, KnobSize::compact, { 60.0f, 12.0f }, 22.0f,
                                              texts, {}, accent, pearlInk);

    ASSERT_EQ (textsOf (layout), juce::StringArray ({ "MIX", "100 %" }));
    // The title's right edge is at 43, six pixels left of the disc's edge at 49. The value starts
    // six pixels right of 71. Both 14 px boxes are centred on y = 12.
    expectArea (layout.texts[0].area, { 60.0f - 11.0f - 52.0f, 5.0f, 46.0f, 14.0f });
    EXPECT_EQ (layout.texts[0].justification, juce::Justification::centredRight);
    EXPECT_EQ (layout.texts[0].colour, sparkkit::inks().label);
    EXPECT_EQ (layout.texts[0].font, knobtest::fonts().get (true, 10.5f, 0.16f));
    expectArea (layout.texts[1].area, { 60.0f + 11.0f + 6.0f, 5.0f, 52.0f, 14.0f });
    EXPECT_EQ (layout.texts[1].justification, juce::Justification::centredLeft);
    EXPECT_EQ (layout.texts[1].font, knobtest::fonts().get (false, 10.5f, 0.06f));
    EXPECT_FALSE (layout.texts[0].halo || layout.texts[1].halo);
    ASSERT_EQ (layout.shapes.size(), 1u);
    // The 22 px square centred on (60, 12).
    expectArea (layout.shapes[0], { 49.0f, 1.0f, 22.0f, 22.0f });
}

//==============================================================================
TEST (Knob, BoundsHoldTheKnobAndItsCaptions)
{
    // The large bounds put the centre at (115, 103) of a 230 × 224 box, which matches the layout
    // tests. Compact uses a 138 × 24 box with its centre at (65, 12).
    EXPECT_EQ (Knob::boundsFor (KnobSize::large, { 168.0f, 318.0f }, 150.0f), juce::Rectangle<int> (53, 215, 230, 224));
    EXPECT_EQ (Knob::boundsFor (KnobSize::compact, { 178.0f, 572.0f }, 22.0f), juce::Rectangle<int> (113, 560, 138, 24));
    // Fractions widen outward: the start is floored, the end ceiled.
    EXPECT_EQ (Knob::boundsFor (KnobSize::medium, { 100.5f, 50.25f }, 60.0f), juce::Rectangle<int> (30, -3, 141, 106));
}

// Hits reach the radius plus four pixels: 75 + 4 = 79 counts and 80 does not, on both axes.
TEST (Knob, HitsUpTo4PixelsOutsideItsCircle)
{
    Knob knob (knobtest::fonts(), Finish::pearl, KnobSize::large, "Amount", accent);
    knob.setBounds (0, 0, 230, 224);
    // centre and diameter are set by hand, because the hit test measures from them rather than
    // from the bounds.
    knob.centre = { 115.0f, 103.0f };
    knob.diameter = 150.0f;

    EXPECT_TRUE (knob.hitTest (115, 103));
    EXPECT_TRUE (knob.hitTest (115 + 79, 103));
    EXPECT_FALSE (knob.hitTest (115 + 80, 103));
    EXPECT_TRUE (knob.hitTest (115, 103 - 79));
    EXPECT_FALSE (knob.hitTest (115, 103 - 80));
    // The corner is about 147 px from the centre, well past 79, although it is inside the
    // component.
    EXPECT_FALSE (knob.hitTest (2, 2)); // a corner of its bounds is not the knob
}

TEST (Knob, IsSetUpAsARotaryControlWithoutTextBox)
{
    Knob large (knobtest::fonts(), Finish::pearl, KnobSize::large, "Amount", accent);
    Knob compact (knobtest::fonts(), Finish::pearl, KnobSize::compact, "Mix", accent);

    EXPECT_EQ (large.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (large.getTextBoxPosition(), juce::Slider::NoTextBox);
    // The travel runs from 225° to 495°, clockwise from twelve o'clock, which is a 270° sweep with
    // the gap at the bottom.
    EXPECT_NEAR (large.getRotaryParameters().startAngleRadians, 1.25f * juce::MathConstants<float>::pi, 1.0e-6f);
    EXPECT_NEAR (large.getRotaryParameters().endAngleRadians, 2.75f * juce::MathConstants<float>::pi, 1.0e-6f);
    EXPECT_TRUE (large.getRotaryParameters().stopAtEnd);
    EXPECT_EQ (large.getName(), "Amount");
    EXPECT_EQ (large.getTitle(), "Amount");
    EXPECT_EQ (large.texts.title, "Amount");
    EXPECT_TRUE (large.getWantsKeyboardFocus());

    // A full sweep takes 260 px of drag on the large knob and 160 px on the compact one.
    for (auto* knob : { &large, &compact })
    {
        knob->setBounds (0, 0, 230, 224);
        knob->setRange (0.0, 1.0);
        knob->setValue (0.0);
        const juce::Point<float> start (100.0f, 100.0f);
        knob->mouseDown (mouseEvent (*knob, start, juce::ModifierKeys::leftButtonModifier, start));
        knob->mouseDrag (mouseEvent (*knob, start.translated (0.0f, -80.0f), juce::ModifierKeys::leftButtonModifier, start));
        EXPECT_NEAR (knob->getValue(), knob == &large ? 80.0 / 260.0 : 80.0 / 160.0, 1.0e-9);
        // The release ends the drag gesture started by mouseDown.
        knob->mouseUp (mouseEvent (*knob, start.translated (0.0f, -80.0f), {}, start));
    }
}

// A right click or a ctrl-click opens the popup instead of dragging, and it must not show the
// hover or pressed look while it is held.
TEST (Knob, APopupClickNeverMovesTheValueAndShowsNoTouch)
{
    TestKnob knob (knobtest::fonts(), Finish::pearl, KnobSize::large, "Amount", accent);
    knob.setBounds (0, 0, 230, 224);
    knob.centre = { 115.0f, 103.0f };
    knob.diameter = 150.0f;
    knob.setRange (0.0, 1.0);
    knob.setValue (0.5);

    int popups = 0;
    // Counts the popup callbacks, so the test can check that each popup click fires once and a
    // plain left click fires none.
    knob.onPopup = [&popups]
    {
        ++popups;
    };

    // far is 85 px right and 93 px up from down, which is enough to move the value visibly if the
    // drag were applied.
    const juce::Point<float> down (115.0f, 103.0f), far (200.0f, 10.0f);

    for (auto mods : { juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                       juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier) })
    {
        SCOPED_TRACE (mods.getRawFlags());
        const int before = popups;

        // The real mouse reports the knob as hovered and pressed for the whole click.
        knob.over = knob.pressed = true;
        knob.mouseDown (mouseEvent (knob, down, mods, down));
        // The popup fires on the press itself, not on the release.
        EXPECT_EQ (popups, before + 1);
        // Hover and press are suppressed even though pointerOver and pointerDown report true.
        EXPECT_FALSE (knob.state().hover);
        EXPECT_FALSE (knob.state().down);

        knob.mouseDrag (mouseEvent (knob, far, mods, down));
        EXPECT_EQ (knob.getValue(), 0.5);
        EXPECT_FALSE (knob.state().hover);

        knob.pressed = false;
        knob.mouseUp (mouseEvent (knob, far, {}, down));
        EXPECT_EQ (knob.getValue(), 0.5);
        EXPECT_FALSE (knob.popupClick.isActive());
        // Once the popup click is over, state() follows pointerOver again.
        EXPECT_TRUE (knob.state().hover); // after the release the hover look returns
    }

    // The same gesture with the left button does move the value and shows the press.
    knob.pressed = true;
    knob.mouseDown (mouseEvent (knob, down, juce::ModifierKeys::leftButtonModifier, down));
    EXPECT_TRUE (knob.state().down);
    knob.mouseDrag (mouseEvent (knob, down.translated (0.0f, -26.0f), juce::ModifierKeys::leftButtonModifier, down));
    EXPECT_NEAR (knob.getValue(), 0.6, 1.0e-9);
    knob.pressed = false;
    knob.mouseUp (mouseEvent (knob, down.translated (0.0f, -26.0f), {}, down));
    // Still two: the left-button gesture did not raise a popup.
    EXPECT_EQ (popups, 2);
}

TEST (Knob, StateReportsDisabledAndLearning)
{
    TestKnob knob (knobtest::fonts(), Finish::pearl, KnobSize::large, "Amount", accent);
    EXPECT_FALSE (knob.state().disabled);
    EXPECT_FALSE (knob.state().learning);

    knob.setEnabled (false);
    // learning is a plain field that state() reads directly.
    knob.learning = true;
    EXPECT_TRUE (knob.state().disabled);
    EXPECT_TRUE (knob.state().learning);
}

TEST (Knob, LayoutTakesTheCurrentValueAndDetailTexts)
{
    Knob knob (knobtest::fonts(), Finish::pearl, KnobSize::large, "Amount", accent);
    knob.centre = { 115.0f, 103.0f };
    knob.diameter = 150.0f;
    knob.setRange (0.0, 1.0);
    knob.setValue (0.25);
    knob.texts.minLabel = "Off";
    knob.texts.maxLabel = "Max";
    knob.valueText = [] (double v)
    {
        return juce::String (juce::roundToInt (v * 100.0)) + " %";
    };
    knob.detailText = [] (double v)
    {
        return v < 0.3 ? "light" : "firm";
    };

    // 0.25 formats to "25 %", which is split into "25" and "%"; the detail function gives "light"
    // below 0.3.
    EXPECT_EQ (textsOf (knob.layout()), juce::StringArray ({ "AMOUNT", "25", "%", "LIGHT", "OFF", "MAX" }));

    knob.setValue (0.75);
    EXPECT_EQ (textsOf (knob.layout()), juce::StringArray ({ "AMOUNT", "75", "%", "FIRM", "OFF", "MAX" }));
}

TEST (Knob, PaintsTheKnobAndItsCaptions)
{
    Knob knob (knobtest::fonts(), Finish::pearl, KnobSize::large, "Amount", accent);
    knob.setBounds (0, 0, 230, 224);
    knob.centre = { 115.0f, 103.0f };
    knob.diameter = 150.0f;
    knob.setRange (0.0, 1.0);
    knob.setValue (0.5);

    // A near-black background, so any pixel brighter than 0.6 must come from the knob or its
    // captions.
    const auto background = juce::Colour (0xFF101010);
    juce::Image image (juce::Image::RGB, 230, 224, true);
    {
        juce::Graphics g (image);
        g.fillAll (background);
        knob.paint (g);
    }

    // Counts the bright pixels inside an area of the painted image.
    const auto inked = [&] (juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y).getPerceivedBrightness() > 0.6f ? 1 : 0;
        return count;
    };

    // The title's bright letters above the knob, the pearl body in the middle.
    EXPECT_GT (inked ({ 80, 2, 70, 17 }), 20);
    // The point is 57 px below the centre, within the 60.94 px pearl disc.
    EXPECT_GT (image.getPixelAt (115, 160).getPerceivedBrightness(), 0.7f);

    // With no value text set, the knob's middle is bare pearl; with one, the number darkens it.
    const auto darkInMiddle = [&]
    {
        int count = 0;
        for (int y = 90; y < 110; ++y)
            for (int x = 95; x < 135; ++x)
                count += image.getPixelAt (x, y).getPerceivedBrightness() < 0.35f ? 1 : 0;
        return count;
    };
    EXPECT_EQ (darkInMiddle(), 0);

    // The next paint goes onto the same image, so the background is filled again first; otherwise
    // pixels from the earlier paint would remain.
    knob.valueText = [] (double)
    {
        return juce::String ("50 %");
    };
    {
        juce::Graphics g (image);
        g.fillAll (background);
        knob.paint (g);
    }
    EXPECT_GT (darkInMiddle(), 20);
}
