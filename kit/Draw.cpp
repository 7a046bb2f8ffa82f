/*
 * Paints the kit's keys and segmented strips in six finishes (dark, pill, outline, glass, pearl
 * and glass-pearl) and builds the caption items they carry. Each public painter first plans its
 * geometry in a private plan struct (planButton for keys, planStrip for strips), then paints
 * bodies through the shared rounded-fill helpers, and draws text items last. The text builders
 * buttonTexts and segmentedTexts run the same planning as button and segmented, so the items they
 * return match what is painted. Colours come from the finish, the on or selected flag, the hover,
 * down and disabled State, the accent and the shared inks().
 */
#include "kit/Draw.h"

#include "kit/Inks.h"

#include <cmath>

namespace sparkkit
{

namespace
{

// Alpha multiplier for every layer of a disabled body, and the alpha of disabled pearl ink.
constexpr float disabledAlpha = 0.45f;
constexpr float captionKerning = 0.14f;
// Used instead of captionKerning once a caption has been shrunk to fit, so a fitted caption is
// also set tighter.
constexpr float fittedKerning = 0.1f;
constexpr float captionFloor = 0.72f; // a caption never shrinks below this share of its size
constexpr float captionMargin = 8.0f; // horizontal room a caption leaves inside its area
constexpr float lineShrink = 0.92f;   // each line of a two-line caption
// Compared against juce::Colour::getPerceivedBrightness, which runs from 0 to 1.
constexpr float brightAccent = 0.62f; // above this perceived brightness an accent takes dark ink

// Fixed colours: pearlInk for pearl keys (and, dimmed, disabled ones), darkOnAccent for bright
// accents and lit glass segments, pearlEdge for pearl tracks, pearlSegmentInk for unselected pearl
// segments, darkTrack for dark, pill and outline tracks.
const juce::Colour pearlInk { 0xFF24262C };
const juce::Colour darkOnAccent { 0xFF15171B };
const juce::Colour pearlEdge { 0xFFAEB2BB };
const juce::Colour pearlSegmentInk { 0xFF3A3D45 };
const juce::Colour darkTrack { 0xFF141518 };

float alphaFor (const State& state)
{
    return state.disabled ? disabledAlpha : 1.0f;
}

bool isBright (juce::Colour colour, float threshold)
{
    return colour.getPerceivedBrightness() > threshold;
}

bool hasIcon (Icon icon)
{
    // Relies on the enum order: every Icon whose value lies from play to rampWave inclusive gets
    // an icon slot, and any other value is planned as text only.
    const int index = static_cast<int> (icon);
    return index >= static_cast<int> (Icon::play) && index <= static_cast<int> (Icon::rampWave);
}

/** The one-pixel outline rectangle of a body: half a pixel inside its edges. */
juce::Rectangle<float> outlineRect (juce::Rectangle<float> area)
{
    // For area 10, 10, 40, 20 this gives 10.5, 10.5, 39, 19, so a one-pixel stroke centred on it
    // covers whole pixels; a body under a pixel wide collapses to zero size instead of going
    // negative.
    return { area.getX() + 0.5f, area.getY() + 0.5f,
             juce::jmax (area.getWidth() - 1.0f, 0.0f), juce::jmax (area.getHeight() - 1.0f, 0.0f) };
}

void fillRounded (juce::Graphics& g, juce::Rectangle<float> area, float radius)
{
    // Empty areas are skipped and a negative radius is clamped to zero, so callers may pass radius
    // minus an inset without checking.
    if (! area.isEmpty())
        g.fillRoundedRectangle (area, juce::jmax (radius, 0.0f));
}

void strokeRounded (juce::Graphics& g, juce::Rectangle<float> area, float radius, float thickness)
{
    if (area.getWidth() > 0.0f && area.getHeight() > 0.0f)
        g.drawRoundedRectangle (area, juce::jmax (radius, 0.0f), thickness);
}

void fillVertical (juce::Graphics& g, juce::Rectangle<float> area, float radius, juce::Colour top, juce::Colour bottom)
{
    // The gradient spans the area's own top and bottom, so a moved or shrunk area still gets the
    // full ramp.
    g.setGradientFill (juce::ColourGradient::vertical (top, area.getY(), bottom, area.getBottom()));
    fillRounded (g, area, radius);
}

/** The highlight along the top of a body: one whole pixel row, kept clear of the
    rounded corners so it never pokes out of them. */
void topHighlight (juce::Graphics& g, juce::Rectangle<float> area, float radius, juce::Colour colour)
{
    const float left = area.getX() + radius;
    const float right = area.getRight() - radius;

    if (right > left)
    {
        g.setColour (colour);
        // The row starts on the pixel boundary below the top edge: for y = 10.5 it fills 11 to 12.
        g.fillRect (juce::Rectangle<float> (left, std::floor (area.getY() + 1.0f), right - left, 1.0f));
    }
}

/** Where a key's lamp, icon and caption go. */
struct ButtonPlan
{
    bool lamp = false;
    juce::Point<float> lampCentre;
    float lampDiameter = 0.0f;

