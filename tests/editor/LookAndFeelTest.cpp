/*
 * Tests the editor's look and feel by asking it for fonts, sizes and colours, and by drawing into
 * small RGB images whose pixels are compared with the shared palette. Every test that needs the
 * embedded fonts uses one LookAndFeel kept in a function-local static. Its menuScale therefore
 * carries over from test to test, so the tests set it before measuring and put it back to 1.0
 * afterwards. Drawing tests sample chosen pixels, or count and rank pixels over an area, to check
 * a state without depending on exact anti-aliasing.
 */
#include "editor/look/LookAndFeel.h"
#include "editor/look/Palette.h"

#include <gtest/gtest.h>

namespace
{

// The static is built once, with the embedded fonts, and shared by every test that calls this. Any
// setting a test changes, such as menuScale, stays changed for the tests that run after it.
veduv::LookAndFeel& embeddedLook()
{
    static veduv::LookAndFeel look (veduv::Fonts::fromEmbeddedResources());
    return look;
}

// Only red, green and blue are compared, each within the tolerance, and alpha is ignored.
// Anti-aliasing and blending move edge pixels by a few steps, so exact equality would be too
// strict.
bool closeTo (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
        && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
        && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}

// The menu background is painted before the row, so any pixel the row leaves alone reads as the
// panel colour. The row gets an empty shortcut text and no icon or custom component.
juce::Image drawMenuItem (veduv::LookAndFeel& look, bool separator, bool active, bool highlighted, bool ticked,
                          bool subMenu, const juce::String& text, int width = 240, int height = 28)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    look.drawPopupMenuBackground (g, width, height);
    look.drawPopupMenuItem (g, { 0, 0, width, height }, separator, active, highlighted, ticked, subMenu,
                            text, {}, nullptr, nullptr);
    return image;
}

} // namespace

// Comparing addresses shows that palette() hands back the same table on every call, not a fresh
// copy.
TEST (Palette, IsOneSharedTable)
{
    EXPECT_EQ (&veduv::palette(), &veduv::palette());
    EXPECT_EQ (veduv::palette().accent, juce::Colour (0xFF7FE8D9));
    EXPECT_EQ (veduv::palette().panel, juce::Colour (0xFF121214));
}

