// Renders the editor's look for review, without a window: the backdrop with every
// sprite in its place (glow fully faded in, the feather lifted to its last step
// over the clean plate), a popup menu, a tooltip and an alert window, each drawn by
// the editor's look and feel. Writes PNG files into the folder given as argument.

#include "editor/look/LookAndFeel.h"
#include "editor/look/Palette.h"
#include "scene/SceneArt.h"
#include "tools/review/ReviewPng.h"
#include "tools/review/ReviewWindowing.h"

#include <cmath>
#include <iostream>

namespace
{

/** The feather's transform at the last of its steps: lifted 62 px, moved 8 px
    right, shrunk to 90 % and turned 14 degrees counter-clockwise about a point
    inside the feather. */
juce::AffineTransform liftedFeather()
{
    // With t fixed at 1 this is the last step: the ease e = 1 - (1 - t)² is exactly 1, and
    // sin(2π·t) is practically zero, so the angle comes out at about -14 degrees, the scale at 0.9
    // and the offset at 8 px right and 62 px up.
    const float t = 1.0f;
    const float e = 1.0f - (1.0f - t) * (1.0f - t);
    const float degrees = 6.0f * t * std::sin (juce::MathConstants<float>::twoPi * t) - 14.0f * e;
    const juce::Point<float> pivot (477.33f, 476.42f);

    // The pivot is moved to the origin first so the scale and the turn happen about it. It is then
    // moved back, plus the offset. The factor turns degrees into radians.
    return juce::AffineTransform::translation (-pivot.x, -pivot.y)
        .scaled (1.0f - 0.1f * e)
        .rotated (degrees * 0.017453292f)
        .translated (pivot.x + 8.0f * e, pivot.y - 62.0f * e);
}

juce::Image renderScene (SceneArt& art, float pixelScale)
{
    // The backdrop is 960 × 504 logical pixels, so at scale 2 the image is 1920 × 1008. It starts
    // cleared.
    juce::Image image (juce::Image::RGB, juce::roundToInt (960 * pixelScale), juce::roundToInt (504 * pixelScale), true);
    juce::Graphics g (image);
    // Every layer draws in logical coordinates; only this transform knows the pixel scale.
    g.addTransform (juce::AffineTransform::scale (pixelScale));
    const juce::Point<float> origin (0.0f, 40.0f);

    // Each layer gets the same origin so they stay aligned. Later layers paint over earlier ones,
    // so the feather, drawn last, lies over the plate.
    art.draw (g, origin);
    art.glow.draw (g, origin, 1.0f, {});
    art.plate.draw (g, origin, 1.0f, {});
    art.feather.draw (g, origin, 1.0f, liftedFeather());
    return image;
}

// Rows are built by aggregate initialisation in field order: kind, text, active, ticked,
// highlighted, subMenu, shortcut. For example, { item, "Gentle podcast", true, false, true } is
// active, not ticked and highlighted.
struct MenuRow
{
    enum Kind
    {
        item,
        separator,
        header
    } kind;
    juce::String text;
    bool active = true, ticked = false, highlighted = false, subMenu = false;
    juce::String shortcut = {};
};

juce::Image renderMenu (veduv::LookAndFeel& look, float scale)
{
    // The scale is set for this whole render and put back to 1 at the end.
    look.menuScale = scale;
    const std::vector<MenuRow> rows {
        { MenuRow::header, "Factory" },
        { MenuRow::item, "Default", true, true },
        { MenuRow::item, "Gentle podcast", true, false, true },
        { MenuRow::item, "Bright female vocal" },
        { MenuRow::item, "More", true, false, false, true },
        { MenuRow::separator, {} },
        { MenuRow::header, "User" },
        { MenuRow::item, "No saved presets yet", false, false, true },
        { MenuRow::separator, {} },
        { MenuRow::item, "Undo", true, false, false, false, "Ctrl+Z" },
    };

    const auto border = look.getPopupMenuBorderSize();
    const int standardHeight = juce::roundToInt (28.0f * scale);
    std::vector<int> heights;
    int width = 0, height = 0;

    for (const auto& row : rows)
    {
        int w = 0, h = 0;
        // A header asks with a standard height of -1, while other rows use 28 logical px, which is
        // 42 at scale 1.5.
        look.getIdealPopupMenuItemSize (row.text, row.kind == MenuRow::separator,
                                        row.kind == MenuRow::header ? -1 : standardHeight, w, h);
        if (row.kind == MenuRow::header)
        {
            // What the framework adds to a section header's measures.
            h += h / 2;
            // For example, a header measured at 100 × 20 becomes 125 × 30.
            w += w / 4;
        }
        heights.push_back (h);
        width = std::max (width, w);
        height += h;
    }

    // The menu is never narrower than 220 logical px, which is 330 at scale 1.5.
    width = std::max (width, juce::roundToInt (220.0f * scale));
    // The border is added on each side, around the summed row heights.
    juce::Image image (juce::Image::RGB, width + 2 * border, height + 2 * border, true);
    juce::Graphics g (image);
    // The background covers the whole image, border included, before any row is drawn.
    look.drawPopupMenuBackground (g, image.getWidth(), image.getHeight());

    int y = border;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        // Every row spans the widest measured width, so their right edges line up.
        const juce::Rectangle<int> area (border, y, width, heights[i]);

        if (row.kind == MenuRow::header)
            look.drawPopupMenuSectionHeader (g, area, row.text);
        else
            look.drawPopupMenuItem (g, area, row.kind == MenuRow::separator, row.active, row.highlighted,
                                    row.ticked, row.subMenu, row.text, row.shortcut, nullptr, nullptr);
        // Rows advance by the heights stored in the first pass, so they tile without gaps.
        y += heights[i];
    }

