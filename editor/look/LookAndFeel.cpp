/*
 * Restyles framework widgets to match the editor. The constructor maps palette colours onto
 * framework colour ids, and the overrides draw buttons, alerts, text editors, popup menus and
 * tooltips directly from the palette and the fonts member. Popup-menu geometry is multiplied by
 * menuScale so menus grow with the window, while other measures stay fixed pixels. tooltipLayout
 * serves both getTooltipBounds and drawTooltip, so the measured size and the drawn text agree.
 * nonNegative keeps rectangles built from margins from getting a negative size when a widget is
 * smaller than its insets.
 */
#include "editor/look/LookAndFeel.h"

#include "editor/look/Palette.h"

namespace veduv
{

namespace
{
// Wrap width of tooltip text in pixels; the tooltip window adds 24 to this for its side margins.
constexpr float tooltipMaxWidth = 320.0f;
// Shared by drawing and measuring section headers, so the measured width matches the drawn text.
constexpr float menuHeaderKerning = 0.12f;

// Only width and height are clamped to 0, so removing margins from a tiny area yields an empty
// rectangle at the same origin.
juce::Rectangle<float> nonNegative (float x, float y, float w, float h)
{
    return { x, y, juce::jmax (0.0f, w), juce::jmax (0.0f, h) };
}
} // namespace

LookAndFeel::LookAndFeel (Fonts fontsToUse) : fonts (std::move (fontsToUse))
{
    const auto& p = palette();

    // Several overrides below read the palette directly instead of these ids, so changing a colour
    // can mean editing both places.
    setColour (juce::PopupMenu::backgroundColourId, p.panel);
    setColour (juce::PopupMenu::textColourId, p.text);
    setColour (juce::PopupMenu::headerTextColourId, p.textDim);
    // Highlighted menu rows invert to a light fill with ink text, the same scheme
    // drawPopupMenuItem paints.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, p.text);
    setColour (juce::PopupMenu::highlightedTextColourId, p.ink);
    setColour (juce::AlertWindow::backgroundColourId, p.panel);
    setColour (juce::AlertWindow::textColourId, p.text);
    setColour (juce::AlertWindow::outlineColourId, p.panelEdge);
    setColour (juce::TextButton::buttonColourId, p.face);
    setColour (juce::TextButton::buttonOnColourId, p.text);
    setColour (juce::TextButton::textColourOffId, p.text);
    setColour (juce::TextButton::textColourOnId, p.ink);
    setColour (juce::TextEditor::backgroundColourId, p.face);
    setColour (juce::TextEditor::textColourId, p.text);
    setColour (juce::TextEditor::outlineColourId, p.panelEdge);
    setColour (juce::TextEditor::focusedOutlineColourId, p.accent);
    setColour (juce::TextEditor::highlightColourId, p.accent.withAlpha (0.3f));
    setColour (juce::CaretComponent::caretColourId, p.accent);
    setColour (juce::ScrollBar::thumbColourId, p.textDim.withAlpha (0.5f));
    setColour (juce::ResizableWindow::backgroundColourId, p.panel);
    // The update card's download bar: the accent on a face-coloured track.
    setColour (juce::ProgressBar::backgroundColourId, p.faceEdge);
    setColour (juce::ProgressBar::foregroundColourId, p.accent);
    setColour (juce::Label::textColourId, p.text);
    setColour (juce::TooltipWindow::backgroundColourId, p.panel);
    setColour (juce::TooltipWindow::textColourId, p.text);
    setColour (juce::TooltipWindow::outlineColourId, p.panelEdge);
}

bool LookAndFeel::isPrimary (const juce::Button& button)
{
    // Any one test suffices; the text tests are exact and case-sensitive, so "Ok" or "Save As"
    // stay ordinary buttons.
    return button.getToggleState()
        || button.getComponentID() == "primary"
        || button.getButtonText() == "Save"
        || button.getButtonText() == "OK";
}

juce::TextLayout LookAndFeel::tooltipLayout (const juce::String& text) const
{
    const auto& p = palette();
    // indexOfChar gives -1 when there is no line feed, and then the whole text is the title.
    const auto lineFeed = text.indexOfChar ('\n');
    const auto title = lineFeed < 0 ? text : text.substring (0, lineFeed);
    // The body starts at the line feed itself, so the newline is kept and the body begins on its
    // own line below the title.
    const auto body = lineFeed < 0 ? juce::String() : text.substring (lineFeed);

    juce::AttributedString attributed;
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (title, fonts.get (true, 14.0f, 0.0f), p.text);

    if (body.isNotEmpty())
        attributed.append (body, fonts.get (false, 13.5f, 0.0f), p.textDim);

    juce::TextLayout layout;
    // Text shorter than 320 pixels gives a narrower layout, and getTooltipBounds sizes the window
    // from that measured width.
    layout.createLayout (attributed, tooltipMaxWidth);
    return layout;
}

juce::MouseCursor LookAndFeel::getMouseCursorFor (juce::Component& component)
{
    // dynamic_cast also matches subclasses, so any derived button, combo box or slider gets the
    // pointing hand; other components keep the framework's cursor.
    if (dynamic_cast<juce::Button*> (&component) != nullptr
        || dynamic_cast<juce::ComboBox*> (&component) != nullptr
        || dynamic_cast<juce::Slider*> (&component) != nullptr)
        return juce::MouseCursor::PointingHandCursor;

    return juce::LookAndFeel_V4::getMouseCursorFor (component);
}

//==============================================================================
void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto& p = palette();
    // Inset by 1 so the 1-pixel outline stroke stays inside the bounds.
    const auto area = button.getLocalBounds().toFloat().reduced (1.0f);
    const bool primary = isPrimary (button);
    // The colour argument is ignored: primary buttons take the light text colour as their face,
    // others the dark face colour.
    const auto base = primary ? p.text : p.face;

