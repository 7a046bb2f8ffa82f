#pragma once

#include "update/Version.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace tarnby::update
{

// Where downloaded installers go and how they are checked and opened.

/** The folder every download gets its own folder in. Private to the user: on
    Linux $XDG_CACHE_HOME/Tarnby/Updates (~/.cache when the variable is unset or
    not absolute), elsewhere "Tarnby Updates" in the user's own temporary folder.
    Never a folder that other users of the machine share, such as /tmp, where
    anyone could make it first or replace it with a link. */
juce::File downloadBase();

/** Makes downloadBase() when it is missing (mode 0700) and checks that only this
    user can reach into it: a real folder, not a symbolic link, owned by this
    user and closed to everyone else. Empty when it is safe to use, otherwise a
    short lower-case reason ("it is a symbolic link", ...). */
juce::String prepareDownloadBase();

/** Deletes the leftovers of earlier downloads: folders "<productKey>-*" in the
    base in which nothing has changed for longer than maxAge. A folder that
    another instance is still downloading into or has just verified is younger
    and stays. Links are removed as links, never followed. */
void removeStaleDownloads (const juce::String& productKey, juce::RelativeTime maxAge = juce::RelativeTime::days (1));

/** Deletes folder with its contents when it lies directly in the download base,
    without following links; anything else is left alone. */
void deleteDownloadFolder (const juce::File& folder);

/** A new folder "<productKey>-<random hex>" in downloadBase(), readable only by
    this user (mode 0700 on POSIX systems), so that nobody else can swap the
    installer between its check and its opening. An invalid file when it cannot
    be made or the base is not safe (prepareDownloadBase()). */
juce::File makeDownloadFolder (const juce::String& productKey);

/** "DeEsser-1.0.1.pkg" on macOS keys, "DeEsser-1.0.1-linux-x86_64.deb" on Linux
    keys, "DeEsser-1.0.1-Setup.exe" otherwise. */
juce::String installerFileName (const juce::String& productKey, const Version& version, const juce::String& platform);

/** Lower-case hex SHA-256 of the file's bytes; empty when it cannot be read.
    When stop returns true part way, the file's reading ends there (so the digest
    is of part of it): a job that is told to stop is not held up by a large file. */
juce::String sha256Of (const juce::File& file, const std::function<bool()>& stop = {});

/** Hands the installer to the system: an empty text when it opened, otherwise a
    short reason that names the system. Runs on the update job's thread: on
    Linux it waits (at most launchWaitMs, and no longer than stop allows) for
    xdg-open to say whether the desktop could open the package. */
juce::String launchInstaller (const juce::File& file, const std::function<bool()>& stop = {});

/** How long launchInstaller waits for the desktop's answer; a handler still
    running then has opened the package. */
inline constexpr int launchWaitMs = 5000;

} // namespace tarnby::update