    bool icon = false;
    juce::Rectangle<float> iconBox;

    bool caption = false;
    juce::Rectangle<float> captionArea;
    float captionSize = 0.0f;
};

// Plans left to right: an optional lamp slot first, then the icon and caption share what is left.
// Example, a 100 x 20 key with a lamp: slot = min(100, 18) = 18, lamp diameter max(4.4, 4) = 4.4,
// lamp centre x + 5 + 6.5 = x + 11.5, caption from x + 18 with width 82 - min(82, 7) = 75, caption
// size jlimit(9, 12, 8.4) = 9.
ButtonPlan planButton (juce::Rectangle<float> area, const juce::String& text, Icon icon, bool lamp)
{
    ButtonPlan plan;
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    float captionX = x, captionW = w;

    if (lamp)
    {
        const float slot = juce::jmin (w, 0.9f * h);
        plan.lamp = true;
        plan.lampDiameter = juce::jmax (0.22f * h, 4.0f);
        plan.lampCentre = { x + 0.25f * h + juce::jmax (slot - 0.25f * h, 0.0f) / 2.0f, y + h / 2.0f };
        captionX = x + slot;
        // A right margin of 0.35 h is taken off, clamped so the caption width never goes negative.
        captionW = (w - slot) - juce::jmin (w - slot, 0.35f * h);
    }

    const float keySize = juce::jlimit (9.0f, 12.0f, 0.42f * h);

    // Without a drawable icon the caption fills the whole caption slot; an empty text leaves
    // caption false, so nothing is drawn there.
    if (! hasIcon (icon))
    {
        plan.caption = text.isNotEmpty();
        plan.captionArea = { captionX, y, captionW, h };
        plan.captionSize = keySize;
        return plan;
    }

    plan.icon = true;

    if (text.isEmpty())
    {
        // An icon-only key centres an icon 62% of the smaller side of its slot.
        const float side = juce::jmin (h, captionW) * 0.62f;
        const juce::Rectangle<float> slot (captionX, y, captionW, h);
        plan.iconBox = juce::Rectangle<float> (side, side).withCentre (slot.getCentre());
        return plan;
    }

    plan.caption = true;

    if (h >= 40.0f)
    {
        // Tall keys stack the icon over the caption.
        const float side = 0.34f * h;
        // For h = 48: icon side 16.32 centred at y + 18.24, caption band from y + 27.84 with
        // height 20.16 - 4.8 = 15.36, at the fixed size 10.5.
        plan.iconBox = juce::Rectangle<float> (side, side).withCentre ({ x + w / 2.0f, y + 0.38f * h });
        plan.captionArea = { x, y + 0.58f * h, w, juce::jmax (juce::jmax (h - 0.58f * h, 0.0f) - 0.1f * h, 0.0f) };
        plan.captionSize = 10.5f;
    }
    else
    {
        // Short keys put the icon in a slot before the caption.
        const float side = 0.42f * h;
        const float slot = juce::jmin (captionW, 0.9f * h);
        // The icon sits 0.12 h right of the slot's centre; the slot never exceeds the caption
        // width, so the caption width after it stays at or above zero.
        plan.iconBox = juce::Rectangle<float> (side, side).withCentre ({ captionX + slot / 2.0f + 0.12f * h, y + h / 2.0f });
        plan.captionArea = { captionX + slot, y, captionW - slot, h };
        plan.captionSize = keySize;
    }

    return plan;
}

// A lit lamp on pearl or pill sits on an accent-coloured body, so it takes dark ink or white for
// contrast; dark uses a slightly darker accent, and outline and both glass finishes fall through
// to the plain accent. Unlit lamps are translucent: black on pearl, brighter white on the glass
// finishes, faint white otherwise.
juce::Colour lampColour (Finish finish, bool lit, juce::Colour accent)
{
    if (lit)
    {
        switch (finish)
        {
            case Finish::pearl:
            case Finish::pill: return isBright (accent, brightAccent) ? darkOnAccent : juce::Colours::white;
            case Finish::dark: return accent.darker (0.1f);
            case Finish::outline:
            case Finish::glass:
            case Finish::glassPearl: break;
        }

        return accent;
    }

    switch (finish)
    {
        case Finish::pearl: return juce::Colours::black.withAlpha (0.22f);
        case Finish::glass:
        case Finish::glassPearl: return juce::Colours::white.withAlpha (0.35f);
        case Finish::dark:
        case Finish::pill:
        case Finish::outline: break;
    }

    return juce::Colours::white.withAlpha (0.18f);
}

/** Where a segmented strip's segments go. */
struct StripPlan
{
    float radius = 0.0f;
    juce::Rectangle<float> inner;
    int count = 1;
    float segmentWidth = 0.0f;
    float segmentRadius = 0.0f;
    float labelSize = 0.0f;

