/*
 * A GoogleTest suite that drives a real DESSProcessor and a VeduvEditor subclass without opening
 * any windows. The fixture points HOME at a fresh temporary folder, so the stored window scale and
 * the preset folder start empty for every test. A test builds the processor in SetUp, calls open()
 * to build the editor, then moves a hand-held clock with tick(), which calls the editor's
 * timerCallback directly. feed() writes meter values into the processor's engine as the audio side
 * would. itemsOf, find and subMenu flatten one PopupMenu level into MenuItem records so menus can
 * be compared by text, id and flags.
 */
#include "editor/VeduvEditor.h"
#include "editor/WindowSize.h"
#include "editor/look/Palette.h"
#include "kit/WidgetTestSupport.h"
#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"
#include "session/PresetFile.h"
#include "session/Presets.h"
#include "support/MessageLoop.h"
#include "update/LocalWebServer.h"
#include "update/UpdateOverlay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace
{

/** An editor that records the boxes it would show instead of opening windows. */
struct TestEditor : public VeduvEditor
{
    using VeduvEditor::VeduvEditor;

    // Records the box's title and message in place of showing it. Tests clear shownTitle before an
    // action and then read it back.
    void showMessage (const juce::String& title, const juce::String& message) override
    {
        shownTitle = title;
        shownMessage = message;
    }

    /** Answers the replace question with replaceAnswer, at once. */
    void askToReplace (const juce::File& target, std::function<void()> replace) override
    {
        // Every question is recorded, so a test can require exactly one question per save, about
        // the file with its extension added.
        askedAbout.add (target);

        // The replace callback runs synchronously and only when replaceAnswer is true. Otherwise
        // it is dropped, which stands for the user keeping the existing file.
        if (replaceAnswer)
            replace();
    }

    // Start empty and false, so a fresh editor answers "keep" unless a test says otherwise.
    juce::String shownTitle, shownMessage;
    juce::Array<juce::File> askedAbout;
    bool replaceAnswer = false;
};

/** A real processor and editor with HOME (and so the settings file and the preset
    folder) in a fresh temporary folder, and a clock the test moves by hand. */
class EditorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Only variables that are set are remembered. One that was unset before the test stays
        // unset after TearDown.
        for (auto* name : { "HOME", "XDG_CONFIG_HOME" })
            if (const char* current = std::getenv (name))
                saved.emplace_back (name, current);

        // createTempFile yields a unique path that does not yet exist; createDirectory then turns
        // it into the test's home folder.
        home = juce::File::createTempFile ("hushlet-editor-home");
        // An ASSERT in SetUp ends the test before any processor is built if the folder cannot be
        // made.
        ASSERT_TRUE (home.createDirectory());
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        // XDG_CONFIG_HOME is removed for the test, so a value inherited from the environment plays
        // no part in where settings are found.
        unsetenv ("XDG_CONFIG_HOME");

        // Handing VeduvEditor::createFor to the processor makes its createEditor build this
        // editor, which the first test checks. The 48 kHz, 512-sample preparation gives the engine
        // a valid state before any editor reads it.
        processor = std::make_unique<DESSProcessor> (&VeduvEditor::createFor);
        processor->prepareToPlay (48000.0, 512);
    }

    void TearDown() override
    {
        // The editor is built on *processor, so it must go first. Deleting the temporary folder
        // comes after both, once nothing can still write settings into it.
        editor.reset();
        processor.reset();
        home.deleteRecursively();

        // Both variables are cleared first, then only the values saved in SetUp are put back.
        unsetenv ("HOME");
        unsetenv ("XDG_CONFIG_HOME");

        for (const auto& [name, value] : saved)
            setenv (name.toRawUTF8(), value.toRawUTF8(), 1);
    }

    TestEditor& open()
    {
        // make_unique builds the new editor before the assignment destroys any old one, so for a
        // moment two editors share the processor. The loops below call editor.reset() before
        // reopening.
        editor = std::make_unique<TestEditor> (*processor);
        // The lambda reads nowMs through the fixture at each call, so every tick() shows up in the
        // editor's clock without reinstalling it.
        editor->clock = [this]
        {
            return nowMs;
        };
        return *editor;
    }

    /** One timer tick, the clock moved on by ms first. */
    void tick (double ms = 1000.0 / 30.0)
    {
        // The default step of 1000 / 30 ≈ 33.3 ms is one frame at 30 ticks per second. Negative
        // values move the clock backwards.
        nowMs += ms;
        // Calling the timer callback by hand makes each refresh happen exactly when the test asks,
        // with no message loop running.
        editor->timerCallback();
    }

    void feed (float outputPeak, float reductionDb, float inputPeak = 0.0f)
    {
        // Both channels get the same peak. A single tick takes these values and leaves the
        // engine's fields at zero, as TheMeterFeedIsTakenOnTheTicksThatShowIt shows.
        auto& engine = processor->engine;
        engine.inputPeak[0] = inputPeak;
        engine.inputPeak[1] = inputPeak;
        engine.outputPeak[0] = outputPeak;
        engine.outputPeak[1] = outputPeak;
        engine.reductionDb = reductionDb;
    }

    // The result of getParameter is dereferenced unchecked, so every id passed here must exist.
    juce::RangedAudioParameter& param (const char* id) { return *processor->parameters.getParameter (id); }

    /** An edit as the user makes it: one gesture, one undo step. */
    void edit (const char* id, float plain)
    {
        // Wrapping the set in begin and end gesture is what makes the undo history record it as
        // one step. Contrast the bare setValueNotifyingHost calls later, which the history does
        // not see.
        auto& p = param (id);
        p.beginChangeGesture();
        // convertTo0to1 maps the plain value into the host's normalised range before it is sent.
        p.setValueNotifyingHost (p.convertTo0to1 (plain));
        p.endChangeGesture();
    }

    // The folder is created under the temporary HOME, so each test starts with an empty preset
    // list.
    juce::File presetFolder() const { return DESSPresetFile::ensureDefaultFolder(); }

    std::vector<std::pair<juce::String, juce::String>> saved;
    juce::File home;
    // The editor's clock starts here and only ever changes through tick().
    double nowMs = 100000.0;
    std::unique_ptr<DESSProcessor> processor;
    std::unique_ptr<TestEditor> editor;
};

// A flat copy of one PopupMenu item: its text, result id and the flags the tests compare.
struct MenuItem
{
    juce::String text;
    int id;
    bool enabled, ticked, hasSubMenu, separator, header;
};

/** The items of one menu level, in order. */
std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    // The iterator walks one level only. Sub-menus show up as hasSubMenu and are not expanded.
    std::vector<MenuItem> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back ({ item.text, item.itemID, item.isEnabled, item.isTicked, item.subMenu != nullptr,
                           item.isSeparator, item.isSectionHeader });
    }

    // Order follows the menu, so index positions such as front() and size() - 2 are meaningful to
    // the callers.
    return items;
}

// Returns the first item whose text matches exactly, or nullptr. The pointer aims into the
// caller's vector and is only valid while that vector lives.
const MenuItem* find (const std::vector<MenuItem>& items, const juce::String& text)
{
    for (const auto& item : items)
        if (item.text == text)
            return &item;

    return nullptr;
}

// Returns the sub-menu of the first item with this text, still owned by the menu. Callers that
// dereference it unchecked rely on the item being there.
const juce::PopupMenu* subMenu (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text)
            return it.getItem().subMenu.get();

    return nullptr;
}

} // namespace

