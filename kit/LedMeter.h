#pragma once

#include "editor/look/Fonts.h"
#include "kit/HeaderLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace veduv
{

/** A two-row LED strip (left and right channel, 16 LEDs from -48 to 0 dB) with
    its label above and a dB readout below; the editor's "IN" and "OUT" meters.

    Levels arrive through push(), which applies the meter's ballistics (instant
    attack, 26 dB/s release) and repaints only what changed: the LEDs that went
    on or off and the readout when its text changed. paint() never changes the
    levels. Message thread only. */
class LedMeter : public juce::Component
{
public:
    static constexpr float floorDb = -48.0f;
    static constexpr int numLeds = 16;
    static constexpr float ledPitch = 6.6f;
    static constexpr float releaseDbPerSecond = 26.0f;

    LedMeter (const Fonts& fonts, juce::String label);
    ~LedMeter() override;

    /** Linear peak levels (1 = 0 dBFS) and the time since the previous push. */
    void push (float leftLevel, float rightLevel, double seconds);

    /** The label, the readout, the channel letters and the area covered. */
    Layout layout() const;

    /** "-INF DB" at or below -48.5 dB, else the value with one decimal and " DB". */
    static juce::String readoutText (float db);

    /** How many of the 16 LEDs a displayed level lights. */
    static int litCount (float db);

    void paint (juce::Graphics& g) override;

    Fonts fonts;
    juce::String label;
    float left = -100.0f; // displayed levels, dB
    float right = -100.0f;
    float readout = -100.0f; // the louder of the two, dB

protected:
    /** Every partial repaint goes through here. */
    virtual void repaintArea (juce::Rectangle<int> area) { repaint (area); }

private:
    juce::Rectangle<int> ledSpan (bool leftRow, int fromCount, int toCount) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LedMeter)
};

} // namespace veduv
