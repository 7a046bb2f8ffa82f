/*
 * Decides what a verified manifest means for one product, version and platform, and reads the
 * running system's version from its name. evaluate stops at the first failing step: the product is
 * not listed, the release is not newer, there is no installer for the platform, or the system is
 * below the installer's minimum. Only if every step passes is the result available.
 */
#include "update/Verdict.h"

namespace tarnby::update
{

Verdict evaluate (const Manifest& manifest, const juce::String& productKey, const Version& current,
                  const juce::String& platform, const std::optional<Version>& os)
{
    Verdict verdict;
    verdict.current = current;

    const auto found = manifest.releases.find (productKey);

    if (found == manifest.releases.end())
        return verdict;

    verdict.release = found->second;

    // Equal or older releases count as up to date, so a downgrade is never offered.
    if (verdict.release.version.compare (current) <= 0)
    {
        verdict.kind = Verdict::upToDate;
        return verdict;
    }

    const auto installer = verdict.release.installers.find (platform);

    if (installer == verdict.release.installers.end())
    {
        verdict.kind = Verdict::noInstaller;
        return verdict;
    }

    verdict.installer = installer->second;
    const auto minOs = Version::parse (verdict.installer.minOs);

    // The minimum system is enforced only when both the system version and the installer's minOs
    // are known and minOs parses; otherwise the release counts as available.
    if (os.has_value() && verdict.installer.minOs.isNotEmpty() && minOs.has_value() && os->compare (*minOs) < 0)
        verdict.kind = Verdict::needsNewerOs;
    else
        verdict.kind = Verdict::available;

    return verdict;
}

std::optional<Version> osVersionFromName (const juce::String& systemName)
{
    const auto words = juce::StringArray::fromTokens (systemName, " ", {});

    // Scans words from the end; the first one starting with a digit decides. If it fails to parse,
    // the result is empty and no earlier word is tried. "Windows 10" gives 10.
    for (int i = words.size(); --i >= 0;)
        if (juce::CharacterFunctions::isDigit (words[i][0]))
            return Version::parse (words[i]);

    return std::nullopt;
}

std::optional<Version> thisOsVersion()
{
    return osVersionFromName (juce::SystemStats::getOperatingSystemName());
}

} // namespace tarnby::update
