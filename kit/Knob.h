#pragma once

#include "kit/Finish.h"
#include "kit/KitFonts.h"
#include "kit/KnobPainter.h"
#include "kit/KnobSize.h"
#include "kit/KnobTexts.h"
#include "kit/Layout.h"
#include "kit/PopupClick.h"
#include "kit/State.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace sparkkit
{

/** The kit's rotary control: a slider that draws itself with the knob painter and
    lays out its own captions. A popup click (right button or ctrl-click) never
    moves the value; it only calls onPopup. */
class Knob : public juce::Slider
{
public:
    Knob (const KitFonts& fontsToUse, Finish finish, KnobSize sizeToUse, juce::String name, juce::Colour accent);
    ~Knob() override;

    /** What the painter and the captions show now. */
    State state() const;

    /** The captions with the current value and detail texts. */
    Layout layout() const;

    /** The component bounds that hold a knob of this size centred on centre with
        its captions, in the parent's coordinates. */
    static juce::Rectangle<int> boundsFor (KnobSize size, juce::Point<float> centre, float diameter);

    //==============================================================================
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

    //==============================================================================
    KnobPainter painter;
    KnobTexts texts;
    std::function<juce::String (double)> valueText;
    std::function<juce::String (double)> detailText;
    std::function<void()> onPopup;
    const KitFonts& fonts;
    KnobSize size;
    float diameter = 160.0f;
    juce::Point<float> centre;
    PopupClick popupClick;
    bool learning = false;

protected:
    /** Whether the mouse is over the knob or dragging it, and whether a button is
        held on it, as the mouse reports. Tests stand in for a real mouse here. */
    virtual bool pointerOver() const { return isMouseOverOrDragging(); }
    virtual bool pointerDown() const { return isMouseButtonDown(); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

} // namespace sparkkit