// get(bold, height, kerning) gives DM Sans when the embedded typefaces loaded. A
// default-constructed Fonts with none loaded falls back to the system sans serif but keeps the
// requested weight and height. Extra kerning of 0.12 must make "PRESETS" measurably wider.
TEST (EditorFonts, UseDmSansWhenLoadedAndTheDefaultSansSerifOtherwise)
{
    const auto embedded = veduv::Fonts::fromEmbeddedResources();
    ASSERT_NE (embedded.regular, nullptr);
    ASSERT_NE (embedded.bold, nullptr);

    const auto bold = embedded.get (true, 15.0f, 0.0f);
    EXPECT_EQ (bold.getTypefaceName(), "DM Sans");
    EXPECT_TRUE (bold.isBold());
    EXPECT_FLOAT_EQ (bold.getHeight(), 15.0f);
    EXPECT_FLOAT_EQ (bold.getExtraKerningFactor(), 0.0f);
    EXPECT_EQ (embedded.get (false, 13.5f, 0.0f).getTypefaceStyle(), "Regular");

    const auto kerned = embedded.get (true, 11.5f, 0.12f);
    EXPECT_FLOAT_EQ (kerned.getExtraKerningFactor(), 0.12f);
    EXPECT_GT (kerned.getStringWidthFloat ("PRESETS"), embedded.get (true, 11.5f, 0.0f).getStringWidthFloat ("PRESETS"));

    const veduv::Fonts missing;
    for (const bool isBold : { false, true })
    {
        const auto f = missing.get (isBold, 22.5f, 0.0f);
        EXPECT_EQ (f.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_EQ (f.isBold(), isBold);
        EXPECT_FLOAT_EQ (f.getHeight(), 22.5f);
    }
}

// With no fonts the sizes are unchanged. At menuScale 1.5 the popup menu font is 15 × 1.5 = 22.5,
// while the alert title (17, bold), the alert message (15) and the button text (15) do not follow
// the menu scale.
TEST (LookAndFeel, FallsBackToTheDefaultSansSerifAtTheSameSizesWithoutFonts)
{
    veduv::LookAndFeel look { veduv::Fonts {} };
    look.menuScale = 1.5f;

    juce::TextButton button ("Cancel");
    const juce::Font fonts[] = { look.getPopupMenuFont(), look.getAlertWindowTitleFont(),
                                 look.getAlertWindowMessageFont(), look.getTextButtonFont (button, 40) };
    const float heights[] = { 22.5f, 17.0f, 15.0f, 15.0f };

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (fonts[i].getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_FLOAT_EQ (fonts[i].getHeight(), heights[i]);
    }

    EXPECT_TRUE (look.getAlertWindowTitleFont().isBold());
    EXPECT_FALSE (look.getAlertWindowMessageFont().isBold());

    // And the measurements still work.
    int w = 0, h = 0;
    // The framework's standard height of 28 is ignored: the row is 28 × menuScale = 42 high.
    look.getIdealPopupMenuItemSize ("Factory presets", false, 28, w, h);
    EXPECT_EQ (h, 42);
    EXPECT_GT (w, 105);
}

// Each case lists the sizes expected at one scale: a row is 28 × scale, a separator 9 × scale
// (6.75 shows as 7 and 13.5 as 14), a header 16 × scale, and the font 15 × scale.
TEST (LookAndFeel, PopupMenuMeasuresFollowTheMenuScale)
{
    auto& look = embeddedLook();
    const juce::String text ("Open presets folder");

    struct Case
    {
        float scale;
        int rowHeight;
        int separatorHeight;
        int headerHeight;
        float fontHeight;
    };
    const Case cases[] = {
        { 0.75f, 21, 7, 12, 11.25f },
        { 1.0f, 28, 9, 16, 15.0f },
        { 1.5f, 42, 14, 24, 22.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        look.menuScale = c.scale;
        int w = 0, h = 0;

        // The standard height the framework passes in does not matter.
        for (const int standardHeight : { 0, 17, 60 })
        {
            // The width is the text's width in the bold menu font plus 70 × scale of room for the
            // tick and the chevron. At scale 1.0 that is the bold 15-point width plus 70, rounded.
            look.getIdealPopupMenuItemSize (text, false, standardHeight, w, h);
            EXPECT_EQ (h, c.rowHeight);
            const auto boldWidth = look.fonts.get (true, 15.0f * c.scale, 0.0f).getStringWidthFloat (text);
            EXPECT_EQ (w, juce::roundToInt (boldWidth + 70.0f * c.scale));
        }

        // A separator row is 50 wide at every scale; only its height scales.
        look.getIdealPopupMenuItemSize (text, true, 28, w, h);
        EXPECT_EQ (w, 50);
        EXPECT_EQ (h, c.separatorHeight);

        // A standard height of -1 marks a section header. It is measured in upper case, bold, at
        // 11.5 × scale with 0.12 kerning, and its width is 0.8 × (text width + 30 × scale).
        look.getIdealPopupMenuItemSize ("Factory", false, -1, w, h);
        EXPECT_EQ (h, c.headerHeight);
        const auto headerWidth = look.fonts.get (true, 11.5f * c.scale, 0.12f).getStringWidthFloat ("FACTORY");
        EXPECT_EQ (w, juce::roundToInt (0.8f * (headerWidth + 30.0f * c.scale)));

        EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), c.fontHeight);
    }

    // The popup menu border is 6 × menuScale: 6 at 1.0 and 9 at 1.5. The scale is put back to 1.0
    // because the look is shared with later tests.
    look.menuScale = 1.0f;
    EXPECT_EQ (look.getPopupMenuBorderSize(), 6);
    look.menuScale = 1.5f;
    EXPECT_EQ (look.getPopupMenuBorderSize(), 9);
    look.menuScale = 1.0f;
}

