// Renders the control kit for review, without a window: every kit control and
// header widget in each finish and state, the icons of both sets, the knobs at
// 0, 50 and 100 %, and both meters at a few levels. Writes kit-sheet@1x.png and
// kit-sheet@2x.png into the folder given as argument.

#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"
#include "kit/ChoiceKeys.h"
#include "kit/DarkKey.h"
#include "kit/Draw.h"
#include "kit/EngageKey.h"
#include "kit/FootKey.h"
#include "kit/HeaderIcon.h"
#include "kit/Inks.h"
#include "kit/KnobLayout.h"
#include "kit/KnobPainter.h"
#include "kit/LedMeter.h"
#include "kit/PresetField.h"
#include "kit/ReductionMeter.h"
#include "kit/RoomKnob.h"
#include "scene/SceneArt.h"
#include "tools/review/ReviewPng.h"
#include "tools/review/ReviewWindowing.h"

#include <cmath>
#include <iostream>

namespace
{

using sparkkit::Finish;
using sparkkit::State;

// Sheet coordinates are unscaled. `renderSheet` multiplies by the scale, so at 2x the image is
// 3600 pixels wide.
constexpr float sheetWidth = 1800.0f;
constexpr float margin = 32.0f;

// The order here sets the row order in every per-finish section.
const Finish allFinishes[] { Finish::dark, Finish::pill, Finish::outline, Finish::glass, Finish::pearl, Finish::glassPearl };

juce::String finishName (Finish finish)
{
    switch (finish)
    {
        case Finish::dark: return "dark";
        case Finish::pill: return "pill";
        case Finish::outline: return "outline";
        case Finish::glass: return "glass";
        case Finish::pearl: return "pearl";
        case Finish::glassPearl: return "glassPearl";
    }

    // Reached only for a value outside the listed finishes, which then gets an empty row label.
    return {};
}

/** One column of the state grid: its heading, the state and whether the control is on. */
struct Column
{
    juce::String name;
    State state;
    bool on = false;
};

// Ten columns, each with a default `State` unless set. "pressed" sets hover as well as down. Focus
// and learning appear only in the off form. At pitch 124 from x 152, the last column ends at 1392.
std::vector<Column> stateColumns()
{
    State hover, down, disabled, focus, learning;
    hover.hover = true;
    down.hover = down.down = true;
    disabled.disabled = true;
    focus.focus = true;
    learning.learning = true;

    return { { "off", {}, false }, { "on", {}, true }, { "hover", hover, false }, { "on hover", hover, true }, { "pressed", down, false }, { "on pressed", down, true }, { "disabled", disabled, false }, { "on disabled", disabled, true }, { "focused", focus, false }, { "learning", learning, false } };
}

/** Draws the sheet from top to bottom; y is where the next row starts. */
class SheetPainter
{
public:
    // Only references are kept, so the graphics context, fonts and scene art must outlive the
    // painter.
    SheetPainter (juce::Graphics& graphics, const veduv::Fonts& fontsToUse, SceneArt& sceneArt)
        : g (graphics), fonts (fontsToUse), art (sceneArt) {}

    // Sections must run in this order because each one starts at the current `y` and moves it on.
    // The background fill comes first so that it lies under everything.
    void paintAll()
    {
        g.fillAll (juce::Colour (0xFF0E0F11));
        title();
        keys();
        segmented();
        knobs();
        compactKnobs();
        headerWidgets();
        icons();
        meters();
    }

    // Public so that `renderSheet` can read, after painting, how far down the sheet was used.
    float y = margin;

private:
    juce::Graphics& g;
    const veduv::Fonts& fonts;
    SceneArt& art;
    const juce::Colour accent = veduv::palette().accent;

    // Bold captions take the full text colour and others the dim one. `drawText` is called without
    // ellipsis, so overlong text is not shortened with dots.
    void caption (const juce::String& text, juce::Rectangle<float> area, bool bold = false, float size = 10.0f,
                  juce::Justification just = juce::Justification::centred)
    {
        g.setColour (bold ? veduv::palette().text : veduv::palette().textDim);
        g.setFont (fonts.get (bold, size, 0.08f));
        g.drawText (text, area, just, false);
    }

