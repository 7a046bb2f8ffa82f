#include "update/InstallerFiles.h"

#include <juce_cryptography/juce_cryptography.h>

#if JUCE_MAC || JUCE_LINUX || JUCE_BSD
#include <sys/stat.h>
#endif

namespace tarnby::update
{

juce::File downloadBase()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Tarnby Updates");
}

juce::File makeDownloadFolder (const juce::String& productKey)
{
    const auto base = downloadBase();

    if (! base.createDirectory())
        return {};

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

juce::String launchInstaller (const juce::File& file)
{
    juce::ChildProcess process;

#if JUCE_MAC
    if (process.start (juce::StringArray { "/usr/bin/open", "-b", "com.apple.installer", file.getFullPathName() }, 0))
        return {};

    return "macOS would not open the installer";
#elif JUCE_LINUX || JUCE_BSD
    // The desktop's handler for .deb files (a software centre) installs it. A
    // short-lived shell starts xdg-open in the background and reports whether
    // it exists, so that nothing is left waiting for the installer and no
    // finished child is left behind unreaped.
    const juce::StringArray command { "/bin/sh", "-c",
                                      "command -v xdg-open >/dev/null 2>&1 || exit 127; "
                                      "xdg-open \"$1\" >/dev/null 2>&1 </dev/null & exit 0",
                                      "sh", file.getFullPathName() };

    if (process.start (command, 0) && process.waitForProcessToFinish (5000) && process.getExitCode() == 0)
        return {};

    return "the system would not open the installer";
#else
    if (process.start (juce::StringArray { file.getFullPathName() }, 0))
        return {};

    return "Windows would not open the installer";
#endif
}

} // namespace tarnby::update
