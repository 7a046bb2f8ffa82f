/*
 * Tests the third-party notices overlay: a component that dims the window it covers and shows a
 * centred panel holding a read-only, monospaced text area and a Close button. open() builds the
 * two children on first use and shows the overlay. dismiss() hides it at once and posts a clean-up
 * message that later frees the children, unless the overlay has been opened again or deleted by
 * then. Tests flush the message queue to run these clean-ups, and the fixture does so in TearDown
 * so that none reaches a later test. The panel's geometry, the resource lookup for the text and
 * the menu item are checked on their own.
 */
#include "editor/NoticesOverlay.h"
#include "support/MessageLoop.h"

#include <TarnbyNoticesData.h>
#include <gtest/gtest.h>

namespace
{

// Builds a single left-button click at the given position, with the overlay as both the event and
// the originating component, and with the same timestamp for the press and the event.
juce::MouseEvent clickAt (juce::Component& target, juce::Point<int> position)
{
    const auto now = juce::Time::getCurrentTime();
    const auto pos = position.toFloat();
    return { juce::Desktop::getInstance().getMainMouseSource(), pos, juce::ModifierKeys::leftButtonModifier,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &target, &target, now, pos, now, 1, false };
}

// Each test gets a 720 × 450 overlay, which puts the panel at (20, 20, 680, 410).
class NoticesOverlay : public testing::Test
{
protected:
    void SetUp() override { overlay.setBounds (0, 0, 720, 450); }
    // Runs any clean-up that dismiss() posted, so no message for this fixture's overlay is left
    // queued.
    void TearDown() override { testsupport::deliverPendingMessages(); }

    tarnbynotices::Overlay overlay;
};

} // namespace

// panelBounds keeps a 20 margin inside the window, caps the panel at 720 × 560, holds it at 200 ×
// 160 at least, and centres it. A 1920 × 1200 window gives (1920 − 720) / 2 = 600 and (1200 − 560)
// / 2 = 320. A 100 × 80 window is smaller than the minimum, so the panel overhangs at (−50, −40).
// The window's origin carries through: (10, 20) moves the panel to (30, 40).
TEST (NoticesOverlayGeometry, PanelGrowsWithTheWindowBetweenItsLimits)
{
    struct Case
    {
        juce::Rectangle<int> window;
        juce::Rectangle<int> panel;
    };
    const Case cases[] = {
        { { 0, 0, 1920, 1200 }, { 600, 320, 720, 560 } },
        { { 0, 0, 720, 450 }, { 20, 20, 680, 410 } },
        { { 0, 0, 760, 600 }, { 20, 20, 720, 560 } },
        { { 0, 0, 100, 80 }, { -50, -40, 200, 160 } },
        { { 0, 0, 241, 201 }, { 20, 20, 201, 161 } },
        { { 10, 20, 720, 450 }, { 30, 40, 680, 410 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.window.toString());
        EXPECT_EQ (tarnbynotices::Overlay::panelBounds (c.window), c.panel);
    }
}

TEST_F (NoticesOverlay, StartsClosedWithNoChildren)
{
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.getNumChildComponents(), 0);
    EXPECT_EQ (overlay.textArea, nullptr);
    EXPECT_TRUE (overlay.getWantsKeyboardFocus());
}

