#pragma once

#include "editor/look/Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace veduv
{

/** Draws the framework pieces the editor uses (popup menus, alert windows and
    their buttons, tooltips, text editors, labels) so that they match the window:
    dark panels, light text, the teal accent and DM Sans. Popup-menu measures
    follow menuScale, which the editor keeps at the window's scale.

    Message thread only. */
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit LookAndFeel (Fonts fontsToUse);

    /** Drawn light with black text: toggled on, component id "primary", or the
        confirming "Save" and "OK" buttons of dialogs. */
    static bool isPrimary (const juce::Button& button);

    /** A tooltip "TITLE\nDescription" laid out with a bold title above a dimmer body. */
    juce::TextLayout tooltipLayout (const juce::String& text) const;

    juce::MouseCursor getMouseCursorFor (juce::Component&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    int getAlertBoxWindowFlags() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    int getPopupMenuBorderSize() override;

    juce::Font getLabelFont (juce::Label&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    Fonts fonts;
    float menuScale = 1.0f; // window width / 960, clamped to [0.75, 1.5] by the editor
};

} // namespace veduv
