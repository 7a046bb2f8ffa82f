#include "update/InstallerFiles.h"

#include <juce_cryptography/juce_cryptography.h>

#if JUCE_MAC || JUCE_LINUX || JUCE_BSD
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarnby::update
{

juce::File downloadBase()
{
#if JUCE_LINUX || JUCE_BSD
    // The temporary folder is shared by every user of the machine; the cache
    // folder is the user's own. A relative XDG_CACHE_HOME is no valid setting.
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    const auto cache = juce::File::isAbsolutePath (xdg) ? juce::File (xdg)
                                                        : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
    return cache.getChildFile ("Tarnby").getChildFile ("Updates");
#else
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Tarnby Updates");
#endif
}

juce::String prepareDownloadBase()
{
    const auto base = downloadBase();

#if JUCE_MAC || JUCE_LINUX || JUCE_BSD
    const auto path = base.getFullPathName();
    struct stat info
    {};

    if (lstat (path.toRawUTF8(), &info) != 0)
    {
        // Made with its final mode in one step; if someone else makes it first,
        // the checks below refuse theirs.
        base.getParentDirectory().createDirectory();

        if (mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
            return "it could not be made";

        if (lstat (path.toRawUTF8(), &info) != 0)
            return "it could not be made";
    }

    if (S_ISLNK (info.st_mode))
        return "it is a symbolic link";

    if (! S_ISDIR (info.st_mode))
        return "it is not a folder";

    if (info.st_uid != geteuid())
        return "it belongs to another user";

    if ((info.st_mode & 077) != 0)
        return "other users can open it";

    return {};
#else
    return base.createDirectory() ? juce::String() : juce::String ("it could not be made");
#endif
}

namespace
{

/** Deletes file, and a folder with everything in it, without following a link:
    a link is removed as a link, so nothing outside the folder is touched. */
bool removeWithoutFollowing (const juce::File& file)
{
    return file.deleteRecursively (false);
}

/** The newest change in folder: the folder itself or anything directly in it (a
    download in progress keeps changing its file). A link's time would be that
    of what it points to, which says nothing about the download. */
juce::Time lastChangeIn (const juce::File& folder)
{
    auto newest = folder.getLastModificationTime();

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        if (! entry.getFile().isSymbolicLink())
            newest = std::max (newest, entry.getModificationTime());

    return newest;
}

} // namespace

void removeStaleDownloads (const juce::String& productKey, juce::RelativeTime maxAge)
{
    if (prepareDownloadBase().isNotEmpty())
        return;

    const auto cutoff = juce::Time::getCurrentTime() - maxAge;

    for (const auto& entry : juce::RangedDirectoryIterator (downloadBase(), false, productKey + "-*", juce::File::findFilesAndDirectories))
    {
        const auto leftover = entry.getFile();

        if (leftover.isSymbolicLink())
            leftover.deleteFile();
        else if (entry.isDirectory() && lastChangeIn (leftover) < cutoff)
            removeWithoutFollowing (leftover);
    }
}

void deleteDownloadFolder (const juce::File& folder)
{
    if (folder.getParentDirectory() == downloadBase() && folder != juce::File())
        removeWithoutFollowing (folder);
}

juce::File makeDownloadFolder (const juce::String& productKey)
{
    if (prepareDownloadBase().isNotEmpty())
        return {};

    const auto base = downloadBase();
    juce::Random random; // freshly seeded from the clock and the process
    const auto name = productKey + "-" + juce::String::toHexString (static_cast<juce::int64> (random.nextInt64())).toLowerCase();
    const auto folder = base.getNonexistentChildFile (name, {}, false);

#if JUCE_MAC || JUCE_LINUX || JUCE_BSD
    // Made with its final mode in one step: there is no moment in which the
    // folder exists with wider permissions.
    if (mkdir (folder.getFullPathName().toRawUTF8(), 0700) != 0)
        return {};
#else
    if (! folder.createDirectory())
        return {};
#endif

    return folder;
}

juce::String installerFileName (const juce::String& productKey, const Version& version, const juce::String& platform)
{
    const auto stem = productKey + "-" + version.toString();

    if (platform.startsWith ("mac"))
        return stem + ".pkg";

    if (platform.startsWith ("linux"))
        return stem + "-" + platform + ".deb";

    return stem + "-Setup.exe";
}

namespace
{

/** A stream that runs dry as soon as stop says so; asked every 256 kB, since the
    digest reads 64 bytes at a time. */
class StoppableInput : public juce::InputStream
{
public:
    StoppableInput (juce::InputStream& sourceStream, const std::function<bool()>& stopWhen)
        : source (sourceStream), stop (stopWhen) {}

    juce::int64 getTotalLength() override { return source.getTotalLength(); }
    bool isExhausted() override { return hasStopped || source.isExhausted(); }

    int read (void* buffer, int bytes) override
    {
        if ((++reads & 4095) == 0 && stop != nullptr && stop())
            hasStopped = true;

        return hasStopped ? 0 : source.read (buffer, bytes);
    }

    juce::int64 getPosition() override { return source.getPosition(); }
    bool setPosition (juce::int64 position) override { return source.setPosition (position); }

private:
    juce::InputStream& source;
    const std::function<bool()>& stop;
    unsigned reads = 0;
    bool hasStopped = false;
};

} // namespace

juce::String sha256Of (const juce::File& file, const std::function<bool()>& stop)
{
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return {};

    juce::BufferedInputStream buffered (in, 1 << 16);
    StoppableInput stoppable (buffered, stop);
    return juce::SHA256 (stoppable).toHexString().toLowerCase();
}

juce::String launchInstaller (const juce::File& file, const std::function<bool()>& stop)
{
    juce::ChildProcess process;

#if JUCE_MAC
    juce::ignoreUnused (stop);

    if (process.start (juce::StringArray { "/usr/bin/open", "-b", "com.apple.installer", file.getFullPathName() }, 0))
        return {};

    return "macOS would not open the installer";
#elif JUCE_LINUX || JUCE_BSD
    // The desktop's handler for .deb files (a software centre) installs it.
    // xdg-open's own exit status says whether the desktop could open the
    // package. Some desktops run the handler in the foreground, so xdg-open may
    // not return before the installer is closed again: a short-lived shell
    // starts it in the background and waits for it only so long; whatever is
    // still running then has opened the package, and being the shell's child
    // it is reaped by the system, never left behind in the host.
    const int steps = launchWaitMs / 100;
    const juce::StringArray command { "/bin/sh", "-c",
                                      "command -v xdg-open >/dev/null 2>&1 || exit 127\n"
                                      "xdg-open \"$1\" >/dev/null 2>&1 </dev/null &\n"
                                      "pid=$!\n"
                                      "n=0\n"
                                      "while kill -0 \"$pid\" 2>/dev/null; do\n"
                                      "    n=$((n + 1))\n"
                                      "    [ \"$n\" -gt \"$2\" ] && exit 0\n"
                                      "    sleep 0.1\n"
                                      "done\n"
                                      "wait \"$pid\"\n",
                                      "sh", file.getFullPathName(), juce::String (steps) };

    if (! process.start (command, 0))
        return "Linux would not open the installer: no shell could be started";

    // The shell keeps its own time; this bound only guards against a shell
    // that hangs, and a stopped job does not wait at all.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + launchWaitMs + 3000.0;

    while (! process.waitForProcessToFinish (50))
    {
        if ((stop != nullptr && stop()) || juce::Time::getMillisecondCounterHiRes() > deadline)
        {
            process.kill();
            process.waitForProcessToFinish (1000);
            return "Linux did not say whether the installer opened";
        }
    }

    switch (process.getExitCode())
    {
        case 0: return {};
        case 127: return "Linux could not open the installer: xdg-open is not installed";
        default: return "Linux could not open the installer: this desktop has no program that opens .deb packages";
    }
#else
    juce::ignoreUnused (stop);

    if (process.start (juce::StringArray { file.getFullPathName() }, 0))
        return {};

    return "Windows would not open the installer";
#endif
}

} // namespace tarnby::update
