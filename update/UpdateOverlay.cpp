/*
 * Builds the update card from the checker's state and routes its buttons and keys back to the
 * checker. contentFor turns the checker's stage into texts, button labels and flags for the notes
 * and the progress bar. configure applies them, then refreshProgress fills the bar and size line,
 * and resized measures the visible labels and stacks everything inside a centred card. paint dims
 * the host behind the card. Bar draws through the look and feel's progress bar and runs its own
 * timer while the progress is unknown.
 */
#include "update/UpdateOverlay.h"

namespace tarnby::update
{

namespace
{

const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));

// An empty button label means that button is hidden; notes shows the release notes, and bar shows
// the progress bar with its size line.
struct CardContent
{
    juce::String title, body, primary, secondary;
    bool notes = false, bar = false;
};

// The fields are filled in order title, body, primary, secondary, notes, bar. Any stage not listed
// gets all-empty content, so configure hides every label and button.
CardContent contentFor (const UpdateChecker& c)
{
    const auto product = c.release.name.isNotEmpty() ? c.release.name : juce::String ("this plug-in");
    const auto v = c.release.version.toString();

    switch (c.stage)
    {
        case UpdateChecker::checking:
            return { "Checking for updates" + ellipsis, "Asking the Tarnby update server for the latest version.", {}, "Cancel" };
        case UpdateChecker::upToDate:
            return { "You're up to date (" + c.currentVersionText + ")", "There is no newer version of " + product + ".", "OK", {} };
        case UpdateChecker::available:
            // The only stage that shows the release notes.
            return { "Version " + v + " is available", "You have " + c.currentVersionText + ". What's new:", "Download and install", "Later", true };
        case UpdateChecker::downloading:
            return { "Downloading " + product + " " + v + ellipsis, "You can keep working while it downloads.", {}, "Cancel", false, true };
        case UpdateChecker::verifying:
            // No button in this stage, so keyPressed ignores Escape here and the card cannot be
            // dismissed while the download is checked.
            return { "Checking the download" + ellipsis, "Making sure it is exactly the signed release.", {}, {}, false, true };
        case UpdateChecker::ready:
            return { "Close your DAW to finish",
                     "The installer opens next. Save your session and quit your DAW (and any other app using " + product
                         + ") before you click Install -- a plug-in that is in use cannot be replaced.",
                     "Open the installer", "Later" };
        case UpdateChecker::installerOpen:
            return { "The installer is open",
                     "Save your work, close your DAW, then follow the installer's steps. " + product + " " + v
                         + " is ready the next time you open your DAW.",
                     "OK",
                     {} };
        case UpdateChecker::message:
            return { c.messageTitle, c.messageBody, "Open download page", "Close" };
        default:
            return {};
    }
}

} // namespace

//==============================================================================
UpdateChecker::Overlay::Bar::Bar()
{
    // drawProgressBar needs a ProgressBar argument; hidden is that argument, kept invisible and
    // sized to the bar in resized.
    addChildComponent (hidden);
}

void UpdateChecker::Overlay::Bar::setProgress (double newProgress)
{
    progress = newProgress;
    // The hidden ProgressBar is built on a reference to barValue, so it has to follow progress.
    barValue = newProgress;
    repaint();
}

juce::String UpdateChecker::Overlay::Bar::text() const
{
    // For example 0.4 gives "40%"; a negative progress gives no text.
    return progress >= 0.0 ? juce::String (juce::roundToInt (progress * 100.0)) + "%" : juce::String();
}

void UpdateChecker::Overlay::Bar::paint (juce::Graphics& g)
{
    // The timer starts lazily from paint, only while the progress is unknown and the bar is on
    // screen; timerCallback stops it again and a later paint restarts it.
    if (progress < 0.0 && isShowing() && ! isTimerRunning())
        startTimerHz (30);

    getLookAndFeel().drawProgressBar (g, hidden, getWidth(), getHeight(), progress, text());
}

void UpdateChecker::Overlay::Bar::resized()
{
    hidden.setBounds (getLocalBounds());
}

void UpdateChecker::Overlay::Bar::timerCallback()
{
    // It still repaints once after stopping, so the known value gets drawn.
    if (progress >= 0.0 || ! isShowing())
        stopTimer();

    repaint();
}

//==============================================================================
void UpdateChecker::Overlay::Text::paint (juce::Graphics& g)
{
    // Lays the text out at the full inner width, the same way measuredHeight does, so the wrapped
    // lines fit the height resized gave the label.
    juce::AttributedString text;
    text.append (getText(), getLookAndFeel().getLabelFont (*this), findColour (juce::Label::textColourId));
    text.setJustification (getJustificationType());
    const auto area = getBorderSize().subtractedFrom (getLocalBounds()).toFloat();
    juce::TextLayout layout;
    layout.createLayout (text, std::max (1.0f, area.getWidth()));
    layout.draw (g, area);
}