    // Segments are equal slices of inner laid side by side with no gap; index is not checked, so
    // callers keep it below count.
    juce::Rectangle<float> segment (int index) const
    {
        return { inner.getX() + (float) index * segmentWidth, inner.getY(), segmentWidth, inner.getHeight() };
    }
};

// Example: a 120 x 24 dark strip of three labels gives radius min(5.28, 5) = 5, inset 2.5, inner
// 115 x 19, segments 38.33 wide, segment radius max(2.5, 2) = 2.5 and label size jlimit(9, 11.5,
// 9.6) = 9.6.
StripPlan planStrip (Finish finish, juce::Rectangle<float> area, int labelCount)
{
    StripPlan plan;
    const float h = area.getHeight();
    plan.radius = finish == Finish::pearl ? juce::jmin (0.3f * h, 7.0f) : Draw::bodyRadius (finish, h);

    const float inset = finish == Finish::outline ? 2.0f : 2.5f;
    plan.inner = { area.getX() + inset, area.getY() + inset,
                   juce::jmax (area.getWidth() - 2.0f * inset, 0.0f), juce::jmax (h - 2.0f * inset, 0.0f) };
    // With no labels the strip still plans one segment, so the width division below never divides
    // by zero.
    plan.count = juce::jmax (labelCount, 1);
    plan.segmentWidth = plan.inner.getWidth() / (float) plan.count;
    // Segment corners follow the track's corners pulled in by the same inset, never tighter than
    // 2.
    plan.segmentRadius = juce::jmax (plan.radius - inset, 2.0f);
    plan.labelSize = juce::jlimit (9.0f, 11.5f, 0.4f * h);
    return plan;
}

// Each segment copies the strip's state and is hovered only when its index equals hovered;
// disabled and down carry over unchanged.
State segmentState (const State& state, int index, int hovered)
{
    auto segment = state;
    segment.hover = index == hovered;
    return segment;
}

// Only pearl and glass differ from keyInk: an unselected pearl segment keeps pearlSegmentInk in
// every state, and a selected glass segment takes dark ink (dim when disabled) because its lit
// body is bright; every other case is keyInk.
juce::Colour segmentInk (Finish finish, bool selected, const State& state, juce::Colour accent)
{
    switch (finish)
    {
        case Finish::pearl:
            return selected ? Draw::keyInk (finish, true, state, accent) : pearlSegmentInk;

        case Finish::glass:
            if (selected)
                return state.disabled ? inks().dim : darkOnAccent;
            break;

        case Finish::dark:
        case Finish::pill:
        case Finish::outline:
        case Finish::glassPearl:
            break;
    }

    return Draw::keyInk (finish, selected, state, accent);
}

Icon segmentIcon (const std::vector<Icon>& icons, int index)
{
    // Segments past the end of icons have no icon and show their label.
    return index < (int) icons.size() ? icons[(size_t) index] : Icon::none;
}

void drawItems (juce::Graphics& g, const std::vector<TextItem>& items)
{
    for (const auto& item : items)
        item.draw (g);
}

// Paints the selected segment's body; a is the strip's disabled alpha and scales every layer.
// Pearl, dark and pill first lay a shadow one pixel lower than the face.
void drawSegmentBody (juce::Graphics& g, Finish finish, juce::Rectangle<float> segment, float radius,
                      const State& state, juce::Colour accent, float a)
{
    switch (finish)
    {
        case Finish::pearl:
            g.setColour (juce::Colours::black.withAlpha (0.25f * a));
            fillRounded (g, segment.translated (0.0f, 1.0f), radius);
            fillVertical (g, segment, radius, accent.brighter (0.15f).withMultipliedAlpha (a),
                          accent.darker (0.1f).withMultipliedAlpha (a));
            break;

        case Finish::dark:
            g.setColour (juce::Colours::black.withAlpha (0.4f * a));
            fillRounded (g, segment.translated (0.0f, 1.0f), radius);
            fillVertical (g, segment, radius, juce::Colour (0xFFF2F3F5).withMultipliedAlpha (a),
                          juce::Colour (0xFFC6C8CD).withMultipliedAlpha (a));
            topHighlight (g, segment, radius, juce::Colours::white.withAlpha (0.8f * a));
            break;

        case Finish::pill:
            g.setColour (juce::Colours::black.withAlpha (0.3f * a));
            fillRounded (g, segment.translated (0.0f, 1.0f), radius);
            g.setColour (accent.withMultipliedAlpha (a));
            fillRounded (g, segment, radius);
            break;

        case Finish::outline:
            g.setColour (accent.withMultipliedAlpha (0.16f * a));
            fillRounded (g, segment, radius);
            g.setColour (accent.withMultipliedAlpha (a));
            // Inset by half the 1.5 stroke, so the outline's outer edge meets the segment's edge.
            strokeRounded (g, segment.reduced (0.75f), radius - 0.75f, 1.5f);
            break;

        case Finish::glass:
            // A lit glass segment is bright enough to carry the dark ink.
            g.setColour (accent.withMultipliedAlpha (0.25f * a));
            // The glow spreads one pixel past the segment on every side.
            fillRounded (g, segment.expanded (1.0f), radius + 1.0f);
            fillVertical (g, segment, radius, accent.brighter (0.2f).withMultipliedAlpha (0.92f * a),
                          accent.darker (0.05f).withMultipliedAlpha (0.92f * a));
            g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.85f * a), segment.getY(),
                                                               juce::Colours::white.withAlpha (0.35f * a), segment.getBottom()));
            strokeRounded (g, segment.reduced (0.6f), radius - 0.6f, 1.2f);
            break;