//==============================================================================
TEST_F (EditorTest, TheProcessorCreatesThisEditor)
{
    // createEditor hands over a raw pointer that the unique_ptr now owns. The dynamic_cast yields
    // nullptr if the wrong editor type was built.
    std::unique_ptr<juce::AudioProcessorEditor> created (processor->createEditor());
    EXPECT_NE (dynamic_cast<VeduvEditor*> (created.get()), nullptr);

    // The instance the plug-in's wrappers make has this window too.
    std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    // createPluginFilter is the plugin's entry point and builds a separate processor, independent
    // of the fixture's one.
    ASSERT_NE (dynamic_cast<DESSProcessor*> (plugin.get()), nullptr);
    EXPECT_TRUE (plugin->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> pluginEditor (plugin->createEditor());
    EXPECT_NE (dynamic_cast<VeduvEditor*> (pluginEditor.get()), nullptr);
}

TEST_F (EditorTest, EveryControlSitsOnItsCanvasRectangleInZOrder)
{
    auto& e = open();

    // Pairs a child with the rectangle it must occupy on the 960 × 600 canvas.
    struct Placed
    {
        juce::Component* component;
        juce::Rectangle<int> bounds;
    };
    // The array order is the expected z-order: entry i must be content's child i. An empty
    // rectangle, used for the two knobs, skips the bounds check, because knobs place themselves by
    // centre and diameter.
    const Placed placed[] = {
        { &e.glow, { 462, 146, 116, 112 } },
        { &e.feather, { 424, 372, 118, 136 } },
        { &e.logo, { 284, 46, 392, 82 } },
        { e.amountKnob.get(), juce::Rectangle<int>() },
        { e.mixKnob.get(), juce::Rectangle<int>() },
        { e.voiceKeys.get(), { 54, 470, 228, 36 } },
        { e.speedKeys.get(), { 678, 470, 228, 36 } },
        { &e.reductionMeter, { 712, 196, 160, 264 } },
        { &e.menuKey, { 240, 6, 28, 28 } },
        { &e.saveKey, { 272, 6, 28, 28 } },
        { &e.previousKey, { 524, 6, 28, 28 } },
        { &e.nextKey, { 556, 6, 28, 28 } },
        { &e.aKey, { 684, 6, 28, 28 } },
        { &e.bKey, { 716, 6, 28, 28 } },
        { &e.aToBKey, { 748, 6, 44, 28 } },
        { &e.undoKey, { 804, 6, 28, 28 } },
        { &e.redoKey, { 836, 6, 28, 28 } },
        { &e.settingsKey, { 876, 6, 28, 28 } },
        { &e.helpKey, { 908, 6, 28, 28 } },
        { &e.presetField, { 304, 6, 216, 28 } },
        { &e.inMeter, { 24, 544, 120, 56 } },
        { &e.outMeter, { 212, 544, 120, 56 } },
        { &e.engageKey, { 800, 552, 136, 40 } },
        { &e.listenKey, { 360, 558, 112, 28 } },
    };

    // An exact count means no extra or missing child can slip past the index-by-index comparison.
    ASSERT_EQ (e.content.getNumChildComponents(), (int) std::size (placed));

    for (int i = 0; i < (int) std::size (placed); ++i)
    {
        // SCOPED_TRACE adds the index to any failure inside this iteration, so a failing entry can
        // be found in the array.
        SCOPED_TRACE (i);
        EXPECT_EQ (e.content.getChildComponent (i), placed[i].component);

        if (! placed[i].bounds.isEmpty())
            EXPECT_EQ (placed[i].component->getBounds(), placed[i].bounds);
    }

    // The knobs place themselves by centre and diameter.
    EXPECT_EQ (e.amountKnob->getPosition().toFloat() + e.amountKnob->centre, juce::Point<float> (168.0f, 318.0f));
    // Adding the knob's own centre to its top-left gives its centre on the canvas, for example
    // (168, 318) for the amount knob with a 150-unit diameter.
    EXPECT_EQ (e.amountKnob->diameter, 150.0f);
    EXPECT_EQ (e.mixKnob->getPosition().toFloat() + e.mixKnob->centre, juce::Point<float> (178.0f, 572.0f));
    EXPECT_EQ (e.mixKnob->diameter, 22.0f);

    // The editor's own children: the canvas, the notices above it (hidden), and the
    // tooltip window, which always stays on top.
    ASSERT_EQ (e.getNumChildComponents(), 3);
    // Child order is paint order: the canvas at the bottom, the hidden notices above it, and the
    // tooltip window last.
    EXPECT_EQ (e.getChildComponent (0), &e.content);
    EXPECT_EQ (e.getChildComponent (1), &e.notices);
    EXPECT_EQ (e.getChildComponent (2), &e.tooltipWindow);
    EXPECT_FALSE (e.notices.isVisible());
    EXPECT_TRUE (e.isOpaque());
    EXPECT_TRUE (e.content.isOpaque());
    // getInterceptsMouseClicks reports through its two out-parameters. They start true so a false
    // result is really written by the meter.
    bool clicks = true, childClicks = true;
    e.inMeter.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);

    // Tooltips are a heading, a newline, then the explanation.
    EXPECT_EQ (e.menuKey.getTooltip(), "MENU\nPresets, reset to default, save and load preset files, check for updates.");
    EXPECT_EQ (e.aToBKey.getTooltip(), "A>B\nOn A: copy A to B. On B: copy A over these settings.");
    EXPECT_TRUE (e.settingsKey.getTooltip().startsWith ("SETTINGS\n"));
    EXPECT_EQ (e.voiceKeys->tips[2], "AIR\nThe top only, 8-12 kHz: a brittle, hissy edge, not the esses' body.");

    // Every header key must carry some tooltip. Its name goes into the failure message to identify
    // which one is empty.
    for (auto* key : { &e.menuKey, &e.saveKey, &e.previousKey, &e.nextKey, &e.aKey, &e.bKey, &e.aToBKey,
                       &e.undoKey, &e.redoKey, &e.settingsKey, &e.helpKey })
        EXPECT_TRUE (key->getTooltip().isNotEmpty()) << key->getName();
}

TEST_F (EditorTest, TheTitleTakesTheLargestSizeThatFits)
{
    auto& e = open();
    // layout() returns the canvas's text runs and shapes without painting, so the fonts and areas
    // it chose can be checked directly.
    const auto layout = e.content.layout();
    ASSERT_EQ (layout.texts.size(), 2u);

    const auto& hushlet = layout.texts[0];
    const auto& deEsser = layout.texts[1];
    EXPECT_EQ (hushlet.text, "HUSHLET");
    EXPECT_EQ (deEsser.text, "DE-ESSER");

    // Both words share one height b, searched in quarter steps between 7.5 and 9.5. The fmod check
    // requires b × 4 to be whole, for example 8.75 × 4 = 35.
    const float b = hushlet.font.getHeight();
    EXPECT_GE (b, 7.5f);
    EXPECT_LE (b, 9.5f);
    EXPECT_FLOAT_EQ (std::fmod (b * 4.0f, 1.0f), 0.0f) << "quarter steps from 9.5";

    // Width of the title at a given size: "HUSHLET " in the bold face plus "DE-ESSER" in the
    // regular face, both with 0.1 tracking.
    const auto width = [&e] (float size)
    {
        return e.fonts.get (true, size, 0.1f).getStringWidthFloat ("HUSHLET ")
             + e.fonts.get (false, size, 0.1f).getStringWidthFloat ("DE-ESSER");
    };

    // Together, the two checks show b is the largest step that fits. At b, the text plus 24 units
    // of margin fits within 234; if b is below 9.5, one quarter step more would not.
    if (b > 7.5f)
        EXPECT_LE (width (b) + 24.0f, 234.0f);
    if (b < 9.5f)
        EXPECT_GT (width (b + 0.25f) + 24.0f, 234.0f) << "a larger size would still have fitted";

    EXPECT_FLOAT_EQ (hushlet.area.getX(), 24.0f);
    // The first word's box is its measured width rounded up plus one unit. The second word starts
    // one space-width later and ends exactly at 234.
    const float w1 = std::ceil (e.fonts.get (true, b, 0.1f).getStringWidthFloat ("HUSHLET")) + 1.0f;
    EXPECT_FLOAT_EQ (hushlet.area.getWidth(), w1);
    EXPECT_FLOAT_EQ (deEsser.area.getX(), 24.0f + w1 + e.fonts.get (false, b, 0.1f).getStringWidthFloat (" "));
    EXPECT_FLOAT_EQ (deEsser.area.getRight(), 234.0f);
    // The wordmark shape is laid out only when the wordmark loaded as valid.
    EXPECT_EQ (layout.shapes.size(), e.wordmark.isValid() ? 1u : 0u);
}

TEST_F (EditorTest, ThePaintedCanvasHasItsBarsAndDividers)
{
    auto& e = open();
    // The canvas is rendered at scale 1 over a red background, so any pixel the canvas leaves
    // unpainted stays red.
    const auto image = widgettest::render (e.content, 1.0f, juce::Colours::red);

    // Rows 2 and 598 lie inside the header and footer bars of the 600-unit canvas, which paint
    // opaque black.
    EXPECT_EQ (image.getPixelAt (600, 2).getARGB(), 0xFF000000u) << "header bar";
    EXPECT_EQ (image.getPixelAt (600, 598).getARGB(), 0xFF000000u) << "footer bar";
    const auto divider = image.getPixelAt (346, 570);
    // The divider is white at 16 % opacity over black, so its expected colour is built the same
    // way with overlaidWith.
    EXPECT_EQ (divider, juce::Colours::black.overlaidWith (juce::Colours::white.withAlpha (0.16f)));

    // Nothing of the red background shows anywhere: the canvas is opaque.
    int red = 0;
    // Every third pixel in each direction is sampled, 320 × 200 = 64 000 samples for a 960 × 600
    // image.
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            red += image.getPixelAt (x, y) == juce::Colours::red ? 1 : 0;
    EXPECT_EQ (red, 0);
}