    // Leaves 18 units above a one-unit rule, puts the heading 6 below the rule, and starts content
    // 34 below it: 52 units per heading in all.
    void sectionHeading (const juce::String& text)
    {
        y += 18.0f;
        g.setColour (veduv::palette().rule);
        g.fillRect (juce::Rectangle<float> (margin, y, sheetWidth - 2 * margin, 1.0f));
        caption (text, { margin, y + 6.0f, 600.0f, 20.0f }, true, 14.0f, juce::Justification::centredLeft);
        y += 34.0f;
    }

    // The label sits in the 110-wide strip left of the content, which starts at margin + 120.
    void rowLabel (const juce::String& text, float rowY, float rowHeight)
    {
        caption (text, { margin, rowY, 110.0f, rowHeight }, false, 11.0f, juce::Justification::centredLeft);
    }

    void columnHeadings (const std::vector<Column>& columns, float left, float pitch)
    {
        for (size_t i = 0; i < columns.size(); ++i)
            caption (columns[i].name.toUpperCase(), { left + (float) i * pitch, y, pitch, 14.0f });

        y += 20.0f;
    }

    void title()
    {
        caption ("HUSHLET DE-ESSER  CONTROL KIT", { margin, y, 800.0f, 24.0f }, true, 18.0f,
                 juce::Justification::centredLeft);
        y += 30.0f;
    }

    // Each cell stacks four calls to `Draw::button`: a captioned key with its final flag set, an
    // icon-only key 34 wide, an icon with caption, and a 44-tall download key. Together they reach
    // y + 112, and the row step of 122 leaves a 10-unit gap.
    void keys()
    {
        sectionHeading ("KEYS  (sparkkit::Draw::button, caption with lamp, icon only, icon with caption)");
        const auto columns = stateColumns();
        const float left = margin + 120.0f, pitch = 124.0f;
        columnHeadings (columns, left, pitch);

        for (auto finish : allFinishes)
        {
            rowLabel (finishName (finish), y, 84.0f);

            for (size_t i = 0; i < columns.size(); ++i)
            {
                const float x = left + (float) i * pitch;
                const auto& c = columns[i];
                sparkkit::Draw::button (g, fonts, finish, { x + 6, y, 112, 28 }, "Listen", c.on, c.state, accent,
                                        sparkkit::Icon::none, true);
                sparkkit::Draw::button (g, fonts, finish, { x + 6, y + 34, 34, 28 }, {}, c.on, c.state, accent,
                                        sparkkit::Icon::power, false);
                sparkkit::Draw::button (g, fonts, finish, { x + 46, y + 34, 72, 28 }, "Play", c.on, c.state, accent,
                                        sparkkit::Icon::play, false);
                sparkkit::Draw::button (g, fonts, finish, { x + 6, y + 68, 112, 44 }, "Download", c.on, c.state,
                                        accent, sparkkit::Icon::download, false);
            }

            y += 122.0f;
        }

        // The editor's own key, painted by the widget itself.
        desskit::FootKey listen (fonts, Finish::pearl, "Listen", "LISTEN", accent, true);
        listen.setBounds (0, 0, 112, 28);
        rowLabel ("FootKey (pearl)", y, 28.0f);
        const juce::String states[] { "normal", "over", "down", "on", "disabled" };

        // Every pass sets enabled, toggle and state anew, so nothing carries over from the
        // previous cell. Index 3 is the only toggled one and index 4 the only disabled one.
        for (int i = 0; i < 5; ++i)
        {
            listen.setEnabled (i != 4);
            listen.setToggleState (i == 3, juce::dontSendNotification);
            listen.setState (i == 1 ? juce::Button::buttonOver : i == 2 ? juce::Button::buttonDown
                                                                        : juce::Button::buttonNormal);
            paintComponentAt (listen, { left + (float) i * pitch + 6, y });
            caption (states[i], { left + (float) i * pitch, y + 30, pitch, 14.0f });
        }

        y += 52.0f;
    }

