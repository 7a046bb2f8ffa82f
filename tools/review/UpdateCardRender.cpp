// Renders the update card for review, without a window: every stage the user
// meets (checking, up to date, available with notes, downloading at 40 % and
// with unknown progress, ready to install, a failure) over the window at 100 %.
// Writes PNG files into the folder given as argument.
//
// The card lies over its host component. Until the editor exists the host is a
// stand-in of the editor's size that draws the scene backdrop with the editor's
// look and feel; makeHost() is the one place to hand in the real editor.

#include "editor/look/LookAndFeel.h"
#include "editor/look/Palette.h"
#include "scene/SceneArt.h"
#include "tools/review/ReviewPng.h"
#include "update/UpdateChecker.h"
#include "update/UpdateOverlay.h"

#include <iostream>

namespace
{

using tarnby::update::UpdateChecker;

/** The editor's canvas without its controls: header and footer bars around the
    scene backdrop. */
class BackdropHost : public juce::Component
{
public:
    BackdropHost()
    {
        setOpaque (true);
        setSize (960, 600);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (veduv::palette().bar);
        art.draw (g, {});
    }

private:
    SceneArt art;
};

std::unique_ptr<juce::Component> makeHost (veduv::LookAndFeel& look)
{
    auto host = std::make_unique<BackdropHost>();
    host->setLookAndFeel (&look);
    host->setVisible (true);
    return host;
}

struct Shot
{
    const char* file;
    std::function<void (UpdateChecker&)> arrange;
};

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const juce::File folder = juce::File::getCurrentWorkingDirectory()
                                  .getChildFile (argc > 1 ? juce::String (argv[1]) : juce::String ("update-render"));
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    veduv::LookAndFeel look (veduv::Fonts::fromEmbeddedResources());
    auto host = makeHost (look);
    // As the editor will own it: its own product key and version, itself as host, no look and feel of its own.
    UpdateChecker checker ("DeEsser", UpdateChecker::buildVersionText(), *host, nullptr);

    checker.release.id = "DeEsser";
    checker.release.name = "Hushlet De-Esser";
    checker.release.version = tarnby::update::Version::parse ("1.1.0").value();
    checker.release.notes = "What's new in 1.1:\n"
                            "- A gentler release on fast speech, so breaths after an \"s\" no longer pump.\n"
                            "- The AIR band reaches up to 12 kHz on 44.1 kHz sessions.\n"
                            "- The window remembers its size per user.\n"
                            "- Fixes a rare click when bypass is switched during playback.\n"
                            "- Presets load faster in large sessions.";
    checker.installer.size = 38400000;

    const Shot shots[] = {
        { "update-1-checking.png", [] (UpdateChecker& c) { c.stage = UpdateChecker::checking; } },
        { "update-2-up-to-date.png", [] (UpdateChecker& c) { c.stage = UpdateChecker::upToDate; } },
        { "update-3-available.png", [] (UpdateChecker& c) { c.stage = UpdateChecker::available; } },
        { "update-4-downloading-40.png", [] (UpdateChecker& c)
          {
              c.stage = UpdateChecker::downloading;
              c.bytesDone = 15360000;
              c.progress = 0.4;
          } },
        { "update-5-checking-download.png", [] (UpdateChecker& c) { c.stage = UpdateChecker::verifying; } },
        { "update-6-ready.png", [] (UpdateChecker& c) { c.stage = UpdateChecker::ready; } },
        { "update-8-failed.png", [] (UpdateChecker& c)
          {
              c.stage = UpdateChecker::message;
              c.messageTitle = "The download didn't finish";
              c.messageBody = "The update could not be downloaded (the download stopped part way (20971520 of 38400000 bytes)). "
                              "Nothing was installed. Try again, or get the installer from the download page.";
          } },
    };

    bool ok = true;

    for (const auto& shot : shots)
    {
        shot.arrange (checker);
        checker.showCard();
        ok &= writeReviewPng (host->createComponentSnapshot (host->getLocalBounds(), true, 1.0f), folder.getChildFile (shot.file));
    }

    checker.close();
    host->setLookAndFeel (nullptr);
    return ok ? 0 : 1;
}