//==============================================================================
TEST_F (EditorTest, OpensAtTheStoredScale)
{
    struct Case
    {
        const char* stored;
        int width, height;
    };
    // Expected sizes are the 960 × 600 canvas times the stored scale, clamped: nothing stored
    // gives 1.0; 1.25 gives 1200 × 750; 3.0 is held at 2.0, giving 1920 × 1200; 0.5 is raised to
    // 0.75, giving 720 × 450.
    const Case cases[] = { { nullptr, 960, 600 }, { "1.25", 1200, 750 }, { "3.0", 1920, 1200 }, { "0.5", 720, 450 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored != nullptr ? c.stored : "nothing stored");
        // The settings file is deleted first, so no case sees the scale written by the one before
        // it.
        windowsize::options ("DeEsser").getDefaultFile().deleteFile();

        if (c.stored != nullptr)
        {
            juce::PropertiesFile file (windowsize::options ("DeEsser"));
            file.setValue ("windowScale", c.stored);
            // saveIfNeeded writes the file now, before the editor reads it.
            ASSERT_TRUE (file.saveIfNeeded());
        }

        auto& e = open();
        EXPECT_EQ (e.getWidth(), c.width);
        EXPECT_EQ (e.getHeight(), c.height);
        // The canvas is scaled as a whole by width / 960, for example 1200 / 960 = 1.25.
        EXPECT_EQ (e.content.getTransform(), juce::AffineTransform::scale ((float) c.width / 960.0f));
        EXPECT_EQ (e.notices.getBounds(), e.getLocalBounds());
        // A running saveSize timer would mean the opening size is about to be stored as if the
        // user had chosen it.
        EXPECT_FALSE (e.saveSize.isTimerRunning()) << "the size set while opening is never written back";
        // The editor is destroyed before the next case deletes the settings file and reopens.
        editor.reset();
    }
}

TEST_F (EditorTest, SetScaleClampsAndKeepsTheAspectRatio)
{
    auto& e = open();
    struct Case
    {
        float scale;
        int width, height;
    };
    // Scales are kept within 0.75 and 2.0, and height stays width × 600 / 960. 9.0 becomes 1920 ×
    // 1200, 0.5 becomes 720 × 450, and 1.1 gives 1056 × 660.
    const Case cases[] = { { 1.5f, 1440, 900 }, { 0.5f, 720, 450 }, { 9.0f, 1920, 1200 }, { 1.1f, 1056, 660 } };

    for (const auto& c : cases)
    {
        e.setScale (c.scale);
        EXPECT_EQ (e.getWidth(), c.width);
        EXPECT_EQ (e.getHeight(), c.height);
    }

    // The menu scale follows the window scale, here 1.1 from the last case, but stops at 1.5, so a
    // 2.0 window still gets 1.5.
    EXPECT_FLOAT_EQ (e.lookAndFeel->menuScale, 1.1f);
    e.setScale (2.0f);
    EXPECT_FLOAT_EQ (e.lookAndFeel->menuScale, 1.5f) << "menus stop growing at 150 %";
}

TEST_F (EditorTest, AnyWindowShapeShowsTheWholeCanvasCentred)
{
    auto& e = open();
    struct Case
    {
        int width, height;
        float scale;
    };
    // Taller than the canvas's shape (a little, more, much more), wider, and its own shape.
    const Case cases[] = {
        { 1200, 775, 1.25f }, { 1000, 800, 1000.0f / 960.0f }, { 960, 900, 1.0f }, { 1400, 700, 700.0f / 600.0f }, { 1440, 900, 1.5f }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        e.setSize (c.width, c.height);
        EXPECT_FLOAT_EQ (e.canvasScale(), c.scale);

        // The canvas is centred: equal margins on both sides of the long axis.
        const auto canvas = e.getLocalArea (&e.content, e.content.getLocalBounds().toFloat());
        // Equal margins within one unit on both axes. The short axis has margins near zero, so the
        // same check covers both window shapes.
        EXPECT_NEAR (canvas.getX(), (float) c.width - canvas.getRight(), 1.0f);
        EXPECT_NEAR (canvas.getY(), (float) c.height - canvas.getBottom(), 1.0f);
        EXPECT_NEAR (canvas.getWidth(), 960.0f * c.scale, 0.01f);

        // Every control lies inside the window.
        const auto window = e.getLocalBounds().toFloat().expanded (0.01f);

        // Each child's bounds are mapped the same way. The 0.01 expansion of the window absorbs
        // float rounding at the edges.
        for (auto* control : e.content.getChildren())
        {
            const auto area = e.getLocalArea (control, control->getLocalBounds().toFloat());
            EXPECT_TRUE (window.contains (area)) << control->getName() << " at " << area.toString();
        }

        // Around the canvas the window shows the backdrop, not the host's black or garbage.
        const auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
        // If the window is more than two units wider than the canvas, the margin is at the sides
        // and the middle of the left edge is sampled; otherwise the top centre is. For 1400 × 700
        // the canvas is 1120 wide, so (1, 350) is read.
        const auto corner = c.width > canvas.getWidth() + 2.0f ? juce::Point<int> (1, c.height / 2) : juce::Point<int> (c.width / 2, 1);
        // The backdrop around the canvas must be painted in the palette's bar colour.
        EXPECT_EQ (image.getPixelAt (corner.x, corner.y), veduv::palette().bar);
    }
}

TEST_F (EditorTest, AResizeIsStoredHalfASecondAfterTheLastOne)
{
    const auto settings = windowsize::options ("DeEsser").getDefaultFile();

    {
        auto& e = open();
        // The stored scale is written only 500 ms after the last resize. The second resize comes
        // 200 ms after the first, 300 ms later the file still does not exist, and after another
        // 700 ms the file holds 1440 / 960 = 1.5.
        e.setSize (1200, 750);
        // runMessageLoopFor lets the real save timer run, unlike tick(), which only drives the
        // editor's refresh.
        testsupport::runMessageLoopFor (200);
        e.setSize (1440, 900);
        testsupport::runMessageLoopFor (300);
        EXPECT_FALSE (settings.existsAsFile()) << "each resize restarts the wait";
        testsupport::runMessageLoopFor (700);
        EXPECT_FLOAT_EQ (windowsize::load ("DeEsser"), 1.5f);
    }

    // Closed within the half second: the pending save is dropped.
    auto& e = open();
    // The 720 × 450 size is set, and the editor is destroyed at once. Its pending save must go
    // with it, so the stored value remains 1.5 from the first block.
    e.setSize (720, 450);
    editor.reset();
    testsupport::runMessageLoopFor (800);
    EXPECT_FLOAT_EQ (windowsize::load ("DeEsser"), 1.5f);
}

TEST_F (EditorTest, WindowSizeItemsFitTheDisplay)
{
    auto& e = open();
    // Replacing displayUserArea lets the test set the screen space the menu checks sizes against,
    // here 1440 × 875.
    e.displayUserArea = []
    {
        return std::optional<juce::Rectangle<int>> ({ 0, 0, 1440, 875 });
    };

    // For each item, the expected pair gives its id and whether it is enabled. The id is the
    // percentage plus 100, so 175 is "75 %" and 300 is "200 %". Only the item with tickedId may
    // carry a tick.
    const auto check = [&e] (std::vector<std::pair<int, bool>> expected, int tickedId)
    {
        const auto menu = e.buildSettingsMenu();
        const auto* sizes = subMenu (menu, "Window size");
        ASSERT_NE (sizes, nullptr);
        const auto items = itemsOf (*sizes);
        ASSERT_EQ (items.size(), expected.size());

        for (size_t i = 0; i < items.size(); ++i)
        {
            SCOPED_TRACE (items[i].text);
            EXPECT_EQ (items[i].id, expected[i].first);
            EXPECT_EQ (items[i].text, juce::String (expected[i].first - 100) + " %");
            EXPECT_EQ (items[i].enabled, expected[i].second);
            EXPECT_EQ (items[i].ticked, items[i].id == tickedId);
        }
    };

    // 150 % needs 900 + 32 rows: more than the display's 875.
    check ({ { 175, true }, { 200, true }, { 225, true }, { 250, false }, { 300, false } }, 200);

    e.setScale (1.5f);
    // At 150 % the current size is ticked and enabled even though it does not fit; 200 % stays
    // disabled.
    check ({ { 175, true }, { 200, true }, { 225, true }, { 250, true }, { 300, false } }, 250);

    e.displayUserArea = []
    {
        // An empty optional means no display is known, and then every size is offered.
        return std::optional<juce::Rectangle<int>>();
    };
    check ({ { 175, true }, { 200, true }, { 225, true }, { 250, true }, { 300, true } }, 250);

    // Choosing item 175 applies 75 %: 960 × 0.75 = 720 by 600 × 0.75 = 450.
    e.chooseSettingsItem (175);
    EXPECT_EQ (e.getWidth(), 720);
    EXPECT_EQ (e.getHeight(), 450);
}

