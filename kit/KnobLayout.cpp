/*
 * Builds a knob's caption boxes without painting anything. Each entry carries upper-cased text, a
 * font, a box, a justification, a colour and a halo, and the knob's square goes last into shapes.
 * Compact knobs get two captions beside the body. Large and medium knobs take their sizes from a
 * Metrics table and put the title above the body. The value then goes either below the body or
 * inside it; inside the body the number shrinks to the body's width, which is taken from
 * KnobGeometry's radii.
 */
#include "kit/KnobLayout.h"
#include "kit/Inks.h"
#include "kit/KnobGeometry.h"

#include <algorithm>

namespace sparkkit
{

namespace
{

/** The caption sizes of the two sizes that lay their captions out around the knob. */
struct Metrics
{
    // Filled by position in the two tables below. titleLift is how far above the body's top edge
    // the title box starts, and the gaps are measured down from the body's bottom edge.
    float titleFont, titleLift, valueFont, valueGap, detailFont, detailLineHeight, detailGap;
    float outlineValueFactor, valueFactor, valueWidthFactor, unitFont, endLabelFont;
};

constexpr Metrics largeMetrics { 12.5f, 26.0f, 17.0f, 3.0f, 10.5f, 14.0f, 6.0f, 0.17f, 0.40f, 1.3f, 10.0f, 9.5f };
constexpr Metrics mediumMetrics { 11.0f, 21.0f, 12.5f, 2.0f, 9.5f, 12.0f, 3.0f, 0.24f, 0.56f, 1.4f, 8.0f, 8.5f };

const juce::Colour haloBlack = juce::Colours::black.withAlpha (0.42f);

void push (Layout& layout, const juce::String& text, juce::Font font, juce::Rectangle<float> area,
           juce::Justification justification, juce::Colour colour, bool halo, juce::Colour haloColour = haloBlack)
{
    // Empty captions add no entry, so a layout lists only the texts that will be drawn.
    if (text.isEmpty())
        return;

    layout.texts.push_back ({ text.toUpperCase(), font, area, justification.getFlags(), colour, halo, haloColour });
}

} // namespace

Layout knobLayout (const KitFonts& fonts, Finish finish, KnobSize size, juce::Point<float> centre, float diameter,
                   const KnobTexts& texts, const State& state, juce::Colour accent, juce::Colour insideInk)
{
    const auto& ink = inks();
    const float cx = centre.x, cy = centre.y, d = diameter, r = d * 0.5f;
    // A value being dragged shows the accent moved 35 % toward white; a disabled knob uses the dim
    // ink for every caption coloured from these.
    const auto pressedAccent = accent.interpolatedWith (juce::Colours::white, 0.35f);
    const auto captionColour = state.disabled ? ink.dim : ink.text;
    const auto valueColour = state.disabled ? ink.dim : (state.down ? pressedAccent : ink.text);

    Layout layout;

    if (size == KnobSize::compact)
    {
        // The 46 and 52 px boxes sit 6 px off each side of the body, inside the 54 and 62 px
        // margins that Knob::boundsFor reserves for a compact knob.
        push (layout, texts.title, fonts.get (true, 10.5f, 0.16f), { cx - r - 52.0f, cy - 7.0f, 46.0f, 14.0f },
              juce::Justification::centredRight, ink.label, false);
        push (layout, texts.value, fonts.get (false, 10.5f, 0.06f), { cx + r + 6.0f, cy - 7.0f, 52.0f, 14.0f },
              juce::Justification::centredLeft, valueColour, false);
        layout.shapes.push_back ({ cx - r, cy - r, d, d });
        return layout;
    }

    const auto& m = size == KnobSize::large ? largeMetrics : mediumMetrics;
    // The captions span the knob plus 40 px on each side, the same margins Knob::boundsFor adds.
    const float wide = d + 80.0f;
    const float left = cx - r - 40.0f;

    push (layout, texts.title, fonts.get (true, m.titleFont, 0.18f), { left, cy - r - m.titleLift, wide, m.titleFont + 4.0f },
          juce::Justification::centred, captionColour, true);

    if (finish == Finish::dark || finish == Finish::pill)
    {
        const float valueTop = cy + r + m.valueGap;
        push (layout, texts.value, fonts.get (true, m.valueFont, 0.04f), { left, valueTop, wide, m.valueFont + 3.0f },
              juce::Justification::centred, valueColour, true);
        push (layout, texts.detail, fonts.get (false, m.detailFont, 0.14f),
              { left, valueTop + m.valueFont + 2.0f, wide, m.detailLineHeight },
              juce::Justification::centred, ink.label, true);
    }
    else
    {
        // The value is split at its first space: "12.5 dB" becomes the number "12.5" and the unit
        // "dB". Without a space the whole text is the number, and push skips the empty unit.
        const int space = texts.value.indexOfChar (' ');
        const auto number = space < 0 ? texts.value : texts.value.substring (0, space);
        const auto unit = space < 0 ? juce::String() : texts.value.substring (space + 1);

        const auto geometry = KnobGeometry::make (finish, d, size);
        // Outline measures against 96 % of half the diameter, glassPearl against its dark face,
        // and the other finishes against the disc.
        const float R = finish == Finish::outline ? 0.96f * r
                                                  : (finish == Finish::glassPearl ? geometry.faceRadius : geometry.discRadius);
        float K = finish == Finish::outline ? m.outlineValueFactor * d : m.valueFactor * R;

        // A wide number shrinks to fit the body, but not below 55 %: past that it
        // would stop reading as the knob's value, so it may overflow instead.
        const float allowed = m.valueWidthFactor * R;
        // The width is measured on the upper-case text because push upper-cases it. With R = 50 at
        // large size the allowed width is 65: a 100 px number scales K by 0.65, and a 200 px one
        // would give 0.325 but is held at 0.55.
        const float width = fonts.get (true, K, 0.0f).getStringWidthFloat (number.toUpperCase());

        if (width > allowed && width > 0.0f)
            K *= std::max (allowed / width, 0.55f);

        const bool lightBody = finish == Finish::glass || finish == Finish::pearl || finish == Finish::glassPearl;
        bool dark = false;
        auto numberColour = valueColour;

        // Only the light-bodied finishes take the number's colour from insideInk, and a
        // transparent insideInk leaves the outside colours. A dark insideInk, such as KnobPainter
        // gives pearl, darkens the accent of a pressed number and switches the halo to white.
        if (lightBody && ! insideInk.isTransparent())
        {
            dark = insideInk.getPerceivedBrightness() < 0.5f;

            if (state.disabled)
                numberColour = ink.dim;
            else if (state.down)
                numberColour = dark ? accent.darker (0.45f) : pressedAccent;
            else
                numberColour = insideInk;
        }

        const auto insideHalo = dark ? juce::Colours::white.withAlpha (0.35f) : haloBlack;
        // With a unit line the number box starts 0.75 K above centre instead of 0.6 K, which lifts
        // the number clear of the unit box that starts 0.45 K below centre.
        const float Y = unit.isEmpty() ? 0.6f : 0.75f;

        // The inside number and unit get a halo only on light bodies.
        push (layout, number, fonts.get (true, K, 0.0f), { cx - 0.9f * R, cy - Y * K, 1.8f * R, 1.2f * K },
              juce::Justification::centred, numberColour, lightBody, insideHalo);
        push (layout, unit, fonts.get (true, m.unitFont, 0.16f), { cx - 0.8f * R, cy + 0.45f * K, 1.6f * R, 12.0f },
              juce::Justification::centred, numberColour.withAlpha (dark ? 0.75f : 0.7f), lightBody, insideHalo);
        push (layout, texts.detail, fonts.get (false, m.detailFont, 0.14f),
              { left, cy + r + m.detailGap, wide, m.detailLineHeight },
              juce::Justification::centred, ink.label, true);
    }

    // End labels sit 0.86 r below centre in 56 px boxes that start 6 px beyond 0.7 r on each side.
    // The min label is right-aligned so that it ends near the body.
    if (texts.minLabel.isNotEmpty() || texts.maxLabel.isNotEmpty())
    {
        const auto font = fonts.get (false, m.endLabelFont, 0.1f);
        push (layout, texts.minLabel, font, { cx - 0.7f * r - 6.0f - 56.0f, cy + 0.86f * r - 6.0f, 56.0f, 12.0f },
              juce::Justification::centredRight, ink.label, true);
        push (layout, texts.maxLabel, font, { cx + 0.7f * r + 6.0f, cy + 0.86f * r - 6.0f, 56.0f, 12.0f },
              juce::Justification::centredLeft, ink.label, true);
    }

    layout.shapes.push_back ({ cx - r, cy - r, d, d });
    return layout;
}

} // namespace sparkkit
