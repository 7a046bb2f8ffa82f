/*
 * Places the base knob by its centre and diameter and, for the compact size, draws its own title
 * and value around the dial; other sizes use the base knob's bounds, layout and painting. The
 * constructor sets the bounds first and then turns the centre into local coordinates, which
 * kitLayout and paint both read. Wheel input goes to the base knob, wrapped in an undo hold when
 * ticks arrive within the burst gap.
 */
#include "kit/RoomKnob.h"
#include "editor/look/Palette.h"

#include <cmath>

namespace desskit
{

RoomKnob::RoomKnob (const sparkkit::KitFonts& fontsToUse, sparkkit::Finish finish, sparkkit::KnobSize sizeToUse,
                    juce::String nameToUse, juce::Colour accent, juce::Point<float> centreInParent, float diameterToUse)
    : sparkkit::Knob (fontsToUse, finish, sizeToUse, nameToUse, accent),
      name (nameToUse)
{
    diameter = diameterToUse;
    const float r = diameter * 0.5f;

    if (size == sparkkit::KnobSize::compact)
    {
        // Title above and value below, each as wide as the knob plus 40 px.
        const float halfWidth = (diameter + 40.0f) * 0.5f;
        // The box runs from 16 px above the dial's top to 17 px below its bottom, floored and
        // ceiled so a fractional centre stays inside it; e.g. centre (100.5, 80) and diameter 40
        // give start (60, 44) and end (141, 117).
        const juce::Point<int> start ((int) std::floor (centreInParent.x - halfWidth), (int) std::floor (centreInParent.y - r - 16.0f));
        const juce::Point<int> end ((int) std::ceil (centreInParent.x + halfWidth), (int) std::ceil (centreInParent.y + r + 17.0f));
        setBounds (juce::Rectangle<int> (start, end));
    }
    else
    {
        setBounds (boundsFor (size, centreInParent, diameter));
    }

    // This must follow setBounds, because the centre is kept relative to the knob's own top-left:
    // with bounds at (60, 44) the centre above becomes (40.5, 36).
    centre = centreInParent - getPosition().toFloat();
}

RoomKnob::~RoomKnob() = default;

sparkkit::Layout RoomKnob::kitLayout() const
{
    if (size != sparkkit::KnobSize::compact)
        return layout();

    const auto& colours = veduv::palette();
    const float cx = centre.x, cy = centre.y, r = diameter * 0.5f;
    const auto halo = juce::Colours::black.withAlpha (0.42f);

    sparkkit::Layout result;
    // The title and value boxes are 80 px wide whatever the diameter, centred on the dial, and the
    // title dims when the knob is disabled.
    result.texts.push_back ({ name.toUpperCase(), fonts.get (true, 11.0f, 0.16f), { cx - 40.0f, cy - r - 15.0f, 80.0f, 14.0f }, juce::Justification::centred, isEnabled() ? colours.text : colours.textDim, false, halo });

    // Without a valueText formatter the value line is an empty string, though its slot is still
    // published.
    const auto value = valueText ? valueText (getValue()).toUpperCase() : juce::String();
    result.texts.push_back ({ value, fonts.get (false, 10.0f, 0.1f), { cx - 40.0f, cy + r + 3.0f, 80.0f, 13.0f }, juce::Justification::centred, colours.textDim, false, halo });

    result.shapes.push_back ({ cx - r, cy - r, diameter, diameter });
    return result;
}

void RoomKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const double now = clock();

    // The slider wraps every tick in a gesture of its own, and every gesture would
    // be an undo step. Within a burst the hold keeps all but the first tick's
    // gesture from recording, so the whole burst undoes at once.
    if (undoHold != nullptr && now - lastWheelMs < wheelBurstGapMs)
    {
        const dess::UndoHistory::Hold hold (*undoHold);
        sparkkit::Knob::mouseWheelMove (e, wheel);
    }
    else
    {
        sparkkit::Knob::mouseWheelMove (e, wheel);
    }

    // Stamped after every tick, so ticks that keep coming less than 650 ms apart stay one burst
    // however long it runs; the starting value lies far in the past, so the first tick never joins
    // a burst.
    lastWheelMs = now;
}

void RoomKnob::paint (juce::Graphics& g)
{
    if (size != sparkkit::KnobSize::compact)
    {
        sparkkit::Knob::paint (g);
        return;
    }

    // The compact size paints the dial and then exactly the texts kitLayout publishes, so the
    // painted captions and the layout record match.
    painter.draw (g, centre, diameter, (float) valueToProportionOfLength (getValue()), state());

    for (const auto& text : kitLayout().texts)
        text.draw (g);
}

void RoomKnob::valueChanged()
{
    // Repaints the whole component, captions included, on every value change.
    repaint();
}

} // namespace desskit
