#pragma once

#include "update/Connection.h"
#include "update/Manifest.h"
#include "update/ManifestSignature.h"
#include "update/Verdict.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace tarnby::update
{

/** "Check for updates…": fetches the signed update list, tells the user what it
    means for this build, and on request downloads the installer into a private
    folder, checks its size and SHA-256 against the list and opens it.

    The owner (the editor) passes itself as host: the card (Overlay) is added to
    it as a child and follows its size. Network, file and hashing work runs on
    one background job at a time; its results are posted to the message thread
    and dropped when the checker has gone or the job was stopped or replaced.
    Nothing happens unless the user asks.

    Message thread only, apart from what the job's body does with the values it
    captured and its own connection. */
class UpdateChecker : public juce::ComponentListener
{
public:
    class Overlay;

    /** The background worker: runs its body once on its own thread ("Tarnby
        updater"). Its connection is cancelled by stopJob(). */
    class Job : public juce::Thread
    {
    public:
        Job (std::function<void (Job&)> body, int generation, juce::WeakReference<UpdateChecker> owner);
        ~Job() override;

        void run() override;

        /** True once the job was asked to stop; its body then posts nothing. */
        bool cancelled() const;

        std::function<void (Job&)> body;
        const int generation;
        const juce::WeakReference<UpdateChecker> owner;
        Connection connection;
    };

    enum Stage
    {
        idle = 0,
        checking = 1,
        upToDate = 2,
        available = 3,
        downloading = 4,
        verifying = 5,
        ready = 6,
        installerOpen = 7,
        message = 8
    };

    static constexpr int listLimit = 1048576;
    static constexpr int stopWaitMs = 8000;

    /** This build's version, as the build gives it to the plug-in. */
    static juce::String buildVersionText();

    /** The platform key this build looks up in the list ("mac-universal",
        "linux-x86_64", ...). */
    static juce::String platformKey();

    /** The update list on the maker's download host. */
    static juce::String defaultListAddress();

    /** The maker's web site, for a release without a page. */
    static juce::String makerSite();

    /** The key the maker signs update lists with. */
    static ManifestSignature::PublicKey signingKey();

    /** The installer rule with the address's own host as the only allowed one:
        the list must come over https from a well-formed address. */
    static bool urlAllowedForManifest (const juce::String& url);

    static bool isBusy (int stage);

    /** Listens to host; shows nothing until checkNow(). lookAndFeel, when not
        null, is given to the card; otherwise it inherits the host's. */
    UpdateChecker (juce::String productKey, juce::String currentVersionText, juce::Component& host,
                   juce::LookAndFeel* lookAndFeel);

    /** Stops the job (waiting for it at most 8 s), stops listening to the host
        and removes the card from it. */
    ~UpdateChecker() override;

    /** The menu command. While a job runs it only shows its card again. */
    void checkNow();

    void primaryClicked();
    void startDownload();
    void openInstaller();
    void openDownloadPage();
    void hashRefused();

    /** Applies a decision: keeps its release and installer and shows its card. */
    void checked (const Verdict& verdict, const juce::String& platform, const std::optional<Version>& os);

    /** Shows the card of the current stage, or hides it on stage 0. */
    void showCard();

    /** Stage 0, card hidden. */
    void close();

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    void startJob (std::function<void (Job&)> body);
    void stopJob();

    /** Queues fn on the message thread; it runs only if the job's checker still
        exists and the job is still its current one. Called on the job's thread. */
    static void post (Job& from, std::function<void (UpdateChecker&)> fn);

    const juce::String productKey;
    const juce::String currentVersionText;
    juce::Component& host;
    juce::LookAndFeel* const lookAndFeel;

    int stage = idle;
    Release release;
    Installer installer;
    juce::StringArray allowedHosts;
    juce::String downloadedFile;
    double progress = 0.0;
    juce::int64 bytesDone = 0;
    juce::String messageTitle, messageBody;

    std::unique_ptr<Overlay> overlay;
    std::unique_ptr<Job> job;
    int generation = 0;

    // The outside world, with the shipping behaviour as defaults; tests replace
    // them. route maps an address that passed the checks to the address that is
    // actually fetched (the identity when empty), so that a test can serve the
    // maker's https addresses from a local server while every rule stays on.
    juce::String listAddress = defaultListAddress();
    ManifestSignature::PublicKey publicKey = signingKey();
    std::function<juce::String (const juce::String&)> route;
    /** Opens a verified installer: empty on success, else the reason. Called on
        the job's thread; stop says when the job was asked to end. */
    std::function<juce::String (const juce::File&, const std::function<bool()>& stop)> launcher;
    std::function<void (const juce::URL&)> browser;

private:
    void showMessage (const juce::String& title, const juce::String& body);
    juce::String fetchAddress (const juce::String& url) const;

    JUCE_DECLARE_WEAK_REFERENCEABLE (UpdateChecker)
    JUCE_DECLARE_NON_COPYABLE (UpdateChecker)
};

} // namespace tarnby::update