    // Five cells per finish row, 228 wide in a 244 pitch, so 8 units are left on each side.
    void segmented()
    {
        sectionHeading ("SEGMENTED CHOICE  (sparkkit::Draw::segmented)");
        const juce::StringArray labels { "LOW", "HIGH", "AIR" };
        const std::vector<sparkkit::Icon> waves { sparkkit::Icon::sineWave, sparkkit::Icon::triangleWave,
                                                  sparkkit::Icon::squareWave, sparkkit::Icon::rampWave };
        const juce::StringArray waveLabels { "SINE", "TRIANGLE", "SQUARE", "RAMP" };
        State disabled;
        disabled.disabled = true;
        const float left = margin + 120.0f, pitch = 244.0f;
        const juce::String headings[] { "selected 1", "hover on 0", "hover on selected", "disabled", "icons" };

        for (int i = 0; i < 5; ++i)
            caption (headings[i].toUpperCase(), { left + (float) i * pitch, y, pitch, 14.0f });

        y += 20.0f;

        for (auto finish : allFinishes)
        {
            rowLabel (finishName (finish), y, 36.0f);
            // Captures `y` by reference, so every rectangle lands on the current row.
            const auto at = [&] (int i)
            {
                return juce::Rectangle<float> (left + (float) i * pitch + 8, y, 228, 36);
            };
            // The two integer arguments follow the headings: selected index 1 with hover index -1
            // for none, 0 or 1. The icon cell selects 2 and passes one wave icon per label.
            sparkkit::Draw::segmented (g, fonts, finish, at (0), labels, 1, -1, {}, accent, {});
            sparkkit::Draw::segmented (g, fonts, finish, at (1), labels, 1, 0, {}, accent, {});
            sparkkit::Draw::segmented (g, fonts, finish, at (2), labels, 1, 1, {}, accent, {});
            sparkkit::Draw::segmented (g, fonts, finish, at (3), labels, 1, -1, disabled, accent, {});
            sparkkit::Draw::segmented (g, fonts, finish, at (4), waveLabels, 2, -1, {}, accent, waves);
            y += 46.0f;
        }

        // The editor's choice row, painted by the widget itself.
        desskit::ChoiceKeys speed (fonts, Finish::pearl, "Speed", { "FAST", "MEDIUM", "SLOW" }, accent);
        speed.setBounds (0, 0, 228, 36);
        // Selects the third label, "SLOW".
        speed.setSelected (2);
        rowLabel ("ChoiceKeys (pearl)", y, 36.0f);
        paintComponentAt (speed, { left + 8, y });
        y += 46.0f;
    }

    // A fresh painter per call is used for both the dial and the text colour, through `insideInk`,
    // so the labels suit the face just drawn. The detail text shows the thresholds: 0 gives "Off",
    // 0.5 "Gentle", 1.0 "Strong".
    void knobAt (Finish finish, sparkkit::KnobSize size, juce::Point<float> centre, float diameter, float proportion,
                 const State& state, const juce::String& value)
    {
        // A painter per knob, as in the editor: each knob owns its cache.
        sparkkit::KnobPainter painter (finish, size, accent);
        painter.draw (g, centre, diameter, proportion, state);

        sparkkit::KnobTexts texts;
        texts.title = "Amount";
        texts.value = value;
        texts.detail = proportion < 0.01f ? "Off" : proportion < 0.75f ? "Gentle"
                                                                       : "Strong";
        texts.minLabel = "OFF";
        texts.maxLabel = "MAX";

        for (const auto& item : sparkkit::knobLayout (fonts, finish, size, centre, diameter, texts, state, accent,
                                                      painter.insideInk())
                                    .texts)
            item.draw (g);
    }