        case Finish::glassPearl:
            // A selected glass-pearl segment is an unlit white pearl body, and segmentInk gives it
            // accentOnWhite ink.
            Draw::pearlBody (g, segment, radius, false, state, accent, a);
            break;
    }
}

// Paints the strip's background under every segment.
void drawTrack (juce::Graphics& g, Finish finish, juce::Rectangle<float> area, float radius,
                const State& state, juce::Colour accent, float a)
{
    switch (finish)
    {
        case Finish::pearl:
            fillVertical (g, area, radius, juce::Colour (0xFFE6E8EC).withMultipliedAlpha (a),
                          juce::Colour (0xFFF6F7F9).withMultipliedAlpha (a));
            g.setColour (pearlEdge.withMultipliedAlpha (a));
            strokeRounded (g, outlineRect (area), radius - 0.5f, 1.0f);
            break;

        case Finish::dark:
        case Finish::pill:
        case Finish::outline:
        {
            g.setColour (darkTrack.withMultipliedAlpha (a));
            fillRounded (g, area, radius);
            topHighlight (g, area, radius, juce::Colours::white.withAlpha (0.05f * a));
            const auto edge = finish == Finish::outline ? accent.withMultipliedAlpha (0.35f * a)
                                                        : juce::Colours::white.withAlpha ((finish == Finish::dark ? 0.08f : 0.06f) * a);
            g.setColour (edge);
            strokeRounded (g, outlineRect (area), radius - 0.5f, 1.0f);
            break;
        }

        case Finish::glass:
        case Finish::glassPearl:
        {
            // Hover is cleared so the glass track itself never brightens; only a hovered segment
            // shows hover.
            auto trackState = state;
            trackState.hover = false;
            Draw::glassBody (g, area, radius, false, trackState, accent, a);
            break;
        }
    }
}

} // namespace