// Rows are 240 × 28. Pixel (200, 14) lies right of any text on the row's middle line, (14, 14) is
// where the tick dot sits, 11 in from a 3-pixel inset, and (1, 14) lies in the margin outside the
// pill.
TEST (LookAndFeel, MenuRowsAreDrawnByState)
{
    auto& look = embeddedLook();
    look.menuScale = 1.0f;
    const auto& p = veduv::palette();

    // Highlighted and active: a light pill with dark text; the tick dot turns black.
    const auto lit = drawMenuItem (look, false, true, true, true, false, "Default");
    EXPECT_TRUE (closeTo (lit.getPixelAt (200, 14), p.text));
    EXPECT_TRUE (closeTo (lit.getPixelAt (3 + 11, 14), p.ink)) << "tick dot on the pill";
    EXPECT_TRUE (closeTo (lit.getPixelAt (1, 14), p.panel)) << "the pill keeps a margin";

    // Ticked but not highlighted: a teal dot on the panel.
    const auto ticked = drawMenuItem (look, false, true, false, true, false, "Default");
    EXPECT_TRUE (closeTo (ticked.getPixelAt (3 + 11, 14), p.accent, 8));
    EXPECT_TRUE (closeTo (ticked.getPixelAt (200, 14), p.panel));

    // Disabled rows never get the pill, even under the mouse, and are drawn dim.
    const auto disabled = drawMenuItem (look, false, false, true, false, false, "No saved presets yet");
    EXPECT_TRUE (closeTo (disabled.getPixelAt (200, 14), p.panel));
    int brightest = 0;
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 240; ++x)
            brightest = std::max (brightest, juce::roundToInt (disabled.getPixelAt (x, y).getBrightness() * 255.0f));
    const auto dimmed = p.textDim.withAlpha (0.55f);
    const auto expectedBrightest = p.panel.interpolatedWith (dimmed.withAlpha (1.0f), 0.55f);
    EXPECT_LE (brightest, juce::roundToInt (expectedBrightest.getBrightness() * 255.0f) + 3);
    EXPECT_GT (brightest, juce::roundToInt (p.panel.getBrightness() * 255.0f) + 10) << "the text is drawn";

    // A separator is one rule line across the middle, inset by 10.
    const auto separator = drawMenuItem (look, true, true, false, false, false, {}, 240, 9);
    EXPECT_TRUE (closeTo (separator.getPixelAt (120, 4), p.rule));
    EXPECT_TRUE (closeTo (separator.getPixelAt (5, 4), p.panel));
    EXPECT_TRUE (closeTo (separator.getPixelAt (120, 1), p.panel));

    // A sub-menu row draws its chevron at the right.
    const auto withSubMenu = drawMenuItem (look, false, true, false, false, true, "MIDI");
    int chevronPixels = 0;
    for (int y = 0; y < 28; ++y)
        for (int x = 210; x < 240; ++x)
            chevronPixels += ! closeTo (withSubMenu.getPixelAt (x, y), p.panel, 10);
    EXPECT_GT (chevronPixels, 5);
}