    void knobs()
    {
        sectionHeading ("KNOBS  (sparkkit::KnobPainter + sparkkit::knobLayout)");
        State hover, down, disabled, focus, learning, focusLearning;
        hover.hover = true;
        down.hover = down.down = true;
        disabled.disabled = true;
        focus.focus = true;
        learning.learning = true;
        focusLearning.focus = focusLearning.learning = true;

        struct KnobCell
        {
            juce::String name;
            float proportion;
            State state;
        };
        // Three values at rest and five states at 50 %. At pitch 205 from x 152, the eighth cell
        // ends at 1792, just inside the 1800 sheet.
        const std::vector<KnobCell> cells { { "0 %", 0.0f, {} }, { "50 %", 0.5f, {} }, { "100 %", 1.0f, {} }, { "hover", 0.5f, hover }, { "pressed", 0.5f, down }, { "disabled", 0.5f, disabled }, { "focused", 0.5f, focus }, { "learning", 0.5f, learning } };

        // The editor's large knob, at its real size.
        const float left = margin + 120.0f, pitch = 205.0f;

        for (size_t i = 0; i < cells.size(); ++i)
            caption (cells[i].name.toUpperCase(), { left + (float) i * pitch, y, pitch, 14.0f });

        y += 20.0f;
        rowLabel ("pearl large", y, 240.0f);

        for (size_t i = 0; i < cells.size(); ++i)
        {
            const auto& c = cells[i];
            // Knobs are positioned by centre: mid-pitch across, and 112 below the row top within
            // the 240 label height. The value text rounds the proportion, so 0.5 reads "50 %".
            knobAt (Finish::pearl, sparkkit::KnobSize::large, { left + (float) i * pitch + pitch / 2, y + 112.0f },
                    150.0f, c.proportion, c.state, juce::String (juce::roundToInt (c.proportion * 100)) + " %");
        }

        // The 240-tall large row plus a 10-unit gap.
        y += 250.0f;

        // Every finish at the medium size.
        for (auto finish : allFinishes)
        {
            rowLabel (finishName (finish) + " medium", y, 150.0f);

            for (size_t i = 0; i < cells.size(); ++i)
            {
                const auto& c = cells[i];
                knobAt (finish, sparkkit::KnobSize::medium, { left + (float) i * pitch + pitch / 2, y + 62.0f }, 90.0f,
                        c.proportion, c.state, juce::String (juce::roundToInt (c.proportion * 100)) + " %");
            }

            y += 160.0f;
        }
    }

    void compactKnobs()
    {
        sectionHeading ("COMPACT KNOB  (desskit::RoomKnob, the editor's MIX)");
        const float left = margin + 120.0f, pitch = 140.0f;
        rowLabel ("pearl compact", y, 56.0f);
        const juce::String headings[] { "0 %", "50 %", "100 %", "disabled" };

        // A new knob each pass, so value and enabled state never carry over. Values run 0, 0.5 and
        // 1.0, and the fourth is 0.5 but disabled.
        for (int i = 0; i < 4; ++i)
        {
            desskit::RoomKnob mix (fonts, Finish::pearl, sparkkit::KnobSize::compact, "Mix", accent, { 31.0f, 28.0f },
                                   22.0f);
            mix.setRange (0.0, 1.0);
            mix.valueText = [] (double v)
            {
                return juce::String (juce::roundToInt (v * 100.0)) + " %";
            };
            mix.setValue (i == 3 ? 0.5 : 0.5 * i, juce::dontSendNotification);
            mix.setEnabled (i != 3);
            paintComponentAt (mix, { left + (float) i * pitch + 30, y });
            caption (headings[i], { left + (float) i * pitch, y + 58, pitch, 14.0f });
        }

        y += 80.0f;
    }