//==============================================================================
juce::Rectangle<float> Draw::snapToPixels (juce::Rectangle<float> area, float pixelScale)
{
    // Scales below 0.25 are clamped, so a zero or negative scale never divides by zero. Example at
    // scale 2: x = 10.3 becomes round(20.6) / 2 = 10.5.
    const float k = juce::jmax (pixelScale, 0.25f);
    // std::round takes halves away from zero.
    const auto snap = [k] (float v)
    {
        return std::round (v * k) / k;
    };
    return { snap (area.getX()), snap (area.getY()), snap (area.getWidth()), snap (area.getHeight()) };
}

// Example for h = 20: dark 4.4, pill 10 (fully round ends), outline 5.6, and glass, pearl and
// glass-pearl min(6, 7) = 6.
float Draw::bodyRadius (Finish finish, float h)
{
    switch (finish)
    {
        case Finish::dark: return juce::jmin (0.22f * h, 5.0f);
        case Finish::pill: return 0.5f * h;
        case Finish::outline: return juce::jmin (0.28f * h, 6.0f);
        case Finish::glass:
        case Finish::pearl:
        case Finish::glassPearl: break;
    }

    return juce::jmin (0.3f * h, 7.0f);
}

void Draw::keyBody (juce::Graphics& g, Finish finish, juce::Rectangle<float> area, bool on,
                    const State& state, juce::Colour accent)
{
    // The radius comes from the unsnapped height, so snapping never changes the corners.
    const float r = bodyRadius (finish, area.getHeight());
    // Snapping uses the context's physical pixel scale, so edges land on device pixels on scaled
    // displays.
    auto body = snapToPixels (area, g.getInternalContext().getPhysicalPixelScaleFactor());

    // A pressed key drops half a pixel, and its shadow, drawn from the moved body, drops with it.
    if (state.down)
        body.translate (0.0f, 0.5f);

    const float a = alphaFor (state);
    const auto black = [a] (float alpha)
    {
        return juce::Colours::black.withAlpha (alpha * a);
    };
    const auto white = [a] (float alpha)
    {
        return juce::Colours::white.withAlpha (alpha * a);
    };

    switch (finish)
    {
        case Finish::dark:
        {
            g.setColour (black (0.5f));
            fillRounded (g, body.translated (0.0f, 1.0f), r);

            juce::Colour top, bottom;

            if (on)
                top = juce::Colour (0xFFF2F3F5), bottom = juce::Colour (0xFFC9CBD0);
            else if (state.hover)
                top = juce::Colour (0xFF34363C), bottom = juce::Colour (0xFF1F2024);
            else
                top = juce::Colour (0xFF2B2D32), bottom = juce::Colour (0xFF18191C);

            fillVertical (g, body, r, top.withMultipliedAlpha (a), bottom.withMultipliedAlpha (a));
            topHighlight (g, body, r, white (on ? 1.0f : 0.13f));
            g.setColour (black (0.6f));
            strokeRounded (g, outlineRect (body), r - 0.5f, 1.0f);
            break;
        }

        case Finish::pill:
        {
            g.setColour (black (0.35f));
            // The shadow is half a pixel wider on each side, its top one pixel lower and its
            // bottom two.
            fillRounded (g, { body.getX() - 0.5f, body.getY() + 1.0f, body.getWidth() + 1.0f, body.getHeight() + 1.0f },
                         r + 0.5f);

            const auto fill = on ? accent : juce::Colour (state.hover ? 0xFF2B2C31 : 0xFF202125);
            g.setColour (fill.withMultipliedAlpha (a));
            fillRounded (g, body, r);

            if (! on)
            {
                g.setColour (white (0.06f));
                strokeRounded (g, outlineRect (body), r - 0.5f, 1.0f);
            }
            break;
        }

        case Finish::outline:
            // The outline body is a translucent black fill; when on, an accent tint and a
            // 1.5-pixel accent edge go over it.
            g.setColour (black (state.hover ? 0.55f : 0.45f));
            fillRounded (g, body, r);

            if (on)
            {
                g.setColour (accent.withMultipliedAlpha (0.16f * a));
                fillRounded (g, body, r);
                g.setColour (accent.withMultipliedAlpha (a));
                strokeRounded (g, outlineRect (body), r - 0.5f, 1.5f);
            }
            else
            {
                g.setColour (white (state.hover ? 0.34f : 0.22f));
                strokeRounded (g, outlineRect (body), r - 0.5f, 1.0f);
            }
            break;

        case Finish::glass:
            glassBody (g, body, r, on, state, accent, a);
            break;

        case Finish::pearl:
            pearlBody (g, body, r, on, state, accent, a);
            break;

        case Finish::glassPearl:
            // Glass at rest, a plain pearl key when on: the ink, not the body, shows the accent.
            if (on)
                pearlBody (g, body, r, false, state, accent, a);
            else
                glassBody (g, body, r, false, state, accent, a);
            break;
    }
}

