/*
 * Shows the third-party notices in a panel over the owner's window. open() builds the text area
 * and Close button on first use, reading the text from the embedded resource table, then lays them
 * out and takes the focus. Close, Escape or a click on the dimmed backdrop all go through
 * dismiss(). dismiss() hides the overlay at once and frees the children on a later message, but
 * only if the overlay is still hidden by then. paint() and resized() both take the panel rectangle
 * from panelBounds, so the drawn panel, the title and the children stay lined up. addMenuItem
 * reaches the overlay only through a weak reference.
 */
#include "editor/NoticesOverlay.h"

#include <TarnbyNoticesData.h>

namespace tarnbynotices
{

namespace
{
// The name the table must record for its first entry; noticesText and textFor both refuse text
// recorded under any other name.
const char* const noticesFileName = "THIRD-PARTY-NOTICES.txt";

// The title strip sits 16 px in from each side of the panel and is at most 40 px tall. The width
// is clamped at 0, so a panel narrower than 32 px gives an empty rectangle, not a negative one.
juce::Rectangle<float> titleBounds (juce::Rectangle<int> panel)
{
    return { (float) panel.getX() + 16.0f, (float) panel.getY(),
             (float) juce::jmax (panel.getWidth() - 32, 0), (float) juce::jmin (panel.getHeight(), 40) };
}
} // namespace

Overlay::Overlay()
{
    // The focus lets Escape reach keyPressed. Taking clicks for itself and its children keeps them
    // from the window below and lets mouseDown treat a click outside the panel as a dismissal.
    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (true, true);
}

Overlay::~Overlay()
{
    closeButton.reset();
    textArea.reset();
}

juce::Rectangle<int> Overlay::panelBounds (juce::Rectangle<int> bounds)
{
    // The panel grows with the window up to 720 x 560 and keeps at least
    // 200 x 160, overhanging a tiny window equally on both sides.
    const auto width = juce::jlimit (240, 760, bounds.getWidth()) - 40;
    const auto height = juce::jlimit (200, 600, bounds.getHeight()) - 40;
    // Example: a 1000 x 400 window gives width 760 - 40 = 720 and height 400 - 40 = 360, placed at
    // x 140, y 20. A 100 x 100 window gives width 200 at x -50.
    return { bounds.getX() + (bounds.getWidth() - width) / 2,
             bounds.getY() + (bounds.getHeight() - height) / 2,
             width, height };
}

juce::String Overlay::textFor (const juce::String& recordedFileName, const char* data, int size)
{
    // Text from any other file, and null or empty data, leave the text area blank.
    if (recordedFileName != noticesFileName || data == nullptr || size <= 0)
        return {};

    return juce::String::fromUTF8 (data, size);
}

juce::String Overlay::noticesText()
{
    // Only the table's first entry is looked at; an empty table gives empty text.
    if (TarnbyNoticesData::namedResourceListSize < 1)
        return {};

    const auto recorded = juce::String::fromUTF8 (TarnbyNoticesData::originalFilenames[0]);
    if (recorded != noticesFileName)
        return {};

    int size = 0;
    // getNamedResource fills size with the byte count; textFor checks name, pointer and size
    // again.
    const auto* data = TarnbyNoticesData::getNamedResource (TarnbyNoticesData::namedResourceList[0], size);
    return textFor (recorded, data, size);
}

void Overlay::build()
{
    // Built again on each open after a dismissal, so the notices text is read afresh each time.
    textArea = std::make_unique<juce::TextEditor>();
    // No word wrap: the licence texts keep their line layout and scroll sideways.
    textArea->setMultiLine (true, false);
    textArea->setReadOnly (true);
    textArea->setCaretVisible (false);
    textArea->setScrollbarsShown (true);
    textArea->setColour (juce::TextEditor::backgroundColourId, areaColour);
    textArea->setColour (juce::TextEditor::textColourId, textColour);
    textArea->setColour (juce::TextEditor::outlineColourId, textColour.withAlpha (0.2f));
    textArea->setColour (juce::TextEditor::focusedOutlineColourId, textColour.withAlpha (0.2f));
    textArea->setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain));
    textArea->setText (noticesText(), juce::dontSendNotification);
    textArea->moveCaretToTop (false);
    addAndMakeVisible (*textArea);

    closeButton = std::make_unique<juce::TextButton> ("Close");
    closeButton->setColour (juce::TextButton::buttonColourId, buttonColour);
    closeButton->setColour (juce::TextButton::textColourOffId, juce::Colour (0xFFFFFFFF));
    closeButton->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // dismiss() only hides the panel here; freeing the button is put off, so the button outlives
    // its own click handler.
    closeButton->onClick = [this]
    {
        dismiss();
    };
    addAndMakeVisible (*closeButton);
}