    void headerWidgets()
    {
        sectionHeading ("HEADER WIDGETS  (veduv::DarkKey, veduv::PresetField, veduv::EngageKey)");
        const float left = margin + 120.0f;

        struct KeyRow
        {
            const char* name;
            veduv::Icon icon;
            const char* text;
            int width;
        };
        const KeyRow keyRows[] { { "Menu", veduv::Icon::menu, "", 28 }, { "Save", veduv::Icon::save, "", 28 }, { "Previous preset", veduv::Icon::previous, "", 28 }, { "Next preset", veduv::Icon::next, "", 28 }, { "A", veduv::Icon::none, "A", 28 }, { "B", veduv::Icon::none, "B", 28 }, { "A>B", veduv::Icon::none, "A>B", 44 }, { "Undo", veduv::Icon::undo, "", 28 }, { "Redo", veduv::Icon::redo, "", 28 }, { "Settings", veduv::Icon::settings, "", 28 }, { "Help", veduv::Icon::help, "", 28 } };
        const juce::String states[] { "normal", "hover", "pressed", "on", "disabled" };

        // One row per state: index 1 hover, 2 pressed, 3 on, and 4 disabled. The on row also gives
        // the preset field a name far longer than its 216 width, with a USER badge.
        for (int s = 0; s < 5; ++s)
        {
            rowLabel (states[s], y, 28.0f);
            // After the eleven keys (ten 28 wide, one 44, each followed by 6), `x` is left + 390.
            // The field, engage key and caption are then placed 20, 260 and 400 beyond that.
            float x = left;

            for (const auto& row : keyRows)
            {
                veduv::DarkKey key (fonts, row.name, row.icon, row.text);
                key.setBounds (0, 0, row.width, 28);
                key.on = s == 3;
                key.setEnabled (s != 4);
                key.setState (s == 1 ? juce::Button::buttonOver : s == 2 ? juce::Button::buttonDown
                                                                         : juce::Button::buttonNormal);
                paintComponentAt (key, { x, y });
                x += (float) row.width + 6.0f;
            }

            veduv::PresetField field (fonts);
            field.setBounds (0, 0, 216, 28);
            field.name = s == 3 ? "My very long user preset name for the lead vocal" : "Gentle podcast";
            field.badge = s == 3 ? "USER" : "FACTORY";
            field.setState (s == 1 ? juce::Button::buttonOver : s == 2 ? juce::Button::buttonDown
                                                                       : juce::Button::buttonNormal);
            paintComponentAt (field, { x + 20, y });

            veduv::EngageKey engage (fonts);
            engage.setBounds (0, 0, 136, 40);
            // The engage key is never disabled; the last row shows it bypassed instead, and the
            // caption next to it says so.
            engage.engaged = s != 4;
            engage.setState (s == 1 ? juce::Button::buttonOver : s == 2 ? juce::Button::buttonDown
                                                                        : juce::Button::buttonNormal);
            // Raised by 6 so that the 40-tall key is centred on the 28-tall row.
            paintComponentAt (engage, { x + 260, y - 6 });
            caption (s == 4 ? "(engage: bypassed)" : "", { x + 400, y, 160, 28 }, false, 10.0f,
                     juce::Justification::centredLeft);
            y += 44.0f;
        }
    }

    // Icon enum values are made by casting the integers 1 to 14 and 1 to 9. Each icon is drawn
    // twice, 48 apart, and its number is captioned at y + 92; the rows step by 116.
    void icons()
    {
        sectionHeading ("ICONS  (sparkkit::iconPath 1-14, veduv::drawIcon 1-9)");
        const float left = margin + 120.0f, pitch = 56.0f;
        rowLabel ("kit", y, 40.0f);

        for (int i = 1; i <= 14; ++i)
        {
            const juce::Rectangle<float> box (left + (float) (i - 1) * pitch + 8, y, 40, 40);
            g.setColour (juce::Colour (0xFF1B1C20));
            g.fillRoundedRectangle (box, 6.0f);
            g.setColour (sparkkit::inks().text);
            // The kit icon's path is fitted to the 40-unit tile less 8 per side, so it is 24 units
            // across.
            g.fillPath (sparkkit::iconPath (static_cast<sparkkit::Icon> (i), box.reduced (8)));

            const auto light = box.translated (0, 48);
            g.setColour (juce::Colour (0xFFF2F3F5));
            g.fillRoundedRectangle (light, 6.0f);
            g.setColour (juce::Colour (0xFF24262C));
            g.fillPath (sparkkit::iconPath (static_cast<sparkkit::Icon> (i), light.reduced (8)));
            caption (juce::String (i), { box.getX(), y + 92, 40, 12 });
        }

        y += 116.0f;
        rowLabel ("header", y, 40.0f);

        for (int i = 1; i <= 9; ++i)
        {
            const juce::Rectangle<float> box (left + (float) (i - 1) * pitch + 8, y, 40, 40);
            g.setColour (veduv::palette().face);
            g.fillRoundedRectangle (box, 6.0f);
            // Header icons are drawn 18 units square in the centre of a face-coloured tile. The
            // second copy fills a text-coloured tile inset by 4 and uses the ink colour.
            veduv::drawIcon (g, static_cast<veduv::Icon> (i), box.withSizeKeepingCentre (18, 18), veduv::palette().text);

            const auto large = juce::Rectangle<float> (left + (float) (i - 1) * pitch + 8, y + 48, 40, 40);
            g.setColour (veduv::palette().text);
            g.fillRoundedRectangle (large, 6.0f);
            veduv::drawIcon (g, static_cast<veduv::Icon> (i), large.reduced (4), veduv::palette().ink);
            caption (juce::String (i), { box.getX(), y + 92, 40, 12 });
        }

        y += 116.0f;
    }

