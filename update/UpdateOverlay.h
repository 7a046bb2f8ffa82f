#pragma once

#include "update/UpdateChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarnby::update
{

/** The update card: lies over the whole host component, dims it and takes every
    click and key while shown. Title, body, the release notes, a progress bar
    with a size line and up to two buttons, filled from the checker's stage.
    Created hidden by the checker's first showCard() and kept until the checker
    goes. Message thread only. */
class UpdateChecker::Overlay : public juce::Component
{
public:
    /** The download's progress, drawn by the look and feel's progress bar; a
        negative progress is unknown and animates at 30 Hz while shown. */
    class Bar : public juce::Component, private juce::Timer
    {
    public:
        Bar();

        void setProgress (double newProgress);
        double getProgress() const { return progress; }

        /** "40%", or empty when the progress is unknown. */
        juce::String text() const;

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        void timerCallback() override;

        double progress = 0.0;
        double barValue = 0.0; // the hidden bar polls this; drawing uses progress
        juce::ProgressBar hidden { barValue };
    };

    /** A label that wraps its text exactly as its height was measured (the
        framework's label balances its lines and would leave the card ragged). */
    class Text : public juce::Label
    {
    public:
        void paint (juce::Graphics&) override;
    };

    explicit Overlay (UpdateChecker& owner);
    ~Overlay() override;

    /** Texts, visibility, layout and focus for the checker's stage. */
    void configure();

    /** The bar and the size line, between two configure() calls. */
    void refreshProgress();

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void lookAndFeelChanged() override;

    /** Height of a label's text laid out at width, + 4; 0 when it is hidden. */
    int measuredHeight (juce::Label& label, int width);

    UpdateChecker& checker;
    Text title, body, sizeLine;
    juce::TextEditor notes;
    Bar bar;
    juce::TextButton primary, secondary;
    juce::Rectangle<int> card;

private:
    void closeCard();
    void applyNotesFont();

    JUCE_DECLARE_NON_COPYABLE (Overlay)
};

} // namespace tarnby::update
