/*
 * Implements a row of equal-width segments with one selected, picked by mouse release or by the
 * arrow keys. Painting and the published layout both go through the Draw helpers with the same
 * track area, selection, hover, state and icons. User picks go through choose, which fires
 * onChange only when the index really changes; setSelected changes the index without calling
 * onChange.
 */
#include "kit/Segmented.h"

namespace sparkkit
{

Segmented::Segmented (const KitFonts& fontsToUse, Finish finishToUse, juce::StringArray labelsToShow,
                      juce::Colour accentColour)
    : fonts (fontsToUse),
      finish (finishToUse),
      labels (std::move (labelsToShow)),
      accent (accentColour)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
}

Segmented::~Segmented() = default;

void Segmented::setSelected (int index)
{
    // With no labels the count is still one, so the range is [0, 0] and any index becomes 0.
    index = juce::jlimit (0, getNumSegments() - 1, index);

    if (index != selected)
    {
        selected = index;
        repaint();
    }
}

int Segmented::segmentAt (float x) const
{
    const int count = getNumSegments();
    const float segmentWidth = (float) getWidth() / (float) count;

    // The negated comparison sends a zero width, and a NaN, here to the first segment.
    if (! (segmentWidth > 0.0f))
        return 0;

    // Truncation toward zero; a point left of the strip still counts as the first.
    const auto index = (int) (x / segmentWidth);
    // E.g. width 300 with three labels makes 100 px segments: x = 250 gives 2 and x = 420 clamps
    // to 2.
    return juce::jlimit (0, count - 1, index);
}

void Segmented::choose (int index)
{
    // Unlike setSelected this does not clamp; mouseUp and keyPressed pass indices already clamped.
    if (index == selected)
        return;

    selected = index;
    repaint();

    if (onChange != nullptr)
        onChange (index);
}

void Segmented::mouseMove (const juce::MouseEvent& e)
{
    const int index = segmentAt (e.position.x);

    if (index != hovered)
    {
        hovered = index;
        repaint();
    }
}

void Segmented::mouseExit (const juce::MouseEvent&)
{
    // -1 means no segment, so the next paint shows no hover highlight.
    hovered = -1;
    repaint();
}

void Segmented::mouseUp (const juce::MouseEvent& e)
{
    // Dragging off the strip and letting go there cancels the click.
    if (isEnabled() && getLocalBounds().toFloat().contains (e.position))
        choose (segmentAt (e.position.x));
}

bool Segmented::keyPressed (const juce::KeyPress& key)
{
    int step = 0;

    if (key.isKeyCode (juce::KeyPress::rightKey))
        step = 1;
    else if (key.isKeyCode (juce::KeyPress::leftKey))
        step = -1;
    else
        return false;

    // Consumed even at the ends, so the arrow does not travel on to the host.
    choose (juce::jlimit (0, getNumSegments() - 1, selected + step));
    // At either end the clamped index equals the current one, so choose does nothing, yet the key
    // still counts as handled.
    return true;
}

juce::Rectangle<float> Segmented::trackArea() const
{
    const auto bounds = getLocalBounds().toFloat();
    // The track is inset 0.5 px left and right and 1 px top and bottom, clamped at zero so a tiny
    // component gives an empty area rather than a negative one.
    return { bounds.getX() + 0.5f, bounds.getY() + 1.0f,
             juce::jmax (bounds.getWidth() - 1.0f, 0.0f), juce::jmax (bounds.getHeight() - 2.0f, 0.0f) };
}

State Segmented::paintState() const
{
    State state;
    // Only disabled is set here; hover reaches the painter through the separate hovered index.
    state.disabled = ! isEnabled();
    return state;
}

void Segmented::paint (juce::Graphics& g)
{
    Draw::segmented (g, fonts, finish, trackArea(), labels, selected, hovered, paintState(), accent, icons);
}

Layout Segmented::kitLayout() const
{
    const auto area = trackArea();
    Layout layout;
    layout.texts = Draw::segmentedTexts (fonts, finish, area, labels, selected, hovered, paintState(), accent, icons);
    layout.shapes.push_back (area);
    return layout;
}

} // namespace sparkkit
