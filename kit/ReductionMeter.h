#pragma once

#include "editor/look/Fonts.h"
#include "kit/HeaderLayout.h"
#include "scene/SceneArt.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The gain-reduction meter at the right of the scene: a bar that hangs down from
    0 dB and shows up to 12 dB of reduction, with a held dB readout below.

    Reductions arrive through push(): a deeper cut shows at once, the bar recovers
    at 24 dB/s and never goes past -12 dB, and the readout holds its deepest
    value for 0.6 s. push() repaints only the part of the bar that moved and the
    readout when its text changed.

    Everything static (the scene behind the meter, the trough, the scale marks and
    the caption) comes from one cached image per display scale. Message thread
    only. */
class ReductionMeter : public juce::Component,
                       public juce::SettableTooltipClient
{
public:
    static constexpr float rangeDb = 12.0f;
    static constexpr float barLength = 214.0f;
    static constexpr float releaseDbPerSecond = 24.0f;
    static constexpr float holdSeconds = 0.6f;

    /** art is the editor's scene, which must outlive the meter. */
    ReductionMeter (const veduv::Fonts& fonts, SceneArt& art);
    ~ReductionMeter() override;

    /** The current gain change in dB (0 or negative) and the time step. */
    void push (float reductionDb, double seconds);

    /** The caption, the readout and the trough. */
    veduv::Layout layout() const;

    /** The readout for a held value: "0.0 DB", or the value with one decimal. */
    static juce::String readoutText (float heldDb);

    /** Renders the static picture into cache at the given display scale. */
    void build (float scale);

    void paint (juce::Graphics& g) override;

    veduv::Fonts fonts;
    SceneArt& art;
    juce::Image cache;
    float cacheScale = -1.0f;
    float bar = 0.0f;      // displayed reduction, dB <= 0
    float held = 0.0f;     // readout value, dB <= 0
    float holdLeft = 0.0f; // seconds the readout keeps its value

protected:
    /** Every partial repaint goes through here. */
    virtual void repaintArea (juce::Rectangle<int> area) { repaint (area); }

    /** The cached backdrop shows the scene at the meter's place and size, so a
        move or a resize makes it stale. */
    void moved() override;
    void resized() override;

private:
    float troughX() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReductionMeter)
};