// isPrimary is true for the exact texts "OK" and "Save" (the match is case-sensitive, so "ok" and
// "Save as" fail), for the component ID "primary", and for a button toggled on. The red colour
// passed to drawButtonBackground is ignored: the face comes from the palette.
TEST (LookAndFeel, PrimaryButtonsAreLightWithDarkText)
{
    struct Case
    {
        const char* text;
        const char* id;
        bool toggled;
        bool primary;
    };
    const Case cases[] = {
        { "OK", "", false, true },
        { "Save", "", false, true },
        { "Cancel", "", false, false },
        { "ok", "", false, false },
        { "Save as", "", false, false },
        { "Apply", "primary", false, true },
        { "Cancel", "", true, true },
    };

    auto& look = embeddedLook();
    const auto& p = veduv::palette();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::TextButton button (c.text);
        button.setComponentID (c.id);
        button.setClickingTogglesState (c.toggled);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.setSize (96, 28);
        EXPECT_EQ (veduv::LookAndFeel::isPrimary (button), c.primary);

        juce::Image image (juce::Image::RGB, 96, 28, true);
        {
            juce::Graphics g (image);
            g.fillAll (p.panel);
            look.drawButtonBackground (g, button, juce::Colours::red, false, false);
        }
        // (6, 5) lies inside the face, clear of the text: a light face for primary buttons and
        // p.face otherwise.
        EXPECT_TRUE (closeTo (image.getPixelAt (6, 5), c.primary ? p.text : p.face));

        // Text colour: the darkest pixel on a light face, the brightest on a dark one.
        {
            juce::Graphics g (image);
            look.drawButtonText (g, button, false, false);
        }
        // The red channel is scanned over the inner area. Dark text on a light face must reach
        // below 40, and light text on a dark face above 200.
        int darkest = 255, brightest = 0;
        for (int y = 4; y < 24; ++y)
            for (int x = 8; x < 88; ++x)
            {
                const auto v = (int) image.getPixelAt (x, y).getRed();
                darkest = std::min (darkest, v);
                brightest = std::max (brightest, v);
            }
        if (c.primary)
            EXPECT_LT (darkest, 40);
        else
            EXPECT_GT (brightest, 200);
    }
}

// tooltipLayout makes the text before the first newline a bold title in the text colour at 14.
// Text after it becomes a plain, dimmer body at 13.5 in textDim, and the layout wraps at 320 wide.
TEST (LookAndFeel, TooltipsShowABoldTitleOverADimmerDescription)
{
    auto& look = embeddedLook();

    const auto single = look.tooltipLayout ("PREVIOUS PRESET");
    ASSERT_EQ (single.getNumLines(), 1);
    ASSERT_EQ (single.getLine (0).runs.size(), 1);
    EXPECT_TRUE (single.getLine (0).runs[0]->font.isBold());
    EXPECT_EQ (single.getLine (0).runs[0]->colour, veduv::palette().text);

    const auto twoParts = look.tooltipLayout ("UNDO\nCtrl+Z");
    ASSERT_GE (twoParts.getNumLines(), 2);
    EXPECT_TRUE (twoParts.getLine (0).runs[0]->font.isBold());
    EXPECT_FLOAT_EQ (twoParts.getLine (0).runs[0]->font.getHeight(), 14.0f);
    const auto& body = *twoParts.getLine (twoParts.getNumLines() - 1).runs.getLast();
    EXPECT_FALSE (body.font.isBold());
    EXPECT_FLOAT_EQ (body.font.getHeight(), 13.5f);
    EXPECT_EQ (body.colour, veduv::palette().textDim);

    // Long descriptions wrap at 320.
    const auto longTip = look.tooltipLayout ("AMOUNT\nHow much the esses are softened: where the cut starts and how deep it may go, together (up to 8 dB).");
    EXPECT_LE (longTip.getWidth(), 320.0f);
    EXPECT_GE (longTip.getNumLines(), 3);
}

