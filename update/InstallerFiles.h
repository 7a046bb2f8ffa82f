#pragma once

#include "update/Version.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace tarnby::update
{

// Where downloaded installers go and how they are checked and opened.

/** "Tarnby Updates" in the temporary folder: every download gets its own folder
    inside it, and leftovers of earlier downloads are deleted from it. */
juce::File downloadBase();

/** A new folder "<productKey>-<random hex>" in downloadBase(), readable only by
    this user (mode 0700 on POSIX systems), so that nobody else can swap the
    installer between its check and its opening. An invalid file when it cannot
    be made. */
juce::File makeDownloadFolder (const juce::String& productKey);

/** "DeEsser-1.0.1.pkg" on macOS keys, "DeEsser-1.0.1-linux-x86_64.deb" on Linux
    keys, "DeEsser-1.0.1-Setup.exe" otherwise. */
juce::String installerFileName (const juce::String& productKey, const Version& version, const juce::String& platform);

/** Lower-case hex SHA-256 of the file's bytes; empty when it cannot be read.
    When stop returns true part way, the file's reading ends there (so the digest
    is of part of it): a job that is told to stop is not held up by a large file. */
juce::String sha256Of (const juce::File& file, const std::function<bool()>& stop = {});

/** Hands the installer to the system without waiting for it: an empty text
    when it started, otherwise a short reason. */
juce::String launchInstaller (const juce::File& file);

} // namespace tarnby::update