//==============================================================================
TEST_F (EditorTest, TheFirstTickAndATickAfterALongGapUseBoundedTimeSteps)
{
    auto& e = open();
    feed (0.0f, 0.0f);

    e.meterFeed.glowLevel = 1.0f;
    // Glow decays as exp(−dt / 0.3). The first tick always uses one frame, dt = 1/30 s, giving
    // about 0.895, however much time has passed since open.
    tick (5000.0); // the first tick ignores how long ago the editor opened
    EXPECT_NEAR (e.meterFeed.glowLevel, std::exp (-(1.0 / 30.0) / 0.3), 1.0e-6);

    e.meterFeed.glowLevel = 1.0f;
    // Later gaps are capped at 0.25 s, so five seconds of absence decays the glow only to
    // exp(−0.25 / 0.3) ≈ 0.435.
    tick (5000.0); // hidden for five seconds: a quarter of a second at most
    EXPECT_NEAR (e.meterFeed.glowLevel, std::exp (-0.25 / 0.3), 1.0e-6);

    e.meterFeed.glowLevel = 1.0f;
    // A negative time step is treated as zero, leaving the level exactly as set.
    tick (-500.0); // a clock that went back moves nothing
    EXPECT_FLOAT_EQ (e.meterFeed.glowLevel, 1.0f);
}

TEST_F (EditorTest, BypassedTheSceneRestsWhileTheLedMetersRun)
{
    for (const bool bypassed : { false, true })
    {
        SCOPED_TRACE (bypassed ? "bypassed" : "engaged");
        // Bypass is set before open(), so the editor starts in the bypass state rather than
        // switching into it.
        param (DESSParams::ids::bypass).setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
        auto& e = open();

        for (int i = 0; i < 20; ++i)
        {
            // Each of the 20 frames feeds output peak 0.5, reduction −9 dB and input peak 0.7.
            // That is enough frames for the smoothed values to settle.
            feed (0.5f, -9.0f, 0.7f);
            tick();
        }

        // The LED meters above −10 dB show the in and out meters run in both states.
        EXPECT_GT (e.outMeter.left, -10.0f);
        EXPECT_GT (e.inMeter.left, -10.0f);

        if (bypassed)
        {
            // Bypassed, every part of the scene reads zero and the engage key shows off.
            EXPECT_EQ (e.meterFeed.glowLevel, 0.0f);
            EXPECT_EQ (e.meterFeed.featherLevel, 0.0f);
            EXPECT_EQ (e.reductionMeter.bar, 0.0f);
            EXPECT_EQ (e.glow.step, 0);
            EXPECT_EQ (e.logo.step, 0);
            EXPECT_EQ (e.feather.step, 0);
            EXPECT_FALSE (e.engageKey.engaged);
        }
        else
        {
            // Engaged, the glow level takes the 0.5 output peak as is. That peak sits near −6 dB,
            // the scene's full glow, so the glow reaches its top step of 10.
            EXPECT_FLOAT_EQ (e.meterFeed.glowLevel, 0.5f);
            EXPECT_GT (e.meterFeed.featherLevel, 0.9f);
            EXPECT_LT (e.reductionMeter.bar, -8.0f);
            // -6 dB of output is the scene's full glow.
            EXPECT_EQ (e.glow.step, 10);
            EXPECT_EQ (e.logo.step, 8);
            EXPECT_GE (e.feather.step, 21);
            EXPECT_TRUE (e.engageKey.engaged);
        }

        editor.reset();
    }
}

TEST_F (EditorTest, TheMeterFeedIsTakenOnTheTicksThatShowIt)
{
    auto& e = open();
    auto& engine = processor->engine;

    // Not showing, the timer is not running: every tick feeds both sides and takes
    // every value.
    feed (0.25f, -3.0f, 0.5f);
    // After one tick, every peak and the reduction in the engine read zero, so the editor took
    // each value and reset it. The pending reduction was handed on to the meter, whose bar already
    // shows nearly −3 dB.
    tick();
    EXPECT_EQ (engine.outputPeak[0].load(), 0.0f);
    EXPECT_EQ (engine.inputPeak[1].load(), 0.0f);
    EXPECT_EQ (engine.reductionDb.load(), 0.0f);
    EXPECT_EQ (e.meterFeed.pendingReduction, 0.0f) << "handed to the reduction meter";
    EXPECT_LT (e.reductionMeter.bar, -2.9f);
}

TEST_F (EditorTest, SilenceWithEverythingAtRestMakesTheEditorIdle)
{
    auto& e = open();
    // One tick with sound makes the editor busy, so the loop below starts from a known non-idle
    // state.
    feed (0.5f, -6.0f);
    tick();
    ASSERT_FALSE (e.idle);

    int ticks = 0;

    // Silence is fed in 100 ms steps, at most 200 steps or 20 s of clock, until the editor reports
    // idle.
    while (! e.idle && ticks < 200)
    {
        feed (0.0f, 0.0f);
        tick (100.0);
        ++ticks;
    }

    ASSERT_TRUE (e.idle);
    // Idle needs more than a second of silence, glow decayed below 3.16e-4, and feather and
    // reduction bar at exactly zero.
    EXPECT_GT (e.meterFeed.silentSeconds, 1.0);
    EXPECT_LT (e.meterFeed.glowLevel, 3.16e-4f);
    EXPECT_EQ (e.meterFeed.featherLevel, 0.0f);
    EXPECT_EQ (e.reductionMeter.bar, 0.0f);

    feed (0.01f, 0.0f);
    // A single block at peak 0.01 ends idling at once and resets the silence count to zero.
    tick (250.0);
    EXPECT_FALSE (e.idle) << "the first louder block wakes the editor";
    EXPECT_EQ (e.meterFeed.silentSeconds, 0.0);
}

TEST_F (EditorTest, KeysFollowTheProcessorAlsoWhenTheHostChangesIt)
{
    auto& e = open();

    // The host selects a program and moves parameters; the editor only reads.
    const int program = (int) DESSPresets::all().size() - 1;
    processor->setCurrentProgram (program);
    param (DESSParams::ids::voice).setValueNotifyingHost (param (DESSParams::ids::voice).convertTo0to1 (2.0f));
    param (DESSParams::ids::speed).setValueNotifyingHost (param (DESSParams::ids::speed).convertTo0to1 (0.0f));
    param (DESSParams::ids::listen).setValueNotifyingHost (1.0f);
    param (DESSParams::ids::bypass).setValueNotifyingHost (1.0f);
    // One tick is enough for all keys to show values the host set, since the editor reads the
    // processor on each refresh.
    tick();

    EXPECT_EQ (e.voiceKeys->getSelected(), 2);
    EXPECT_EQ (e.speedKeys->getSelected(), 0);
    EXPECT_FALSE (e.engageKey.engaged);
    EXPECT_EQ (e.presetField.badge, "FACTORY");
    const juce::String full (DESSPresets::all().back().name);
    // The preset field shows only the part after " / " when the program name has one, with a
    // FACTORY badge.
    EXPECT_EQ (e.presetField.name, full.contains (" / ") ? full.fromFirstOccurrenceOf (" / ", false, false) : full);

    EXPECT_TRUE (e.listenKey.getToggleState());

    // Slot selection made outside the editor also reaches the A and B keys on the next tick.
    processor->selectCompareSlot (DESSProcessor::Slot::B);
    tick();
    EXPECT_FALSE (e.aKey.on);
    EXPECT_TRUE (e.bKey.on);

    // The editor's own keys go through gestures.
    e.toggleEngage();
    EXPECT_TRUE (e.engageKey.engaged);
    EXPECT_LT (param (DESSParams::ids::bypass).getValue(), 0.5f);
    e.voiceKeys->onChange (0);
    EXPECT_EQ (processor->readSettings().voice, 0);
    EXPECT_EQ (e.voiceKeys->getSelected(), 0);
    // sendNotificationSync runs the button's handler immediately, as a click would.
    e.listenKey.setToggleState (false, juce::sendNotificationSync); // as a click does
    EXPECT_FALSE (processor->readSettings().listen);
    EXPECT_FALSE (e.listenKey.getToggleState());
}

TEST_F (EditorTest, UndoAndRedoKeysShowWhatTheHistoryCanDo)
{
    auto& e = open();
    // Right after opening, the history is empty, so both keys are disabled.
    tick();
    EXPECT_FALSE (e.undoKey.isEnabled());
    EXPECT_FALSE (e.redoKey.isEnabled());

    edit (DESSParams::ids::amount, 0.8f);
    tick();
    EXPECT_TRUE (e.undoKey.isEnabled());

    // The amount's default 0.5 comes back on undo, and the undone step becomes redoable.
    e.headerKeyClicked ("Undo");
    EXPECT_FLOAT_EQ (processor->readSettings().amount, 0.5f);
    EXPECT_TRUE (e.redoKey.isEnabled());

    // A change the history did not see makes redo stale.
    param (DESSParams::ids::mix).setValueNotifyingHost (0.3f);
    e.refreshKeys();
    EXPECT_FALSE (e.redoKey.isEnabled());
}