// Layers from the bottom: an accent glow two pixels outside the body when on, a translucent black
// then white fill, an accent wash when on, a gradient rim just inside the edge and a dark hairline
// around the outside. alpha scales every layer; hover lightens the fill by lowering the black and
// raising the white.
void Draw::glassBody (juce::Graphics& g, juce::Rectangle<float> area, float radius, bool on,
                      const State& state, juce::Colour accent, float alpha)
{
    if (on)
    {
        g.setColour (accent.withMultipliedAlpha (0.22f * alpha));
        fillRounded (g, area.expanded (2.0f), radius + 2.0f);
    }

    g.setColour (juce::Colours::black.withAlpha ((state.hover ? 0.16f : 0.22f) * alpha));
    fillRounded (g, area, radius);
    g.setColour (juce::Colours::white.withAlpha ((state.hover ? 0.18f : 0.12f) * alpha));
    fillRounded (g, area, radius);

    if (on)
    {
        g.setColour (accent.withMultipliedAlpha (0.42f * alpha));
        fillRounded (g, area, radius);
    }

    const auto rim = area.reduced (0.6f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha ((on ? 0.85f : 0.55f) * alpha), rim.getY(),
                                                       juce::Colours::white.withAlpha ((on ? 0.4f : 0.16f) * alpha), rim.getBottom()));
    strokeRounded (g, rim, radius - 0.6f, 1.2f);

    g.setColour (juce::Colours::black.withAlpha (0.3f * alpha));
    strokeRounded (g, area.expanded (0.5f), radius + 0.5f, 1.0f);
}

// A shadow half a pixel wider each side and lower, a vertical gradient face, a top highlight and a
// one-pixel edge; on adds an accent glow 2.5 pixels out, turns the face into an accent gradient,
// softens the highlight to 0.45 and takes the edge from a darker accent.
void Draw::pearlBody (juce::Graphics& g, juce::Rectangle<float> area, float radius, bool on,
                      const State& state, juce::Colour accent, float alpha)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    g.setColour (juce::Colours::black.withAlpha (0.35f * alpha));
    fillRounded (g, { x - 0.5f, y + 1.0f, w + 1.0f, h + 1.0f }, radius + 0.5f);

    juce::Colour top, bottom;
    float highlight = 0.95f;

    if (on)
    {
        g.setColour (accent.withMultipliedAlpha (0.3f * alpha));
        fillRounded (g, area.expanded (2.5f), radius + 2.5f);
        top = accent.brighter (0.15f);
        bottom = accent.darker (0.12f);
        highlight = 0.45f;
    }
    else
    {
        top = juce::Colour (state.hover ? 0xFFFFFFFF : 0xFFFBFBFC);
        bottom = juce::Colour (state.hover ? 0xFFE9EBEF : 0xFFDFE2E7);
    }

    fillVertical (g, area, radius, top.withMultipliedAlpha (alpha), bottom.withMultipliedAlpha (alpha));
    topHighlight (g, area, radius, juce::Colours::white.withAlpha (highlight * alpha));

    g.setColour ((on ? accent.darker (0.3f) : pearlEdge).withMultipliedAlpha (alpha));
    strokeRounded (g, outlineRect (area), radius - 0.5f, 1.0f);
}

// Disabled wins over every other flag; then each finish picks its on ink and its resting ink, with
// hover raising resting alpha to full from 0.86, or from 0.92 on glass and glass-pearl.
juce::Colour Draw::keyInk (Finish finish, bool on, const State& state, juce::Colour accent)
{
    const auto& ink = inks();

    if (state.disabled)
        return finish == Finish::pearl ? pearlInk.withAlpha (disabledAlpha) : ink.dim;

    const auto restingText = ink.text.withAlpha (state.hover ? 1.0f : 0.86f);

    switch (finish)
    {
        case Finish::pearl:
            if (on)
                return isBright (accent, brightAccent) ? darkOnAccent : juce::Colours::white;
            return pearlInk;

        case Finish::glassPearl:
            if (on)
                return accentOnWhite (accent);
            return ink.text.withAlpha (state.hover ? 1.0f : 0.92f);

        case Finish::glass:
            if (on)
                return juce::Colours::white;
            return ink.text.withAlpha (state.hover ? 1.0f : 0.92f);

        case Finish::dark:
            return on ? ink.inkOnLight : restingText;

        case Finish::pill:
            if (on)
                return isBright (accent, brightAccent) ? ink.inkOnLight : juce::Colours::white;
            return restingText;

        case Finish::outline:
            // An on outline key uses the accent moved a quarter of the way to white.
            return on ? accent.interpolatedWith (juce::Colours::white, 0.25f) : restingText;
    }

    // Reached only if finish holds a value outside the enumerators handled above.
    return restingText;
}