// The bounds are the layout rounded up plus 24 of width and 16 of height. With the pointer in the
// top-left quarter, the centre included, the tip goes 24 right of and 6 below it: (20, 20) gives
// (44, 26). In the right half its right edge sits 12 left of the pointer, and in the bottom half
// its bottom sits 6 above it.
TEST (LookAndFeel, TooltipsStayInsideTheWindowAndOffThePointer)
{
    auto& look = embeddedLook();
    const juce::String tip ("SPEED\nHow fast the cut lets go after each ess.");
    const auto layout = look.tooltipLayout (tip);
    const auto w = (int) std::ceil (layout.getWidth());
    const auto h = (int) std::ceil (layout.getHeight());
    const juce::Rectangle<int> parent (0, 0, 960, 600);

    struct Case
    {
        const char* corner;
        juce::Point<int> mouse;
        int x;
        int y;
    };
    const Case cases[] = {
        { "top left", { 20, 20 }, 44, 26 },
        { "top right", { 940, 20 }, 940 - (w + 36), 26 },
        { "bottom left", { 20, 580 }, 44, 580 - (h + 22) },
        { "bottom right", { 940, 580 }, 940 - (w + 36), 580 - (h + 22) },
        { "the centre counts as top left", { 480, 300 }, 504, 306 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.corner);
        const auto bounds = look.getTooltipBounds (tip, c.mouse, parent);
        EXPECT_EQ (bounds, juce::Rectangle<int> (c.x, c.y, w + 24, h + 16));
        EXPECT_TRUE (parent.contains (bounds));
        EXPECT_FALSE (bounds.contains (c.mouse));
    }

    // Pushed back inside at the very edges.
    const auto atEdge = look.getTooltipBounds (tip, { 0, 599 }, parent);
    EXPECT_TRUE (parent.contains (atEdge));
    // Left of the centre of a narrow parent: placed right of the pointer, then
    // pushed back so that its right edge is the parent's.
    const juce::Rectangle<int> narrow (0, 0, w + 100, 600);
    const auto nearRight = look.getTooltipBounds (tip, { narrow.getCentreX() - 1, 10 }, narrow);
    EXPECT_EQ (nearRight.getRight(), narrow.getRight());

    // A parent smaller than the tip: the tip takes the parent's size and place.
    const juce::Rectangle<int> tiny (100, 50, 60, 20);
    const auto squeezed = look.getTooltipBounds (tip, { 130, 60 }, tiny);
    EXPECT_EQ (squeezed, tiny);
}

// Filling with red first shows what drawTooltip leaves unpainted: the corner pixel stays red
// because the panel is rounded. The top middle is the outline colour and the inside is the panel
// colour. More than 30 pixels brighter than 0.8 inside the padding show that the title was drawn.
TEST (LookAndFeel, TooltipPanelIsDrawnRoundedWithItsText)
{
    auto& look = embeddedLook();
    const auto& p = veduv::palette();
    const juce::String tip ("PREVIOUS PRESET");
    const auto bounds = look.getTooltipBounds (tip, { 10, 10 }, { 0, 0, 960, 600 });

    juce::Image image (juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::red);
        look.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
    }

    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::red) << "rounded corner";
    EXPECT_TRUE (closeTo (image.getPixelAt (bounds.getWidth() / 2, 0), p.panelEdge, 12));
    EXPECT_TRUE (closeTo (image.getPixelAt (4, bounds.getHeight() / 2), p.panel));

    int textPixels = 0;
    for (int y = 8; y < bounds.getHeight() - 8; ++y)
        for (int x = 12; x < bounds.getWidth() - 12; ++x)
            textPixels += image.getPixelAt (x, y).getBrightness() > 0.8f;
    EXPECT_GT (textPixels, 30);
}