    auto fill = base;
    // Pressed wins over highlighted; a highlighted ordinary button switches to faceHover instead
    // of darkening.
    if (shouldDrawButtonAsDown)
        fill = base.darker (0.15f);
    else if (shouldDrawButtonAsHighlighted)
        fill = primary ? base.darker (0.08f) : p.faceHover;

    g.setColour (fill);
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (primary ? p.text : p.faceEdge);
    g.drawRoundedRectangle (area, 6.0f, 1.0f);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Bold at 55% of the button height, capped at 15: a 24-pixel button gets 13.2, a 30-pixel one
    // 15 instead of 16.5.
    return fonts.get (true, juce::jmin (0.55f * (float) buttonHeight, 15.0f), 0.0f);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto& p = palette();
    g.setFont (getTextButtonFont (button, button.getHeight()));
    // Ink on the light primary face, light text on the dark ordinary face.
    g.setColour (isPrimary (button) ? p.ink : p.text);

    const auto bounds = button.getLocalBounds();
    // Margins of 6 at the sides and 2 above and below, clamped at 0; a single line, so
    // drawFittedText squeezes or truncates long labels.
    g.drawFittedText (button.getButtonText(),
                      bounds.getX() + 6, bounds.getY() + 2,
                      juce::jmax (0, bounds.getWidth() - 12), juce::jmax (0, bounds.getHeight() - 4),
                      juce::Justification::centred, 1);
}

