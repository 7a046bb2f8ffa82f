/*
 * Checks the update card's layout, texts and key handling without any network. The fixture builds
 * an UpdateChecker on a plain host component and fills in a release and an installer size. show()
 * then sets a stage directly and calls showCard to lay out that stage's card at the host's current
 * size. The tests read the overlay's child components, its card rectangle and measuredHeight
 * against the host's size, and send key presses straight to keyPressed. Each show returns the same
 * overlay object, so a reference taken once stays valid across stages.
 */
#include "update/UpdateOverlay.h"
#include "support/MessageLoop.h"
#include "update/UpdateChecker.h"

#include <gtest/gtest.h>

using namespace tarnby::update;

namespace
{

// The character that ends the downloading title and the verifying line; the tests append it to the
// expected text.
const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));

class UpdateOverlay : public testing::Test
{
protected:
    void SetUp() override
    {
        host.setBounds (0, 0, 960, 600);
        host.setVisible (true);
        // A named release 1.0.1 is offered against the installed 1.0.0, and the installer's
        // 45600000 bytes appear as 45.6 MB on the download card.
        checker.release.name = "Hushlet De-Esser";
        checker.release.version = Version::parse ("1.0.1").value();
        checker.release.notes = "Smoother release on fast speech.";
        checker.installer.size = 45600000;
    }

    // Sets the stage directly, without running any job, and lays out that stage's card at the
    // host's current size.
    UpdateChecker::Overlay& show (int stage)
    {
        checker.stage = stage;
        checker.showCard();
        return *checker.overlay;
    }

    // Hidden or zero-sized parts are skipped, so a part that a low host cuts away to nothing does
    // not count as lying outside.
    static void expectInside (const juce::Component& child, juce::Rectangle<int> area)
    {
        if (child.isVisible() && ! child.getBounds().isEmpty())
        {
            EXPECT_TRUE (area.contains (child.getBounds())) << child.getComponentID() << " " << child.getBounds().toString()
                                                            << " in " << area.toString();
        }
    }

    juce::Component host;
    // Declared after host, so host is constructed before the checker is given it.
    UpdateChecker checker { "DeEsser", "1.0.0", host, nullptr };
};

} // namespace

TEST_F (UpdateOverlay, CoversTheHostAndTakesEveryClick)
{
    // A button under the card's top-left corner, so that the point 10, 10 must find the overlay
    // and not this button.
    juce::TextButton beneath;
    host.addAndMakeVisible (beneath);
    beneath.setBounds (0, 0, 200, 50);

    auto& overlay = show (UpdateChecker::upToDate);
    EXPECT_EQ (overlay.getParentComponent(), &host);
    EXPECT_EQ (overlay.getBounds(), host.getLocalBounds());
    EXPECT_EQ (host.getComponentAt (10, 10), &overlay) << "nothing beneath the card can be clicked";
    // The overlay wants keyboard focus, so key presses come to it rather than to the host.
    EXPECT_TRUE (overlay.getWantsKeyboardFocus());

    host.setSize (700, 450);
    EXPECT_EQ (overlay.getBounds(), host.getLocalBounds()) << "follows the host's size";

    // close hides the card. The same overlay stays a child of the host and is reused by the next
    // show.
    checker.close();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.getParentComponent(), &host) << "hidden, not destroyed, between uses";
}

