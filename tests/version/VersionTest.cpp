// The version is written once, in the VERSION file. The build hands it to the
// plug-in; package.json (which npm wants a version in) and the committed notices
// carry copies that must follow it.

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace
{

const juce::File sourceDir { HUSHLET_SOURCE_DIR };

juce::String versionFile()
{
    return sourceDir.getChildFile ("VERSION").loadFileAsString().trim();
}

juce::var readJson (const char* name)
{
    return juce::JSON::parse (sourceDir.getChildFile (name));
}

} // namespace

TEST (VersionFile, ThePluginTakesItsVersionFromTheVersionFile)
{
    ASSERT_TRUE (versionFile().matchesWildcard ("*.*.*", false)) << versionFile();
    EXPECT_EQ (juce::String (JucePlugin_VersionString), versionFile());
}

TEST (VersionFile, CopiesInTheNpmFilesAndTheNoticesFollowTheVersionFile)
{
    const auto version = versionFile();

    EXPECT_EQ (readJson ("package.json")["version"].toString(), version) << "package.json";

    // The lock file names the project twice, at its top and as the package "",
    // before any dependency; juce::var cannot hold an empty key, so it is read as text.
    const auto lock = sourceDir.getChildFile ("package-lock.json").loadFileAsString();
    const auto projectPart = lock.upToFirstOccurrenceOf ("\"node_modules/", false, false);
    juce::StringArray versions;

    for (auto rest = projectPart; rest.contains ("\"version\""); rest = rest.fromFirstOccurrenceOf ("\"version\"", false, false))
        versions.add (rest.fromFirstOccurrenceOf ("\"version\"", false, false).fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false));

    versions.removeEmptyStrings();
    EXPECT_EQ (versions.joinIntoString (" "), version + " " + version) << "package-lock.json";

    const auto notices = sourceDir.getChildFile ("resources/THIRD-PARTY-NOTICES.txt").loadFileAsString();
    EXPECT_TRUE (notices.upToFirstOccurrenceOf ("\n", false, false).contains (" " + version + " "))
        << "run tools/make-notices.py after changing VERSION";
}