//==============================================================================
UpdateChecker::Overlay::Overlay (UpdateChecker& owner)
    : checker (owner)
{
    // Keyboard focus lets keyPressed see Escape; intercepting clicks on the overlay and its
    // children stops them reaching the host behind.
    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (true, true);

    const auto setUpLabel = [this] (juce::Label& label, juce::Font font, juce::Justification justification)
    {
        label.setFont (font);
        label.setJustificationType (justification);
        // The measured height already holds 2 above and 2 below; no side insets,
        // so the text wraps where it was measured.
        label.setBorderSize ({ 2, 0, 2, 0 });
        label.setMinimumHorizontalScale (1.0f);
        // Labels pass clicks on to the overlay, so clicks on text are still caught by the card.
        label.setInterceptsMouseClicks (false, false);
        addChildComponent (label);
    };

    setUpLabel (title, juce::Font (19.0f, juce::Font::bold), juce::Justification::topLeft);
    setUpLabel (body, juce::Font (14.5f), juce::Justification::topLeft);
    setUpLabel (sizeLine, juce::Font (13.0f), juce::Justification::centredLeft);

    notes.setMultiLine (true, true);
    notes.setReadOnly (true);
    notes.setScrollbarsShown (true);
    notes.setCaretVisible (false);
    notes.setFont (juce::Font (14.0f));
    notes.setEscapeAndReturnKeysConsumed (false); // Escape in the notes reaches the card
    addChildComponent (notes);

    addChildComponent (bar);

    for (auto* button : { &primary, &secondary })
    {
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button->setWantsKeyboardFocus (true);
        addChildComponent (*button);
    }

    primary.setComponentID ("primary");
    secondary.setComponentID ("secondary");

    primary.onClick = [this]
    {
        checker.primaryClicked();
    };
    // When isBusy reports the stage as busy, the running job is stopped before the card closes.
    secondary.onClick = [this]
    {
        if (isBusy (checker.stage))
            checker.stopJob();

        checker.close();
    };
}

UpdateChecker::Overlay::~Overlay() = default;

void UpdateChecker::Overlay::configure()
{
    const auto content = contentFor (checker);

    title.setText (content.title, juce::dontSendNotification);
    body.setText (content.body, juce::dontSendNotification);
    applyNotesFont();
    // The notes are filled even when hidden; with no release notes a placeholder shows instead,
    // and the caret move scrolls back to the top.
    notes.setText (checker.release.notes.isNotEmpty() ? checker.release.notes : juce::String ("(No release notes.)"), false);
    notes.moveCaretToTop (false);
    primary.setButtonText (content.primary);
    secondary.setButtonText (content.secondary);

    // resized reads these visibilities, so they must be set before the resized call below.
    title.setVisible (content.title.isNotEmpty());
    body.setVisible (content.body.isNotEmpty());
    notes.setVisible (content.notes);
    bar.setVisible (content.bar);
    sizeLine.setVisible (content.bar);
    primary.setVisible (content.primary.isNotEmpty());
    secondary.setVisible (content.secondary.isNotEmpty());

    refreshProgress();
    resized();
    repaint();

    // Without a visible primary button the overlay itself takes focus, so Escape still reaches
    // keyPressed.
    if (isShowing())
    {
        if (primary.isVisible())
            primary.grabKeyboardFocus();
        else
            grabKeyboardFocus();
    }
}

void UpdateChecker::Overlay::refreshProgress()
{
    // The size line shows megabytes with one decimal: 12,345,678 bytes done of 41,234,567 gives
    // "12.3 of 41.2 MB".
    if (checker.stage != verifying)
    {
        bar.setProgress (checker.progress);
        sizeLine.setText (juce::String (static_cast<double> (checker.bytesDone) / 1.0e6, 1) + " of "
                              + juce::String (static_cast<double> (checker.installer.size) / 1.0e6, 1) + " MB",
                          juce::dontSendNotification);
    }
    else
    {
        // While verifying, the progress is forced to unknown, so the bar animates instead of
        // showing a percentage.
        bar.setProgress (-1.0);
        sizeLine.setText ("Checking size and checksum" + ellipsis, juce::dontSendNotification);
    }

    bar.repaint();
}

//==============================================================================
void UpdateChecker::Overlay::paint (juce::Graphics& g)
{
    // Dims the whole host at 55% black, then fills the card in the window background colour.
    g.fillAll (juce::Colours::black.withAlpha (0.55f));

    const auto colour = getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    g.setColour (colour);
    g.fillRoundedRectangle (card.toFloat(), 10.0f);

    g.setColour (colour.contrasting (0.18f));
    const auto edge = card.toFloat();
    // The outline is inset half a pixel so the 1-pixel line falls on pixel centres; the sizes are
    // clamped so a tiny card draws nothing negative.
    g.drawRoundedRectangle (edge.getX() + 0.5f, edge.getY() + 0.5f, std::max (0.0f, edge.getWidth() - 1.0f),
                            std::max (0.0f, edge.getHeight() - 1.0f), 10.0f, 1.0f);
}

