/*
 * Tests the helpers that keep an editor's window scale in a per-user XML settings file, one file
 * per product name under the maker's folder. A fixture points HOME at a throwaway folder and
 * unsets XDG_CONFIG_HOME, then restores both after each test. The tests cover the fixed menu
 * scales, the file options, how load clamps stored text and falls back to 1.0, how save clamps and
 * writes four decimals, and failing silently on an unwritable folder. They also cover honouring
 * XDG_CONFIG_HOME and reading the older location until the next save.
 */
#include "editor/WindowSize.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

/** Points HOME at a fresh temporary folder for one test, with XDG_CONFIG_HOME
    unset, so the per-user settings file is written there and never into the real
    user's folders. */
class TemporaryHome : public testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* current = std::getenv ("HOME"))
            previousHome = current;

        if (const char* current = std::getenv ("XDG_CONFIG_HOME"))
            previousConfigHome = current;

        // A set XDG_CONFIG_HOME would move the file out of the temporary home, as the XDG test
        // shows.
        unsetenv ("XDG_CONFIG_HOME");

        // createTempFile only picks a unique name in the temp folder, and createDirectory turns it
        // into a folder.
        home = juce::File::createTempFile ("hushlet-home");
        ASSERT_TRUE (home.createDirectory());
        ASSERT_EQ (setenv ("HOME", home.getFullPathName().toRawUTF8(), 1), 0);
        ASSERT_EQ (settingsFile(), home.getChildFile (".config/Tarnby/DeEsser.settings"));
    }

    void TearDown() override
    {
        // An empty saved value counts as unset, so a variable that was set but empty comes back
        // unset.
        if (previousHome.isNotEmpty())
            setenv ("HOME", previousHome.toRawUTF8(), 1);
        else
            unsetenv ("HOME");

        if (previousConfigHome.isNotEmpty())
            setenv ("XDG_CONFIG_HOME", previousConfigHome.toRawUTF8(), 1);
        else
            unsetenv ("XDG_CONFIG_HOME");

        home.deleteRecursively();
    }

    // Resolved anew on each call, so it follows whatever HOME and XDG_CONFIG_HOME hold at that
    // moment.
    juce::File settingsFile() const { return windowsize::options ("DeEsser").getDefaultFile(); }

    // Writes the text as given, bypassing save's clamping, so load can be fed malformed or
    // out-of-range values.
    void storeRaw (const juce::String& value)
    {
        juce::PropertiesFile file (windowsize::options ("DeEsser"));
        file.setValue ("windowScale", value);
        ASSERT_TRUE (file.saveIfNeeded());
    }

    // Returns the raw stored text, so save's exact formatting can be compared.
    juce::String storedText() const
    {
        juce::PropertiesFile file (windowsize::options ("DeEsser"));
        return file.getValue ("windowScale");
    }

    juce::File home;
    juce::String previousHome, previousConfigHome;
};

} // namespace

TEST (WindowSizeStore, OffersTheFiveMenuScalesInOrder)
{
    const std::array<float, 5> expected { 0.75f, 1.0f, 1.25f, 1.5f, 2.0f };
    EXPECT_EQ (windowsize::scales, expected);
}

