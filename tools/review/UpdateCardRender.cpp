// Renders the update card for review, without a window: every stage the user
// meets (checking, up to date, available with notes, downloading at 40 % and
// with unknown progress, ready to install, a failure) over the window at 100 %.
// Writes PNG files into the folder given as argument.
//
// The card lies over the real editor, which owns the checker.

#include "editor/VeduvEditor.h"
#include "processor/PluginProcessor.h"
#include "tools/review/ReviewPng.h"
#include "tools/review/ReviewWindowing.h"
#include "update/UpdateChecker.h"
#include "update/UpdateOverlay.h"

#include <cstdlib>
#include <iostream>

namespace
{

using tarnby::update::UpdateChecker;

// A shot pairs an output file name with a function that puts the checker into one stage.
struct Shot
{
    const char* file;
    std::function<void (UpdateChecker&)> arrange;
};

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const auto output = reviewFolder (argc, argv, "update-render");

    if (! output.has_value())
        return 1;

    const auto folder = *output;

    // HOME is replaced before the editor is made, so the editor reads the empty one. The inner
    // block ends the editor and processor before the temporary home is deleted.
    const ReviewHome home;

    bool ok = true;

    {
        // The real window and the checker it owns.
        DESSProcessor processor;
        VeduvEditor editor (processor);
        editor.setVisible (true);
        auto& checker = editor.updates;

        // The release fields are set once and shared by every shot.
        checker.release.id = "DeEsser";
        checker.release.name = "Hushlet De-Esser";
        checker.release.version = tarnby::update::Version::parse ("1.1.0").value();
        checker.release.notes = "What's new in 1.1:\n"
                                "- A gentler release on fast speech, so breaths after an \"s\" no longer pump.\n"
                                "- The AIR band reaches up to 12 kHz on 44.1 kHz sessions.\n"
                                "- The window remembers its size per user.\n"
                                "- Fixes a rare click when bypass is switched during playback.\n"
                                "- Presets load faster in large sessions.";
        // The 40 % shot is consistent with this size: 15360000 of 38400000 bytes is 0.4.
        checker.installer.size = 38400000;

        const Shot shots[] = {
            { "update-1-checking.png", [] (UpdateChecker& c)
              {
                  c.stage = UpdateChecker::checking;
              } },
            { "update-2-up-to-date.png", [] (UpdateChecker& c)
              {
                  c.stage = UpdateChecker::upToDate;
              } },
            { "update-3-available.png", [] (UpdateChecker& c)
              {
                  c.stage = UpdateChecker::available;
              } },
            { "update-4-downloading-40.png", [] (UpdateChecker& c)
              {
                  c.stage = UpdateChecker::downloading;
                  c.bytesDone = 15360000;
                  c.progress = 0.4;
              } },
            { "update-5-checking-download.png", [] (UpdateChecker& c)
              {
                  // The "checking-download" file shows the verifying stage.
                  c.stage = UpdateChecker::verifying;
              } },
            { "update-6-ready.png", [] (UpdateChecker& c)
              {
                  c.stage = UpdateChecker::ready;
              } },
            { "update-8-failed.png", [] (UpdateChecker& c)
              {
                  // The failure is shown through the message stage, with its own title and body.
                  c.stage = UpdateChecker::message;
                  c.messageTitle = "The download didn't finish";
                  c.messageBody = "The update could not be downloaded (the download stopped part way (20971520 of 38400000 bytes)). "
                                  "Nothing was installed. Try again, or get the installer from the download page.";
              } },
        };

        // Shots run in order on one checker. Fields an earlier shot set, such as bytesDone and
        // progress, stay set for the later ones.
        for (const auto& shot : shots)
        {
            shot.arrange (checker);
            // The card is shown again after each change so the snapshot reflects the new stage.
            checker.showCard();
            // The snapshot covers the whole editor at scale 1, card included.
            ok &= writeReviewPng (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f), folder.getChildFile (shot.file));
        }

        // The checker is closed while the editor that owns it still exists.
        checker.close();
    }

    return ok ? 0 : 1;
}