//==============================================================================
TEST_F (EditorTest, ShortcutsUndoAndRedoWithTheCommandModifierOnly)
{
    auto& e = open();
    const auto cmd = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;

    struct Case
    {
        juce::KeyPress key;
        bool consumed;
        float amountAfter;
    };

    // Starting at 0.9, every consumed shortcut toggles amount between 0.5 (undo) and 0.9 (redo).
    // The cases therefore alternate, so each expected value follows from the one before.
    edit (DESSParams::ids::amount, 0.9f);

    // A KeyPress is built from a key code, modifiers and the text character. Keys without the
    // command modifier and command with another letter are not consumed. Command with Z or z
    // undoes; command with Shift+Z, or with Y or y, redoes. A mismatched letter case stands for
    // Caps Lock.
    const Case cases[] = {
        { juce::KeyPress ('z', {}, 'z'), false, 0.9f },
        { juce::KeyPress ('Y', {}, 'y'), false, 0.9f },
        { juce::KeyPress ('Z', cmd, 'z'), true, 0.5f },                              // undo
        { juce::KeyPress ('Z', juce::ModifierKeys (cmd | shift), 'Z'), true, 0.9f }, // redo
        { juce::KeyPress ('z', cmd, 'Z'), true, 0.5f },                              // undo, Caps Lock on
        { juce::KeyPress ('y', cmd, 'Y'), true, 0.9f },                              // redo, Caps Lock on
        { juce::KeyPress ('Z', cmd, 'Z'), true, 0.5f },
        { juce::KeyPress ('Y', cmd, 'y'), true, 0.9f },
        { juce::KeyPress ('x', cmd, 'x'), false, 0.9f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.getTextDescription());
        EXPECT_EQ (e.keyPressed (c.key), c.consumed);
        EXPECT_NEAR (processor->readSettings().amount, c.amountAfter, 1.0e-4f);
    }
}

TEST_F (EditorTest, EscapeIsConsumedOnlyDuringALearn)
{
    auto& e = open();
    const juce::KeyPress escape (juce::KeyPress::escapeKey);
    // With no learn running, Escape is left for the host or other handlers.
    EXPECT_FALSE (e.keyPressed (escape));

    // The second argument is the learn menu's item id, 1 being "MIDI Learn". The editor keeps the
    // parameter id as its learn target, and the learn manager starts waiting.
    e.learnChosen (DESSParams::ids::mix, 1);
    EXPECT_EQ (e.learnTarget, "mix");
    EXPECT_EQ (processor->midiLearn.state, MidiLearnManager::State::Waiting);

    // Escape during a learn cancels it on both sides: the target is cleared and the manager
    // returns to Idle.
    EXPECT_TRUE (e.keyPressed (escape));
    EXPECT_TRUE (e.learnTarget.isEmpty());
    EXPECT_EQ (processor->midiLearn.state, MidiLearnManager::State::Idle);
    EXPECT_FALSE (e.keyPressed (escape));
}

TEST_F (EditorTest, AltClickAndDoubleClickReturnAKnobToItsDefault)
{
    auto& e = open();

    // Amount returns to 0.5 and mix to 1.0; the knobs report their defaults through the
    // double-click return value.
    for (auto [knob, expected] : { std::pair { e.amountKnob.get(), 0.5 }, std::pair { e.mixKnob.get(), 1.0 } })
    {
        SCOPED_TRACE (knob->getName());
        EXPECT_TRUE (knob->isDoubleClickReturnEnabled());
        EXPECT_DOUBLE_EQ (knob->getDoubleClickReturnValue(), expected);

        // The knob is first moved away from its default with a synchronous notification, so its
        // parameter changes too.
        knob->setValue (0.2, juce::sendNotificationSync);
        ASSERT_NEAR (knob->getValue(), 0.2, 1.0e-6);

        const auto centre = knob->centre;
        // Alt with the left button on mouse down resets to the default. The matching mouse up ends
        // the gesture.
        knob->mouseDown (widgettest::mouseEvent (*knob, centre, juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier)));
        knob->mouseUp (widgettest::mouseEvent (*knob, centre, juce::ModifierKeys::altModifier));
        EXPECT_NEAR (knob->getValue(), expected, 1.0e-6);

        knob->setValue (0.2, juce::sendNotificationSync);
        // A double click is the second route to the same default.
        knob->mouseDoubleClick (widgettest::mouseEvent (*knob, centre, juce::ModifierKeys::leftButtonModifier));
        EXPECT_NEAR (knob->getValue(), expected, 1.0e-6);
    }

    // The knobs move their parameters.
    EXPECT_NEAR (processor->readSettings().amount, 0.5f, 1.0e-6f);
    EXPECT_NEAR (processor->readSettings().mix, 1.0f, 1.0e-6f);
}

TEST_F (EditorTest, TheKnobBeingLearnedAloneShowsTheHighlightUntilItsControllerIsLearned)
{
    auto& e = open();
    e.learnChosen (DESSParams::ids::amount, 1);
    // The learn highlight shows on the next tick, and only on the knob whose parameter is the
    // learn target.
    tick();
    EXPECT_TRUE (e.amountKnob->learning);
    EXPECT_FALSE (e.mixKnob->learning);

    // A controller moves: the manager catches it and the editor completes the learn
    // for its target.
    juce::MidiBuffer midi;
    // Controller 21 on channel 3 with value 64 is the first controller the waiting manager sees.
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 21, 64), 0);
    // processMidi catches the controller, standing in for the audio thread. The manager's
    // timerCallback then finishes the learn, which records the mapping and clears the editor's
    // target.
    processor->midiLearn.processMidi (midi);
    processor->midiLearn.timerCallback();

    int cc = -1, channel = -1;
    ASSERT_TRUE (processor->midiLearn.getMappingFor ("amount", cc, channel));
    EXPECT_EQ (cc, 21);
    EXPECT_EQ (channel, 3);
    EXPECT_TRUE (e.learnTarget.isEmpty());

    // The highlight drops on the tick after the learn completes.
    tick();
    EXPECT_FALSE (e.amountKnob->learning);
    EXPECT_FALSE (e.mixKnob->learning);
}

//==============================================================================
TEST_F (EditorTest, TheMainMenuListsPresetsByCategoryThenUserFiles)
{
    auto& e = open();
    // Program 0 must be the one ticked among the factory items.
    processor->setCurrentProgram (0);

    // true requests the full menu with the file commands; false gives the preset field's shorter
    // menu.
    const auto menu = e.buildMainMenu (true);
    const auto items = itemsOf (menu);
    ASSERT_FALSE (items.empty());

    // Uncategorised presets first ("Init", ticked), then one sub-menu per category.
    const auto& first = DESSPresets::all().front();
    // Factory item ids are the preset's index plus one, so the first preset has id 1.
    EXPECT_EQ (items.front().text, first.name);
    EXPECT_EQ (items.front().id, 1);
    EXPECT_TRUE (items.front().ticked);

    // The expected sub-menus are the categories in order of first appearance in the preset list,
    // followed by User.
    juce::StringArray categories;
    for (const auto& preset : DESSPresets::all())
        if (const auto c = DESSPresets::categoryOf (preset); c.isNotEmpty())
            categories.addIfNotAlreadyThere (c);

    juce::StringArray subMenus;
    for (const auto& item : items)
        if (item.hasSubMenu)
            subMenus.add (item.text);

    categories.add ("User");
    EXPECT_EQ (subMenus, categories);

    // A category item shows the name after the category and carries index + 1.
    const auto& all = DESSPresets::all();
    for (size_t k = 0; k < all.size(); ++k)
    {
        const auto category = DESSPresets::categoryOf (all[k]);
        if (category.isEmpty())
            continue;

        const auto* sub = subMenu (menu, category);
        ASSERT_NE (sub, nullptr);
        const auto subItems = itemsOf (*sub);
        // Inside a category, an item's text is the part of the name after " / ".
        const auto* item = find (subItems, juce::String (all[k].name).fromFirstOccurrenceOf (" / ", false, false));
        ASSERT_NE (item, nullptr) << all[k].name;
        // Its id is its index in the full list plus one, whichever sub-menu it sits in.
        EXPECT_EQ (item->id, (int) k + 1);
        EXPECT_FALSE (item->ticked);
    }

    const auto user = itemsOf (*subMenu (menu, "User"));
    ASSERT_EQ (user.size(), 1u);
    // With no files saved yet, User holds a single disabled placeholder.
    EXPECT_EQ (user[0].text, "No saved presets yet");
    EXPECT_FALSE (user[0].enabled);

    // U+2026 is the horizontal ellipsis, used after items that open a chooser or dialog.
    const juce::String dots = juce::String::charToString (0x2026);
    const juce::StringArray fileItems { "Reset to default", "Save preset" + dots, "Load preset" + dots,
                                        "Open presets folder", "Check for updates" + dots };
    std::vector<int> ids;
    for (const auto& text : fileItems)
    {
        const auto* item = find (items, text);
        ASSERT_NE (item, nullptr) << text;
        ids.push_back (item->id);
    }
    // The file commands have fixed ids from 20001 to 20005, away from both the preset ids and the
    // user file ids.
    EXPECT_EQ (ids, (std::vector<int> { 20001, 20002, 20003, 20004, 20005 }));

    // The update item closes the menu, after a separator of its own.
    ASSERT_GE (items.size(), 2u);
    EXPECT_TRUE (items[items.size() - 2].separator);
    EXPECT_EQ (items.back().text, "Check for updates" + dots);

    // The preset field's menu: the same lists, no file commands.
    const auto fieldItems = itemsOf (e.buildMainMenu (false));
    for (const auto& text : fileItems)
        EXPECT_EQ (find (fieldItems, text), nullptr) << text;
    EXPECT_NE (find (fieldItems, "User"), nullptr);
}

