#pragma once

#include "kit/Knob.h"
#include "session/UndoHistory.h"

#include <functional>

namespace desskit
{

/** The de-esser's knob: placed by its centre and diameter in the parent's
    coordinates, with a two-line layout (title above, value below) for the compact
    size, and mouse-wheel bursts grouped into one undo step. */
class RoomKnob : public sparkkit::Knob
{
public:
    /** centre is in the parent's coordinates; the knob sets its own bounds. */
    RoomKnob (const sparkkit::KitFonts& fontsToUse, sparkkit::Finish finish, sparkkit::KnobSize sizeToUse,
              juce::String nameToUse, juce::Colour accent, juce::Point<float> centreInParent, float diameterToUse);
    ~RoomKnob() override;

    /** The captions: the base knob's, or title above and value below when compact. */
    sparkkit::Layout kitLayout() const;

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void valueChanged() override;

    /** Wheel ticks closer together than this belong to one burst, one undo step. */
    static constexpr double wheelBurstGapMs = 650.0;

    // The size, diameter, centre and fonts are the base knob's own fields: the
    // painter, the captions and the hit test all read them, for every size.
    juce::String name;
    /** The processor's undo history; may be null (then every wheel tick is a step). */
    dess::UndoHistory* undoHold = nullptr;
    double lastWheelMs = -1.0e9;
    /** Milliseconds for the wheel's burst timing; replaceable so tests need not sleep. */
    std::function<double()> clock = []
    {
        return juce::Time::getMillisecondCounterHiRes();
    };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoomKnob)
};

} // namespace desskit