//==============================================================================
void LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& window,
                                const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    const auto& p = palette();
    const auto bounds = window.getLocalBounds().toFloat();

    g.setColour (p.panel);
    // Width and height shrink by 1 so the fill lines up with the outline drawn at a half-pixel
    // offset below.
    g.fillRoundedRectangle (nonNegative (bounds.getX(), bounds.getY(), bounds.getWidth() - 1.0f, bounds.getHeight() - 1.0f), 10.0f);
    g.setColour (p.panelEdge);
    g.drawRoundedRectangle (nonNegative (bounds.getX() + 0.5f, bounds.getY() + 0.5f, bounds.getWidth() - 1.0f, bounds.getHeight() - 1.0f), 10.0f, 1.0f);

    g.setColour (p.accent);
    // A short accent bar, 28 by 2 pixels at x 20, drawn 6 pixels above the top of the text area.
    g.fillRect (juce::Rectangle<float> (20.0f, (float) textArea.getY() - 6.0f, 28.0f, 2.0f));

    g.setColour (p.text);
    textLayout.draw (g, textArea.toFloat());
}

int LookAndFeel::getAlertBoxWindowFlags()
{
    // No drop shadow: the rounded panel carries its own outline.
    return juce::ComponentPeer::windowAppearsOnTaskbar;
}

// Bold 17 for titles, regular 15 for messages and regular 14 for other alert text.
juce::Font LookAndFeel::getAlertWindowTitleFont() { return fonts.get (true, 17.0f, 0.0f); }
juce::Font LookAndFeel::getAlertWindowMessageFont() { return fonts.get (false, 15.0f, 0.0f); }
juce::Font LookAndFeel::getAlertWindowFont() { return fonts.get (false, 14.0f, 0.0f); }

//==============================================================================
void LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (palette().face);
    // Radius 5, the same as the outline in drawTextEditorOutline.
    g.fillRoundedRectangle (nonNegative (0.0f, 0.0f, (float) width, (float) height), 5.0f);
}

void LookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const auto& p = palette();
    // Passing true makes focus in a child count too, so the outline turns accent while any part of
    // the editor holds focus.
    g.setColour (editor.hasKeyboardFocus (true) ? p.accent : p.panelEdge);
    g.drawRoundedRectangle (nonNegative (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f), 5.0f, 1.2f);
}

