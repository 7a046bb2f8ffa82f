#include "update/InstallerFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

using namespace tarnby::update;

namespace
{

/** Points TMPDIR (and so the download folder) or PATH somewhere else for a test. */
class ScopedEnv
{
public:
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
    const char* name;
    std::optional<juce::String> previous;
};

juce::File freshFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("hushlet-files-test", {}, false);
    folder.createDirectory();
    return folder;
}

} // namespace

TEST (InstallerFiles, FileNamesPerPlatform)
{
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
    EXPECT_EQ (sha256Of (file), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    juce::MemoryBlock large (3 << 20);
    juce::Random (7).fillBitsRandomly (large.getData(), large.getSize());
    ASSERT_TRUE (file.replaceWithData (large.getData(), large.getSize()));
    EXPECT_EQ (sha256Of (file), sha256Of (file, []
                                          {
                                              return false;
                                          }));
    EXPECT_NE (sha256Of (file), sha256Of (file, []
                                          {
                                              return true;
                                          }))
        << "a stop ends the reading early";

    EXPECT_TRUE (sha256Of (folder.getChildFile ("missing")).isEmpty());
    folder.deleteRecursively();
}

TEST (InstallerFiles, DownloadFoldersArePrivateAndFresh)
{
    const auto tmp = freshFolder();
    const ScopedEnv env ("TMPDIR", tmp.getFullPathName());

    const auto a = makeDownloadFolder ("DeEsser");
    const auto b = makeDownloadFolder ("DeEsser");
    ASSERT_TRUE (a.isDirectory());
    ASSERT_TRUE (b.isDirectory());
    EXPECT_NE (a, b);
    EXPECT_EQ (a.getParentDirectory(), tmp.getChildFile ("Tarnby Updates"));
    EXPECT_TRUE (a.getFileName().startsWith ("DeEsser-"));
    EXPECT_TRUE (a.getFileName().fromFirstOccurrenceOf ("-", false, false).containsOnly ("0123456789abcdef"));

    struct stat info
    {};
    ASSERT_EQ (stat (a.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    tmp.deleteRecursively();
}

TEST (InstallerFiles, LaunchHandsTheFileToXdgOpenWithoutWaiting)
{
    const auto folder = freshFolder();
    const auto installer = folder.getChildFile ("Hushlet 1.0.1.deb");
    ASSERT_TRUE (installer.replaceWithText ("deb"));

    {
        // No handler on the path: a reason, not a silent success.
        const ScopedEnv path ("PATH", folder.getChildFile ("empty").getFullPathName());
        EXPECT_EQ (launchInstaller (installer), "the system would not open the installer");
    }

    // A stand-in handler that records what it was given and then takes its time.
    const auto bin = folder.getChildFile ("bin");
    ASSERT_TRUE (bin.createDirectory());
    const auto record = folder.getChildFile ("opened.txt");
    const auto script = bin.getChildFile ("xdg-open");
    ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\nprintf '%s' \"$1\" > '" + record.getFullPathName() + "'\nsleep 3\n", false, false, "\n"));
    ASSERT_TRUE (script.setExecutePermission (true));

    const ScopedEnv path ("PATH", bin.getFullPathName() + ":/usr/bin:/bin");
    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (launchInstaller (installer), "");
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0) << "the installer is not waited for";

    for (int i = 0; i < 200 && ! record.existsAsFile(); ++i)
        juce::Thread::sleep (10);

    juce::Thread::sleep (50);
    EXPECT_EQ (record.loadFileAsString(), installer.getFullPathName());
    folder.deleteRecursively();
}
