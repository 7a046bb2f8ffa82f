/*
 * Checks desskit::ChoiceKeys, a horizontal strip of equal segments with one of them selected,
 * through its mouse, keyboard, tooltip, hover and paint behaviour. VoiceRow builds a 150 px strip
 * with three labels, so each segment is 50 px wide, and records every onChange index and every
 * onPopup call. Most tests compare those records after synthesised clicks, where a click is a
 * mouseDown followed by a mouseUp and the release position picks the segment. The paint tests
 * render at display scale 2 and compare the pixels against a redraw built from the strip's own
 * kitLayout.
 */
#include "kit/ChoiceKeys.h"
#include "kit/KitTestImages.h"

#include <gtest/gtest.h>

namespace
{

const juce::Colour teal { 0xFF7FE8D9 };

// Built once, on the first call, and shared by every row; the static keeps the fonts alive for
// rows that hold the reference.
const sparkkit::KitFonts& fonts()
{
    static const auto embedded = veduv::Fonts::fromEmbeddedResources();
    return embedded;
}

/** The editor's VOICE row, 150 px wide (segments of 50 px), counting what it reports. */
struct VoiceRow
{
    explicit VoiceRow (juce::StringArray labels = { "LOW", "HIGH", "AIR" })
        : row (fonts(), sparkkit::Finish::pearl, "Voice", std::move (labels), teal)
    {
        // 150 by 30 px, so segment i spans x from 50 i to 50 i + 50.
        row.setBounds (0, 0, 150, 30);
        row.setVisible (true);
        // Records each reported change, so tests can check both whether something was sent and
        // what was sent.
        row.onChange = [this] (int index)
        {
            changes.push_back (index);
        };
        row.onPopup = [this]
        {
            ++popups;
        };
    }

    // upY defaults to the vertical middle; the up event also carries the down position as its
    // mouse-down point.
    void click (float downX, float upX, juce::ModifierKeys mods = kittest::leftButton, float upY = 15.0f)
    {
        row.mouseDown (kittest::mouseEvent (row, { downX, 15.0f }, mods));
        row.mouseUp (kittest::mouseEvent (row, { upX, upY }, mods, { downX, 15.0f }));
    }

    desskit::ChoiceKeys row;
    std::vector<int> changes;
    int popups = 0;
};

juce::Image paintRow (juce::Component& row)
{
    // An image twice the component's size: 300 by 60 for the default row.
    return kittest::render (row.getWidth(), row.getHeight(), 2.0f, [&] (juce::Graphics& g)
                            {
                                row.paintEntireComponent (g, false);
                            });
}

} // namespace

