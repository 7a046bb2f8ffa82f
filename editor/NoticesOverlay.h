#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The third-party notices panel. Knows nothing of the editor: the owner adds one
    overlay as a hidden child covering its whole window and opens it from a menu. */
namespace tarnbynotices
{

/** A dimmed backdrop with a centred panel: the title, the notices in a scrollable
    read-only text area and a Close button. The panel's children exist only while
    it is open (they are freed shortly after it closes), and the text is read from
    the notices resource each time the panel is built.

    Close, Escape (without modifiers) or a click outside the panel closes it.
    Message thread only. */
class Overlay : public juce::Component
{
public:
    Overlay();
    ~Overlay() override;

    /** Builds the panel if needed, shows it, brings it to the front and takes the
        keyboard focus. Opening it again while it is open or closing keeps the
        existing text area and its scroll position. */
    void open();

    /** Hides the panel and frees its children on a later message, unless the
        panel has been opened again by then. */
    void dismiss();

    /** Where the panel lies in this component, for a window of the given bounds. */
    static juce::Rectangle<int> panelBounds (juce::Rectangle<int> bounds);

    /** The notices text from the notices resource table; empty when the table
        records another file name or holds no data. */
    static juce::String noticesText();

    /** The text of a notices resource recorded under recordedFileName: its bytes
        decoded as UTF-8, or an empty text when the name is not the notices file's
        or there are no bytes. */
    static juce::String textFor (const juce::String& recordedFileName, const char* data, int size);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

    std::unique_ptr<juce::TextEditor> textArea;
    std::unique_ptr<juce::TextButton> closeButton;

    juce::Colour panelColour { 0xFF1C1E22 };
    juce::Colour textColour { 0xFFE8E8E8 };
    juce::Colour buttonColour { 0xFF3A78F2 };
    juce::Colour areaColour { 0xFF121417 };

private:
    void build();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Overlay)
};

/** Appends the item "Third-party notices…" that opens overlay when chosen. The
    item carries its own action, so the framework gives it the result id -1 (a menu
    result handler must ignore that id), and holds only a weak reference: a menu
    that outlives the overlay does nothing. */
void addMenuItem (juce::PopupMenu& menu, Overlay& overlay);

} // namespace tarnbynotices