juce::Colour Draw::accentOnWhite (juce::Colour accent)
{
    // Each step takes a fifth off every channel; six steps at most, so even a
    // colour that never gets there comes back.
    for (int step = 0; step < 6 && accent.getPerceivedBrightness() > 0.55f; ++step)
        accent = accent.darker (0.25f);

    return accent;
}

//==============================================================================
std::vector<TextItem> Draw::captionItems (const KitFonts& fonts, const juce::String& text,
                                          juce::Rectangle<float> area, juce::Colour colour, float size)
{
    std::vector<TextItem> items;
    // Only the first line feed splits here; a further one in the rest splits that lower band again
    // in the recursive call, shrinking it once more.
    const int lineFeed = text.indexOfChar ('\n');

    if (lineFeed >= 0)
    {
        // Two lines whose boundary lies on the area's vertical centre.
        const float lineSize = lineShrink * size;
        // Example for size 10: lines set at 9.2 in 11.2-high bands, the first ending at the middle
        // and the second starting there.
        const float lineHeight = 2.0f + lineSize;
        const float middle = area.getY() + area.getHeight() / 2.0f;

        auto first = captionItems (fonts, text.substring (0, lineFeed),
                                   { area.getX(), middle - lineHeight, area.getWidth(), lineHeight }, colour, lineSize);
        auto rest = captionItems (fonts, text.substring (lineFeed + 1),
                                  { area.getX(), middle, area.getWidth(), lineHeight }, colour, lineSize);
        items = std::move (first);
        items.insert (items.end(), rest.begin(), rest.end());
        return items;
    }

    if (text.isEmpty())
        return items;

    // Captions are always drawn upper-case, and each line of a split caption is upper-cased in its
    // own call.
    const auto caption = text.toUpperCase();
    auto font = fonts.get (true, size, captionKerning);
    // captionMargin is taken once from the width, not from each side.
    const float available = area.getWidth() - captionMargin;
    const float width = font.getStringWidthFloat (caption);

    // Example at size 10 with 80 available: a 100-wide caption shrinks to 0.8 x 10 = 8; a 200-wide
    // one would need 0.4 and stops at the floor, 7.2. The width > 0 test keeps the ratio from
    // dividing by zero.
    if (width > available && width > 0.0f)
        font = fonts.get (true, juce::jmax (available / width, captionFloor) * size, fittedKerning);

    // At the floor a caption may still be wider than its area: it is drawn whole,
    // centred on the area and running over its sides, never cut or ellipsised.
    items.push_back ({ caption, font, area, juce::Justification::centred, colour, false, juce::Colour() });
    return items;
}

void Draw::text (juce::Graphics& g, const KitFonts& fonts, const juce::String& text,
                 juce::Rectangle<float> area, juce::Colour colour, float size)
{
    drawItems (g, captionItems (fonts, text, area, colour, size));
}

std::vector<TextItem> Draw::buttonTexts (const KitFonts& fonts, Finish finish, juce::Rectangle<float> area,
                                         const juce::String& text, bool on, const State& state,
                                         juce::Colour accent, Icon icon, bool lamp)
{
    // The same plan as button, so these captions match the painted key.
    const auto plan = planButton (area, text, icon, lamp);

    // A key with no text, including an icon-only key, returns no items.
    if (! plan.caption)
        return {};

    return captionItems (fonts, text, plan.captionArea, keyInk (finish, on, state, accent), plan.captionSize);
}