TEST (KitSegmented, IsNamedFocusableAndShowsAPointingHand)
{
    VoiceRow voice;
    EXPECT_EQ (voice.row.getName(), "Voice");
    EXPECT_EQ (voice.row.getTitle(), "Voice");
    EXPECT_TRUE (voice.row.getWantsKeyboardFocus());
    EXPECT_TRUE (voice.row.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (voice.row.getSelected(), 0);
    EXPECT_EQ (voice.row.getHovered(), -1);
}

TEST (KitSegmented, SegmentOfAPosition)
{
    VoiceRow voice;
    // Positions map to floor(x / 50) and clamp at both ends: 49.9 is segment 0, 50.0 is segment 1,
    // 150 and 400 stay at 2, and negatives stay at 0.
    const std::pair<float, int> table[] { { 0.0f, 0 }, { 49.9f, 0 }, { 50.0f, 1 }, { 99.9f, 1 }, { 100.0f, 2 }, { 149.9f, 2 }, { 150.0f, 2 }, { 400.0f, 2 }, { -0.5f, 0 }, { -80.0f, 0 } };
    for (const auto& [x, index] : table)
        EXPECT_EQ (voice.row.segmentAt (x), index) << x;

    voice.row.setBounds (0, 0, 0, 30);
    // With zero width there is nothing to divide, and the answer is 0.
    EXPECT_EQ (voice.row.segmentAt (10.0f), 0) << "a strip without width";
}

TEST (KitSegmented, ClickPicksASegmentAndReportsIt)
{
    VoiceRow voice;
    voice.click (120.0f, 120.0f);
    EXPECT_EQ (voice.row.getSelected(), 2);
    EXPECT_EQ (voice.changes, (std::vector<int> { 2 }));

    // The release decides: pressed on one segment, released on another.
    voice.click (120.0f, 60.0f);
    // Pressed on segment 2 at 120 and released on segment 1 at 60: the release wins.
    EXPECT_EQ (voice.row.getSelected(), 1);
    EXPECT_EQ (voice.changes, (std::vector<int> { 2, 1 }));
}

TEST (KitSegmented, ClickingTheSelectedSegmentSendsNothing)
{
    VoiceRow voice;
    voice.row.setSelected (1);
    // Both the plain click and the drag release inside segment 1, which is already selected.
    voice.click (75.0f, 75.0f);
    voice.click (55.0f, 95.0f);
    EXPECT_EQ (voice.row.getSelected(), 1);
    EXPECT_TRUE (voice.changes.empty());
}

TEST (KitSegmented, ReleaseOutsideTheStripSelectsNothing)
{
    VoiceRow voice;

    // Releases right of the strip, above it, on its bottom edge and on its right edge all count as
    // outside, even though segmentAt (150) returns 2.
    for (const auto& up : { juce::Point<float> (160.0f, 15.0f), juce::Point<float> (120.0f, -3.0f),
                            juce::Point<float> (120.0f, 30.0f), juce::Point<float> (150.0f, 15.0f) })
    {
        SCOPED_TRACE (up.toString());
        voice.click (120.0f, up.x, kittest::leftButton, up.y);
    }

    EXPECT_EQ (voice.row.getSelected(), 0);
    EXPECT_TRUE (voice.changes.empty());

    // A disabled strip takes no clicks at all.
    voice.row.setEnabled (false);
    voice.click (120.0f, 120.0f);
    EXPECT_EQ (voice.row.getSelected(), 0);
    EXPECT_TRUE (voice.changes.empty());
}

// Left and right are consumed even when they cannot move, so the host never receives them at the
// ends; up, down and letters pass through.
TEST (KitSegmented, ArrowKeysStepAndAreConsumedEvenAtTheEnds)
{
    struct Case
    {
        int from;
        int key;
        bool consumed;
        int to;
    };
    const Case cases[] {
        { 0, juce::KeyPress::leftKey, true, 0 },
        { 2, juce::KeyPress::rightKey, true, 2 },
        { 0, juce::KeyPress::rightKey, true, 1 },
        { 1, juce::KeyPress::rightKey, true, 2 },
        { 2, juce::KeyPress::leftKey, true, 1 },
        { 1, juce::KeyPress::upKey, false, 1 },
        { 1, juce::KeyPress::downKey, false, 1 },
        { 1, 'a', false, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " key " + juce::String (c.key));
        VoiceRow voice;
        voice.row.setSelected (c.from);
        EXPECT_EQ (voice.row.keyPressed (juce::KeyPress (c.key)), c.consumed);
        EXPECT_EQ (voice.row.getSelected(), c.to);
        // A change is reported only when the selection actually moved.
        EXPECT_EQ (voice.changes, c.to != c.from ? std::vector<int> { c.to } : std::vector<int> {});
    }
}

TEST (KitSegmented, PopupClickOpensTheMenuAndNeverChangesTheChoice)
{
    // Both a right-button click and a ctrl-click count as the popup gesture.
    for (auto mods : { kittest::rightButton, kittest::ctrlClick })
    {
        SCOPED_TRACE (mods.getRawFlags());
        VoiceRow voice;

        voice.click (20.0f, 20.0f, mods);   // on the selected segment
        voice.click (20.0f, 120.0f, mods);  // released over another one
        // None of the three popup clicks changes the choice, whichever segment they press or
        // release on.
        voice.click (120.0f, 120.0f, mods); // wholly on another one
        EXPECT_EQ (voice.popups, 3);
        EXPECT_EQ (voice.row.getSelected(), 0);
        EXPECT_TRUE (voice.changes.empty());

        // The next ordinary click picks again.
        voice.click (120.0f, 120.0f);
        EXPECT_EQ (voice.changes, (std::vector<int> { 2 }));
        EXPECT_EQ (voice.popups, 3);
    }
}

TEST (KitSegmented, TooltipFollowsTheSegmentWithTheGeneralOneAsFallback)
{
    VoiceRow voice;
    voice.row.setTooltip ("VOICE\nWhere the esses sit.");
    // Two entries for three segments: the empty entry and the missing one both fall back to the
    // general tooltip.
    voice.row.tips = { "LOW\nDeeper voices.", "" }; // no tip of its own for HIGH (empty) or AIR (missing)

    EXPECT_EQ (voice.row.tooltipAt ({ 10.0f, 15.0f }), "LOW\nDeeper voices.");
    EXPECT_EQ (voice.row.tooltipAt ({ 60.0f, 15.0f }), "VOICE\nWhere the esses sit.");
    EXPECT_EQ (voice.row.tooltipAt ({ 140.0f, 15.0f }), "VOICE\nWhere the esses sit.");

    voice.row.tips = { "LOW\nDeeper voices.", "HIGH\nMost voices.", "AIR\nThe top only." };
    EXPECT_EQ (voice.row.tooltipAt ({ 60.0f, 15.0f }), "HIGH\nMost voices.");
    EXPECT_EQ (voice.row.tooltipAt ({ 140.0f, 15.0f }), "AIR\nThe top only.");

    // The tooltip window asks getTooltip(), which looks where the mouse is: an
    // unparented component's local coordinates are screen coordinates.
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    // Moving the real pointer may fail where the test runs, so the check below runs only if the
    // move took effect, and the old position is restored afterwards.
    const auto before = mouse.getScreenPosition();
    mouse.setScreenPosition ({ 130.0f, 12.0f });

    // x 130 lies in segment 2.
    if (mouse.getScreenPosition().roundToInt() == juce::Point<int> (130, 12))
    {
        EXPECT_EQ (voice.row.getTooltip(), "AIR\nThe top only.");
    }

    mouse.setScreenPosition (before);
}

TEST (KitSegmented, HoverFollowsTheMouseAndLeavesWithIt)
{
    VoiceRow voice;
    // x 110 lies in segment 2 and x 10 in segment 0; leaving resets the hover to -1.
    voice.row.mouseMove (kittest::mouseEvent (voice.row, { 110.0f, 10.0f }, kittest::noButtons));
    EXPECT_EQ (voice.row.getHovered(), 2);
    voice.row.mouseMove (kittest::mouseEvent (voice.row, { 10.0f, 10.0f }, kittest::noButtons));
    EXPECT_EQ (voice.row.getHovered(), 0);
    voice.row.mouseExit (kittest::mouseEvent (voice.row, { -5.0f, 10.0f }, kittest::noButtons));
    EXPECT_EQ (voice.row.getHovered(), -1);
}

TEST (KitSegmented, StripWithoutLabelsIsOneEmptySegment)
{
    VoiceRow empty (juce::StringArray {});
    // Even with no labels there is one segment, so index 0 stays valid.
    EXPECT_EQ (empty.row.getNumSegments(), 1);

    const auto layout = empty.row.kitLayout();
    EXPECT_TRUE (layout.texts.empty());
    ASSERT_EQ (layout.shapes.size(), 1u);

    // The one segment is the selected one and fills the track: accent across the middle row.
    const auto image = paintRow (empty.row);
    // At scale 2 the image is 300 px wide; samples every 23 px along row 30, the middle row, must
    // all show the accent, with green well above red.
    for (int x = 12; x < 288; x += 23)
    {
        const auto c = image.getPixelAt (x, 30);
        EXPECT_GT ((int) c.getGreen() - (int) c.getRed(), 60) << x;
    }

    // A click and a right-arrow press on the lone segment: the key is consumed, but there is
    // nothing to change to.
    empty.click (140.0f, 140.0f);
    EXPECT_TRUE (empty.row.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (empty.row.getSelected(), 0);
    EXPECT_TRUE (empty.changes.empty());
}

TEST (KitSegmented, PaintsExactlyTheTextsOfItsLayout)
{
    // Variant 0 is plain, variant 1 is hovered over segment 2, and variant 2 is disabled.
    for (int variant = 0; variant < 3; ++variant)
    {
        SCOPED_TRACE (variant);
        VoiceRow voice;
        voice.row.setSelected (1);

        if (variant == 1)
            voice.row.mouseMove (kittest::mouseEvent (voice.row, { 130.0f, 10.0f }, kittest::noButtons));

        voice.row.setEnabled (variant != 2);

        const auto painted = paintRow (voice.row);
        const auto layout = voice.row.kitLayout();
        ASSERT_EQ (layout.texts.size(), 3u);
        EXPECT_EQ (layout.texts[0].text, "LOW");
        EXPECT_EQ (layout.texts[2].text, "AIR");
        ASSERT_EQ (layout.shapes.size(), 1u);
        // The track is inset from the 150 by 30 bounds by half a pixel on the left and right and
        // by one pixel on the top and bottom.
        EXPECT_EQ (layout.shapes[0], (juce::Rectangle<float> (0.5f, 1.0f, 149.0f, 28.0f)));

        sparkkit::State state;
        state.disabled = variant == 2;
        const auto rebuilt = kittest::render (150, 30, 2.0f, [&] (juce::Graphics& g)
                                              {
                                                  // Draws the same track with empty labels and then
                                                  // lays the layout texts over it; zero differing
                                                  // pixels shows that paint adds nothing beyond the
                                                  // track and these texts.
                                                  sparkkit::Draw::segmented (g, fonts(), sparkkit::Finish::pearl, layout.shapes[0], { "", "", "" }, 1,
                                                                             voice.row.getHovered(), state, teal, {});
                                                  for (const auto& item : layout.texts)
                                                      item.draw (g);
                                              });

        EXPECT_EQ (kittest::countDifferences (painted, rebuilt), 0);
    }
}

TEST (KitSegmented, SelectionSetByTheOwnerIsClampedAndSilent)
{
    VoiceRow voice;
    // Out-of-range indices clamp to the ends, 7 to 2 and -3 to 0, and a selection set by the owner
    // never calls onChange.
    voice.row.setSelected (7);
    EXPECT_EQ (voice.row.getSelected(), 2);
    voice.row.setSelected (-3);
    EXPECT_EQ (voice.row.getSelected(), 0);
    EXPECT_TRUE (voice.changes.empty());
}