// Each id the look sets is checked against the palette entry it maps to.
TEST (LookAndFeel, SetsTheWindowsColours)
{
    auto& look = embeddedLook();
    const auto& p = veduv::palette();

    struct Case
    {
        int id;
        juce::Colour colour;
    };
    const Case cases[] = {
        { juce::PopupMenu::backgroundColourId, p.panel },
        { juce::PopupMenu::textColourId, p.text },
        { juce::PopupMenu::headerTextColourId, p.textDim },
        { juce::PopupMenu::highlightedBackgroundColourId, p.text },
        { juce::PopupMenu::highlightedTextColourId, p.ink },
        { juce::AlertWindow::backgroundColourId, p.panel },
        { juce::AlertWindow::textColourId, p.text },
        { juce::AlertWindow::outlineColourId, p.panelEdge },
        { juce::TextButton::buttonColourId, p.face },
        { juce::TextButton::buttonOnColourId, p.text },
        { juce::TextButton::textColourOffId, p.text },
        { juce::TextButton::textColourOnId, p.ink },
        { juce::TextEditor::backgroundColourId, p.face },
        { juce::TextEditor::textColourId, p.text },
        { juce::TextEditor::outlineColourId, p.panelEdge },
        { juce::TextEditor::focusedOutlineColourId, p.accent },
        { juce::TextEditor::highlightColourId, p.accent.withAlpha (0.3f) },
        { juce::CaretComponent::caretColourId, p.accent },
        { juce::ScrollBar::thumbColourId, p.textDim.withAlpha (0.5f) },
        { juce::ResizableWindow::backgroundColourId, p.panel },
        { juce::Label::textColourId, p.text },
        { juce::TooltipWindow::backgroundColourId, p.panel },
        { juce::TooltipWindow::textColourId, p.text },
        { juce::TooltipWindow::outlineColourId, p.panelEdge },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (c.id));
        EXPECT_EQ (look.findColour (c.id), c.colour);
    }

    // Ids it does not name keep the base class's colours.
    const juce::LookAndFeel_V4 base;
    EXPECT_EQ (look.findColour (juce::Slider::thumbColourId), base.findColour (juce::Slider::thumbColourId));
}

// getLabelFont swaps a label's font for DM Sans at the same height and weight, but leaves a
// monospaced font alone. Buttons, sliders and combo boxes get the pointing-hand cursor and a plain
// label the normal one. Alert boxes only ask to appear on the taskbar.
TEST (LookAndFeel, LabelsAndCursors)
{
    auto& look = embeddedLook();

    juce::Label plain ("plain", "Amount");
    plain.setFont (juce::Font (16.0f, juce::Font::bold));
    const auto mapped = look.getLabelFont (plain);
    EXPECT_EQ (mapped.getTypefaceName(), "DM Sans");
    EXPECT_TRUE (mapped.isBold());
    EXPECT_FLOAT_EQ (mapped.getHeight(), 16.0f);

    juce::Label mono ("mono", "0x10");
    const juce::Font monoFont (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain);
    mono.setFont (monoFont);
    EXPECT_EQ (look.getLabelFont (mono).getTypefaceName(), monoFont.getTypefaceName());

    juce::TextButton button ("OK");
    juce::Slider slider;
    juce::ComboBox combo;
    for (juce::Component* c : std::initializer_list<juce::Component*> { &button, &slider, &combo })
        EXPECT_EQ (look.getMouseCursorFor (*c), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (look.getMouseCursorFor (plain), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    EXPECT_EQ (look.getAlertBoxWindowFlags(), juce::ComponentPeer::windowAppearsOnTaskbar);
}

// An editor without focus is filled with p.face, and its outline (row 0) is near panelEdge and not
// near the accent, both within a tolerance of 40 for the anti-aliased edge.
TEST (LookAndFeel, TextEditorOutlineIsAccentOnlyWithFocus)
{
    auto& look = embeddedLook();
    const auto& p = veduv::palette();
    juce::TextEditor editor;
    editor.setSize (100, 30);

    juce::Image image (juce::Image::RGB, 100, 30, true);
    {
        juce::Graphics g (image);
        look.fillTextEditorBackground (g, 100, 30, editor);
        look.drawTextEditorOutline (g, 100, 30, editor);
    }
    EXPECT_TRUE (closeTo (image.getPixelAt (50, 15), p.face));
    EXPECT_TRUE (closeTo (image.getPixelAt (50, 0), p.panelEdge, 40));
    EXPECT_FALSE (closeTo (image.getPixelAt (50, 0), p.accent, 40));
}
