/*
 * Tests the updater's file helpers: installer names, SHA-256 hashing with a stop callback, where
 * download folders go and how they are locked down, refusal of a base folder others could reach,
 * removal of old downloads, and opening an installer through xdg-open. ScopedEnv points
 * XDG_CACHE_HOME, HOME or PATH at a fresh temporary folder so the helpers act there and not on the
 * user's own folders, and each test deletes its folder at the end.
 */
#include "update/InstallerFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarnby::update;

namespace
{

/** Points XDG_CACHE_HOME (and so the download folder), HOME or PATH somewhere else for a test. */
class ScopedEnv
{
public:
    // The old value is kept in an optional so that a variable that was unset is unset again
    // afterwards, not left as an empty string.
    ScopedEnv (const char* nameToSet, const juce::String& value) : name (nameToSet)
    {
        if (const auto* old = std::getenv (name))
            previous = juce::String (old);

        setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedEnv()
    {
        if (previous.has_value())
            setenv (name, previous->toRawUTF8(), 1);
        else
            unsetenv (name);
    }

private:
    // Held as a pointer and read again in the destructor, so the name passed in must outlive the
    // ScopedEnv; string literals do.
    const char* name;
    std::optional<juce::String> previous;
};

juce::File freshFolder()
{
    // getNonexistentChildFile picks a name not yet in use, so tests never share a folder.
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("hushlet-files-test", {}, false);
    folder.createDirectory();
    return folder;
}

} // namespace

TEST (InstallerFiles, FileNamesPerPlatform)
{
    // The leading v and the zero in 02 do not reach the names: each expects 1.2.3.
    const auto v = Version::parse ("v1.02.3").value();
    EXPECT_EQ (installerFileName ("DeEsser", v, "mac-universal"), "DeEsser-1.2.3.pkg");
    EXPECT_EQ (installerFileName ("DeEsser", v, "linux-x86_64"), "DeEsser-1.2.3-linux-x86_64.deb");
    EXPECT_EQ (installerFileName ("DeEsser", v, "windows-x64"), "DeEsser-1.2.3-Setup.exe");
}

TEST (InstallerFiles, Sha256OfAFile)
{
    const auto folder = freshFolder();
    const auto file = folder.getChildFile ("abc");
    ASSERT_TRUE (file.replaceWithText ("abc"));
    // The standard SHA-256 digest of the three bytes abc.
    EXPECT_EQ (sha256Of (file), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    // 3 << 20 gives 3 MiB of seeded random bytes, the same content on every run.
    juce::MemoryBlock large (3 << 20);
    juce::Random (7).fillBitsRandomly (large.getData(), large.getSize());
    ASSERT_TRUE (file.replaceWithData (large.getData(), large.getSize()));
    EXPECT_EQ (sha256Of (file), sha256Of (file, []
                                          {
                                              return false;
                                          }));
    // A stop callback that answers true must change the digest, which shows it is consulted while
    // the file is read.
    EXPECT_NE (sha256Of (file), sha256Of (file, []
                                          {
                                              return true;
                                          }))
        << "a stop ends the reading early";

    // A file that does not exist gives an empty string, not a digest.
    EXPECT_TRUE (sha256Of (folder.getChildFile ("missing")).isEmpty());
    folder.deleteRecursively();
}

TEST (InstallerFiles, DownloadFoldersArePrivateAndFresh)
{
    const auto cache = freshFolder();
    const ScopedEnv env ("XDG_CACHE_HOME", cache.getFullPathName());
    EXPECT_EQ (downloadBase(), cache.getChildFile ("Tarnby/Updates"));

    const auto a = makeDownloadFolder ("DeEsser");
    const auto b = makeDownloadFolder ("DeEsser");
    ASSERT_TRUE (a.isDirectory());
    ASSERT_TRUE (b.isDirectory());
    EXPECT_NE (a, b);
    EXPECT_EQ (a.getParentDirectory(), downloadBase());
    EXPECT_TRUE (a.getFileName().startsWith ("DeEsser-"));
    // The part after the product name is lowercase hex only, and two calls in a row must give two
    // different folders.
    EXPECT_TRUE (a.getFileName().fromFirstOccurrenceOf ("-", false, false).containsOnly ("0123456789abcdef"));

    for (const auto& folder : { downloadBase(), a })
    {
        struct stat info
        {};
        ASSERT_EQ (stat (folder.getFullPathName().toRawUTF8(), &info), 0);
        // Both the base and a download folder must be readable, writable and searchable by their
        // owner alone.
        EXPECT_EQ (info.st_mode & 0777, 0700u) << folder.getFullPathName();
    }

    cache.deleteRecursively();
}

TEST (InstallerFiles, TheCacheFolderFallsBackToTheHomeFolder)
{
    const auto home = freshFolder();
    const ScopedEnv homeEnv ("HOME", home.getFullPathName());

    // An empty XDG_CACHE_HOME and a relative one are both ignored in favour of HOME/.cache.
    for (const juce::String setting : { "", "relative/cache" })
    {
        const ScopedEnv env ("XDG_CACHE_HOME", setting);
        EXPECT_EQ (downloadBase(), home.getChildFile (".cache/Tarnby/Updates")) << setting;
    }

    home.deleteRecursively();
}

TEST (InstallerFiles, ADownloadBaseOthersCouldReachIsNotUsed)
{
    struct Case
    {
        const char* what;
        std::function<void (const juce::File& base, const juce::File& elsewhere)> arrange;
        juce::String reason;
    };

    const Case cases[] = {
        { "a link made by someone else", [] (const juce::File& base, const juce::File& elsewhere)
          {
              ASSERT_TRUE (elsewhere.createSymbolicLink (base, false));
          },
          "it is a symbolic link" },
        { "a plain file", [] (const juce::File& base, const juce::File&)
          {
              ASSERT_TRUE (base.replaceWithText ("x"));
          },
          "it is not a folder" },
        { "a folder others may open", [] (const juce::File& base, const juce::File&)
          {
              ASSERT_TRUE (base.createDirectory());
              ASSERT_EQ (chmod (base.getFullPathName().toRawUTF8(), 0755), 0);
          },
          "other users can open it" },
        { "a folder of another user", [] (const juce::File& base, const juce::File&)
          {
              ASSERT_EQ (mkdir (base.getFullPathName().toRawUTF8(), 0700), 0);

              // Only root can give a folder away; elsewhere the case checks nothing.
              if (geteuid() == 0)
                  ASSERT_EQ (chown (base.getFullPathName().toRawUTF8(), 65534, 65534), 0);
          },
          geteuid() == 0 ? "it belongs to another user" : "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto cache = freshFolder();
        const ScopedEnv env ("XDG_CACHE_HOME", cache.getFullPathName());
        const auto elsewhere = cache.getChildFile ("elsewhere");
        ASSERT_TRUE (elsewhere.createDirectory());
        // Making the parent first lets each case arrange the base itself, as a link, a file or a
        // folder.
        ASSERT_TRUE (downloadBase().getParentDirectory().createDirectory());
        c.arrange (downloadBase(), elsewhere);

        // An empty reason means the base was accepted; any other text says why it was refused.
        EXPECT_EQ (prepareDownloadBase(), c.reason);

        if (c.reason.isNotEmpty())
        {
            // After a refusal no download folder is made, and nothing appears in the folder a link
            // pointed at.
            EXPECT_EQ (makeDownloadFolder ("DeEsser"), juce::File());
            EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        }

        cache.deleteRecursively();
    }
}

TEST (InstallerFiles, LeftoversGoOnlyOnceTheyAreADayOldAndLinksAreNeverFollowed)
{
    const auto cache = freshFolder();
    const ScopedEnv env ("XDG_CACHE_HOME", cache.getFullPathName());
    ASSERT_EQ (prepareDownloadBase(), "");
    const auto base = downloadBase();
    const auto hoursAgo = [] (int hours)
    {
        return juce::Time::getCurrentTime() - juce::RelativeTime::hours (hours);
    };

    // Old, with a link inside that points at files that are not the download's.
    const auto precious = cache.getChildFile ("precious");
    ASSERT_TRUE (precious.getChildFile ("thesis.txt").create().wasOk());
    const auto old = base.getChildFile ("DeEsser-01");
    ASSERT_TRUE (old.createDirectory());
    // The link inside the old folder points at precious, so following it while deleting would
    // remove thesis.txt.
    ASSERT_TRUE (precious.createSymbolicLink (old.getChildFile ("link"), false));
    ASSERT_TRUE (old.setLastModificationTime (hoursAgo (25)));

    // A folder made long ago whose installer is still being written.
    const auto writing = base.getChildFile ("DeEsser-02");
    ASSERT_TRUE (writing.createDirectory());
    ASSERT_TRUE (writing.getChildFile ("part.deb").replaceWithText ("..."));
    // The folder's own time is 25 hours old, but part.deb inside was just written, and the folder
    // is expected to survive.
    ASSERT_TRUE (writing.setLastModificationTime (hoursAgo (25)));

    // Old, but another product's.
    const auto other = base.getChildFile ("Other-03");
    ASSERT_TRUE (other.createDirectory());
    // 48 hours old but not named for DeEsser, so it must be left alone.
    ASSERT_TRUE (other.setLastModificationTime (hoursAgo (48)));

    removeStaleDownloads ("DeEsser");
    EXPECT_FALSE (old.exists());
    EXPECT_TRUE (precious.getChildFile ("thesis.txt").existsAsFile()) << "the link was not followed";
    EXPECT_TRUE (writing.getChildFile ("part.deb").existsAsFile());
    EXPECT_TRUE (other.isDirectory());

    // Deleting a download's folder touches nothing outside the base.
    deleteDownloadFolder (precious);
    // precious lies outside the base and must be kept; writing lies inside and goes.
    EXPECT_TRUE (precious.isDirectory());
    deleteDownloadFolder (writing);
    EXPECT_FALSE (writing.exists());
    cache.deleteRecursively();
}

TEST (InstallerFiles, LaunchWaitsForTheDesktopsAnswer)
{
    const auto folder = freshFolder();
    // The space in the name checks that the path reaches xdg-open as a single argument.
    const auto installer = folder.getChildFile ("Hushlet 1.0.1.deb");
    ASSERT_TRUE (installer.replaceWithText ("deb"));
    const auto bin = folder.getChildFile ("bin");
    ASSERT_TRUE (bin.createDirectory());
    const auto record = folder.getChildFile ("opened.txt");

    /** A stand-in xdg-open that records its argument, then runs body. */
    const auto handler = [&] (const juce::String& body)
    {
        const auto script = bin.getChildFile ("xdg-open");
        // printf without a newline writes exactly the first argument, so the record can be
        // compared with the full path below.
        ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\nprintf '%s' \"$1\" > '" + record.getFullPathName() + "'\n" + body + "\n", false, false, "\n"));
        ASSERT_TRUE (script.setExecutePermission (true));
        // Deleting the old record keeps one case from passing on the previous case's file.
        record.deleteFile();
    };

    struct Case
    {
        const char* what;
        juce::String handlerBody; // empty: no xdg-open at all
        juce::String reason;
        double atLeastMs, atMostMs;
    };

    // Exit codes 3 and 4 give the same no-program message; a handler still running after
    // launchWaitMs counts as opened, so that case must take about launchWaitMs, allowing 200 ms
    // early and 2.5 s late.
    const Case cases[] = {
        { "no xdg-open", {}, "Linux could not open the installer: xdg-open is not installed", 0.0, 2000.0 },
        { "no handler for .deb (xdg-open exits 3)", "exit 3", "Linux could not open the installer: this desktop has no program that opens .deb packages", 0.0, 2000.0 },
        { "the action failed (xdg-open exits 4)", "exit 4", "Linux could not open the installer: this desktop has no program that opens .deb packages", 0.0, 2000.0 },
        { "opened, and xdg-open returns", "exit 0", "", 0.0, 2000.0 },
        { "opened by a handler that stays in the foreground", "sleep 30", "", launchWaitMs - 200.0, launchWaitMs + 2500.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        bin.getChildFile ("xdg-open").deleteFile();

        if (c.handlerBody.isNotEmpty())
            handler (c.handlerBody);

        // Without a stand-in, only its folder is searched: the machine may have
        // an xdg-open of its own.
        const ScopedEnv path ("PATH", bin.getFullPathName() + (c.handlerBody.isEmpty() ? "" : ":/usr/bin:/bin"));
        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_EQ (launchInstaller (installer), c.reason);
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        EXPECT_GE (elapsed, c.atLeastMs);
        EXPECT_LE (elapsed, c.atMostMs);

        if (c.handlerBody.isNotEmpty())
            EXPECT_EQ (record.loadFileAsString(), installer.getFullPathName());
    }

    // A job told to stop does not wait for the desktop.
    handler ("sleep 30");
    const ScopedEnv path ("PATH", bin.getFullPathName() + ":/usr/bin:/bin");
    const auto start = juce::Time::getMillisecondCounterHiRes();
    launchInstaller (installer, []
                     {
                         return true;
                     });
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0);
    folder.deleteRecursively();
}
