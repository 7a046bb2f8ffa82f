/*
 * Checks the header's engage key, dark keys and preset field both through their published layouts
 * and through rendered pixels. Each widget is set on fixed bounds and drawn with render at 1x, 2x
 * or 4x. The image is then probed with strongestInk for colours, inkBounds for extents, and blobs
 * plus stemPitch for how widely glyphs are spaced. The colour constants are the expected faces and
 * text colours, matched within a few channel steps. Mouse tests call the handlers directly with
 * mouseEvent, always in down, drag, up order.
 */
#include "kit/DarkKey.h"
#include "kit/EngageKey.h"
#include "kit/PresetField.h"
#include "kit/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace widgettest;

namespace
{

// The face expected for a bypassed engage key and an off dark key; the preset field tests also use
// it as the backdrop that ink is measured against.
const juce::Colour keyFace { 0xFF1B1B1D };
const juce::Colour keyHover { 0xFF2A2A2E };
const juce::Colour lightText { 0xFFF4F4F4 };
const juce::Colour mutedText { 0xFFA9ABB0 };

/** The pixel of area that stands out most from the face colour: where the ink covers fully. */
juce::Colour strongestInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour face)
{
    // Starting from the face means an area holding only face pixels returns the face itself, so
    // the caller's check then fails by the full distance between face and expected ink.
    juce::Colour best = face;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (channelDistance (image.getPixelAt (x, y), face) > channelDistance (best, face))
                best = image.getPixelAt (x, y);

    return best;
}

/** One run of inked columns: a glyph, or a dot of an ellipsis. */
struct Blob
{
    // Weighted by each column's ink, so faint anti-aliased edge columns move the centre less than
    // the glyph's core.
    float centreX = 0;
    // Inclusive extreme inked rows over all columns of the run, hence the +1 in height: rows 5 to
    // 14 give a height of 10.
    int top = 0, bottom = 0;
    int height() const { return bottom - top + 1; }
};

/** The glyphs drawn in band from left to right, separated by clean columns. */
std::vector<Blob> blobs (const juce::Image& image, juce::Rectangle<int> band, juce::Colour face, int tolerance = 60)
{
    std::vector<Blob> found;
    bool inRun = false;
    double weightSum = 0, weightedX = 0;
    Blob current;

    // The loop runs one column past the band's right edge and skips the scan there, so that column
    // is empty and closes a run that touches the edge.
    for (int x = band.getX(); x <= band.getRight(); ++x)
    {
        double columnWeight = 0;
        int top = -1, bottom = -1;

        if (x < band.getRight())
            for (int y = band.getY(); y < band.getBottom(); ++y)
                if (const int d = channelDistance (image.getPixelAt (x, y), face); d > tolerance)
                {
                    columnWeight += d;
                    bottom = y;
                    top = top < 0 ? y : top;
                }

        if (columnWeight > 0)
        {
            if (! inRun)
            {
                // Opening a run seeds top and bottom from its first column and clears the sums
                // left by the previous run.
                current = { 0, top, bottom };
                weightSum = weightedX = 0;
                inRun = true;
            }

            current.top = std::min (current.top, top);
            current.bottom = std::max (current.bottom, bottom);
            weightSum += columnWeight;
            // The + 0.5 puts each column's weight at its pixel centre: a one-column blob at x = 10
            // gets centreX 10.5.
            weightedX += columnWeight * (x + 0.5);
        }
        else if (inRun)
        {
            // weightSum is positive here, because a run only opens on a column whose weight is
            // above zero.
            current.centreX = (float) (weightedX / weightSum);
            found.push_back (current);
            inRun = false;
        }
    }

    return found;
}

// count 3 gives "I I I". The spaced I's render as separate tall blobs whose pitch measures the
// horizontal scale of the drawn name; count 0 gives an empty string.
juce::String stems (int count)
{
    juce::StringArray parts;

    for (int i = 0; i < count; ++i)
        parts.add ("I");

    return parts.joinIntoString (" ");
}