// Within the panel (20, 20, 680, 410) the text area is inset 16 at the sides and 44 at the top,
// giving (36, 64, 648, 310). The 96 × 28 button is aligned to the right edge: 20 + 680 − 16 − 96 =
// 588.
TEST_F (NoticesOverlay, OpenBuildsAndLaysOutThePanel)
{
    overlay.open();
    ASSERT_NE (overlay.textArea, nullptr);
    ASSERT_NE (overlay.closeButton, nullptr);
    EXPECT_TRUE (overlay.isVisible());

    EXPECT_EQ (overlay.textArea->getBounds(), juce::Rectangle<int> (36, 64, 648, 310));
    EXPECT_EQ (overlay.closeButton->getBounds(), juce::Rectangle<int> (588, 384, 96, 28));
    EXPECT_EQ (overlay.closeButton->getButtonText(), "Close");

    const auto& text = *overlay.textArea;
    EXPECT_TRUE (text.isReadOnly());
    EXPECT_TRUE (text.isMultiLine());
    EXPECT_FALSE (text.isCaretVisible());
    EXPECT_EQ (text.getCaretPosition(), 0) << "shows from the first line";
    EXPECT_TRUE (text.getText().startsWith ("Hushlet De-Esser"));
    EXPECT_EQ (text.getText(), tarnbynotices::Overlay::noticesText());
    EXPECT_EQ (text.getFont().getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    EXPECT_FLOAT_EQ (text.getFont().getHeight(), 12.0f);
    EXPECT_EQ (text.findColour (juce::TextEditor::textColourId), overlay.textColour);
    EXPECT_EQ (text.findColour (juce::TextEditor::backgroundColourId), overlay.areaColour);
    EXPECT_EQ (overlay.closeButton->findColour (juce::TextButton::buttonColourId), overlay.buttonColour);

    // A bigger window: the panel keeps its largest size, centred.
    overlay.setBounds (0, 0, 1920, 1200);
    EXPECT_EQ (overlay.textArea->getBounds(), juce::Rectangle<int> (616, 364, 688, 460));
    EXPECT_EQ (overlay.closeButton->getBounds(), juce::Rectangle<int> (1208, 834, 96, 28));
}

// The text area does not wrap, so its text runs wider than the area and scrolls sideways.
TEST_F (NoticesOverlay, LongLinesScrollSidewaysInsteadOfWrapping)
{
    overlay.open();
    const auto& text = *overlay.textArea;
    // Wrapped text would fit the width; unwrapped licence lines are wider.
    EXPECT_GT (text.getTextWidth(), text.getWidth());
}

// A second open() reuses the existing children instead of adding more.
TEST_F (NoticesOverlay, OpeningTwiceKeepsOneSetOfChildren)
{
    overlay.open();
    auto* text = overlay.textArea.get();
    auto* close = overlay.closeButton.get();

    overlay.open();
    EXPECT_EQ (overlay.textArea.get(), text);
    EXPECT_EQ (overlay.closeButton.get(), close);
    EXPECT_EQ (overlay.getNumChildComponents(), 2);
}

// Hiding happens at once; freeing the children waits for the posted message, after which open()
// builds new ones.
TEST_F (NoticesOverlay, DismissFreesTheChildrenLater)
{
    overlay.open();
    overlay.dismiss();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_NE (overlay.textArea, nullptr) << "still there until the posted clean-up runs";

    testsupport::deliverPendingMessages();
    EXPECT_EQ (overlay.textArea, nullptr);
    EXPECT_EQ (overlay.closeButton, nullptr);
    EXPECT_EQ (overlay.getNumChildComponents(), 0);

    overlay.open();
    EXPECT_NE (overlay.textArea, nullptr) << "built afresh";
    EXPECT_TRUE (overlay.isVisible());
}

// Opening again before the posted clean-up runs means the clean-up frees nothing, so the same text
// area keeps its caret and scroll position.
TEST_F (NoticesOverlay, ReopeningBeforeTheCleanUpKeepsTheChildrenAndScrollPosition)
{
    overlay.open();
    auto* text = overlay.textArea.get();
    text->setCaretPosition (text->getTotalNumChars() / 2);
    const auto caret = text->getCaretPosition();

    overlay.dismiss();
    overlay.open();
    testsupport::deliverPendingMessages();

    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.textArea.get(), text);
    EXPECT_EQ (text->getCaretPosition(), caret);
}

TEST_F (NoticesOverlay, TheCloseButtonDismisses)
{
    overlay.open();
    overlay.closeButton->triggerClick();
    testsupport::deliverPendingMessages();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.closeButton, nullptr);
}

// The clean-up is still queued when the overlay is deleted; delivering it must do nothing.
TEST (NoticesOverlayLifetime, ACleanUpPendingWhenTheOverlayIsGoneDoesNothing)
{
    auto overlay = std::make_unique<tarnbynotices::Overlay>();
    overlay->setBounds (0, 0, 720, 450);
    overlay->open();
    overlay->dismiss();
    overlay.reset();
    testsupport::deliverPendingMessages(); // must not touch the deleted overlay
    SUCCEED();
}

// Only a press outside the panel closes the overlay. The panel's edges are inclusive at (20, 20)
// and (699, 429), so x = 700 is already outside it. Each case reopens first so that it starts
// visible.
TEST_F (NoticesOverlay, ClicksOutsideThePanelCloseItAndInsideDoNot)
{
    overlay.open();
    // Panel (20, 20, 680, 410).
    struct Case
    {
        const char* where;
        juce::Point<int> at;
        bool closes;
    };
    const Case cases[] = {
        { "dimmed margin, top left", { 5, 5 }, true },
        { "just right of the panel", { 700, 200 }, true },
        { "just below the panel", { 300, 430 }, true },
        { "the title", { 60, 40 }, false },
        { "the panel's first pixel", { 20, 20 }, false },
        { "the panel's last pixel", { 699, 429 }, false },
        { "the margin under the text area", { 200, 400 }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        overlay.open();
        overlay.mouseDown (clickAt (overlay, c.at));
        EXPECT_EQ (overlay.isVisible(), ! c.closes);
    }

    // Clicks on the children reach the children.
    overlay.open();
    // Hit testing sends points over the children to them (or to one of the text area's own parts)
    // and points in the dimmed margin to the overlay.
    auto* hit = overlay.getComponentAt (overlay.textArea->getBounds().getCentre());
    EXPECT_TRUE (hit == overlay.textArea.get() || overlay.textArea->isParentOf (hit));
    EXPECT_EQ (overlay.getComponentAt (overlay.closeButton->getBounds().getCentre()), overlay.closeButton.get());
    EXPECT_EQ (overlay.getComponentAt (juce::Point<int> (5, 5)), &overlay);
}

// Only a bare Escape is consumed and closes the overlay. Escape with a modifier, Return and other
// keys return false, so they go on to the editor with the overlay still open.
TEST_F (NoticesOverlay, EscapeClosesOnlyWithoutModifiers)
{
    struct Case
    {
        const char* what;
        juce::KeyPress key;
        bool consumedAndClosed;
    };
    const Case cases[] = {
        { "escape", juce::KeyPress (juce::KeyPress::escapeKey), true },
        { "shift+escape", juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), false },
        { "ctrl+escape", juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::commandModifier, 0), false },
        { "ctrl+z goes on to the editor", juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 'z'), false },
        { "return", juce::KeyPress (juce::KeyPress::returnKey), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        overlay.open();
        EXPECT_EQ (overlay.keyPressed (c.key), c.consumedAndClosed);
        EXPECT_EQ (overlay.isVisible(), ! c.consumedAndClosed);
    }
}

