// Renders the real editor without a window, for review: the whole window at 75,
// 100 and 200 %, at rest and with the scene in full motion and the meters lit, the
// three menus as the editor builds them, a message box and the About box.
//
// Usage: HushletEditorRender <output folder>

#include "editor/VeduvEditor.h"
#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"
#include "session/PresetFile.h"
#include "support/MessageLoop.h"
#include "tools/review/ReviewPng.h"
#include "tools/review/ReviewWindowing.h"

#include <cstdlib>
#include <iostream>

namespace
{

/** Drives the editor's timer with a loud, sibilant signal until the scene has
    fully moved: output at -6 dBFS, 9 dB of reduction. */
void animate (DESSProcessor& processor, VeduvEditor& editor, double& nowMs)
{
    auto& engine = processor.engine;

    for (int i = 0; i < 40; ++i)
    {
        engine.inputPeak[0] = 0.71f;
        engine.inputPeak[1] = 0.6f;
        engine.outputPeak[0] = 0.5f;
        engine.outputPeak[1] = 0.42f;
        engine.reductionDb = -9.0f;
        nowMs += 1000.0 / 30.0;
        editor.timerCallback();
    }
}

juce::Image snapshot (VeduvEditor& editor)
{
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}

/** The editor with a real popup menu open under target, the menu a child of the
    editor rather than a window of its own. */
juce::Image withMenu (VeduvEditor& editor, juce::PopupMenu menu, juce::Rectangle<int> targetArea)
{
    auto options = juce::PopupMenu::Options()
                       .withParentComponent (&editor)
                       .withStandardItemHeight (juce::roundToInt (28.0f * editor.lookAndFeel->menuScale))
                       .withTargetScreenArea (targetArea);
    // The menu is built and placed at once; a message loop would dismiss it again,
    // since a process without a focused window counts as in the background.
    menu.showMenuAsync (options);
    auto image = snapshot (editor);
    juce::PopupMenu::dismissAllActiveMenus();
    testsupport::runMessageLoopFor (100);
    return image;
}

/** The editor with one of its boxes centred over it. */
juce::Image withBox (VeduvEditor& editor, std::unique_ptr<juce::AlertWindow> box)
{
    editor.addAndMakeVisible (*box);
    box->setCentrePosition (editor.getLocalBounds().getCentre());
    auto image = snapshot (editor);
    editor.removeChildComponent (box.get());
    return image;
}

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const auto output = reviewFolder (argc, argv, "editor-render");

    if (! output.has_value())
        return 1;

    const auto folder = *output;

    // A new user's home, but for two preset files the menus will show.
    const ReviewHome home;
    ignoreXErrors();

    bool ok = true;

    {
        DESSProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        processor.setCurrentProgram (0);

        VeduvEditor editor (processor);
        double nowMs = 1000.0;
        editor.clock = [&nowMs]
        {
            return nowMs;
        };

        for (const float scale : { 0.75f, 1.0f, 2.0f })
        {
            const auto name = juce::String (juce::roundToInt (scale * 100.0f));
            editor.setScale (scale);
            ok &= writeReviewPng (snapshot (editor), folder.getChildFile ("editor-" + name + "-rest.png"));
        }

        animate (processor, editor, nowMs);

        for (const float scale : { 0.75f, 1.0f, 2.0f })
        {
            const auto name = juce::String (juce::roundToInt (scale * 100.0f));
            editor.setScale (scale);
            ok &= writeReviewPng (snapshot (editor), folder.getChildFile ("editor-" + name + "-motion.png"));
        }

        // Hosts may give the window a shape of their own: the canvas fits and is centred.
        for (const auto& [width, height] : { std::pair { 1200, 775 }, std::pair { 1000, 800 }, std::pair { 960, 900 } })
        {
            editor.setSize (width, height);
            ok &= writeReviewPng (snapshot (editor), folder.getChildFile ("editor-fit-" + juce::String (width) + "x" + juce::String (height) + ".png"));
        }

        editor.setScale (1.0f);

        for (auto* name : { "Podcast voice", "preset 2" })
            DESSPresetFile::save (processor, DESSPresetFile::ensureDefaultFolder().getChildFile (juce::String (name) + ".deesserpreset"));

        processor.setCurrentProgram (0);
        editor.refreshKeys();

        ok &= writeReviewPng (withMenu (editor, editor.buildMainMenu (true), editor.menuKey.getBounds()),
                              folder.getChildFile ("menu-main.png"));
        ok &= writeReviewPng (withMenu (editor, editor.buildSettingsMenu(), editor.settingsKey.getBounds()),
                              folder.getChildFile ("menu-settings.png"));

        auto learn = editor.learnMenuFor (DESSParams::ids::amount);
        learn.setLookAndFeel (editor.lookAndFeel.get());
        ok &= writeReviewPng (withMenu (editor, learn, { 168, 318, 1, 1 }), folder.getChildFile ("menu-learn.png"));

        // A real refusal: a file that is not a preset of this plug-in.
        const auto stranger = home.folder.getChildFile ("Vocal.deesserpreset");
        stranger.replaceWithText ("<?xml version=\"1.0\"?>\n<Compressor ratio=\"4\"/>\n");
        ok &= writeReviewPng (withBox (editor, editor.makeBox ("The preset was not loaded",
                                                               DESSPresetFile::load (processor, stranger).message)),
                              folder.getChildFile ("message.png"));
        ok &= writeReviewPng (withBox (editor, editor.makeBox ("Hushlet De-Esser", VeduvEditor::aboutText())),
                              folder.getChildFile ("about.png"));
    }

    return ok ? 0 : 1;
}
