#pragma once

#include "update/Manifest.h"

#include <optional>

namespace tarnby::update
{

/** What the verified update list means for this build on this system. */
struct Verdict
{
    enum Kind
    {
        upToDate = 0,
        available = 1,
        notListed = 2,
        noInstaller = 3,
        needsNewerOs = 4
    };

    int kind = notListed;
    Version current;
    Release release;     // empty when not listed
    Installer installer; // empty unless one was found for the platform
};

/** The decision for productKey at version current on platform: never a
    downgrade, and an installer's lowest system version is only enforced when
    the running system's version is known. */
Verdict evaluate (const Manifest& manifest, const juce::String& productKey, const Version& current,
                  const juce::String& platform, const std::optional<Version>& os);

/** The running system's version: the last word of the framework's system name
    that starts with a digit, when it parses as a version ("Mac OSX 11.7.1" gives
    11.7.1). The framework names Linux without a version, so there it is empty. */
std::optional<Version> thisOsVersion();

/** thisOsVersion for a given system name. */
std::optional<Version> osVersionFromName (const juce::String& systemName);

} // namespace tarnby::update
