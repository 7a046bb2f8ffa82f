/*
 * Runs the update flow for one host component. checkNow resets earlier results and starts a
 * background job that fetches the list, verifies and reads it, and evaluates it for this build.
 * primaryClicked then moves from available to startDownload and from ready to openInstaller, and
 * each of these runs its own job. At most one job exists at a time: startJob stops the previous
 * one, and stopJob raises generation, so results that post queued from a stopped or replaced job
 * are dropped. stage, release, installer, allowedHosts and downloadedFile are written only on the
 * message thread, either directly or inside posted lambdas, and every change of stage is followed
 * by showCard.
 */
#include "update/UpdateChecker.h"
#include "update/InstallerFiles.h"
#include "update/ManifestReader.h"
#include "update/UpdateOverlay.h"

namespace tarnby::update
{

namespace
{

// Shared title for each failure while fetching or reading the list.
const juce::String couldNotCheck ("Couldn't check for updates");

/** The downloaded file is exactly the signed release: its size and digest. */
bool matchesList (const juce::File& file, const Installer& installer, const std::function<bool()>& stop)
{
    // The size is compared first, so a file of the wrong length is never hashed. The listed digest
    // is lower-cased before the exact string comparison, and stop lets a long hash end early when
    // the job is asked to exit.
    return file.existsAsFile() && file.getSize() == installer.size
        && sha256Of (file, stop) == installer.sha256.toLowerCase();
}

/** The card's sentence when the list could not be fetched. A reason that is
    itself "no answer" only adds its hint, so nothing is said twice. */
juce::String noAnswerBody (const juce::String& reason)
{
    // When the reason is exactly Connection::noAnswerReason, only the hint is shown, giving "(are
    // you online?)". Any other reason, such as "the update address is not https", is quoted as it
    // stands.
    const auto detail = reason == Connection::noAnswerReason ? juce::String ("are you online?") : reason;
    return "No answer from the update server (" + detail
         + "). Check your internet connection and try again, or get the latest version from the download page.";
}

} // namespace

//==============================================================================
UpdateChecker::Job::Job (std::function<void (Job&)> bodyToRun, int generationOfJob, juce::WeakReference<UpdateChecker> ownerOfJob)
    : juce::Thread ("Tarnby updater"), body (std::move (bodyToRun)), generation (generationOfJob), owner (std::move (ownerOfJob))
{
}

UpdateChecker::Job::~Job()
{
    // Normally stopped by stopJob(); this only guards against a body still running.
    stopThread (stopWaitMs);
}

void UpdateChecker::Job::run()
{
    body (*this);
}

bool UpdateChecker::Job::cancelled() const
{
    // A job counts as cancelled when either its thread was asked to exit or its connection was
    // cancelled.
    return threadShouldExit() || connection.cancelled;
}

//==============================================================================
juce::String UpdateChecker::buildVersionText()
{
    return JucePlugin_VersionString;
}

juce::String UpdateChecker::platformKey()
{
#if JUCE_MAC
    // The key is chosen at compile time. The last branch covers every build that is neither macOS
    // nor Linux.
    return "mac-universal";
#elif JUCE_LINUX && defined(__aarch64__)
    return "linux-aarch64";
#elif JUCE_LINUX
    return "linux-x86_64";
#else
    return "windows-x64";
#endif
}

juce::String UpdateChecker::defaultListAddress()
{
    return "https://downloads.tarnby.audio/updates/manifest.json";
}

juce::String UpdateChecker::makerSite()
{
    return "https://tarnby.audio";
}

// The raw 32-byte Ed25519 public key. It is only the default of publicKey, which can be replaced.
ManifestSignature::PublicKey UpdateChecker::signingKey()
{
    // The private half never enters the repository; the maker signs each update
    // list offline with tools/update-signing (see the README).
    // Base64 16VUpB/2tKq7xpk3992GBpjRg7ZctOa7IWIG6aFG9VA=
    return { 0xd7, 0xa5, 0x54, 0xa4, 0x1f, 0xf6, 0xb4, 0xaa, 0xbb, 0xc6, 0x99, 0x37, 0xf7, 0xdd, 0x86, 0x06,
             0x98, 0xd1, 0x83, 0xb6, 0x5c, 0xb4, 0xe6, 0xbb, 0x21, 0x62, 0x06, 0xe9, 0xa1, 0x46, 0xf5, 0x50 };
}

bool UpdateChecker::urlAllowedForManifest (const juce::String& url)
{
    // The only allowed host is the address's own host, lower-cased, so this checks just the form
    // rules of urlAllowed. An address with no host fails because of the isNotEmpty test.
    const auto host = juce::URL (url).getDomain().toLowerCase();
    return host.isNotEmpty() && urlAllowed (url, juce::StringArray (host));
}

bool UpdateChecker::isBusy (int s)
{
    // These are the three stages in which a job is running.
    return s == checking || s == downloading || s == verifying;
}

UpdateChecker::UpdateChecker (juce::String key, juce::String versionText, juce::Component& hostComponent,
                              juce::LookAndFeel* look)
    : productKey (std::move (key)),
      currentVersionText (std::move (versionText)),
      host (hostComponent),
      lookAndFeel (look),
      launcher ([] (const juce::File& file, const std::function<bool()>& stop)
                {
                    return launchInstaller (file, stop);
                }),
      browser ([] (const juce::URL& url)
               {
                   url.launchInDefaultBrowser();
               })
{
    // The listener keeps the card sized to the host. It is removed in the destructor.
    host.addComponentListener (this);
}

UpdateChecker::~UpdateChecker()
{
    // The job is stopped before the card is torn down, so no job thread is still running while the
    // checker is being destroyed.
    stopJob();
    host.removeComponentListener (this);

    if (overlay != nullptr)
    {
        host.removeChildComponent (overlay.get());
        overlay.reset();
    }
}

//==============================================================================
void UpdateChecker::checkNow()
{
    // Starting a second check here would stop the running job, so a busy checker only shows its
    // card again.
    if (isBusy (stage))
    {
        showCard();
        return;
    }

    const auto current = Version::parse (currentVersionText);

    if (! current.has_value())
    {
        showMessage (couldNotCheck, "This build's version (" + currentVersionText + ") is not a version number.");
        return;
    }

    // Results of an earlier check are cleared, so a later download cannot use an installer or
    // hosts that came from an older list.
    release = {};
    allowedHosts.clear();
    downloadedFile = {};
    stage = checking;
    showCard();

    // Everything the job needs is copied into the lambda, because the body runs on the job's
    // thread and must not read the checker's fields.
    const auto address = listAddress;
    const bool addressOk = urlAllowedForManifest (address);

    startJob ([addressOk, fetch = fetchAddress (address), key = publicKey, platform = platformKey(),
               os = thisOsVersion(), product = productKey, version = *current] (Job& running)
              {
                  // An address that is not https is never asked at all.
                  auto got = addressOk ? running.connection.get (fetch, listLimit) : Connection::Got {};

                  // A stopped job returns without posting, so no late error replaces whatever card
                  // the user has moved on to.
                  if (running.cancelled())
                      return;

                  if (! addressOk)
                      got.error = "the update address is not https";

                  // A transport error and any status other than 200 are treated the same way and
                  // reported as no answer.
                  if (got.status != 200 || got.error.isNotEmpty())
                  {
                      const auto body = noAnswerBody (got.error);
                      post (running, [body] (UpdateChecker& c)
                            {
                                c.showMessage (couldNotCheck, body);
                            });
                      return;
                  }

                  // Invalid UTF-8 becomes empty text, which openManifest then refuses like any
                  // other bad list.
                  const auto opened = openManifest (core_detail::textFromUtf8 (got.body.getData(), got.body.getSize()), key);

                  if (opened.refusal != Refusal::none)
                  {
                      const auto body = "The update information could not be verified (" + opened.reason
                                      + "), so nothing was downloaded. Please get the latest version from the download page.";
                      post (running, [body] (UpdateChecker& c)
                            {
                                c.showMessage (couldNotCheck, body);
                            });
                      return;
                  }

                  const auto verdict = evaluate (opened.manifest, product, version, platform, os);
                  const auto hosts = opened.manifest.allowedHosts;
                  // The hosts from the verified list are stored on the message thread.
                  // startDownload later checks the installer's address against them.
                  post (running, [verdict, hosts, platform, os] (UpdateChecker& c)
                        {
                            c.allowedHosts = hosts;
                            c.checked (verdict, platform, os);
                        });
              });
}

void UpdateChecker::checked (const Verdict& verdict, const juce::String& platform, const std::optional<Version>& os)
{
    // The release and installer are kept for every verdict, so openDownloadPage can still use
    // release.page after a noInstaller or needsNewerOs message.
    release = verdict.release;
    installer = verdict.installer;

    // The system name comes from the key's prefix. For example, "linux-aarch64" gives "Linux", and
    // any key that starts with neither "mac" nor "linux" gives "Windows".
    const juce::String system = platform.startsWith ("mac") ? "macOS" : platform.startsWith ("linux") ? "Linux"
                                                                                                      : "Windows";
    const auto version = release.version.toString();

    switch (verdict.kind)
    {
        case Verdict::available:
            stage = available;
            showCard();
            break;

        case Verdict::noInstaller:
            showMessage ("Version " + version + " is available",
                         "There is no installer for " + system + " in this update yet. Please get it from the download page.");
            break;

        case Verdict::needsNewerOs:
        {
            // The computer's own version is added only when it could be read.
            auto body = "It needs " + system + " " + installer.minOs + " or later";

            if (os.has_value())
                body << ", and this computer has " << os->toString();

            body << ". The version you have keeps working.";
            showMessage ("Version " + version + " needs a newer " + system, body);
            break;
        }

        // Every other verdict kind is shown as up to date.
        default:
            stage = upToDate;
            showCard();
            break;
    }
}

void UpdateChecker::startDownload()
{
    // The host check runs here, on the message thread, against the hosts from the signed list. A
    // refusal is reported before anything is written to disk.
    const bool urlOk = urlAllowed (installer.url, allowedHosts);
    progress = 0.0;
    bytesDone = 0;
    stage = downloading;
    showCard();

    startJob ([urlOk, fetch = fetchAddress (installer.url), wanted = installer, product = productKey,
               name = installerFileName (productKey, release.version, platformKey())] (Job& running)
              {
                  if (! urlOk)
                  {
                      post (running, [] (UpdateChecker& c)
                            {
                                c.showMessage ("Download refused", "The installer's address is not one we trust.");
                            });
                      return;
                  }

                  // Another user of the machine must have no hand in the folder
                  // between the installer's check and its opening.
                  if (const auto unsafe = prepareDownloadBase(); unsafe.isNotEmpty())
                  {
                      const auto body = "The folder " + downloadBase().getFullPathName() + " is not private to you (" + unsafe
                                      + "), so nothing was downloaded. Remove it, or make it yours and closed to others (chmod 700), then try again, or get the installer from the download page.";
                      post (running, [body] (UpdateChecker& c)
                            {
                                c.showMessage ("The download folder is not safe", body);
                            });
                      return;
                  }

                  // Leftovers from earlier downloads of this product are removed before a new
                  // folder is made.
                  removeStaleDownloads (product);

                  const auto folder = makeDownloadFolder (product);
                  Connection::Got got;

                  // An empty File means the folder could not be made. That case falls through to
                  // the shared failure report at the end.
                  if (folder == juce::File())
                  {
                      got.error = "could not write to " + downloadBase().getFullPathName();
                  }
                  else
                  {
                      const auto file = folder.getChildFile (name);
                      auto lastReport = 0.0;
                      bool reported = false;

                      // Returning false from the callback ends the download when the thread is
                      // asked to exit.
                      got = running.connection.download (fetch, file, wanted.size, [&] (long long total)
                                                         {
                                                             if (running.threadShouldExit())
                                                                 return false;

                                                             const auto now = juce::Time::getMillisecondCounterHiRes();

                                                             // The first report is always sent. After that,
                                                             // reports are sent at most once per 79 ms, plus one
                                                             // when the full size is reached. For callbacks at 0,
                                                             // 30 and 90 ms, only the ones at 0 and 90 post.
                                                             if (! reported || now - lastReport > 79.0 || total == wanted.size)
                                                             {
                                                                 reported = true;
                                                                 lastReport = now;
                                                                 const auto size = wanted.size;
                                                                 // total and size are captured by value, because the
                                                                 // posted lambda runs later on the message thread,
                                                                 // after these locals are gone.
                                                                 post (running, [total, size] (UpdateChecker& c)
                                                                       {
                                                                           c.bytesDone = total;
                                                                           // The size < 1 test keeps a zero size from dividing
                                                                           // by zero. For example, 5,000,000 of 20,000,000
                                                                           // bytes gives 0.25.
                                                                           c.progress = size < 1 ? 0.0 : static_cast<double> (total) / static_cast<double> (size);

                                                                           if (c.overlay != nullptr)
                                                                               c.overlay->refreshProgress();
                                                                       });
                                                             }

                                                             return true;
                                                         });

                      // After a stop, the partial download is deleted and nothing is posted.
                      if (running.cancelled())
                      {
                          deleteDownloadFolder (folder);
                          return;
                      }

                      if (got.status == 200 && got.error.isEmpty())
                      {
                          // The verifying stage is shown before hashing, which can take a while
                          // for a large installer.
                          post (running, [] (UpdateChecker& c)
                                {
                                    c.stage = verifying;
                                    c.showCard();
                                });

                          const bool verified = matchesList (file, wanted, [&running]
                                                             {
                                                                 return running.threadShouldExit();
                                                             });

                          if (running.cancelled())
                          {
                              deleteDownloadFolder (folder);
                              return;
                          }

                          if (verified)
                          {
                              // Only the path is kept. openInstaller verifies the file again from
                              // this path before it opens it.
                              post (running, [path = file.getFullPathName()] (UpdateChecker& c)
                                    {
                                        c.downloadedFile = path;
                                        c.stage = ready;
                                        c.showCard();
                                    });
                          }
                          else
                          {
                              // A file that does not match is deleted before the refusal is shown,
                              // so it cannot be opened from its folder.
                              deleteDownloadFolder (folder);
                              post (running, [] (UpdateChecker& c)
                                    {
                                        c.hashRefused();
                                    });
                          }

                          return;
                      }
                  }

                  // Reached when the folder could not be made, or when the download failed with a
                  // bad status or an error.
                  deleteDownloadFolder (folder);
                  const auto body = "The update could not be downloaded (" + got.error
                                  + "). Nothing was installed. Try again, or get the installer from the download page.";
                  post (running, [body] (UpdateChecker& c)
                        {
                            c.showMessage ("The download didn't finish", body);
                        });
              });
}

void UpdateChecker::openInstaller()
{
    stage = verifying;
    showCard();

    // The launch waits for the desktop's answer, so it runs on the job's thread
    // too, never holding the message thread.
    startJob ([path = downloadedFile, wanted = installer, launch = launcher] (Job& running)
              {
                  const juce::File file (path);
                  const auto stop = [&running]
                  {
                      return running.threadShouldExit();
                  };
                  // The file is hashed again right before launch, because it sat on disk between
                  // the download and the user's click.
                  const bool verified = path.isNotEmpty() && matchesList (file, wanted, stop);

                  if (running.cancelled())
                      return;

                  if (! verified)
                  {
                      // With no path, there is no folder to delete.
                      if (path.isNotEmpty())
                          deleteDownloadFolder (file.getParentDirectory());

                      post (running, [] (UpdateChecker& c)
                            {
                                c.downloadedFile = {};
                                c.hashRefused();
                            });
                      return;
                  }

                  // Without a launcher, this step reports a fixed reason instead of opening
                  // anything.
                  const auto reason = launch != nullptr ? launch (file, stop) : juce::String ("the installer could not be opened");

                  // A stop that arrives after the launch still posts nothing, whatever the
                  // launcher returned.
                  if (running.cancelled())
                      return;

                  post (running, [reason, path] (UpdateChecker& c)
                        {
                            // An empty reason means the installer opened, and the stage moves to
                            // installerOpen.
                            if (reason.isNotEmpty())
                            {
                                c.showMessage ("The installer didn't open",
                                               reason + ". It is saved at " + path + " -- you can open it from there, or get it from the download page.");
                                return;
                            }

                            c.stage = installerOpen;
                            c.showCard();
                        });
              });
}

void UpdateChecker::openDownloadPage()
{
    // Only an https page from the list is opened. Any other page falls back to the maker's site.
    browser (juce::URL (release.page.startsWith ("https://") ? release.page : makerSite()));
}

void UpdateChecker::hashRefused()
{
    showMessage ("The download could not be verified",
                 "It did not match the signed update information, so it was deleted and not opened. Try again, or get the installer from the download page.");
}

void UpdateChecker::primaryClicked()
{
    // available and ready return without closing, because their calls set a new stage and start a
    // job. message opens the page and then closes. A busy stage stops its job and then closes. Any
    // other stage just closes.
    switch (stage)
    {
        case available: startDownload(); return;
        case ready: openInstaller(); return;
        case message: openDownloadPage(); break;
        case checking:
        case downloading:
        case verifying: stopJob(); break;
        default: break;
    }

    close();
}

void UpdateChecker::close()
{
    stage = idle;
    showCard();
}

void UpdateChecker::showMessage (const juce::String& title, const juce::String& body)
{
    messageTitle = title;
    messageBody = body;
    stage = message;
    showCard();
}

//==============================================================================
void UpdateChecker::showCard()
{
    if (overlay == nullptr)
    {
        // The card is created on the first call, even when that call is for the idle stage.
        overlay = std::make_unique<Overlay> (*this);

        if (lookAndFeel != nullptr)
            overlay->setLookAndFeel (lookAndFeel);
    }

    // Going idle hides the card but keeps it attached to the host for the next time.
    if (stage == idle)
    {
        overlay->setVisible (false);
        return;
    }

    if (overlay->getParentComponent() != &host)
    {
        // The card is hidden before it is added, so it only becomes visible after its bounds are
        // set below.
        overlay->setVisible (false);
        host.addChildComponent (*overlay);
    }

    overlay->setBounds (host.getLocalBounds());
    overlay->setVisible (true);
    overlay->toFront (false);
    // configure runs last, after the card is sized and in front, so it sees the stage that was
    // just set.
    overlay->configure();
}

void UpdateChecker::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Moves do not change the host's local bounds, so only a resize is followed.
    if (wasResized && overlay != nullptr)
        overlay->setBounds (host.getLocalBounds());
}

