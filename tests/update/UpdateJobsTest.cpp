// The update checker's jobs end to end: a real local web server stands in for
// the maker's download host (route maps the https addresses to it, so every
// address rule still applies to the https addresses), lists are signed with a
// throw-away key, and downloads land in a private temporary folder.

#include "support/MessageLoop.h"
#include "update/InstallerFiles.h"
#include "update/LocalWebServer.h"
#include "update/TestManifests.h"
#include "update/UpdateChecker.h"
#include "update/UpdateOverlay.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

#include <sys/stat.h>

using namespace tarnby::update;
using namespace testsupport;

namespace juce
{
// Declared here so waitFor can deliver queued messages one at a time from the test's own loop.
// With true, the call returns false instead of waiting when nothing is pending.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{

// The prefix the list's urls start with. The checker's route swaps it for the local server's base
// when each request is made.
const juce::String host ("https://downloads.tarnby.audio");
// serveList writes this path into the linux-x86_64 installer's url, and serveInstaller serves the
// installer at it. The tests ask the server about this path to learn whether the installer was
// fetched, and how much of it.
const juce::String installerPath ("/files/DeEsser-1.0.1-linux-x86_64.deb");

/** Runs the message loop until done() or the time is up; true when done. */
bool waitFor (const std::function<bool()>& done, int timeoutMs = 10000)
{
    // The deadline on the millisecond counter. With the default 10000, a reading of 5000 gives end
    // = 15000, and the wait fails once a reading passes that value.
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    // done() is tested before any message is delivered, so a condition that is already true
    // returns at once. It is tested again after each pass, so the wait ends on the first message
    // that makes it true.
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        // Posted messages are delivered only while this loop pumps them, so stage changes made in
        // response to them happen here. When the queue is empty, a 1 ms sleep keeps the loop from
        // spinning at full speed while background work goes on.
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

juce::MemoryBlock installerBytes (size_t size)
{
    juce::MemoryBlock bytes (size);
    // A fixed seed, so every run serves the same installer bytes with the same SHA-256. A test
    // that flips one byte therefore always changes a digest the list already carries.
    juce::Random random (42);
    random.fillBitsRandomly (bytes.getData(), bytes.getSize());
    return bytes;
}

// Each test gets a fresh cache folder and a checker pointed at the local server through route. It
// also gets a signed list and the installer already served, plus records of what the checker asked
// to launch or browse.
class UpdateJobs : public testing::Test
{
public: // the case tables arrange the fixture through lambdas
    // The cache variable is changed before the checker is made, so nothing works out a download
    // folder from the user's real cache.
    void SetUp() override
    {
        // Downloads go under the user's cache folder, XDG_CACHE_HOME: each test
        // gets its own.
        const auto* previous = std::getenv ("XDG_CACHE_HOME");
        // Remembered for TearDown, which treats an empty value as unset; an empty variable
        // therefore comes back unset.
        previousCache = previous != nullptr ? juce::String (previous) : juce::String();
        // A name not yet taken in the temporary folder, so runs that overlap never share a cache.
        tmp = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("hushlet-update-test", {}, false);
        ASSERT_TRUE (tmp.createDirectory());
        // The final 1 overwrites any value that is already set.
        setenv ("XDG_CACHE_HOME", tmp.getFullPathName().toRawUTF8(), 1);

        // The card is laid out inside this host, so the host needs a size before any card shows.
        hostComponent.setBounds (0, 0, 960, 600);
        makeChecker();
        // An edit that changes nothing serves the valid list as it is: signed, and carrying the
        // installer's true size and digest.
        serveList ([] (juce::var&)
                   {
                   });
        // An empty reply means the installer's bytes, with the reply's other fields left at their
        // defaults.
        serveInstaller ({});
    }

    void TearDown() override
    {
        // The checker goes first, so its jobs end before the cache variable and folder are undone.
        // Pending messages are then delivered while the fixture's fields, which the lambdas
        // capture, still exist.
        checker.reset();
        deliverPendingMessages();

        if (previousCache.isNotEmpty())
            setenv ("XDG_CACHE_HOME", previousCache.toRawUTF8(), 1);
        else
            unsetenv ("XDG_CACHE_HOME");

        // Removes everything the test wrote under its private cache.
        tmp.deleteRecursively();
    }

    void makeChecker()
    {
        // Replaces any earlier checker, so each case in the tables starts from a new stage,
        // overlay and job.
        checker = std::make_unique<UpdateChecker> ("DeEsser", "1.0.0", hostComponent, nullptr);
        // The fixture's key, so lists signed by serveList verify; a case can swap in another key
        // to make them fail.
        checker->publicKey = keys.publicKey;
        // The server's base is copied in when the checker is made. A url under host keeps its path
        // and only has its prefix replaced.
        checker->route = [base = server.base()] (const juce::String& url)
        {
            return url.replace (host, base);
        };
        // Nothing is really opened. The launcher records the file and the thread it ran on, and
        // the text it returns is the outcome of the launch.
        checker->launcher = [this] (const juce::File& file, const std::function<bool()>&)
        {
            launched.add (file.getFullPathName());
            launchedOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            // An empty launchReason lets the checker reach installerOpen, as the first test shows.
            // A non-empty one makes the launch fail and begins the message body, as
            // AnInstallerThatWillNotOpenStaysWhereItIs checks.
            return launchReason;
        };
        checker->browser = [this] (const juce::URL& url)
        {
            // toString(true) keeps any query parameters in the recorded address.
            browsed.add (url.toString (true));
        };
    }

    /** The valid list, edited, with the installer's size and digest of installer. */
    void serveList (const std::function<void (juce::var&)>& edit)
    {
        auto payload = validPayload();
        auto& linux = installerOf (payload, "linux-x86_64");
        // The installer url starts with host, so the list keeps an https address while route sends
        // the request to the server.
        linux.setProperty ("url", host + installerPath);
        // For the default installer the list says 300000 bytes, and the checker compares what
        // arrives against this number.
        linux.setProperty ("size", static_cast<juce::int64> (installer.getSize()));
        // The hex SHA-256 of the exact bytes served, which the checker compares after the
        // download.
        linux.setProperty ("sha256", juce::SHA256 (installer).toHexString());
        // The edit sees the finished payload, so it can still override the url, size or digest.
        edit (payload);
        LocalWebServer::Reply reply;
        // Signed after the edit, so an edited list still verifies under the fixture's key.
        reply.body = utf8 (signedEnvelope (toJson (payload), keys));
        // The case tables rely on a later serve for the same path taking the place of an earlier
        // one.
        server.serve ("/updates/manifest.json", reply);
    }

    void serveInstaller (LocalWebServer::Reply reply)
    {
        // An empty body is filled with the installer, so callers only need to set the status,
        // length or pacing.
        if (reply.body.isEmpty())
            reply.body = installer;

        server.serve (installerPath, reply);
    }

    /** Check, then start the download once the "available" card shows. */
    void checkAndDownload()
    {
        checker->checkNow();
        // A failed ASSERT returns from this helper only, not from the test. The caller then goes
        // on, and its own later wait fails too.
        ASSERT_TRUE (waitFor ([this]
                              {
                                  return checker->stage == UpdateChecker::available;
                              }))
            << checker->messageBody;
        // On the available card the primary button starts the download, and the stage is
        // downloading as soon as the call returns.
        checker->primaryClicked();
        ASSERT_EQ (checker->stage, UpdateChecker::downloading);
    }

    juce::Array<juce::File> downloadFolders() const
    {
        // Lists only the folders directly under the download base, one for each download. A failed
        // or cancelled job's folder should no longer appear.
        return downloadBase().findChildFiles (juce::File::findDirectories, false, "*");
    }

    // The overlay is null until the first card shows, and is hidden rather than destroyed when
    // closed.
    bool overlayShowing() const { return checker->overlay != nullptr && checker->overlay->isVisible(); }

    LocalWebServer server;
    TestKeys keys;
    // Set in the member initialiser, so SlowUpdateJobs can replace it before SetUp signs its
    // digest into the list.
    juce::MemoryBlock installer = installerBytes (300000);
    juce::File tmp;
    juce::String previousCache;
    juce::Component hostComponent;
    // Declared after the fields its launcher and browser lambdas write, so it is destroyed before
    // them.
    std::unique_ptr<UpdateChecker> checker;
    juce::StringArray launched, browsed;
    juce::String launchReason;
    // Atomic because the launcher runs off the message thread. It starts true, so the first test's
    // check fails unless a launch really happened on another thread.
    std::atomic<bool> launchedOnMessageThread { true };
};

/** Sets a file's (or folder's) modification time that many hours back. */
void ageBy (const juce::File& file, int hours)
{
    // The time is set that many hours back from now; 30 hours puts a folder past the one-day mark
    // after which leftovers are cleared.
    ASSERT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (hours)));
}