// The backdrop is black at 55 % over white: 255 × 0.45 ≈ 115 in the margin. The panel's corner
// pixel is not the panel colour because the corners are rounded. More than 40 bright pixels in the
// title strip show that the title was drawn.
TEST_F (NoticesOverlay, PaintsTheDimmedBackdropAndThePanel)
{
    overlay.panelColour = juce::Colour (0xFF121214);
    overlay.open();

    juce::Image image (juce::Image::RGB, 720, 450, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        overlay.paint (g);
    }

    const auto margin = image.getPixelAt (5, 5);
    EXPECT_NEAR (margin.getRed(), 115, 3) << "white under black at 55 %";
    EXPECT_EQ (image.getPixelAt (300, 30), overlay.panelColour) << "a plain panel pixel";
    EXPECT_NE (image.getPixelAt (20, 20), overlay.panelColour) << "rounded corner";

    int titlePixels = 0;
    for (int y = 20; y < 60; ++y)
        for (int x = 36; x < 200; ++x)
            titlePixels += image.getPixelAt (x, y).getBrightness() > 0.6f;
    EXPECT_GT (titlePixels, 40);
}

// textFor returns text only for the exact, case-sensitive name "THIRD-PARTY-NOTICES.txt" with data
// present. It decodes exactly the given byte count: 10 bytes cover the two-byte © plus " DM Sans"
// and stop before ", more".
TEST (NoticesText, IsEmptyWhenTheResourceIsMissingOrMisnamed)
{
    const char text[] = "Notices";
    EXPECT_EQ (tarnbynotices::Overlay::textFor ("THIRD-PARTY-NOTICES.txt", text, 7), "Notices");
    EXPECT_TRUE (tarnbynotices::Overlay::textFor ("NOTICES.txt", text, 7).isEmpty());
    EXPECT_TRUE (tarnbynotices::Overlay::textFor ("third-party-notices.txt", text, 7).isEmpty());
    EXPECT_TRUE (tarnbynotices::Overlay::textFor ("THIRD-PARTY-NOTICES.txt", nullptr, 0).isEmpty());

    // UTF-8 is decoded with the size given, not up to a terminator.
    const char utf8[] = "\xc2\xa9 DM Sans, more";
    EXPECT_EQ (tarnbynotices::Overlay::textFor ("THIRD-PARTY-NOTICES.txt", utf8, 10),
               juce::String::fromUTF8 ("\xc2\xa9 DM Sans"));
}

// The menu item carries its own action, which opens the overlay. After the overlay is deleted,
// running the action must do nothing, and nothing may be left queued that touches the deleted
// overlay.
TEST (NoticesMenuItem, OpensTheOverlayWhileItExists)
{
    auto overlay = std::make_unique<tarnbynotices::Overlay>();
    overlay->setBounds (0, 0, 960, 600);

    juce::PopupMenu menu;
    tarnbynotices::addMenuItem (menu, *overlay);
    ASSERT_EQ (menu.getNumItems(), 1);

    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    const auto& item = it.getItem();
    EXPECT_EQ (item.text, juce::String::fromUTF8 ("Third-party notices\xe2\x80\xa6"));
    // An item with its own action: the framework gives it a non-zero result id
    // (-1) so that choosing it runs the action.
    EXPECT_EQ (item.itemID, -1);
    EXPECT_TRUE (item.isEnabled);
    ASSERT_TRUE (item.action != nullptr);

    item.action();
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_NE (overlay->textArea, nullptr);

    overlay.reset();
    item.action(); // the menu outlived the overlay: nothing happens
    testsupport::deliverPendingMessages();
    SUCCEED();
}