    // Seven LED meters at fixed levels, then four reduction meters, each new so that no history is
    // shared. Any level below -150 dB is treated as gain 0; -12 dB becomes a gain of about 0.251,
    // and the second value pushed is half of it.
    void meters()
    {
        sectionHeading ("METERS  (veduv::LedMeter, ReductionMeter)");
        const float left = margin + 120.0f;
        const float levelsDb[] { -200.0f, -40.0f, -24.0f, -12.0f, -3.0f, 0.0f, 3.0f };
        rowLabel ("LED (IN)", y, 56.0f);

        for (int i = 0; i < 7; ++i)
        {
            veduv::LedMeter meter (fonts, "IN");
            meter.setBounds (0, 0, 120, 56);
            const float level = levelsDb[i] < -150.0f ? 0.0f : juce::Decibels::decibelsToGain (levelsDb[i]);
            meter.push (level, level * 0.5f, 0.0);
            paintComponentAt (meter, { left + (float) i * 132.0f, y });
        }

        y += 72.0f;
        rowLabel ("reduction", y, 264.0f);
        const float reductions[] { 0.0f, -3.0f, -8.0f, -20.0f };

        for (int i = 0; i < 4; ++i)
        {
            ReductionMeter meter (fonts, art);
            meter.setBounds (712, 196, 160, 264); // where the editor puts it, so it shows the scene it covers
            meter.push (reductions[i], 0.0);
            paintComponentAt (meter, { left + (float) i * 176.0f, y });
        }

        y += 280.0f;
    }

    // The saved state undoes the translation and clip once the component is painted. The clip is
    // the component's local bounds, so where the component sits in its own parent does not move
    // the drawing. Passing true to `paintEntireComponent` ignores the component's alpha.
    void paintComponentAt (juce::Component& component, juce::Point<float> at)
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::translation (at));
        // A component may fill its whole clip region; keep it to its own bounds.
        g.reduceClipRegion (component.getLocalBounds());
        component.paintEntireComponent (g, true);
    }
};

// Paints at unscaled coordinates into an image 4000 units tall, then crops it to the last row's
// `y` plus a margin. Content past 4000 units would be cut off. The inner scope ends the `Graphics`
// before the image is cropped.
juce::Image renderSheet (const veduv::Fonts& fonts, SceneArt& art, float scale)
{
    const float height = 4000.0f;
    juce::Image image (juce::Image::RGB, juce::roundToInt (sheetWidth * scale), juce::roundToInt (height * scale), true);
    float used = height;
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        SheetPainter painter (g, fonts, art);
        painter.paintAll();
        used = painter.y + margin;
    }

    return image.getClippedImage ({ 0, 0, image.getWidth(), juce::jmin (image.getHeight(), juce::roundToInt (used * scale)) });
}

} // namespace

// Both renders share one font set and one scene art. `ok &=` lets the second image still be
// written when the first fails, and any failure makes the exit status 1.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const auto output = reviewFolder (argc, argv, "kit-sheet");

    if (! output)
        return 1;

    const auto folder = *output;

    const auto fonts = veduv::Fonts::fromEmbeddedResources();
    SceneArt art;

    bool ok = true;
    ok &= writeReviewPng (renderSheet (fonts, art, 1.0f), folder.getChildFile ("kit-sheet@1x.png"));
    ok &= writeReviewPng (renderSheet (fonts, art, 2.0f), folder.getChildFile ("kit-sheet@2x.png"));
    return ok ? 0 : 1;
}