TEST_F (EditorTest, UserFilesAreListedInNaturalOrderAndTheLoadedOneIsTicked)
{
    auto& e = open();
    const auto folder = presetFolder();

    // Names are chosen so case-insensitive natural order (Alpha, preset 2, Preset 10) differs from
    // plain string order.
    for (auto* name : { "Preset 10", "preset 2", "Alpha" })
    {
        auto file = folder.getChildFile (juce::String (name) + ".deesserpreset");
        ASSERT_TRUE (DESSPresetFile::save (*processor, file).ok) << name;
    }

    // A folder with the preset extension and a .txt file are both kept out of the list.
    ASSERT_TRUE (folder.getChildFile ("sub.deesserpreset").createDirectory()) << "folders are not listed";
    ASSERT_TRUE (folder.getChildFile ("notes.txt").replaceWithText ("x"));

    auto firstMenu = e.buildMainMenu (true);
    auto user = itemsOf (*subMenu (firstMenu, "User"));
    ASSERT_EQ (user.size(), 3u);
    EXPECT_EQ (user[0].text, "Alpha");
    EXPECT_EQ (user[1].text, "preset 2");
    EXPECT_EQ (user[2].text, "Preset 10");
    // User file ids are 10000 plus the position in the sorted list, so "preset 2" at position 1
    // gets 10001.
    EXPECT_EQ (user[1].id, 10001);

    // Choosing an item loads the file of that menu's list.
    e.chooseMainItem (10002);
    EXPECT_EQ (processor->getUserPresetName(), "Preset 10");
    EXPECT_EQ (e.presetField.name, "Preset 10");
    EXPECT_EQ (e.presetField.badge, "USER");

    const auto menu = e.buildMainMenu (true);
    user = itemsOf (*subMenu (menu, "User"));
    EXPECT_TRUE (user[2].ticked);
    EXPECT_FALSE (user[0].ticked);
    // While a user file is loaded, no factory item carries a tick.
    EXPECT_FALSE (itemsOf (menu).front().ticked) << "no factory preset is ticked";

    // A result beyond the list does nothing.
    e.chooseMainItem (10099);
    EXPECT_EQ (processor->getUserPresetName(), "Preset 10");

    // 20001 is "Reset to default": it clears the user preset and returns to program 0.
    e.chooseMainItem (20001);
    EXPECT_TRUE (processor->getUserPresetName().isEmpty());
    EXPECT_EQ (processor->getCurrentProgram(), 0);
}

TEST_F (EditorTest, HeaderKeysRunTheSameCommandsClickedOrNamed)
{
    const auto& order = DESSPresets::menuOrder();
    ASSERT_GE (order.size(), 2u);

    // Each pass builds a fresh processor, so clicking and naming start from the same state. The
    // old editor is destroyed before the processor it refers to.
    for (const bool byName : { false, true })
    {
        SCOPED_TRACE (byName ? "by name" : "clicked");
        editor.reset();
        processor = std::make_unique<DESSProcessor> (&VeduvEditor::createFor);
        processor->prepareToPlay (48000.0, 512);
        auto& e = open();

        // Press either by key name through headerKeyClicked or by the key's own onClick, so both
        // paths are checked for equal results.
        const auto press = [&e, byName] (veduv::DarkKey& key)
        {
            if (byName)
                e.headerKeyClicked (key.getName());
            else
                key.onClick();
        };
        const auto amount = [this]
        {
            return processor->readSettings().amount;
        };

        edit (DESSParams::ids::amount, 0.8f);
        press (e.undoKey);
        EXPECT_FLOAT_EQ (amount(), 0.5f);
        press (e.redoKey);
        EXPECT_FLOAT_EQ (amount(), 0.8f);

        // A>B on A copies A into B, which B then brings back.
        press (e.aToBKey);
        edit (DESSParams::ids::amount, 0.3f);
        press (e.bKey);
        EXPECT_EQ (processor->getActiveSlot(), DESSProcessor::Slot::B);
        EXPECT_FLOAT_EQ (amount(), 0.8f);
        EXPECT_TRUE (e.bKey.on) << "the keys follow at once";
        press (e.aKey);
        EXPECT_EQ (processor->getActiveSlot(), DESSProcessor::Slot::A);
        EXPECT_FLOAT_EQ (amount(), 0.3f);

        // Next and previous follow menuOrder, not program index order.
        processor->setCurrentProgram (order[0]);
        press (e.nextKey);
        EXPECT_EQ (processor->getCurrentProgram(), order[1]);
        press (e.previousKey);
        EXPECT_EQ (processor->getCurrentProgram(), order[0]);
    }

    // A name no key has changes nothing.
    auto& e = *editor;
    const auto before = processor->readSettings();
    e.headerKeyClicked ("Nonsense");
    EXPECT_EQ (processor->getCurrentProgram(), order[0]);
    EXPECT_EQ (processor->getActiveSlot(), DESSProcessor::Slot::A);
    EXPECT_FLOAT_EQ (processor->readSettings().amount, before.amount);
}

TEST_F (EditorTest, NextAndPreviousStepThroughTheMenuOrderAndWrap)
{
    auto& e = open();
    const auto& order = DESSPresets::menuOrder();
    ASSERT_GE (order.size(), 2u);

    // From the last program in order, Next wraps to the first, and Previous then wraps back to the
    // last.
    processor->setCurrentProgram (order.back());
    e.headerKeyClicked ("Next preset");
    EXPECT_EQ (processor->getCurrentProgram(), order.front());

    e.headerKeyClicked ("Previous preset");
    EXPECT_EQ (processor->getCurrentProgram(), order.back());

    processor->setCurrentProgram (order[0]);
    e.headerKeyClicked ("Next preset");
    EXPECT_EQ (processor->getCurrentProgram(), order[1]);

    // From a user preset: next goes to the first of the order, previous to the last.
    const auto file = presetFolder().getChildFile ("Mine.deesserpreset");
    ASSERT_TRUE (DESSPresetFile::save (*processor, file).ok);

    // The file is reloaded on each pass because the key press in the previous pass cleared the
    // user preset. Next from a user file goes to the first in order, Previous to the last, and
    // either way the user name is cleared.
    for (auto [key, expected] : { std::pair { "Next preset", order.front() }, std::pair { "Previous preset", order.back() } })
    {
        ASSERT_TRUE (e.loadPresetFile (file));
        ASSERT_EQ (processor->getUserPresetName(), "Mine");
        e.headerKeyClicked (key);
        EXPECT_EQ (processor->getCurrentProgram(), expected) << key;
        EXPECT_TRUE (processor->getUserPresetName().isEmpty());
    }
}

TEST_F (EditorTest, FailedSavesAndLoadsSayWhy)
{
    auto& e = open();

    // The parent folder does not exist, so the load fails. The box shows exactly the message that
    // DESSPresetFile::load reports for the same file.
    const auto missing = home.getChildFile ("nowhere/missing.deesserpreset");
    EXPECT_FALSE (e.loadPresetFile (missing));
    EXPECT_EQ (e.shownTitle, "The preset was not loaded");
    EXPECT_EQ (e.shownMessage, DESSPresetFile::load (*processor, missing).message);
    EXPECT_TRUE (e.shownMessage.isNotEmpty());

    // A folder path that runs through a plain file cannot be written.
    const auto blocker = home.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    e.shownTitle.clear();
    EXPECT_FALSE (e.savePresetFile (blocker.getChildFile ("x.deesserpreset")));
    EXPECT_EQ (e.shownTitle, "The preset was not saved");
    EXPECT_TRUE (e.shownMessage.isNotEmpty());

    e.shownTitle.clear();
    // A successful save shows no box, so the title stays empty.
    EXPECT_TRUE (e.savePresetFile (home.getChildFile ("fine.deesserpreset")));
    EXPECT_TRUE (e.shownTitle.isEmpty());
}