    // The look is shared with the tooltip and alert renders, which must not inherit the menu
    // scale.
    look.menuScale = 1.0f;
    return image;
}

juce::Image renderTooltip (veduv::LookAndFeel& look, SceneArt& art)
{
    // Near the window's bottom-right corner, over the backdrop, as the user sees it.
    const juce::Rectangle<int> window (0, 0, 960, 600);
    const juce::Point<int> mouse (880, 520);
    const juce::String tip ("SPEED\nHow fast the cut lets go after each ess.");
    const auto bounds = look.getTooltipBounds (tip, mouse, window);
    // The picture is the tooltip's bounds joined with a 32 × 32 square around the pointer, plus a
    // 24 px margin, so the tip and the pointer both fit.
    const auto area = bounds.getUnion (juce::Rectangle<int> (mouse, mouse).expanded (16)).expanded (24);

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (image);
    art.draw (g, area.getPosition().toFloat());
    {
        juce::Graphics::ScopedSaveState state (g);
        // Tooltip drawing starts at 0,0, so the origin is moved to the tip's place inside the
        // picture. The saved state restores it before the pointer is drawn.
        g.setOrigin (bounds.getPosition() - area.getPosition());
        look.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
    }

    // The pointer, so the placement can be judged.
    const auto p = (mouse - area.getPosition()).toFloat();
    juce::Path arrow;
    // The arrow is 16 px tall and 11 px wide, with its point at the mouse position.
    arrow.addTriangle (p, p + juce::Point<float> (0.0f, 16.0f), p + juce::Point<float> (11.0f, 11.0f));
    g.setColour (juce::Colours::white);
    g.fillPath (arrow);
    g.setColour (juce::Colours::black);
    g.strokePath (arrow, juce::PathStrokeType (1.0f));
    return image;
}

juce::Image renderAlert (veduv::LookAndFeel& look)
{
    // This has to run before the alert window exists, since creating it is what sends the failing
    // requests.
    ignoreXErrors();

    juce::AlertWindow alert ("Preset saved",
                             "The preset \"Gentle podcast\" was saved in your presets folder.",
                             juce::MessageBoxIconType::NoIcon);
    // The look is detached again before returning, so the alert holds no pointer to it.
    alert.setLookAndFeel (&look);
    alert.addButton ("Open folder", 2);
    // Return is bound to "OK" (id 1); "Open folder" has id 2.
    alert.addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));

    auto image = alert.createComponentSnapshot (alert.getLocalBounds(), true, 1.0f);
    alert.setLookAndFeel (nullptr);
    return image;
}

} // namespace

int main (int argc, char** argv)
{
    // The initialiser lives until main returns, so every render runs with the GUI framework
    // started.
    juce::ScopedJuceInitialiser_GUI juce;

    const auto output = reviewFolder (argc, argv, "look-render");

    // reviewFolder has already printed why.
    if (! output.has_value())
        return 1;

    const auto folder = *output;

    SceneArt art;
    // A single look serves the menu, tooltip and alert renders.
    veduv::LookAndFeel look (veduv::Fonts::fromEmbeddedResources());

    // Each write is attempted even after one fails; any failure makes the exit code 1.
    bool ok = true;
    ok &= writeReviewPng (renderScene (art, 1.0f), folder.getChildFile ("scene@1x.png"));
    ok &= writeReviewPng (renderScene (art, 2.0f), folder.getChildFile ("scene@2x.png"));
    ok &= writeReviewPng (renderMenu (look, 1.0f), folder.getChildFile ("menu@1x.png"));
    ok &= writeReviewPng (renderMenu (look, 1.5f), folder.getChildFile ("menu@1.5x.png"));
    ok &= writeReviewPng (renderTooltip (look, art), folder.getChildFile ("tooltip.png"));
    ok &= writeReviewPng (renderAlert (look), folder.getChildFile ("alert.png"));
    return ok ? 0 : 1;
}
