#pragma once

#include "kit/Draw.h"
#include "kit/Layout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace sparkkit
{

/** A strip of equal segments of which exactly one is selected. The owner keeps
    the selection in step with its parameter; the strip only reports the user's
    choice through onChange. */
class Segmented : public juce::Component
{
public:
    Segmented (const KitFonts& fonts, Finish finish, juce::StringArray labels, juce::Colour accent);
    ~Segmented() override;

    /** Called with the new index when the user picks another segment. */
    std::function<void (int)> onChange;

    /** One icon per segment, drawn instead of the label; may be shorter than the
        labels or empty. */
    std::vector<Icon> icons;

    /** Sets the selected segment (clamped to the segments), repainting when it
        changes. Sends nothing. */
    void setSelected (int index);
    int getSelected() const noexcept { return selected; }

    /** The segment under the mouse, or -1. */
    int getHovered() const noexcept { return hovered; }

    /** The number of segments: the label count, at least one. */
    int getNumSegments() const noexcept { return juce::jmax (labels.size(), 1); }

    /** The segment that contains the x coordinate (clamped to the segments). */
    int segmentAt (float x) const;

    /** The labels the strip paints in its current state, and the track's area. */
    Layout kitLayout() const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;

protected:
    juce::Rectangle<float> trackArea() const;
    State paintState() const;

    /** Stores a choice the user made and reports it; nothing when it is the
        current one. */
    void choose (int index);

    KitFonts fonts;
    Finish finish;
    juce::StringArray labels;
    juce::Colour accent;
    int selected = 0;
    int hovered = -1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Segmented)
};

} // namespace sparkkit