TEST_F (EditorTest, SavingOverAnExistingPresetAsksFirstAboutTheFileReallyWritten)
{
    auto& e = open();
    const auto folder = presetFolder();
    const auto lead = folder.getChildFile ("Lead.deesserpreset");
    const auto vocal = folder.getChildFile ("Vocal.deesserpreset");

    struct Case
    {
        const char* typed;
        bool answer;
        juce::File asked; // none: saved without a question
        bool written;
    };

    // Each case gives the typed name, the answer to the replace question, the file asked about,
    // and whether the target was overwritten. "Lead.deesserpreset" is asked about as Lead, and
    // "Vocal.txt" has its extension replaced, so it is asked about as Vocal.deesserpreset. "Fresh"
    // does not exist, so it is saved without a question.
    const Case cases[] = {
        { "Lead", false, lead, false },
        { "Lead", true, lead, true },
        { "Lead.deesserpreset", false, lead, false },
        { "Vocal.txt", true, vocal, true },
        { "Fresh", false, {}, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.typed) + (c.answer ? ", replace" : ", keep"));

        // Both existing files are reset to marker text each time, so a write is detected by the
        // text changing.
        for (const auto& file : { lead, vocal })
            ASSERT_TRUE (file.replaceWithText ("the user's own preset"));

        folder.getChildFile ("Fresh.deesserpreset").deleteFile();
        // Loading factory program 3 makes the saved content differ from the marker text.
        processor->applyPresetTag ("program:3");
        e.askedAbout.clear();
        e.replaceAnswer = c.answer;

        e.saveChosenFile (folder.getChildFile (c.typed));
        // The target is the typed name with the preset extension applied, the same file the editor
        // writes.
        const auto target = DESSPresetFile::withExtension (folder.getChildFile (c.typed));

        if (c.asked == juce::File())
            EXPECT_TRUE (e.askedAbout.isEmpty());
        else
            EXPECT_EQ (e.askedAbout, juce::Array<juce::File> { c.asked }) << "one question, about the file with its extension";

        EXPECT_EQ (target.loadFileAsString() != "the user's own preset", c.written);
        // The user preset name is the written file's stem, and stays empty when the user declined.
        EXPECT_EQ (processor->getUserPresetName(), c.written ? target.getFileNameWithoutExtension() : juce::String());
    }
}

TEST_F (EditorTest, AFolderWithManyPresetsKeepsTheirIdsBelowTheCommands)
{
    auto& e = open();
    const auto folder = presetFolder();
    // Three files past the limit make the list overflow by exactly three.
    const int count = VeduvEditor::maxListedUserPresets + 3;

    for (int i = 0; i < count; ++i)
        ASSERT_TRUE (folder.getChildFile ("p" + juce::String (i) + ".deesserpreset").replaceWithText ("x"));

    const auto menu = e.buildMainMenu (true);
    const auto user = itemsOf (*subMenu (menu, "User"));
    // The sub-menu lists the limit of files plus one more item.
    ASSERT_EQ ((int) user.size(), VeduvEditor::maxListedUserPresets + 1);
    EXPECT_EQ (e.userPresetFiles.size(), VeduvEditor::maxListedUserPresets);

    // Listed ids run from 10000 upward and all stay below 20001, the first command id, however
    // many files are listed.
    for (size_t j = 0; j + 1 < user.size(); ++j)
    {
        ASSERT_EQ (user[j].id, 10000 + (int) j);
        ASSERT_LT (user[j].id, 20001);
    }

    const auto& more = user.back();
    EXPECT_EQ (more.text, juce::String ("3 more presets in the folder") + juce::String::charToString (0x2026));
    // The overflow item counts the unlisted files, here three, and shares id 20004 with "Open
    // presets folder".
    EXPECT_EQ (more.id, 20004) << "it opens the presets folder";
    EXPECT_TRUE (more.enabled);

    // The last listed item still loads its own file (this one is no preset).
    e.chooseMainItem (10000 + VeduvEditor::maxListedUserPresets - 1);
    EXPECT_EQ (e.shownTitle, "The preset was not loaded");
    EXPECT_TRUE (e.shownMessage.startsWith ("\"" + e.userPresetFiles.getLast().getFileName() + "\"")) << e.shownMessage;
    EXPECT_EQ (e.userPresetFiles.getLast().getFileName(), "p999.deesserpreset") << "natural order";
}

TEST_F (EditorTest, AHostChangingProgramsFromItsOwnThreadWhileTheWindowRefreshes)
{
    // Run under ThreadSanitizer: the preset identity is read and written on
    // different threads here.
    auto& e = open();
    const auto file = presetFolder().getChildFile ("Mine.deesserpreset");
    ASSERT_TRUE (DESSPresetFile::save (*processor, file).ok);

    std::atomic<bool> done { false };
    // The host thread changes programs 400 times while the message thread keeps refreshing.
    std::thread host ([&]
                      {
                          for (int i = 0; i < 400; ++i)
                              processor->setCurrentProgram (i % processor->getNumPrograms());

                          done = true;
                      });

    int refreshes = 0;

    // The loop runs until the host thread is done and at least 50 refreshes have happened, so the
    // two overlap even if the thread finishes quickly. Every tenth refresh reloads the user file
    // to switch the preset identity back.
    while (! done.load() || refreshes < 50)
    {
        if (refreshes % 10 == 0)
            e.loadPresetFile (file);

        tick();
        ++refreshes;
    }

    host.join();
    // Once the thread has joined, a final program change and tick must leave the field consistent:
    // a FACTORY badge and the same name as presetName(), which ends the program's full name.
    processor->setCurrentProgram (2);
    tick();
    EXPECT_EQ (e.presetField.badge, "FACTORY");
    EXPECT_EQ (e.presetField.name, e.presetName());
    EXPECT_TRUE (processor->getProgramName (2).endsWith (e.presetField.name));
}

TEST_F (EditorTest, TheAudioTheHostAndTheUserAllAtOnce)
{
    // The threaded paths together, for ThreadSanitizer: the audio thread
    // processes with MIDI controllers (learned ones among them) while the host
    // saves and changes programs from a third thread and the user, on the
    // message thread, runs the window's timer, A/B, undo and redo, learns, and
    // checks for updates with a job that is cancelled, finishes or is cut off by
    // the window closing.
    auto& e = open();
    // Blocks of 64 samples make the audio loop turn often.
    processor->prepareToPlay (48000.0, 64);

    testsupport::LocalWebServer server;
    testsupport::LocalWebServer::Reply slowList;
    // The manifest is 200 000 zero bytes sent in 4096-byte chunks with a 2 ms pause between them,
    // about 49 chunks, so a check stays in flight for a while and can be cancelled mid-transfer.
    slowList.body = juce::MemoryBlock (200000, true);
    slowList.chunkBytes = 4096;
    slowList.pauseMs = 2;
    server.serve ("/updates/manifest.json", slowList);
    // route rewrites the update address onto the local server's base, so no request leaves the
    // machine.
    e.updates.route = [base = server.base()] (const juce::String& url)
    {
        return url.replace ("https://downloads.tarnby.audio", base);
    };

    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 }, saves { 0 };

    // The audio thread plays a 0.5-amplitude sine and sends one random controller, number 1 to 3,
    // on channel 1 each block. Learned mappings are therefore hit while parameters change.
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, 64);
                           juce::MidiBuffer midi;
                           midi.ensureSize (256);
                           juce::Random random (1);

                           while (! done.load())
                           {
                               for (int ch = 0; ch < 2; ++ch)
                                   for (int i = 0; i < 64; ++i)
                                       buffer.setSample (ch, i, 0.5f * std::sin (0.3f * (float) (blocks.load() * 64 + i)));

                               midi.clear();
                               midi.addEvent (juce::MidiMessage::controllerEvent (1, 1 + random.nextInt (3), random.nextInt (128)), 0);
                               processor->processBlock (buffer, midi);
                               ++blocks;
                           }
                       });

    // The host thread keeps saving state and changes program on every third pass, sleeping 1 ms
    // between passes.
    std::thread host ([&]
                      {
                          for (int i = 0; ! done.load(); ++i)
                          {
                              juce::MemoryBlock state;
                              processor->getStateInformation (state);
                              ++saves;

                              if (i % 3 == 0)
                                  processor->setCurrentProgram (i % processor->getNumPrograms());

                              juce::Thread::sleep (1);
                          }
                      });

    juce::Random random (2);
    // Only these three parameters are learned, chosen at random in case 4.
    const char* learnable[] = { DESSParams::ids::amount, DESSParams::ids::mix, DESSParams::ids::voice };

    // Each step ticks the editor and the learn manager, then runs one of eight actions by step %
    // 8. Steps 6 and 7 deliver pending messages, so results from the update job reach the window.
    for (int step = 0; step < 400; ++step)
    {
        tick();
        // The manager's timer is driven by hand as well, so learns started in case 4 can complete.
        processor->midiLearn.timerCallback();

        switch (step % 8)
        {
            case 0: e.headerKeyClicked (random.nextBool() ? "A" : "B"); break;
            case 1: e.headerKeyClicked ("A>B"); break;
            case 2: edit (DESSParams::ids::amount, random.nextFloat()); break;
            case 3: e.headerKeyClicked (random.nextBool() ? "Undo" : "Redo"); break;
            case 4: e.learnChosen (learnable[random.nextInt (3)], 1); break;
            case 5:
                // A check for updates, cancelled while the list trickles in, or left to finish.
                e.updates.checkNow();

                if (random.nextBool())
                    e.updates.primaryClicked();
                break;
            default: testsupport::deliverPendingMessages(); break;
        }
    }

    // The window closes with a job still running: it stops, and nothing it
    // posted reaches the closed window.
    e.updates.close();
    e.updates.checkNow();
    editor.reset();
    // Running the loop after destruction gives any message the job posted a chance to arrive,
    // where it must find no window.
    testsupport::runMessageLoopFor (100);

    // The worker threads stop only after the editor is gone, so they run through its closing.
    done = true;
    audio.join();
    host.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (saves.load(), 0);

    // Whatever the interleaving, every parameter ends inside its normalised range.
    for (auto* parameter : processor->getParameters())
        EXPECT_TRUE (parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f) << parameter->getName (20);
}