int UpdateChecker::Overlay::measuredHeight (juce::Label& label, int width)
{
    // A hidden label measures 0, so resized drops its row and its gap.
    if (! label.isVisible())
        return 0;

    juce::AttributedString text;
    text.append (label.getText(), getLookAndFeel().getLabelFont (label));
    juce::TextLayout layout;
    layout.createLayout (text, static_cast<float> (std::max (1, width)));
    // The + 4 matches the 2-pixel border above and below that each label is given.
    return static_cast<int> (std::ceil (layout.getHeight())) + 4;
}

void UpdateChecker::Overlay::resized()
{
    const int w = getWidth(), h = getHeight();
    // Card width is the window width capped at 492, minus 32; content is 22 in from each side. For
    // example, w = 800 gives cw = 460 and contentWidth = 416.
    const int cw = std::min (w, 492) - 32;
    const int contentWidth = cw - 44;

    const int t = measuredHeight (title, contentWidth);
    const int b = measuredHeight (body, contentWidth);
    const bool anyButton = primary.isVisible() || secondary.isVisible();
    const int buttonsRow = anyButton ? 54 : 0;
    const int progressBlock = bar.isVisible() ? 56 : 0;
    // The progress block 56 is 14 + 18 + 6 + 18 from the rows below; the button row 54 is a
    // 34-high button plus a 20 gap; 44 is the top and bottom padding.
    const int base = t + (b > 0 ? b + 8 : 0) + buttonsRow + progressBlock + 44;

    int n = 0;

    if (notes.isVisible())
    {
        const int free = (h - 32) - base;
        // The notes take what is left under the window height, from 48 to 140. With h = 600 and
        // base = 200, free = 368 gives n = 140; free = 70 gives 60; free = 30 gives 48, and the
        // card is then cut to h - 32.
        n = free >= 58 ? std::min (free, 150) - 10 : 48;
    }

    // The card never exceeds the window height minus 32 and is centred both ways.
    const int ch = std::min (base + (n > 0 ? n + 10 : 0), h - 32);
    card = { w / 2 - cw / 2, h / 2 - ch / 2, cw, ch };

    const int x = card.getX() + 22;
    int y = card.getY() + 22;
    int remaining = std::max (0, ch - 44);

    // Hands out rows from the top and clamps each to the height left, so on a short window later
    // rows get zero height instead of spilling out of the card.
    const auto take = [&] (int height)
    {
        const int used = std::clamp (height, 0, remaining);
        const int top = y;
        y += used;
        remaining -= used;
        return juce::Rectangle<int> (x, top, contentWidth, used);
    };

    title.setBounds (take (t));

    if (b > 0)
    {
        take (8);
        body.setBounds (take (b));
    }

    if (n > 0)
    {
        take (10);
        notes.setBounds (take (n));
    }

    if (bar.isVisible())
    {
        take (14);
        bar.setBounds (take (18));
        take (6);
        sizeLine.setBounds (take (18));
    }

    if (anyButton)
    {
        // Buttons sit on the card's bottom padding, not after the stacked rows; they are 34 high
        // unless the card is shorter.
        const int rowHeight = std::min (34, std::max (0, ch - 44));
        const int rowBottom = card.getBottom() - 22;
        int right = x + contentWidth;

        // Laid out right to left: primary at the right edge, secondary 10 pixels to its left. Each
        // is its best width for height 34, at least 72, plus 24, capped by the room left, so a
        // best width of 100 gives 124.
        for (auto* button : { &primary, &secondary })
        {
            if (! button->isVisible())
                continue;

            if (button == &secondary && primary.isVisible())
                right -= 10;

            const int room = std::max (0, right - x);
            const int width = std::min (std::max (button->getBestWidthForHeight (34), 72) + 24, room);
            button->setBounds (right - width, rowBottom - rowHeight, width, rowHeight);
            right -= width;
        }
    }
}

bool UpdateChecker::Overlay::keyPressed (const juce::KeyPress& key)
{
    // Every key is consumed, so none reaches the host while the card is shown.
    if (key == juce::KeyPress::escapeKey)
    {
        const int stage = checker.stage;

        // A visible secondary button makes Escape act like clicking it.
        if (secondary.isVisible())
        {
            if (isBusy (stage))
                checker.stopJob();

            closeCard();
        }
        else if (stage == checking || stage == downloading)
        {
            checker.stopJob();
            closeCard();
        }
        else if (stage != verifying)
        {
            // Verifying never closes on Escape; other stages without a secondary button just
            // close.
            closeCard();
        }
    }

    return true;
}

void UpdateChecker::Overlay::lookAndFeelChanged()
{
    // The notes are given their font again whenever the look and feel changes.
    applyNotesFont();
}

void UpdateChecker::Overlay::closeCard()
{
    checker.close();
}

void UpdateChecker::Overlay::applyNotesFont()
{
    // The notes in the card's own face: the look and feel's choice for a plain
    // label, at the notes' size.
    juce::Label probe;
    probe.setFont (juce::Font (14.0f));
    // The probe label asks the look and feel for its plain label face, which is then set to the
    // notes' 14-point height.
    notes.applyFontToAllText (getLookAndFeel().getLabelFont (probe).withHeight (14.0f));
}

} // namespace tarnby::update