//==============================================================================
void UpdateChecker::startJob (std::function<void (Job&)> body)
{
    // Stopping first keeps a single job alive at a time. The new job then takes the next
    // generation.
    stopJob();
    ++generation;
    job = std::make_unique<Job> (std::move (body), generation, juce::WeakReference<UpdateChecker> (this));
    job->startThread();
}

void UpdateChecker::stopJob()
{
    if (job == nullptr)
        return;

    job->signalThreadShouldExit();
    // The connection is cancelled as well as the thread being signalled, so a pending network read
    // stops too instead of holding stopThread for up to stopWaitMs.
    job->connection.cancel();
    job->stopThread (stopWaitMs);
    job.reset();
    // generation is raised even when no new job follows, so results that the stopped job already
    // queued are dropped.
    ++generation;
}

void UpdateChecker::post (Job& from, std::function<void (UpdateChecker&)> fn)
{
    // The owner and the generation are captured by value. The check then happens when the lambda
    // finally runs on the message thread, not when it is queued.
    juce::MessageManager::callAsync ([owner = from.owner, generation = from.generation, fn = std::move (fn)]
                                     {
                                         if (auto* checker = owner.get())
                                             if (checker->generation == generation)
                                                 fn (*checker);
                                     });
}

juce::String UpdateChecker::fetchAddress (const juce::String& url) const
{
    // Without a route, the checked address itself is fetched.
    return route != nullptr ? route (url) : url;
}

} // namespace tarnby::update