TEST_F (EditorTest, ChooserRequestsAndLateResults)
{
    auto& e = open();
    processor->setCurrentProgram (0);

    const auto save = e.saveRequest();
    EXPECT_EQ (save.title, "Save preset");
    // In JUCE's FileBrowserComponent flags, 2 is save mode, 1 is open mode and 4 is file
    // selection, so 6 means save files and 5 means open files. The chooser asks no replace
    // question of its own.
    EXPECT_EQ (save.flags, 6) << "save, files; the editor asks about replacing, for the file really written";
    EXPECT_EQ (save.patterns, "*.deesserpreset");
    EXPECT_EQ (save.initial.getParentDirectory(), DESSPresetFile::defaultFolder());
    // The suggested file sits in the default folder, named from the current preset with the preset
    // extension.
    EXPECT_EQ (save.initial.getFileName(), DESSPresetFile::suggestedFileName (e.presetName()) + ".deesserpreset");
    EXPECT_TRUE (DESSPresetFile::defaultFolder().isDirectory()) << "the chooser opens in an existing folder";

    const auto load = e.loadRequest();
    EXPECT_EQ (load.title, "Load preset");
    EXPECT_EQ (load.flags, 5);
    EXPECT_EQ (load.initial, DESSPresetFile::defaultFolder());

    int calls = 0;
    const std::function<void (const juce::File&)> callback = [&calls] (const juce::File&)
    {
        ++calls;
    };
    // A SafePointer turns null when the editor is destroyed, which deliverChoice checks before
    // calling back.
    juce::Component::SafePointer<VeduvEditor> safe (&e);

    // An empty file means the chooser was cancelled, so the callback is not run.
    VeduvEditor::deliverChoice (safe, juce::File(), callback);
    EXPECT_EQ (calls, 0) << "cancelled";
    VeduvEditor::deliverChoice (safe, home.getChildFile ("a.deesserpreset"), callback);
    EXPECT_EQ (calls, 1);

    editor.reset();
    // Once the editor is gone the pointer is null, and a late result is dropped.
    VeduvEditor::deliverChoice (safe, home.getChildFile ("a.deesserpreset"), callback);
    EXPECT_EQ (calls, 1) << "the editor closed before the chooser finished";
}

TEST_F (EditorTest, SettingsMenuMidiAndAboutItems)
{
    auto& e = open();
    auto items = itemsOf (e.buildSettingsMenu());

    const auto* clear = find (items, "Clear all MIDI mappings");
    ASSERT_NE (clear, nullptr);
    // Settings item ids: 1 is About, 2 clears all mappings. Clearing starts disabled because
    // nothing is mapped yet.
    EXPECT_EQ (clear->id, 2);
    EXPECT_FALSE (clear->enabled) << "nothing mapped yet";
    EXPECT_NE (find (items, "Right-click a control to learn it"), nullptr);
    EXPECT_NE (find (items, juce::String ("Third-party notices") + juce::String::charToString (0x2026)), nullptr);

    const auto* about = find (items, juce::String ("About Hushlet De-Esser") + juce::String::charToString (0x2026));
    ASSERT_NE (about, nullptr);
    EXPECT_EQ (about->id, 1);
    // The version line shows JucePlugin_VersionString and cannot be chosen.
    const auto* version = find (items, "Version " + juce::String (JucePlugin_VersionString));
    ASSERT_NE (version, nullptr);
    EXPECT_FALSE (version->enabled);

    // The learn menu always offers clearing; the settings menu once something is mapped.
    const auto learn = itemsOf (e.learnMenuFor (DESSParams::ids::mix));
    ASSERT_NE (find (learn, "Clear all MIDI mappings"), nullptr);
    EXPECT_TRUE (find (learn, "Clear all MIDI mappings")->enabled);

    // Learning CC 7 on channel 1 for mix gives the settings menu something to clear, which enables
    // the item.
    e.learnChosen (DESSParams::ids::mix, 1);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);
    processor->midiLearn.processMidi (midi);
    processor->midiLearn.timerCallback();

    items = itemsOf (e.buildSettingsMenu());
    EXPECT_TRUE (find (items, "Clear all MIDI mappings")->enabled);

    // Choosing item 2 removes every mapping, so mix has none left.
    e.chooseSettingsItem (2);
    int cc = -1, channel = -1;
    EXPECT_FALSE (processor->midiLearn.getMappingFor ("mix", cc, channel));
}

TEST_F (EditorTest, TheLearnMenuOffersLearnCancelAndForget)
{
    auto& e = open();
    // An unknown parameter id gives an empty menu rather than one for a missing parameter.
    EXPECT_EQ (e.learnMenuFor ("nonsense").getNumItems(), 0);

    auto mix = itemsOf (e.learnMenuFor (DESSParams::ids::mix));
    ASSERT_GE (mix.size(), 4u);
    EXPECT_TRUE (mix[0].header);
    // The header is the parameter's name cut to 32 characters, followed by the Learn item with id
    // 1 and a disabled status line.
    EXPECT_EQ (mix[0].text, param (DESSParams::ids::mix).getName (32));
    EXPECT_EQ (mix[1].text, "MIDI Learn");
    EXPECT_EQ (mix[1].id, 1);
    EXPECT_EQ (mix[2].text, "No MIDI controller mapped");
    EXPECT_FALSE (mix[2].enabled);

    e.learnChosen (DESSParams::ids::mix, 1);
    // While mix is being learned, its menu offers cancelling. Other parameters still offer a plain
    // learn.
    EXPECT_NE (find (itemsOf (e.learnMenuFor (DESSParams::ids::mix)), "Cancel MIDI Learn"), nullptr);
    EXPECT_NE (find (itemsOf (e.learnMenuFor (DESSParams::ids::bypass)), "MIDI Learn"), nullptr);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (5, 74, 10), 0);
    processor->midiLearn.processMidi (midi);
    processor->midiLearn.timerCallback();

    mix = itemsOf (e.learnMenuFor (DESSParams::ids::mix));
    // After CC 74 on channel 5 is learned, the status line becomes an enabled "Forget" item with
    // id 2, naming the controller and channel.
    const auto* forget = find (mix, "Forget CC 74 (channel 5)");
    ASSERT_NE (forget, nullptr);
    EXPECT_TRUE (forget->enabled);
    EXPECT_EQ (forget->id, 2);

    // Choosing id 2 in the learn handler removes that parameter's mapping.
    e.learnChosen (DESSParams::ids::mix, 2);
    int cc = -1, channel = -1;
    EXPECT_FALSE (processor->midiLearn.getMappingFor ("mix", cc, channel));
}

TEST_F (EditorTest, ClosingTheEditorLeavesTheProcessorClean)
{
    auto& e = open();
    e.learnChosen (DESSParams::ids::amount, 1);
    ASSERT_EQ (processor->midiLearn.state, MidiLearnManager::State::Waiting);
    // Destroying the editor must cancel its running learn and remove the manager's state-change
    // callback, which still points at the editor.
    editor.reset();

    EXPECT_EQ (processor->midiLearn.state, MidiLearnManager::State::Idle) << "a running learn is cancelled";
    EXPECT_FALSE (processor->midiLearn.onStateChange) << "no callback into a closed editor";

    // Parameter changes after closing reach no listener of the editor.
    param (DESSParams::ids::amount).setValueNotifyingHost (0.1f);
    processor->midiLearn.startLearn();
    processor->midiLearn.cancel();
    SUCCEED();
}