TEST (WindowSizeStore, OptionsNameTheMakersSettingsFile)
{
    const auto o = windowsize::options ("DeEsser");
    EXPECT_EQ (o.applicationName, "DeEsser");
    EXPECT_EQ (o.filenameSuffix, ".settings");
    EXPECT_TRUE (o.folderName.endsWith ("Tarnby"));
    EXPECT_EQ (o.osxLibrarySubFolder, "Application Support");
    EXPECT_EQ (o.millisecondsBeforeSaving, 0);
    EXPECT_EQ (o.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_FALSE (o.commonToAllUsers);
    EXPECT_FALSE (o.ignoreCaseOfKeyNames);
    EXPECT_EQ (o.getDefaultFile().getFileName(), "DeEsser.settings");
    EXPECT_EQ (o.getDefaultFile().getParentDirectory().getFileName(), "Tarnby");
}

TEST_F (TemporaryHome, LoadReadsAndClampsTheStoredScale)
{
    EXPECT_FLOAT_EQ (windowsize::load ("DeEsser"), 1.0f) << "no file";

    struct Case
    {
        const char* stored;
        float expected;
    };
    // Out-of-range values clamp to 0.75 or 2.0, and text that is not a number lands on 0.75. An
    // empty value acts like a missing one and gives 1.0, while 1.7 is in range and kept although
    // it is not a menu scale.
    const Case cases[] = {
        { "1.25", 1.25f },
        { "5", 2.0f },
        { "0.1", 0.75f },
        { "abc", 0.75f },
        { "", 1.0f },
        { "-3", 0.75f },
        { "2.0000", 2.0f },
        { "0.75", 0.75f },
        { "1.7", 1.7f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        // Every case overwrites the same key, so the cases do not depend on one another.
        storeRaw (c.stored);
        EXPECT_FLOAT_EQ (windowsize::load ("DeEsser"), c.expected);
    }
}

TEST_F (TemporaryHome, LoadWithoutTheKeyIsOne)
{
    juce::PropertiesFile file (windowsize::options ("DeEsser"));
    file.setValue ("somethingElse", "1.5");
    ASSERT_TRUE (file.saveIfNeeded());
    // A file that lacks windowScale reads the same as no file at all.
    EXPECT_FLOAT_EQ (windowsize::load ("DeEsser"), 1.0f);
}

TEST_F (TemporaryHome, SaveStoresTheClampedScaleWithFourDecimals)
{
    struct Case
    {
        float scale;
        const char* stored;
    };
    // For example, 3.0 clamps to 2.0 and is stored as "2.0000", 1.33333 is cut to "1.3333", and
    // NaN is stored as the default "1.0000".
    const Case cases[] = {
        { 3.0f, "2.0000" },
        { 1.0f, "1.0000" },
        { 1.25f, "1.2500" },
        { 0.5f, "0.7500" },
        { 1.33333f, "1.3333" },
        { std::numeric_limits<float>::quiet_NaN(), "1.0000" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        windowsize::save ("DeEsser", c.scale);
        EXPECT_EQ (storedText(), c.stored);
        EXPECT_TRUE (settingsFile().existsAsFile());
    }

    // The file is the framework's XML settings document.
    const auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
}

TEST_F (TemporaryHome, TheLaterOfTwoEditorsWins)
{
    // Two saves in a row stand in for two open editors, and the second value is the one that is
    // read back.
    windowsize::save ("DeEsser", 1.5f);
    windowsize::save ("DeEsser", 1.25f);
    EXPECT_FLOAT_EQ (windowsize::load ("DeEsser"), 1.25f);

    // Other products of the maker keep their own file.
    windowsize::save ("OtherProduct", 2.0f);
    EXPECT_FLOAT_EQ (windowsize::load ("DeEsser"), 1.25f);
    EXPECT_FLOAT_EQ (windowsize::load ("OtherProduct"), 2.0f);
}

TEST_F (TemporaryHome, AnUnwritableFolderIsLeftAloneSilently)
{
    // A plain file where the maker's folder should be: nothing can be written.
    const auto folder = settingsFile().getParentDirectory();
    // Only the home-level parent is created, so replaceWithText can put a plain file where the
    // maker's folder belongs.
    ASSERT_TRUE (folder.getParentDirectory().createDirectory());
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));

    // save must neither fail loudly nor touch the blocking file, and load then finds nothing and
    // returns 1.0.
    windowsize::save ("DeEsser", 1.5f);
    EXPECT_TRUE (folder.existsAsFile());
    EXPECT_EQ (folder.loadFileAsString(), "not a folder");
    EXPECT_FLOAT_EQ (windowsize::load ("DeEsser"), 1.0f);
}

TEST_F (TemporaryHome, TheSettingsFileFollowsXdgConfigHome)
{
    const auto config = home.getChildFile ("elsewhere/config");

    struct Case
    {
        juce::String xdg;
        juce::File expected;
    };
    const Case cases[] = {
        { config.getFullPathName(), config.getChildFile ("Tarnby/DeEsser.settings") },
        // The variable must hold an absolute path; anything else counts as unset.
        { "relative/config", home.getChildFile (".config/Tarnby/DeEsser.settings") },
        { "", home.getChildFile (".config/Tarnby/DeEsser.settings") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xdg);
        ASSERT_EQ (setenv ("XDG_CONFIG_HOME", c.xdg.toRawUTF8(), 1), 0);
        EXPECT_EQ (settingsFile(), c.expected);

        windowsize::save ("DeEsser", 1.5f);
        EXPECT_TRUE (c.expected.existsAsFile());
        EXPECT_FLOAT_EQ (windowsize::load ("DeEsser"), 1.5f);
        // A relative XDG path must fall back to the hidden folder and not be resolved inside the
        // home.
        EXPECT_FALSE (home.getChildFile ("Tarnby").exists()) << "nothing in a visible folder of the home";
        // The last two cases share one path, so deleting the file makes each existence check see
        // only its own case's save.
        c.expected.deleteFile();
    }
}

TEST_F (TemporaryHome, AScaleStoredInTheOldPlaceIsReadUntilTheNextSave)
{
    auto legacy = windowsize::options ("DeEsser");
    // The older location puts the maker's folder directly in the home rather than in the config
    // folder.
    legacy.folderName = "Tarnby";
    ASSERT_EQ (legacy.getDefaultFile(), home.getChildFile ("Tarnby/DeEsser.settings"));

    {
        juce::PropertiesFile file (legacy);
        file.setValue ("windowScale", "1.25");
        ASSERT_TRUE (file.saveIfNeeded());
    }

    // With no file at the new place yet, load falls back to the older file.
    EXPECT_FLOAT_EQ (windowsize::load ("DeEsser"), 1.25f);

    windowsize::save ("DeEsser", 2.0f);
    EXPECT_TRUE (settingsFile().existsAsFile());
    // Once save has written the new place, load prefers it over the 1.25 still in the older file.
    EXPECT_FLOAT_EQ (windowsize::load ("DeEsser"), 2.0f) << "the new place wins once written";
}