// The shared tail of every "No answer" body in the list failure table.
const juce::String noAnswerTail (". Check your internet connection and try again, or get the latest version from the download page.");

} // namespace

TEST_F (UpdateJobs, FindsTheUpdateDownloadsItIntoAPrivateFolderAndOpensIt)
{
    // An empty string means the base folder is ready.
    ASSERT_EQ (prepareDownloadBase(), "");
    EXPECT_EQ (downloadBase(), tmp.getChildFile ("Tarnby/Updates")) << "in the user's cache, not the shared /tmp";

    // A leftover of an earlier download is cleared away; other products' are not,
    // and neither is a download that another instance has going (or has just
    // verified): only folders in which nothing changed for a day count as left over.
    const auto old = downloadBase().getChildFile ("DeEsser-1f2e");
    ASSERT_TRUE (old.createDirectory());
    ASSERT_TRUE (old.getChildFile ("old.deb").replaceWithText ("old"));
    // The file is aged first and its folder last, because writing the file updated the folder's
    // time; aging in the other order would leave the folder fresh.
    ageBy (old.getChildFile ("old.deb"), 30);
    ageBy (old, 30);
    // This folder is aged, but the installer in it is written afterwards, so something in it
    // changed within the day.
    const auto live = downloadBase().getChildFile ("DeEsser-5a5a");
    ASSERT_TRUE (live.createDirectory());
    ageBy (live, 30);
    ASSERT_TRUE (live.getChildFile ("DeEsser-1.0.1-linux-x86_64.deb").replaceWithText ("still arriving"));
    ASSERT_TRUE (downloadBase().getChildFile ("Other-77").createDirectory());

    // A link among the leftovers goes as a link; what it points to stays.
    const auto outside = tmp.getChildFile ("outside");
    ASSERT_TRUE (outside.getChildFile ("keep.txt").create().wasOk());
    // The link is made fresh, not aged, yet it is still expected to be gone as a link after the
    // check, while keep.txt behind it survives.
    ASSERT_TRUE (outside.createSymbolicLink (downloadBase().getChildFile ("DeEsser-link"), false));

    checker->checkNow();
    // checkNow changes the stage and shows the card at once, before the list has been fetched.
    EXPECT_EQ (checker->stage, UpdateChecker::checking);
    EXPECT_TRUE (overlayShowing());
    ASSERT_TRUE (waitFor ([this]
                          {
                              return checker->stage == UpdateChecker::available;
                          }))
        << checker->messageBody;

    // The first request the server saw is the list's, and it asks caches not to serve a stored
    // copy.
    const auto listRequest = server.requests().front();
    EXPECT_EQ (listRequest.path, "/updates/manifest.json");
    EXPECT_TRUE (listRequest.head.containsIgnoreCase ("Cache-Control: no-cache"));
    // Both installers in the list are on one host, and that host appears only once.
    EXPECT_EQ (checker->allowedHosts, juce::StringArray ("downloads.tarnby.audio"));
    EXPECT_EQ (checker->release.version.toString(), "1.0.1");
    EXPECT_EQ (checker->installer.size, static_cast<juce::int64> (installer.getSize()));

    checker->primaryClicked();
    EXPECT_EQ (checker->stage, UpdateChecker::downloading);
    ASSERT_TRUE (waitFor ([this]
                          {
                              return checker->stage == UpdateChecker::ready;
                          }))
        << checker->messageBody;

    // The downloaded file sits in a folder with this product's prefix, directly under the download
    // base.
    const juce::File file (checker->downloadedFile);
    EXPECT_EQ (file.getFileName(), "DeEsser-1.0.1-linux-x86_64.deb");
    EXPECT_TRUE (file.getParentDirectory().getFileName().startsWith ("DeEsser-"));
    EXPECT_EQ (file.getParentDirectory().getParentDirectory(), downloadBase());
    juce::MemoryBlock saved;
    ASSERT_TRUE (file.loadFileAsData (saved));
    EXPECT_EQ (saved, installer);
    // For the 300000-byte installer, both counters end at exactly the full size: bytesDone at
    // 300000 and progress at 1.0.
    EXPECT_EQ (checker->bytesDone, static_cast<juce::int64> (installer.getSize()));
    EXPECT_DOUBLE_EQ (checker->progress, 1.0);

    struct stat info
    {};
    // stat reads the folder's mode. Masking with 0777 keeps only the permission bits, which must
    // be 0700: read, write and search for the owner only.
    ASSERT_EQ (stat (file.getParentDirectory().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u) << "only this user may touch the installer";

    EXPECT_FALSE (old.exists());
    EXPECT_TRUE (live.getChildFile ("DeEsser-1.0.1-linux-x86_64.deb").existsAsFile()) << "another instance's download";
    EXPECT_TRUE (downloadBase().getChildFile ("Other-77").exists());
    EXPECT_FALSE (downloadBase().getChildFile ("DeEsser-link").isSymbolicLink());
    EXPECT_TRUE (outside.getChildFile ("keep.txt").existsAsFile());
    EXPECT_TRUE (launched.isEmpty()) << "nothing opens before the user asks";

    checker->primaryClicked();
    // The second click on the ready card verifies the file before opening it. verifying is set at
    // once, and installerOpen follows once the launcher has returned an empty reason.
    EXPECT_EQ (checker->stage, UpdateChecker::verifying);
    ASSERT_TRUE (waitFor ([this]
                          {
                              return checker->stage == UpdateChecker::installerOpen;
                          }))
        << checker->messageBody;
    EXPECT_EQ (launched, juce::StringArray (file.getFullPathName()));
    EXPECT_FALSE (launchedOnMessageThread) << "the launch waits for the desktop, off the message thread";

    // A click on the installerOpen card closes it and returns the checker to idle.
    checker->primaryClicked();
    EXPECT_EQ (checker->stage, UpdateChecker::idle);
    EXPECT_FALSE (overlayShowing());
}

TEST_F (UpdateJobs, AnInstallerChangedAfterItsCheckIsDeletedAndNeverOpened)
{
    checkAndDownload();
    ASSERT_TRUE (waitFor ([this]
                          {
                              return checker->stage == UpdateChecker::ready;
                          }));
    const juce::File file (checker->downloadedFile);

    auto tampered = installer;
    // Flipping one bit at byte 1000 keeps the size at 300000 but changes the SHA-256, so only the
    // digest check can catch it.
    static_cast<char*> (tampered.getData())[1000] ^= 0x40;
    ASSERT_TRUE (file.replaceWithData (tampered.getData(), tampered.getSize()));

    // Clicking the ready card checks the file on disk again, so a change made after the download
    // is found before any launch.
    checker->primaryClicked();
    ASSERT_TRUE (waitFor ([this]
                          {
                              return checker->stage == UpdateChecker::message;
                          }));
    EXPECT_EQ (checker->messageTitle, "The download could not be verified");
    EXPECT_TRUE (launched.isEmpty());
    // The whole download folder is removed, not only the file, and the stored path is cleared.
    EXPECT_FALSE (file.getParentDirectory().exists());
    EXPECT_TRUE (checker->downloadedFile.isEmpty());
}

TEST_F (UpdateJobs, AnInstallerThatWillNotOpenStaysWhereItIs)
{
    launchReason = "Linux could not open the installer: this desktop has no program that opens .deb packages";
    checkAndDownload();
    ASSERT_TRUE (waitFor ([this]
                          {
                              return checker->stage == UpdateChecker::ready;
                          }));
    const auto path = checker->downloadedFile;

    checker->primaryClicked();
    ASSERT_TRUE (waitFor ([this]
                          {
                              return checker->stage == UpdateChecker::message;
                          }));
    EXPECT_EQ (checker->messageTitle, "The installer didn't open");
    // The body is the launcher's text, then the file's path, so the user can still find the
    // installer.
    EXPECT_EQ (checker->messageBody, "Linux could not open the installer: this desktop has no program that opens .deb packages. It is saved at " + path
                                         + " -- you can open it from there, or get it from the download page.");
    EXPECT_TRUE (juce::File (path).existsAsFile());

    // The message card's primary button opens the release page and closes.
    checker->primaryClicked();
    EXPECT_EQ (browsed, juce::StringArray ("https://tarnby.audio/hushlet-de-esser"));
    EXPECT_EQ (checker->stage, UpdateChecker::idle);
}

TEST_F (UpdateJobs, ListFailuresEndOnTheMessageCard)
{
    struct Case
    {
        const char* what;
        std::function<void (UpdateJobs&)> arrange;
        juce::String body;
    };

    // Builds a reply from a status, an optional body and optional raw header lines, each of which
    // ends in CRLF.
    const auto reply = [] (int status, juce::MemoryBlock body = {}, juce::String headers = {})
    {
        LocalWebServer::Reply r;
        r.status = status;
        r.body = std::move (body);
        r.extraHeaders = std::move (headers);
        return r;
    };

    const Case cases[] = {
        { "not found", [=] (UpdateJobs& t)
          {
              t.server.serve ("/updates/manifest.json", reply (404));
          },
          "No answer from the update server (the update server answered 404)" + noAnswerTail },
        { "a redirect is not followed", [=] (UpdateJobs& t)
          {
              // The redirect points to a path that would answer 200, so following it would request
              // /moved.json, which every case checks did not happen.
              t.server.serve ("/updates/manifest.json", reply (302, {}, "Location: " + t.server.base() + "/moved.json\r\n"));
              t.server.serve ("/moved.json", reply (200, utf8 ("{}")));
          },
          "No answer from the update server (the update server answered 302)" + noAnswerTail },
        { "a reply over 1 MiB", [=] (UpdateJobs& t)
          {
              // 1048577 bytes is one byte over 1 MiB.
              t.server.serve ("/updates/manifest.json", reply (200, juce::MemoryBlock (1048577, true)));
          },
          "No answer from the update server (the reply was too large)" + noAnswerTail },
        { "a reply of exactly 1 MiB is read, and refused as no list", [=] (UpdateJobs& t)
          {
              // 1048576 spaces is exactly at the limit. It is read whole and only then refused as
              // not a list, which shows the limit admits a reply of exactly 1 MiB.
              t.server.serve ("/updates/manifest.json", reply (200, utf8 (juce::String::repeatedString (" ", 1048576))));
          },
          "The update information could not be verified (not a Tarnby update manifest), so nothing was downloaded. Please get the latest version from the download page." },
        { "a list signed by another key", [] (UpdateJobs& t)
          {
              // A new key pair's public key, so the list signed with the fixture's key no longer
              // verifies.
              t.checker->publicKey = TestKeys().publicKey;
          },
          "The update information could not be verified (the update list's signature does not verify), so nothing was downloaded. Please get the latest version from the download page." },
        { "nobody listening", [] (UpdateJobs& t)
          {
              // Binding to port 0 gets a free port from the system. Closing it at once leaves that
              // port with nobody listening, so the connection is refused.
              juce::StreamingSocket closed;
              ASSERT_TRUE (closed.createListener (0, "127.0.0.1"));
              const auto port = closed.getBoundPort();
              closed.close();
              t.checker->route = [port] (const juce::String& url)
              {
                  return url.replace (host, "http://127.0.0.1:" + juce::String (port));
              };
          },
          "No answer from the update server (are you online?)" + noAnswerTail },
        { "a list address that is not https is never asked", [] (UpdateJobs& t)
          {
              // An http address is refused before any request is made, which the request count
              // below confirms.
              t.checker->listAddress = "http://downloads.tarnby.audio/updates/manifest.json";
          },
          "No answer from the update server (the update address is not https)" + noAnswerTail },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        makeChecker();
        serveList ([] (juce::var&)
                   {
                   });
        // arrange runs after serveList, so a case's own serve of the list path replaces the valid
        // list.
        c.arrange (*this);
        // Counted before the check, so the "never asked" case can show that no request was made.
        const auto requestsBefore = server.requests().size();

        checker->checkNow();
        ASSERT_TRUE (waitFor ([this]
                              {
                                  return checker->stage == UpdateChecker::message;
                              }))
            << checker->stage;
        EXPECT_EQ (checker->messageTitle, "Couldn't check for updates");
        EXPECT_EQ (checker->messageBody, c.body);
        // The same text must reach the overlay's body label, not only the checker's field.
        EXPECT_EQ (checker->overlay->body.getText(), c.body);
        EXPECT_FALSE (server.wasRequested ("/moved.json"));

        // The case is picked out by the words in its description.
        if (juce::String (c.what).contains ("never asked"))
        {
            EXPECT_EQ (server.requests().size(), requestsBefore);
        }
    }
}

TEST_F (UpdateJobs, DownloadFailuresLeaveNothingBehind)
{
    struct Case
    {
        const char* what;
        std::function<void (UpdateJobs&)> arrange;
        juce::String title, body;
    };

    // 300000 for the default installer, used to spell out the expected byte counts.
    const auto size = static_cast<juce::int64> (installer.getSize());
    const auto didNotFinish = [] (const juce::String& error)
    {
        return "The update could not be downloaded (" + error + "). Nothing was installed. Try again, or get the installer from the download page.";
    };
    const juce::String hashBody ("It did not match the signed update information, so it was deleted and not opened. Try again, or get the installer from the download page.");

    const Case cases[] = {
        { "10 bytes short",
          [] (UpdateJobs& t)
          {
              LocalWebServer::Reply r;
              r.body = t.installer;
              // 299990 bytes with a matching length, so the reply ends cleanly but short, and the
              // message reads "299990 of 300000 bytes".
              r.body.setSize (t.installer.getSize() - 10);
              t.serveInstaller (r);
          },
          "The download didn't finish",
          didNotFinish ("the download stopped part way (" + juce::String (size - 10) + " of " + juce::String (size) + " bytes)") },
        { "the connection drops 10 bytes early",
          [] (UpdateJobs& t)
          {
              LocalWebServer::Reply r;
              r.body = t.installer;
              r.body.setSize (t.installer.getSize() - 10);
              // The header promises 300000 bytes while only 299990 follow, so the connection
              // closes with the reply unfinished.
              r.contentLength = static_cast<juce::int64> (t.installer.getSize());
              // Trickled, so that the break comes after the reply has begun.
              r.chunkBytes = 16384;
              // 16384-byte chunks with 5 ms pauses make about 19 chunks, so the reply takes
              // roughly 90 ms.
              r.pauseMs = 5;
              t.serveInstaller (r);
          },
          "The download didn't finish",
          didNotFinish ("the download stopped part way (" + juce::String (size - 10) + " of " + juce::String (size) + " bytes)") },
        { "more bytes than the list says",
          [] (UpdateJobs& t)
          {
              LocalWebServer::Reply r;
              r.body = t.installer;
              // 300010 bytes against a list that says 300000.
              r.body.append ("0123456789", 10);
              t.serveInstaller (r);
          },
          "The download didn't finish", didNotFinish ("the download is larger than the update list says") },
        { "a digest that differs",
          [] (UpdateJobs& t)
          {
              LocalWebServer::Reply r;
              r.body = t.installer;
              // The same size with one bit different at byte 123, so the size checks pass and only
              // the digest check fails.
              static_cast<char*> (r.body.getData())[123] ^= 0x01;
              t.serveInstaller (r);
          },
          "The download could not be verified", hashBody },
        { "not found",
          [] (UpdateJobs& t)
          {
              LocalWebServer::Reply r;
              r.status = 404;
              // A 10-byte body sent with status 404; the status is what the message reports.
              r.body = juce::MemoryBlock (10, true);
              t.serveInstaller (r);
          },
          "The download didn't finish", didNotFinish ("the update server answered 404") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        makeChecker();
        serveList ([] (juce::var&)
                   {
                   });
        // The installer is served afresh for each case, so one case's reply does not carry over
        // into the next.
        serveInstaller ({});
        c.arrange (*this);

        checkAndDownload();
        ASSERT_TRUE (waitFor ([this]
                              {
                                  return checker->stage == UpdateChecker::message;
                              }))
            << checker->stage;
        EXPECT_EQ (checker->messageTitle, c.title);
        EXPECT_EQ (checker->messageBody, c.body);
        // The folder's path is printed only when the check fails, since gtest evaluates the
        // message only then.
        EXPECT_TRUE (downloadFolders().isEmpty()) << downloadFolders()[0].getFullPathName();
        EXPECT_TRUE (checker->downloadedFile.isEmpty());
        EXPECT_TRUE (launched.isEmpty());
    }
}

TEST_F (UpdateJobs, OversizedRepliesAreCutOffWhileTheyStream)
{
    // 64 MB where 1 MB is the most a list may be, and 64 MB where the installer
    // is 300 kB: reading stops soon after the limit, long before the end.
    const juce::int64 huge = 64 << 20;
    LocalWebServer::Reply flood;
    flood.body = juce::MemoryBlock (static_cast<size_t> (huge), true);
    // 16384-byte chunks with no pause, 4096 of them in all, so the server sends as fast as the
    // reader takes them.
    flood.chunkBytes = 16384;

    server.serve ("/updates/manifest.json", flood);
    checker->checkNow();
    ASSERT_TRUE (waitFor ([this]
                          {
                              return checker->stage == UpdateChecker::message;
                          }));
    EXPECT_TRUE (checker->messageBody.contains ("(the reply was too large)"));
    ASSERT_TRUE (waitFor ([this]
                          {
                              // Waits until the server has logged the request and sent some bytes,
                              // so the count below is not taken too early.
                              return server.requests().size() == 1 && server.bytesSent ("/updates/manifest.json") > 0;
                          }));
    // 300 ms lets the server finish whatever it still sends after the reader stops. Under 8 MiB
    // sent means reading stopped far short of 64 MiB.
    juce::Thread::sleep (300);
    EXPECT_LT (server.bytesSent ("/updates/manifest.json"), 8 << 20);

    makeChecker();
    serveList ([] (juce::var&)
               {
               });
    // The flood's body is not empty, so it is served as it is: 64 MiB where the list says 300000
    // bytes.
    serveInstaller (flood);
    checkAndDownload();
    ASSERT_TRUE (waitFor ([this]
                          {
                              return checker->stage == UpdateChecker::message;
                          }));
    EXPECT_TRUE (checker->messageBody.contains ("(the download is larger than the update list says)"));
    juce::Thread::sleep (300);
    EXPECT_LT (server.bytesSent (installerPath), 8 << 20);
    EXPECT_TRUE (downloadFolders().isEmpty());
}

TEST_F (UpdateJobs, AnInstallerAddressNoLongerTrustedIsNeverFetched)
{
    checker->checkNow();
    ASSERT_TRUE (waitFor ([this]
                          {
                              return checker->stage == UpdateChecker::available;
                          }));
    // The list was accepted with its own host. Replacing the allowed hosts afterwards makes the
    // installer url fail the host check when the download starts.
    checker->allowedHosts = juce::StringArray ("mirror.tarnby.audio");

    checker->primaryClicked();
    ASSERT_TRUE (waitFor ([this]
                          {
                              return checker->stage == UpdateChecker::message;
                          }));
    EXPECT_EQ (checker->messageTitle, "Download refused");
    EXPECT_EQ (checker->messageBody, "The installer's address is not one we trust.");
    EXPECT_FALSE (server.wasRequested (installerPath));
}

TEST_F (UpdateJobs, ADownloadFolderOthersCouldReachIsRefusedBeforeAnythingIsFetched)
{
    // Someone made the folder first, as a link to a place of their choosing.
    const auto theirs = tmp.getChildFile ("theirs");
    ASSERT_TRUE (theirs.createDirectory());
    // The download base's parent must exist before a link can be made at the base's own path.
    ASSERT_TRUE (downloadBase().getParentDirectory().createDirectory());
    // Makes the download base itself a link to theirs.
    ASSERT_TRUE (theirs.createSymbolicLink (downloadBase(), false));

    checkAndDownload();
    ASSERT_TRUE (waitFor ([this]
                          {
                              return checker->stage == UpdateChecker::message;
                          }));
    EXPECT_EQ (checker->messageTitle, "The download folder is not safe");
    EXPECT_EQ (checker->messageBody, "The folder " + downloadBase().getFullPathName()
                                         + " is not private to you (it is a symbolic link), so nothing was downloaded. Remove it, or make it yours and closed to others (chmod 700), then try again, or get the installer from the download page.");
    EXPECT_FALSE (server.wasRequested (installerPath));
    // Nothing was written through the link into theirs.
    EXPECT_EQ (theirs.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_TRUE (downloadBase().isSymbolicLink()) << "another's link is reported, not removed";
}

// The same fixture with a 4 MB installer sent slowly, so a download is still running when a test
// acts on it.
class SlowUpdateJobs : public UpdateJobs
{
protected:
    void SetUp() override
    {
        // Set before the base SetUp runs, so the list it serves carries this installer's size and
        // digest.
        installer = installerBytes (4000000);
        UpdateJobs::SetUp();
        serveList ([] (juce::var&)
                   {
                   });

        // About 5 s in all: long enough to act in the middle.
        LocalWebServer::Reply slow;
        // 4000000 / 16384 is about 245 chunks, and at 20 ms each that comes to roughly 4.9 s.
        slow.chunkBytes = 16384;
        slow.pauseMs = 20;
        // The body is left empty, so serveInstaller fills in the 4 MB installer.
        serveInstaller (slow);
    }

    // Returns once bytes are arriving but before the last one, with exactly one download folder
    // created.
    void startAndWaitForBytes()
    {
        checkAndDownload();
        ASSERT_TRUE (waitFor ([this]
                              {
                                  return checker->bytesDone > 0;
                              }));
        ASSERT_EQ (checker->stage, UpdateChecker::downloading);
        EXPECT_LT (checker->bytesDone, static_cast<juce::int64> (installer.getSize()));
        EXPECT_EQ (downloadFolders().size(), 1);
    }
};

TEST_F (SlowUpdateJobs, CancelRemovesTheFolderAndSaysNothing)
{
    startAndWaitForBytes();
    const auto text = checker->overlay->sizeLine.getText();
    // 4000000 bytes appear as 4.0 MB.
    EXPECT_TRUE (text.endsWith (" of 4.0 MB")) << text;

    // During a download the secondary button cancels. triggerClick goes through the message queue,
    // so the wait below delivers the click.
    checker->overlay->secondary.triggerClick();
    // Waits up to 100 ms and ignores the result; the stage is checked next, so a slow cancel fails
    // there.
    waitFor ([this]
             {
                 return checker->stage == UpdateChecker::idle;
             },
             100);
    EXPECT_EQ (checker->stage, UpdateChecker::idle);
    // The job is gone and its folder removed by the time idle is reached, not later.
    EXPECT_EQ (checker->job, nullptr);
    EXPECT_TRUE (downloadFolders().isEmpty());

    // Gives any progress the job posted before the cancel time to arrive; none of it may move the
    // stage.
    runMessageLoopFor (300);
    EXPECT_EQ (checker->stage, UpdateChecker::idle) << "a cancelled job posts nothing";
    EXPECT_FALSE (overlayShowing());
    // Fewer bytes than the whole installer went out, so the transfer stopped early.
    EXPECT_LT (server.bytesSent (installerPath), static_cast<juce::int64> (installer.getSize()));
}

TEST_F (SlowUpdateJobs, CheckForUpdatesDuringTheDownloadShowsItsCardAgain)
{
    startAndWaitForBytes();
    // Saved so the check below can show the running job is not replaced.
    const auto generation = checker->generation;
    // The card is hidden here so the check below can show that checkNow brings it back.
    checker->overlay->setVisible (false);

    checker->checkNow();
    EXPECT_EQ (checker->stage, UpdateChecker::downloading);
    EXPECT_EQ (checker->generation, generation) << "the running job goes on";
    EXPECT_TRUE (overlayShowing());
    EXPECT_EQ (checker->overlay->title.getText(), juce::String (juce::CharPointer_UTF8 ("Downloading Hushlet De-Esser 1.0.1\xe2\x80\xa6")));

    // Allows for the rest of the roughly 5 s download, with room to spare.
    ASSERT_TRUE (waitFor ([this]
                          {
                              return checker->stage == UpdateChecker::ready;
                          },
                          30000))
        << checker->messageBody;
    EXPECT_EQ (server.requests().size(), 2u) << "one list, one installer";
}

TEST_F (SlowUpdateJobs, ClosingTheCheckerStopsTheJobPromptly)
{
    startAndWaitForBytes();

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Measures how long destroying the checker takes while a download is running, and prints the
    // time.
    checker.reset();
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    EXPECT_LT (elapsed, 8000.0);
    std::cout << "checker closed during a download in " << juce::roundToInt (elapsed) << " ms\n";

    // The overlay was a child of the host and left together with the checker.
    EXPECT_EQ (hostComponent.getNumChildComponents(), 0) << "the card left with the checker";
    // The partly written download folder is removed on destruction as well.
    EXPECT_TRUE (downloadFolders().isEmpty());

    // Progress reports posted before the stop find no checker and do nothing
    // (AddressSanitizer would report any touch of the freed checker).
    runMessageLoopFor (300);
}