TEST_F (UpdateOverlay, CardIsCentredAndNarrowsWithTheHost)
{
    struct Case
    {
        int w, h, cardWidth;
    };
    // The card is 460 wide, or the host's width less 32 when the host is narrower. A width of 400
    // gives 368 and 301 gives 269, and 492 is the smallest width that still fits 460.
    const Case cases[] = { { 960, 600, 460 }, { 492, 600, 460 }, { 400, 600, 368 }, { 301, 500, 269 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        host.setSize (c.w, c.h);
        auto& overlay = show (UpdateChecker::available);
        const auto card = overlay.card;
        EXPECT_EQ (card.getWidth(), c.cardWidth);
        // Centred with integer halves: for a 301 host, 150 - 134 = 16, the same 16-pixel margin
        // the width rule leaves.
        EXPECT_EQ (card.getX(), c.w / 2 - c.cardWidth / 2);
        EXPECT_EQ (card.getY(), c.h / 2 - card.getHeight() / 2);

        // Every visible part must lie at least 22 in from each edge of the card.
        const auto inner = card.reduced (22);
        for (auto* child : overlay.getChildren())
            expectInside (*child, inner);

        // The primary button is the rightmost, the secondary 10 to its left.
        EXPECT_EQ (overlay.primary.getRight(), inner.getRight());
        EXPECT_EQ (overlay.secondary.getRight(), overlay.primary.getX() - 10);
        EXPECT_EQ (overlay.primary.getBottom(), card.getBottom() - 22);
        EXPECT_EQ (overlay.primary.getHeight(), 34);
    }
}

TEST_F (UpdateOverlay, OnALowHostTheCardAndItsPartsAreCut)
{
    for (int h : { 200, 150, 100, 60, 40 })
    {
        SCOPED_TRACE (h);
        host.setSize (960, h);
        auto& overlay = show (UpdateChecker::available);
        const auto card = overlay.card;
        // The card keeps a margin of 16 above and below, so a 60-high host gets a card at most 28
        // high.
        EXPECT_LE (card.getHeight(), h - 32);
        EXPECT_GE (card.getY(), 16);

        // The inner height is clamped at 0. A 28-high card has nothing left inside once 22 is
        // taken at the top and 22 at the bottom.
        const auto inner = card.reduced (22, 0).withTrimmedTop (22).withHeight (std::max (0, card.getHeight() - 44));
        for (auto* child : overlay.getChildren())
            expectInside (*child, inner);

        // The button shrinks to whatever room is left. A 100-high host allows a card of at most
        // 68, so the button is at most 24 high; at 60 its height is 0.
        EXPECT_EQ (overlay.primary.getHeight(), std::min (34, std::max (0, card.getHeight() - 44)));
    }
}

TEST_F (UpdateOverlay, NotesBoxGrowsWithTheRoomUpTo140)
{
    // Sixty repeats make the notes far taller than any room, so the box shows its largest height.
    checker.release.notes = juce::String::repeatedString ("A long line of release notes that wraps. ", 60);
    auto& overlay = show (UpdateChecker::available);
    EXPECT_EQ (overlay.notes.getHeight(), 140);
    EXPECT_TRUE (overlay.notes.isReadOnly());
    EXPECT_TRUE (overlay.notes.isMultiLine());
    EXPECT_FALSE (overlay.notes.isCaretVisible());
    EXPECT_EQ (overlay.notes.getText(), checker.release.notes);

    // The room left for the notes ("free") decides: up to 150 - 10, down to 48.
    const int base = overlay.measuredHeight (overlay.title, overlay.card.getWidth() - 44)
                   + overlay.measuredHeight (overlay.body, overlay.card.getWidth() - 44) + 8 + 54 + 44;

    struct Case
    {
        int free, notes;
    };
    // With enough room the box takes free less 10, up to 140: 150 gives 140, 100 gives 90 and 58
    // gives 48.
    const Case roomy[] = { { 400, 140 }, { 150, 140 }, { 100, 90 }, { 58, 48 } };

    for (const auto& c : roomy)
    {
        SCOPED_TRACE (c.free);
        // The host's height is the card's 32 of outer margins, plus base, plus the free room
        // wanted.
        host.setSize (960, base + 32 + c.free);
        EXPECT_EQ (overlay.notes.getHeight(), c.notes);
        // The card is exactly base, plus the notes, plus a gap of 10.
        EXPECT_EQ (overlay.card.getHeight(), base + c.notes + 10);
    }

    // Too little room: the box keeps 48 and the card is cut at the host's edge.
    for (int free : { 57, 20 })
    {
        SCOPED_TRACE (free);
        host.setSize (960, base + 32 + free);
        EXPECT_EQ (overlay.card.getHeight(), host.getHeight() - 32);
        EXPECT_EQ (overlay.notes.getHeight(), 48);
    }
}

TEST_F (UpdateOverlay, AReleaseWithoutNotesSaysSo)
{
    checker.release.notes = {};
    auto& overlay = show (UpdateChecker::available);
    // The notes box still shows when the release has no notes, with a placeholder text instead.
    EXPECT_TRUE (overlay.notes.isVisible());
    EXPECT_EQ (overlay.notes.getText(), "(No release notes.)");
    EXPECT_EQ (overlay.title.getText(), "Version 1.0.1 is available");
    EXPECT_EQ (overlay.body.getText(), "You have 1.0.0. What's new:");
    EXPECT_EQ (overlay.primary.getButtonText(), "Download and install");
    EXPECT_EQ (overlay.secondary.getButtonText(), "Later");
}

TEST_F (UpdateOverlay, ProgressShowsBytesAndPercent)
{
    // 12345678 of 45600000 is about 0.27. The card shows this as "27%" on the bar and as "12.3 of
    // 45.6 MB", with one decimal place, in the size line.
    checker.bytesDone = 12345678;
    checker.progress = 12345678.0 / 45600000.0;
    auto& overlay = show (UpdateChecker::downloading);
    EXPECT_EQ (overlay.title.getText(), "Downloading Hushlet De-Esser 1.0.1" + ellipsis);
    EXPECT_TRUE (overlay.bar.isVisible());
    EXPECT_TRUE (overlay.sizeLine.isVisible());
    EXPECT_EQ (overlay.sizeLine.getText(), "12.3 of 45.6 MB");
    EXPECT_EQ (overlay.bar.text(), "27%");
    EXPECT_FALSE (overlay.primary.isVisible());
    EXPECT_EQ (overlay.secondary.getButtonText(), "Cancel");

    // Stage 5: unknown progress, no button, and Escape keeps the card.
    show (UpdateChecker::verifying);
    // A negative progress makes the bar indeterminate, since the checking step has no byte count
    // to show.
    EXPECT_LT (overlay.bar.getProgress(), 0.0);
    EXPECT_TRUE (overlay.bar.text().isEmpty());
    EXPECT_EQ (overlay.sizeLine.getText(), "Checking size and checksum" + ellipsis);
    EXPECT_FALSE (overlay.primary.isVisible());
    EXPECT_FALSE (overlay.secondary.isVisible());
    // Escape is taken (true) but does not close the verifying card.
    EXPECT_TRUE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (checker.stage, UpdateChecker::verifying);
    EXPECT_TRUE (overlay.isVisible());
}

TEST_F (UpdateOverlay, EscapeClosesEveryCardButTheDownloadCheck)
{
    // Every stage that has a card, except verifying.
    const int stages[] = { UpdateChecker::checking, UpdateChecker::upToDate, UpdateChecker::available, UpdateChecker::downloading,
                           UpdateChecker::ready, UpdateChecker::installerOpen, UpdateChecker::message };

    for (int stage : stages)
    {
        SCOPED_TRACE (stage);
        auto& overlay = show (stage);
        // True means the key stops at the overlay. The stage then returns to idle and the card
        // hides.
        EXPECT_TRUE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_EQ (checker.stage, UpdateChecker::idle);
        EXPECT_FALSE (overlay.isVisible());
    }
}

TEST_F (UpdateOverlay, EscapeInTheNotesIsLeftToTheCard)
{
    auto& overlay = show (UpdateChecker::available);
    // The notes editor declines Escape, so the key passes up to the overlay's own keyPressed.
    EXPECT_FALSE (overlay.notes.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
}

TEST_F (UpdateOverlay, OtherKeysAreSwallowed)
{
    auto& overlay = show (UpdateChecker::upToDate);
    EXPECT_EQ (overlay.title.getText(), "You're up to date (1.0.0)");
    EXPECT_EQ (overlay.body.getText(), "There is no newer version of Hushlet De-Esser.");

    // Command-Z, a letter, space and F1 are all consumed without effect, so none of them reaches
    // the host.
    for (const auto& key : { juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0), juce::KeyPress ('a'),
                             juce::KeyPress (juce::KeyPress::spaceKey), juce::KeyPress (juce::KeyPress::F1Key) })
    {
        EXPECT_TRUE (overlay.keyPressed (key)) << key.getTextDescription();
        EXPECT_EQ (checker.stage, UpdateChecker::upToDate);
        EXPECT_TRUE (overlay.isVisible());
    }
}

TEST_F (UpdateOverlay, UnnamedProductAndMessageCards)
{
    // An empty release, so the texts fall back to wording that names no product.
    checker.release = {};
    auto& overlay = show (UpdateChecker::upToDate);
    EXPECT_EQ (overlay.body.getText(), "There is no newer version of this plug-in.");

    checker.messageTitle = "Couldn't check for updates";
    checker.messageBody = "Something.";
    show (UpdateChecker::message);
    EXPECT_EQ (overlay.title.getText(), "Couldn't check for updates");
    EXPECT_EQ (overlay.primary.getButtonText(), "Open download page");
    EXPECT_EQ (overlay.secondary.getButtonText(), "Close");

    juce::StringArray opened;
    checker.browser = [&] (const juce::URL& url)
    {
        opened.add (url.toString (true));
    };
    // triggerClick goes through the message queue, so pending messages are delivered before the
    // result is checked.
    overlay.primary.triggerClick();
    testsupport::deliverPendingMessages();
    // With no release page in an empty release, the message card's primary button opens
    // makerSite().
    EXPECT_EQ (opened, juce::StringArray (UpdateChecker::makerSite())) << "a release without a page opens the maker's site";
    EXPECT_EQ (checker.stage, UpdateChecker::idle);
    EXPECT_FALSE (overlay.isVisible());
}