/** The mean distance between the tall glyphs (the stems of the I's), in image pixels. */
float stemPitch (const std::vector<Blob>& found, int& stemCount)
{
    // Only blobs taller than 60 % of the tallest count as stems, which drops ellipsis dots. In
    // integer arithmetic a tallest of 40 gives 24, so a stem needs 25 rows.
    int tallest = 0;

    for (const auto& b : found)
        tallest = std::max (tallest, b.height());

    std::vector<float> centres;

    for (const auto& b : found)
        if (b.height() > tallest * 6 / 10)
            centres.push_back (b.centreX);

    stemCount = (int) centres.size();
    // Pitch is the span divided by the gaps: centres 10, 30, 50 give (50 - 10) / 2 = 20. Fewer
    // than two stems return 0, and stemCount is still set so the caller can assert on it.
    return centres.size() < 2 ? 0.0f : (centres.back() - centres.front()) / (float) (centres.size() - 1);
}

} // namespace

//==============================================================================
TEST (EngageKey, OnlyTheSquareAroundTheCircleIsClickable)
{
    veduv::EngageKey key (veduv::Fonts::fromEmbeddedResources());
    key.setBounds (0, 0, 136, 60);

    // The circle's box is (100, 13, 34 x 34); the clickable square reaches 4 px beyond it.
    EXPECT_EQ (key.circleBox(), juce::Rectangle<float> (100.0f, 13.0f, 34.0f, 34.0f));

    struct Case
    {
        int x, y;
        bool hit;
    };
    // The cases trace the hit square as columns 96 to 137 and rows 9 to 50, the circle box grown
    // by 4 px. The component is only 136 wide, yet hitTest is called directly at x = 137.
    const Case cases[] = {
        { 117, 30, true }, // the circle's centre
        { 100, 13, true }, // the box's corner, outside the circle itself
        { 96, 30, true },  // 4 px left of the box
        { 95, 30, false }, // 5 px left of the box
        { 137, 30, true }, // 3 px right of the box's right edge
        { 117, 9, true },  // 4 px above
        { 117, 8, false },
        { 117, 50, true }, // 3 px below the box's bottom edge
        { 117, 51, false },
        { 10, 30, false }, // the caption
        { 60, 30, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (key.hitTest (c.x, c.y), c.hit) << c.x << ", " << c.y;

    // Wherever the caption's glyphs are drawn, a click does nothing.
    const auto caption = key.layout().texts.at (0);
    // The ink sweep relies on the first layout text being the caption.
    ASSERT_EQ (caption.text, "ENGAGE");
    const auto ink = caption.ink();
    ASSERT_FALSE (ink.isEmpty());

    // Steps through every whole pixel of the caption's ink bounds. ASSERT stops at the first
    // clickable pixel rather than reporting each one.
    for (float x = ink.getX(); x <= ink.getRight(); x += 1.0f)
        for (float y = ink.getY(); y <= ink.getBottom(); y += 1.0f)
            ASSERT_FALSE (key.hitTest ((int) x, (int) y)) << x << ", " << y;
}

TEST (EngageKey, APopupClickCallsOnPopupAndNeitherPressesNorClicks)
{
    veduv::EngageKey key (veduv::Fonts::fromEmbeddedResources());
    key.setBounds (0, 0, 136, 40);
    key.setVisible (true);

    int popups = 0, clicks = 0;
    key.onPopup = [&]
    {
        ++popups;
    };
    key.onClick = [&]
    {
        ++clicks;
    };
    // x = 117 is the circle's centre column from the hit-test case (100 + 34 / 2); y = 20 is half
    // of this key's 40 px height.
    const juce::Point<float> centre (117.0f, 20.0f);

    // Right button and ctrl with left are both treated as popup clicks. Each must call onPopup
    // once on the down and leave the key unpressed through the drag and the release.
    for (auto mods : { juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                       juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier) })
    {
        const int popupsBefore = popups;
        key.mouseDown (mouseEvent (key, centre, mods));
        EXPECT_EQ (popups, popupsBefore + 1);
        EXPECT_FALSE (key.isDown());
        key.mouseDrag (mouseEvent (key, centre + juce::Point<float> (1.0f, 0.0f), mods));
        EXPECT_FALSE (key.isDown());
        key.mouseUp (mouseEvent (key, centre, mods));
    }

    EXPECT_EQ (clicks, 0);
    // The popup clicks must leave engaged true; they neither click nor toggle it.
    EXPECT_TRUE (key.engaged);

    // A plain click presses the key as any button, and asks for no menu.
    key.mouseDown (mouseEvent (key, centre, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    EXPECT_TRUE (key.isDown());
    EXPECT_EQ (popups, 2);

    // Releasing with no buttons completes the plain press, so clicks reaches 1 while popups stays
    // at the 2 from the loop.
    key.mouseUp (mouseEvent (key, centre, {}));
    EXPECT_EQ (clicks, 1);

    // Without a callback a popup click is simply ignored.
    key.onPopup = nullptr;
    key.mouseDown (mouseEvent (key, centre, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    // With no popup callback, a right press still leaves the key unpressed.
    EXPECT_FALSE (key.isDown());
}

TEST (EngageKey, PaintsALightCircleWhenEngagedAndADarkOneWhenNot)
{
    veduv::EngageKey key (veduv::Fonts::fromEmbeddedResources());
    key.setBounds (0, 0, 136, 40);
    const juce::Colour background (0xFF000000);

    struct Case
    {
        bool engaged;
        juce::Button::ButtonState state;
        juce::Colour face;
        juce::Colour icon;
    };
    // Engaged keys show a lightText face, 15 % darker while down, with a black icon. Bypassed keys
    // show keyFace, or keyHover under the pointer, with a mutedText icon.
    const Case cases[] = {
        { true, juce::Button::buttonNormal, lightText, juce::Colours::black },
        { true, juce::Button::buttonDown, lightText.darker (0.15f), juce::Colours::black },
        { false, juce::Button::buttonNormal, keyFace, mutedText },
        { false, juce::Button::buttonOver, keyHover, mutedText },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.state) + (c.engaged ? " engaged" : " bypassed"));
        key.engaged = c.engaged;
        key.setState (c.state);
        // Rendered at 4x, so every probe is a key coordinate times 4: (117, 33) becomes pixel
        // (468, 132). The caption's ink is measured against the black backdrop, left of column 86.
        const auto image = render (key, 4.0f, background);

        // Inside the circle, below the power icon's box.
        EXPECT_LE (channelDistance (image.getPixelAt (4 * 117, 4 * 33), c.face), 2);
        // The icon's ink, strongest in the middle of the power symbol's stroke.
        EXPECT_LE (channelDistance (strongestInk (image, { 4 * 108, 4 * 11, 4 * 18, 4 * 18 }, c.face), c.icon), 3);
        // The caption is drawn left of the circle, in the light text colour.
        EXPECT_LE (channelDistance (strongestInk (image, { 0, 0, 4 * 86, 4 * 40 }, background), lightText), 3);
    }
}

//==============================================================================
TEST (DarkKey, LayoutHoldsTheLabelOnlyForTextKeys)
{
    const auto fonts = veduv::Fonts::fromEmbeddedResources();
    // The last argument is the label. A text key publishes one text item, while the menu key below
    // passes an empty label and publishes none.
    veduv::DarkKey compare (fonts, "A>B", veduv::Icon::none, "A>B");
    compare.setBounds (748, 6, 44, 28);

    auto layout = compare.layout();
    ASSERT_EQ (layout.texts.size(), 1u);
    const auto& label = layout.texts[0];
    EXPECT_EQ (label.text, "A>B");
    // Layout areas are in the key's own coordinates, starting at (0, 0) although its bounds sit at
    // (748, 6).
    EXPECT_EQ (label.area, juce::Rectangle<float> (0.0f, 0.0f, 44.0f, 28.0f));
    EXPECT_EQ (label.justification, juce::Justification::centred);
    EXPECT_FLOAT_EQ (label.font.getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (label.font.getExtraKerningFactor(), 0.06f);
    EXPECT_EQ (label.font.getTypefaceName(), fonts.bold->getName());
    EXPECT_EQ (label.colour, lightText);
    ASSERT_EQ (layout.shapes.size(), 1u);
    EXPECT_EQ (layout.shapes[0].bounds, juce::Rectangle<float> (0.0f, 0.0f, 44.0f, 28.0f));

    // Switching the key on changes only the published label colour, to black on the light face.
    compare.on = true;
    EXPECT_EQ (compare.layout().texts.at (0).colour, juce::Colours::black);

    veduv::DarkKey menu (fonts, "Menu", veduv::Icon::menu, {});
    menu.setBounds (240, 6, 28, 28);
    EXPECT_TRUE (menu.layout().texts.empty());
    EXPECT_EQ (menu.layout().shapes.size(), 1u);
    EXPECT_EQ (menu.getName(), "Menu");
    EXPECT_EQ (menu.getTitle(), "Menu");
    EXPECT_FALSE (menu.getWantsKeyboardFocus());

    // The label is painted centred on the key.
    const auto image = render (compare, 1.0f);
    // Searched inside a 3 px inset with tolerance 60; the 44 x 28 key's centre is (22, 14).
    const auto ink = inkBounds (image, { 3, 3, 38, 22 }, lightText, 60);
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_NEAR (ink.toFloat().getCentreX(), 22.0f, 1.5f);
    EXPECT_NEAR (ink.toFloat().getCentreY(), 14.0f, 1.5f);
}

TEST (DarkKey, FaceAndInkFollowTheSlotThePointerAndEnablement)
{
    const auto fonts = veduv::Fonts::fromEmbeddedResources();
    veduv::DarkKey key (fonts, "A", veduv::Icon::none, "A");
    key.setBounds (0, 0, 28, 28);
    key.setVisible (true);

    // A mid-grey backdrop, so that a translucent face shows.
    const juce::Colour background (0xFF808080);
    // The expected disabled colours are layered with over: keyFace at 60 % on the grey, then
    // lightText at 35 % on that result.
    const auto disabledFace = over (background, keyFace.withAlpha (0.6f));
    const auto disabledInk = over (disabledFace, lightText.withAlpha (0.35f));

    struct Case
    {
        const char* name;
        bool on;
        bool enabled;
        juce::Button::ButtonState state;
        juce::Colour face, ink;
    };
    const Case cases[] = {
        { "off", false, true, juce::Button::buttonNormal, keyFace, lightText },
        { "off, hovered", false, true, juce::Button::buttonOver, keyHover, lightText },
        // A pressed key is also under the pointer.
        { "off, pressed", false, true, juce::Button::buttonDown, keyHover.darker (0.15f), lightText },
        { "on", true, true, juce::Button::buttonNormal, lightText, juce::Colours::black },
        { "on, pressed", true, true, juce::Button::buttonDown, lightText.darker (0.15f), juce::Colours::black },
        { "disabled", false, false, juce::Button::buttonNormal, disabledFace, disabledInk },
        { "disabled while on", true, false, juce::Button::buttonNormal, disabledFace, disabledInk },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        key.on = c.on;
        key.setEnabled (c.enabled);
        key.setState (c.state);

        // At 4x the label's strokes cover whole pixels, so the strongest ink is the ink itself.
        const auto image = render (key, 4.0f, background);
        // Face probes at key (5, 5) and (22, 24) lie outside the 7 to 21 box searched for ink. The
        // sampled face then serves as the base for strongestInk, so ink is compared with what it
        // was drawn on.
        const auto face = image.getPixelAt (4 * 5, 4 * 5);
        EXPECT_LE (channelDistance (face, c.face), 2) << face.toDisplayString (false);
        EXPECT_LE (channelDistance (image.getPixelAt (4 * 22, 4 * 24), c.face), 2);
        const auto ink = strongestInk (image, { 4 * 7, 4 * 7, 4 * 14, 4 * 14 }, face);
        EXPECT_LE (channelDistance (ink, c.ink), 3) << ink.toDisplayString (false);
    }
}

TEST (DarkKey, IconIsDrawnInTheInkCentredOnTheKey)
{
    veduv::DarkKey key (veduv::Fonts::fromEmbeddedResources(), "Undo", veduv::Icon::undo, {});
    key.setBounds (0, 0, 28, 28);

    for (bool on : { false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        key.on = on;
        const auto face = on ? lightText : keyFace;
        // An 18 px icon box centred on a 28 px key starts at 5, so at 4x it spans pixels 20 to 92;
        // the allowed rectangle adds 2 px of anti-aliasing on each side.
        const auto image = render (key, 4.0f);
        const auto ink = inkBounds (image, { 16, 16, 80, 80 }, face, 40);
        ASSERT_FALSE (ink.isEmpty());
        // The icon's 18 px box is centred on the key's body.
        EXPECT_TRUE (juce::Rectangle<int> (4 * 5 - 2, 4 * 5 - 2, 4 * 18 + 4, 4 * 18 + 4).contains (ink)) << ink.toString();
        // The icon uses the label's ink: black on a lit key, lightText on an off one.
        EXPECT_LE (channelDistance (strongestInk (image, ink, face), on ? juce::Colours::black : lightText), 3);
    }
}

//==============================================================================
TEST (PresetField, TheBadgeKeepsItsRoomEvenWhenEmpty)
{
    const auto fonts = veduv::Fonts::fromEmbeddedResources();
    veduv::PresetField field (fonts);
    field.setBounds (304, 6, 216, 28);
    EXPECT_EQ (field.getName(), "Preset");
    EXPECT_EQ (field.getTitle(), "Preset");

    field.name = "Gentle";
    auto layout = field.layout();
    ASSERT_EQ (layout.texts.size(), 2u);
    // The name is published upper-cased.
    EXPECT_EQ (layout.texts[0].text, "GENTLE");
    // 12 px margin at the left, 4 px of badge padding and the 26 px gap at the right.
    EXPECT_EQ (layout.texts[0].area, juce::Rectangle<float> (12.0f, 0.0f, 216.0f - 12.0f - 30.0f, 28.0f));
    // An empty badge still holds a 4 px padding slot ending at 204, 12 px from the field's right
    // edge. The name area ends at 12 + 174 = 186.
    EXPECT_EQ (layout.texts[1].text, "");
    EXPECT_EQ (layout.texts[1].area, juce::Rectangle<float> (200.0f, 0.0f, 4.0f, 28.0f));

    field.badge = "Factory";
    layout = field.layout();
    const auto& badge = layout.texts[1];
    const float badgeWidth = badge.font.getStringWidthFloat ("FACTORY");
    EXPECT_EQ (badge.text, "FACTORY");
    EXPECT_FLOAT_EQ (badge.font.getHeight(), 9.0f);
    EXPECT_FLOAT_EQ (badge.font.getExtraKerningFactor(), 0.18f);
    EXPECT_FLOAT_EQ (badge.area.getRight(), 204.0f);
    EXPECT_FLOAT_EQ (badge.area.getWidth(), badgeWidth + 4.0f);
    // The name area gives up the badge's text width: with no badge 216 - 42 - 0 = 174, matching
    // the empty case above.
    EXPECT_FLOAT_EQ (layout.texts[0].area.getWidth(), 216.0f - 42.0f - badgeWidth);
    EXPECT_EQ (badge.colour, mutedText);
}

TEST (PresetField, TheBadgeIsDrawnAtFullWidthBesideALongName)
{
    const auto fonts = veduv::Fonts::fromEmbeddedResources();
    veduv::PresetField field (fonts);
    field.setBounds (0, 0, 216, 28);
    field.badge = "Factory";

    for (auto name : { juce::String ("Air"), juce::String ("An extremely long preset name that cannot fit at all") })
    {
        SCOPED_TRACE (name);
        field.name = name;
        const auto layout = field.layout();
        const auto nameArea = layout.texts[0].area;
        // The badge's expected glyph extent comes from its own ink(), so the painted pixels must
        // match the published item.
        const auto expectedBadge = layout.texts[1].ink();

        const auto image = render (field, 1.0f);
        // Columns from split rightwards belong to the badge and those left of it to the name. Both
        // scans keep 3 px clear of the field's edges.
        const int split = juce::roundToInt (nameArea.getRight()) + 1;
        const auto badgeInk = inkBounds (image, { split, 3, 214 - split, 22 }, keyFace);
        const auto nameInk = inkBounds (image, { 3, 3, split - 3, 22 }, keyFace);

        // The badge's glyphs span their natural width: nothing squeezed or cut.
        ASSERT_FALSE (badgeInk.isEmpty());
        EXPECT_NEAR ((float) badgeInk.getX(), expectedBadge.getX(), 1.5f);
        EXPECT_NEAR ((float) badgeInk.getRight(), expectedBadge.getRight(), 1.5f);
        // The name stays in its own area.
        ASSERT_FALSE (nameInk.isEmpty());
        EXPECT_LE ((float) nameInk.getRight(), nameArea.getRight() + 1.0f);
    }
}

TEST (PresetField, ALongNameIsSqueezedToEightyPercentThenShortenedOnOneLine)
{
    const auto fonts = veduv::Fonts::fromEmbeddedResources();
    veduv::PresetField field (fonts);
    field.setBounds (0, 0, 216, 28);

    // Used as the name's font, bold 13 px with 0.06 kerning, so that its string widths predict how
    // wide the name renders.
    const auto nameFont = fonts.get (true, 13.0f, 0.06f);
    // Read while the name is still empty: the width a name may fill before it is squeezed.
    const float available = field.layout().texts[0].area.getWidth();
    const float scale = 2.0f;
    // At 2x this band is the field inset by 3 px: key (3, 3) to (213, 25).
    const juce::Rectangle<int> band (2 * 3, 2 * 3, 2 * 210, 2 * 22);

    // The natural distance between the I's of a name that fits.
    field.name = stems (4);
    int count = 0;
    const float naturalPitch = stemPitch (blobs (render (field, scale), band, keyFace), count);
    ASSERT_EQ (count, 4);

    // Slightly too long: squeezed just enough, every letter still there.
    int n = 2;
    // Grows n until the natural width reaches 1.08 times the available width, the first name at
    // least 8 % too long. needed is the scale that would just fit it, and it must stay above the
    // 0.8 floor.
    while (nameFont.getStringWidthFloat (stems (n)) < 1.08f * available)
        ++n;

    const float needed = available / nameFont.getStringWidthFloat (stems (n));
    ASSERT_GT (needed, 0.8f);
    field.name = stems (n);
    auto found = blobs (render (field, scale), band, keyFace);
    const float squeezedPitch = stemPitch (found, count);
    EXPECT_EQ (count, n);
    // The ratio of stem pitches is the horizontal squeeze actually applied, expected to equal
    // needed within 0.03.
    EXPECT_NEAR (squeezedPitch / naturalPitch, needed, 0.03f);
    // The last stem's centre stays inside the name area, whose right edge is 12 + available, times
    // 2 for the render scale.
    EXPECT_LE (found.back().centreX, scale * (12.0f + available) + 1.0f);

    // Far too long: squeezed to 80 %, then cut short with an ellipsis, on one line.
    field.name = stems (3 * n);
    // 3n stems overflow even at 80 %, so some are dropped: the count lands strictly between n and
    // 3n.
    found = blobs (render (field, scale), band, keyFace);
    const float floorPitch = stemPitch (found, count);
    EXPECT_LT (count, 3 * n);
    EXPECT_GT (count, n);
    EXPECT_NEAR (floorPitch / naturalPitch, 0.8f, 0.025f);

    const auto& stem = found.front();
    const auto& lastDot = found.back();
    // The first blob is a stem and the last is an ellipsis dot: under 40 % of a stem's height and
    // resting on the stem's baseline.
    EXPECT_LT (lastDot.height(), stem.height() * 4 / 10);
    EXPECT_LE (lastDot.bottom, stem.bottom + 1);
    EXPECT_LE (lastDot.centreX, scale * (12.0f + available) + 1.0f);

    // Every blob stays within the stem's rows, give or take 1 px, so the name stays on a single
    // line.
    for (const auto& b : found)
    {
        EXPECT_GE (b.top, stem.top - 1);
        EXPECT_LE (b.bottom, stem.bottom + 1);
    }
}