//==============================================================================
void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto& p = palette();
    g.fillAll (p.panel);
    g.setColour (p.panelEdge);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                     bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                     bool hasSubMenu, const juce::String& text,
                                     const juce::String& shortcutKeyText,
                                     const juce::Drawable*, const juce::Colour*)
{
    const auto& p = palette();
    // Every menu measure scales with s; at 1.0 a row is 28 pixels high and the border 6.
    const auto s = menuScale;
    const auto a = area.toFloat();

    if (isSeparator)
    {
        g.setColour (p.rule);
        // A 1-pixel rule centred vertically and inset 10*s from each side.
        g.fillRect (nonNegative (a.getX() + 10.0f * s, a.getY() + (a.getHeight() - 1.0f) / 2.0f,
                                 a.getWidth() - 20.0f * s, 1.0f));
        return;
    }

    // Inset 3*s at the sides and 1 pixel top and bottom, so the highlight pills of adjacent rows
    // leave a gap.
    const auto row = nonNegative (a.getX() + 3.0f * s, a.getY() + 1.0f, a.getWidth() - 6.0f * s, a.getHeight() - 2.0f);
    // A disabled row is never lit, even when the framework reports it highlighted.
    const bool lit = isActive && isHighlighted;

    if (lit)
    {
        g.setColour (p.text);
        g.fillRoundedRectangle (row, 4.0f * s);
    }

    // Ink on the light highlight, normal text otherwise, and a faint dim colour for disabled rows.
    const auto textColour = isActive ? (lit ? p.ink : p.text) : p.textDim.withAlpha (0.55f);

    // The tick column is 22*s wide unless the row is shorter; text always starts after it, ticked
    // or not, so all labels line up.
    const auto tickColumn = juce::jmin (row.getHeight(), 22.0f * s);
    if (isTicked)
    {
        // The tick is a 7*s dot, in ink on a lit row so it shows against the light fill.
        const auto diameter = 7.0f * s;
        g.setColour (lit ? p.ink : p.accent);
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter)
                           .withCentre ({ row.getX() + tickColumn / 2.0f, row.getCentreY() }));
    }

    auto textX = row.getX() + tickColumn;
    auto textWidth = row.getWidth() - tickColumn;

    if (hasSubMenu)
    {
        // The arrow takes up to 24*s of the text width; at s 1 its centre lands 15 pixels left of
        // the row's right edge (right - 24 + 18 / 2).
        const auto arrowWidth = juce::jmin (textWidth, 24.0f * s);
        const auto cx = (row.getRight() - arrowWidth) + juce::jmax (arrowWidth - 6.0f * s, 0.0f) / 2.0f;
        const auto cy = row.getCentreY();

        juce::Path chevron;
        chevron.startNewSubPath (cx - 2.5f * s, cy - 4.5f * s);
        chevron.lineTo (cx + 2.5f * s, cy);
        chevron.lineTo (cx - 2.5f * s, cy + 4.5f * s);
        g.setColour (textColour);
        g.strokePath (chevron, juce::PathStrokeType (1.6f * s, juce::PathStrokeType::curved,
                                                     juce::PathStrokeType::rounded));
        textWidth -= arrowWidth;
    }

    g.setColour (textColour);
    // Ticked rows are bold, which is why getIdealPopupMenuItemSize measures items in bold.
    g.setFont (fonts.get (isTicked, 15.0f * s, 0.0f));
    // One line, squashed horizontally down to 90% before the text is truncated.
    g.drawFittedText (text, nonNegative (textX + 2.0f * s, row.getY(), textWidth - 4.0f * s, row.getHeight()).toNearestInt(),
                      juce::Justification::centredLeft, 1, 0.9f);

    if (shortcutKeyText.isNotEmpty())
    {
        // The shortcut shares the label's span, right-aligned, in a smaller regular font at 70% of
        // the row's alpha.
        g.setColour (textColour.withMultipliedAlpha (0.7f));
        g.setFont (fonts.get (false, 13.0f * s, 0.0f));
        g.drawText (shortcutKeyText, nonNegative (textX + 6.0f * s, row.getY(), textWidth - 12.0f * s, row.getHeight()),
                    juce::Justification::centredRight, true);
    }
}

void LookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                              const juce::String& sectionName)
{
    const auto s = menuScale;
    const auto a = area.toFloat();
    g.setColour (palette().textDim);
    // Same font and kerning as the header branch of getIdealPopupMenuItemSize, so the drawn header
    // fits its measured width.
    g.setFont (fonts.get (true, 11.5f * s, menuHeaderKerning));
    g.drawFittedText (sectionName.toUpperCase(),
                      nonNegative (a.getX() + 21.0f * s, a.getY() + 6.0f * s,
                                   a.getWidth() - 21.0f * s, a.getHeight() - 8.0f * s)
                          .toNearestInt(),
                      juce::Justification::centredLeft, 1);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    // The regular item font at 15*s, matching the size drawPopupMenuItem draws labels at.
    return fonts.get (false, 15.0f * menuScale, 0.0f);
}

void LookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    const auto& p = palette();
    g.fillAll (p.panel);

    // A triangle 10 pixels wide and 5 high, centred, pointing up or down with the scroll
    // direction.
    const auto cx = (float) width / 2.0f;
    const auto cy = (float) height / 2.0f;
    const auto tipY = isScrollUpArrow ? cy - 2.5f : cy + 2.5f;
    const auto baseY = isScrollUpArrow ? cy + 2.5f : cy - 2.5f;

    juce::Path triangle;
    triangle.addTriangle (cx - 5.0f, baseY, cx + 5.0f, baseY, cx, tipY);
    g.setColour (p.textDim);
    g.fillPath (triangle);
}

void LookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                             int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    const auto s = menuScale;

    if (isSeparator)
    {
        // Separators ask for a fixed 50 pixels of width and 9*s of height, 9 at scale 1.
        idealWidth = 50;
        idealHeight = juce::roundToInt (9.0f * s);
    }
    else if (standardMenuItemHeight >= 0)
    {
        // Measured in bold so that a ticked (bold) row still fits.
        idealHeight = juce::roundToInt (28.0f * s);
        // Label width plus 70*s for the tick column, padding and any submenu arrow; a 100-pixel
        // label at s 1 asks for 170.
        idealWidth = juce::roundToInt (fonts.get (true, 15.0f * s, 0.0f).getStringWidthFloat (text) + 70.0f * s);
    }
    else
    {
        // A section header: the framework adds half the height and a quarter of
        // the width afterwards, hence the smaller numbers here.
        const auto headerFont = fonts.get (true, 11.5f * s, menuHeaderKerning);
        idealHeight = juce::roundToInt (16.0f * s);
        // At s 1, a header 90 pixels wide asks for 0.8 * (90 + 30) = 96, which the framework then
        // widens by a quarter to 120.
        idealWidth = juce::roundToInt (0.8f * (headerFont.getStringWidthFloat (text.toUpperCase()) + 30.0f * s));
    }
}

int LookAndFeel::getPopupMenuBorderSize()
{
    // The menu's border, 6 pixels at scale 1, rounded to whole pixels.
    return juce::roundToInt (6.0f * menuScale);
}

//==============================================================================
juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    const auto font = label.getFont();

    // Only labels still on the default sans-serif face switch to DM Sans, keeping height and
    // weight; a label given any other typeface keeps it.
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        return fonts.get (font.isBold(), font.getHeight(), 0.0f);

    return font;
}

//==============================================================================
juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                    juce::Rectangle<int> parentArea)
{
    const auto layout = tooltipLayout (tipText);
    // Rounded up so the window never clips the last fraction of a pixel of text.
    const auto w = (int) std::ceil (layout.getWidth());
    const auto h = (int) std::ceil (layout.getHeight());
    // Margins of 12 at each side and 8 above and below, the same insets drawTooltip uses.
    const auto windowWidth = w + 24;
    const auto windowHeight = h + 16;

    // Right of and below the pointer in the top-left quarter; towards the centre
    // elsewhere, so the tip never covers the pointer or leaves the window.
    auto x = screenPos.x <= parentArea.getCentreX() ? screenPos.x + 24 : screenPos.x - (w + 36);
    // For a 200 by 40 layout and the pointer at (700, 500) in an 800 by 600 area: x = 700 - 236 =
    // 464, so the 224-wide window ends 12 left of the pointer; y = 500 - 62 = 438, so it ends 6
    // above it.
    auto y = screenPos.y <= parentArea.getCentreY() ? screenPos.y + 6 : screenPos.y - (h + 22);

    // Clamped inside parentArea; when the window is larger than the area the range collapses to
    // the area's edge, and the returned size is cut to fit.
    x = juce::jlimit (parentArea.getX(), parentArea.getX() + juce::jmax (parentArea.getWidth() - windowWidth, 0), x);
    y = juce::jlimit (parentArea.getY(), parentArea.getY() + juce::jmax (parentArea.getHeight() - windowHeight, 0), y);

    return { x, y, juce::jmin (windowWidth, parentArea.getWidth()), juce::jmin (windowHeight, parentArea.getHeight()) };
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto& p = palette();
    const auto w = (float) width;
    const auto h = (float) height;

    g.setColour (p.panel);
    g.fillRoundedRectangle (nonNegative (0.0f, 0.0f, w, h), 6.0f);
    g.setColour (p.panelEdge);
    g.drawRoundedRectangle (nonNegative (0.5f, 0.5f, w - 1.0f, h - 1.0f), 6.0f, 1.0f);

    // The layout is rebuilt from the same text and wrapped at the same 320 pixels, so it matches
    // what getTooltipBounds measured.
    tooltipLayout (text).draw (g, nonNegative (12.0f, 8.0f, w - 24.0f, h - 16.0f));
}

} // namespace veduv