void Draw::button (juce::Graphics& g, const KitFonts& fonts, Finish finish, juce::Rectangle<float> area,
                   const juce::String& text, bool on, const State& state, juce::Colour accent,
                   Icon icon, bool lamp)
{
    // Body first, then lamp, icon and caption on top of it.
    keyBody (g, finish, area, on, state, accent);
    const auto ink = keyInk (finish, on, state, accent);
    const auto plan = planButton (area, text, icon, lamp);

    if (plan.lamp)
    {
        // A disabled key's lamp stays unlit even when on.
        const bool lit = on && ! state.disabled;
        const float d = plan.lampDiameter;

        if (lit)
        {
            g.setColour (accent.withMultipliedAlpha (0.35f));
            // The halo is 2.2 times the lamp's diameter, centred on it.
            g.fillEllipse (juce::Rectangle<float> (2.2f * d, 2.2f * d).withCentre (plan.lampCentre));
        }

        g.setColour (lampColour (finish, lit, accent));
        g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (plan.lampCentre));
    }

    if (plan.icon)
    {
        g.setColour (ink);
        g.fillPath (iconPath (icon, plan.iconBox));
    }

    drawItems (g, buttonTexts (fonts, finish, area, text, on, state, accent, icon, lamp));
}

//==============================================================================
std::vector<TextItem> Draw::segmentedTexts (const KitFonts& fonts, Finish finish, juce::Rectangle<float> area,
                                            const juce::StringArray& labels, int selected, int hovered,
                                            const State& state, juce::Colour accent,
                                            const std::vector<Icon>& icons)
{
    // Labels are skipped on segments that show an icon, and on a planned segment beyond the
    // labels, which happens only when there are no labels and the plan still has its one segment.
    const auto plan = planStrip (finish, area, labels.size());
    std::vector<TextItem> items;

    for (int i = 0; i < plan.count; ++i)
    {
        if (segmentIcon (icons, i) != Icon::none || i >= labels.size())
            continue;

        const auto ink = segmentInk (finish, i == selected, segmentState (state, i, hovered), accent);
        auto segmentItems = captionItems (fonts, labels[i], plan.segment (i), ink, plan.labelSize);
        items.insert (items.end(), segmentItems.begin(), segmentItems.end());
    }

    return items;
}

void Draw::segmented (juce::Graphics& g, const KitFonts& fonts, Finish finish, juce::Rectangle<float> area,
                      const juce::StringArray& labels, int selected, int hovered, const State& state,
                      juce::Colour accent, const std::vector<Icon>& icons)
{
    const auto plan = planStrip (finish, area, labels.size());
    const float a = alphaFor (state);
    const bool darkTrackFinish = finish == Finish::dark || finish == Finish::pill || finish == Finish::outline;
    // Dividers: dark hairlines on the light tracks, light ones on the dark tracks.
    const auto divider = darkTrackFinish ? juce::Colours::white.withAlpha (0.1f * a)
                                         : juce::Colours::black.withAlpha (0.12f * a);

    drawTrack (g, finish, area, plan.radius, state, accent, a);

    for (int i = 0; i < plan.count; ++i)
    {
        const auto segment = plan.segment (i);
        const auto segState = segmentState (state, i, hovered);

        // Each segment gets at most one of these: the selected one a body, a hovered unselected
        // one a faint fill, and any other one possibly a divider on its left edge.
        if (i == selected)
        {
            drawSegmentBody (g, finish, segment, plan.segmentRadius, segState, accent, a);
        }
        else if (i == hovered)
        {
            g.setColour (juce::Colours::white.withAlpha (0.06f));
            fillRounded (g, segment, plan.segmentRadius);
        }
        else if (i != 0 && i != selected + 1)
        {
            g.setColour (divider);
            g.fillRect (juce::Rectangle<float> (segment.getX() - 0.5f, segment.getY() + 0.25f * segment.getHeight(),
                                                1.0f, 0.5f * segment.getHeight()));
        }

        const auto icon = segmentIcon (icons, i);

        if (icon != Icon::none)
        {
            // Icons are square, 62% of the segment height, centred, in the same ink the label
            // would use.
            const float side = 0.62f * segment.getHeight();
            g.setColour (segmentInk (finish, i == selected, segState, accent));
            g.fillPath (iconPath (icon, juce::Rectangle<float> (side, side).withCentre (segment.getCentre())));
        }
    }

    // Labels go on last, after every segment: a label shrunk to its floor may run
    // over its neighbour, and the neighbour's divider or body must not cover it.
    drawItems (g, segmentedTexts (fonts, finish, area, labels, selected, hovered, state, accent, icons));
}

} // namespace sparkkit