void Overlay::open()
{
    // While the children still exist, they are kept as they are, scroll position included.
    if (textArea == nullptr)
        build();

    // The children are laid out now, since a fresh build adds them after the last resize.
    resized();
    setVisible (true);
    toFront (true);

    // Only a component on screen can take the focus (an editor not yet shown can't).
    if (isShowing())
        grabKeyboardFocus();
}

void Overlay::dismiss()
{
    setVisible (false);

    // Freed later, not here: dismiss() runs inside the Close button's own click.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<juce::Component> (this)]
                                     {
                                         // The weak reference is null if the overlay was deleted
                                         // before this message runs.
                                         auto* overlay = dynamic_cast<Overlay*> (weak.get());

                                         // If open() ran again in the meantime, the panel is
                                         // showing these children, so they are kept.
                                         if (overlay == nullptr || overlay->isVisible())
                                             return;

                                         overlay->closeButton.reset();
                                         overlay->textArea.reset();
                                     });
}

void Overlay::paint (juce::Graphics& g)
{
    // Dims the whole window behind the panel.
    g.fillAll (juce::Colours::black.withAlpha (0.55f));

    const auto panel = panelBounds (getLocalBounds());
    g.setColour (panelColour);
    g.fillRoundedRectangle (panel.toFloat(), 8.0f);

    // The framework's own sans-serif, so the panel reads the same under any look and feel.
    g.setColour (textColour);
    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 15.0f, juce::Font::bold));
    g.drawText ("Third-party notices", titleBounds (panel), juce::Justification::centredLeft, true);
}

void Overlay::resized()
{
    // Before build() and after the deferred free there is nothing to lay out.
    if (textArea == nullptr || closeButton == nullptr)
        return;

    const auto panel = panelBounds (getLocalBounds());
    // The button is 96 x 28, 16 px in from the right and 18 px up from the bottom. The text area
    // starts 44 px down, below the 40 px title, and ends 56 px above the bottom, leaving a strip
    // for the button.
    closeButton->setBounds (panel.getRight() - 112, panel.getBottom() - 46, 96, 28);
    textArea->setBounds (panel.getX() + 16, panel.getY() + 44, panel.getWidth() - 32, panel.getHeight() - 100);
}

void Overlay::mouseDown (const juce::MouseEvent& event)
{
    // A click inside the panel that lands on no child also arrives here, and it is ignored.
    if (! panelBounds (getLocalBounds()).contains (event.getPosition()))
        dismiss();
}

bool Overlay::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress (juce::KeyPress::escapeKey))
    {
        dismiss();
        return true;
    }

    // Everything else travels on to the owner, whose shortcuts keep working.
    return false;
}

void addMenuItem (juce::PopupMenu& menu, Overlay& overlay)
{
    menu.addItem (juce::String::fromUTF8 ("Third-party notices\xe2\x80\xa6"),
                  [weak = juce::WeakReference<juce::Component> (&overlay)]
                  {
                      // The cast also gives null once the overlay is gone, so a stale menu item
                      // does nothing.
                      if (auto* target = dynamic_cast<Overlay*> (weak.get()))
                          target->open();
                  });
}

} // namespace tarnbynotices
