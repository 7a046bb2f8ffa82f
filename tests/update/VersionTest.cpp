/*
 * Checks the update rules against fixed inputs: how version texts parse, print and compare, how a
 * version is picked out of an operating system name, which verdict `evaluate` gives for a product,
 * build version, platform key and system version, and which card `UpdateChecker::checked` shows
 * for each verdict. The `Evaluate` cases share one manifest whose release is 1.0.1 with a macOS
 * installer that needs system 12.0. The checker cases feed hand-built verdicts straight into
 * `checked`, so they never fetch a list. Most tests build their versions through the local helper
 * `v`.
 */
#include "support/MessageLoop.h"
#include "update/UpdateChecker.h"
#include "update/UpdateOverlay.h"
#include "update/Verdict.h"

#include <gtest/gtest.h>

using namespace tarnby::update;

namespace
{

// Parses a literal the test knows is valid and unwraps it with `value()`, so any text given here
// must be one the parser accepts or the test cannot run.
Version v (const char* text)
{
    return Version::parse (text).value();
}

} // namespace

// The accepted cases show the expected rules: one leading `v` or `V`, surrounding whitespace
// trimmed, leading zeros dropped per part (`v1.02` prints as `1.2`), one to four parts, and parts
// of up to six digits. The rejected list covers empty parts, a fifth part, a seven-digit part,
// signs, suffixes, inner spaces and a non-ASCII digit.
TEST (Version, ParsesOneToFourNumericParts)
{
    struct Case
    {
        const char* text;
        const char* printed;
    };
    const Case accepted[] = {
        { "1.2.3", "1.2.3" },
        { "v1.2.3", "1.2.3" },
        { "V2", "2" },
        { "  1.0  ", "1.0" },
        { "\t1.0.0\n", "1.0.0" },
        { "v1.02", "1.2" },
        { "1.2.3.4", "1.2.3.4" },
        { "000001.0", "1.0" },
        { "999999.999999", "999999.999999" },
        { "0", "0" },
    };

    for (const auto& c : accepted)
    {
        const auto parsed = Version::parse (c.text);
        ASSERT_TRUE (parsed.has_value()) << c.text;
        EXPECT_EQ (parsed->toString(), c.printed) << c.text;
    }

    // Each text goes through `CharPointer_UTF8`, so the multibyte entry reaches the parser as a
    // single character rather than as separate bytes.
    for (const auto* text : { "", " ", "v", "1.2.3.4.5", "1..2", "1.2-beta", ".5", "5.", "1234567.0", "1.2 .3", "vv1", "-1", "1,2", "1.2a",
                              "\xef\xbc\x91" /* full-width one */, "1e3" })
        EXPECT_FALSE (Version::parse (juce::String (juce::CharPointer_UTF8 (text))).has_value()) << text;

    // `parts` keeps trailing zeros as written; `1.2.0` stays three parts, and only comparison
    // treats missing parts as zero.
    EXPECT_EQ (v ("1.2.0").parts, (std::vector<int> { 1, 2, 0 }));
}

TEST (Version, ComparesNumericallyWithMissingPartsAsZero)
{
    struct Case
    {
        const char* a;
        const char* b;
        int result;
    };
    const Case cases[] = {
        { "1.2", "1.2.0", 0 },
        { "1.2.0.0", "1.2", 0 },
        { "1.10", "1.9", 1 },
        { "1.9", "1.10", -1 },
        { "2", "1.99.99", 1 },
        { "1.0.0", "1.0.1", -1 },
        { "1.0.1", "1.0", 1 },
        { "0.0.0.1", "0", 1 },
        { "v1.02", "1.2", 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (v (c.a).compare (v (c.b)), c.result) << c.a << " vs " << c.b;
}

// Only the last word starting with a digit is tried. In "Some 3 thing 4.5 beta" that word is 4.5.
// In "Kernel 6.1.0-13-amd64" the last such word fails to parse, and the result is empty rather
// than falling back to an earlier word.
TEST (Version, OsVersionIsTheLastWordThatStartsWithADigit)
{
    EXPECT_EQ (osVersionFromName ("Mac OSX 11.7.1").value().toString(), "11.7.1");
    EXPECT_EQ (osVersionFromName ("Windows 10").value().toString(), "10");
    EXPECT_EQ (osVersionFromName ("Some 3 thing 4.5 beta").value().toString(), "4.5");
    EXPECT_FALSE (osVersionFromName ("Linux").has_value());
    EXPECT_FALSE (osVersionFromName ("").has_value());
    EXPECT_FALSE (osVersionFromName ("Kernel 6.1.0-13-amd64").has_value()) << "a word that does not parse gives no version";

    // This framework names Linux without a version; evaluate then never blocks.
    EXPECT_EQ (thisOsVersion().has_value(), osVersionFromName (juce::SystemStats::getOperatingSystemName()).has_value());
}

// Each case also checks what the verdict carries: `current` echoes the build version, the release
// id is empty only for `notListed`, and an installer URL is present only for `available` and
// `needsNewerOs`.
TEST (Evaluate, Verdicts)
{
    Manifest manifest;
    Release release;
    release.id = "DeEsser";
    release.name = "Hushlet De-Esser";
    release.version = v ("1.0.1");
    // The aggregate fields are, in order, URL, a number, a 64-character text built from "ab" and
    // the lowest system version; only the mac installer sets that lowest version.
    Installer mac { "https://downloads.tarnby.audio/a.pkg", 10, juce::String::repeatedString ("ab", 32), "12.0" };
    Installer linux { "https://downloads.tarnby.audio/a.deb", 10, juce::String::repeatedString ("ab", 32), "" };
    Installer bad { "https://downloads.tarnby.audio/a.exe", 10, juce::String::repeatedString ("ab", 32), "" };
    release.installers["mac-universal"] = mac;
    release.installers["linux-x86_64"] = linux;
    release.installers["windows-x64"] = bad;
    manifest.releases["DeEsser"] = release;

    struct Case
    {
        const char* what;
        const char* product;
        const char* current;
        const char* platform;
        std::optional<Version> os;
        int kind;
    };

    // Platform keys match exactly, so "linux-aarch64" finds no installer. System 12 equals the
    // 12.0 minimum because missing parts count as zero. A missing system version never gives
    // `needsNewerOs`.
    const Case cases[] = {
        { "a newer version with an installer", "DeEsser", "1.0.0", "linux-x86_64", std::nullopt, Verdict::available },
        { "the same version written shorter", "DeEsser", "1.0.1.0", "linux-x86_64", std::nullopt, Verdict::upToDate },
        { "a newer build than the list", "DeEsser", "1.1", "linux-x86_64", std::nullopt, Verdict::upToDate },
        { "a product the list lacks", "Other", "1.0.0", "linux-x86_64", std::nullopt, Verdict::notListed },
        { "product keys are case-sensitive", "deesser", "1.0.0", "linux-x86_64", std::nullopt, Verdict::notListed },
        { "no installer for the platform", "DeEsser", "1.0.0", "linux-aarch64", std::nullopt, Verdict::noInstaller },
        { "an older system", "DeEsser", "1.0.0", "mac-universal", v ("11.7.1"), Verdict::needsNewerOs },
        { "exactly the lowest system", "DeEsser", "1.0.0", "mac-universal", v ("12"), Verdict::available },
        { "an unknown system is not blocked", "DeEsser", "1.0.0", "mac-universal", std::nullopt, Verdict::available },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto verdict = evaluate (manifest, c.product, v (c.current), c.platform, c.os);
        EXPECT_EQ (verdict.kind, c.kind);
        EXPECT_EQ (verdict.current.toString(), v (c.current).toString());
        EXPECT_EQ (verdict.release.id, c.kind == Verdict::notListed ? "" : "DeEsser");
        const bool hasInstaller = c.kind == Verdict::available || c.kind == Verdict::needsNewerOs;
        EXPECT_EQ (verdict.installer.url.isNotEmpty(), hasInstaller);
    }

    // A "min_os" that does not parse never blocks (the reader refuses such lists anyway).
    manifest.releases["DeEsser"].installers["mac-universal"].minOs = "Ventura";
    EXPECT_EQ (evaluate (manifest, "DeEsser", v ("1.0.0"), "mac-universal", v ("1.0")).kind, Verdict::available);
}

// The host is only a parent for the overlay. The verdict's release version is written "v1.02", so
// every title and the checker's copy print it as 1.2.
TEST (UpdateCheckerChecked, CardsForEachVerdictOnEachSystem)
{
    juce::Component host;
    host.setBounds (0, 0, 960, 600);
    UpdateChecker checker ("DeEsser", "1.0.0", host, nullptr);

    Verdict verdict;
    verdict.current = v ("1.0.0");
    verdict.release.id = "DeEsser";
    verdict.release.name = "Hushlet De-Esser";
    verdict.release.version = v ("v1.02");
    verdict.installer = { "https://downloads.tarnby.audio/a", 10, juce::String::repeatedString ("ab", 32), "12.0" };

    struct Case
    {
        int kind;
        const char* platform;
        std::optional<Version> os;
        int stage;
        juce::String title, body;
    };

    // Stages collapse here: `upToDate` and `notListed` both give the `upToDate` card, while
    // `noInstaller` and `needsNewerOs` give a `message`. The system name comes from the platform
    // key, so "mac-…" reads macOS, "linux-…" Linux, and both "windows-x64" and "win" read Windows.
    // With no system version, the body leaves out the "this computer has" clause.
    const Case cases[] = {
        { Verdict::available, "mac-universal", std::nullopt, UpdateChecker::available, {}, {} },
        { Verdict::upToDate, "linux-x86_64", std::nullopt, UpdateChecker::upToDate, {}, {} },
        { Verdict::notListed, "linux-x86_64", std::nullopt, UpdateChecker::upToDate, {}, {} },
        { Verdict::noInstaller, "mac-universal", std::nullopt, UpdateChecker::message, "Version 1.2 is available",
          "There is no installer for macOS in this update yet. Please get it from the download page." },
        { Verdict::noInstaller, "linux-x86_64", std::nullopt, UpdateChecker::message, "Version 1.2 is available",
          "There is no installer for Linux in this update yet. Please get it from the download page." },
        { Verdict::noInstaller, "windows-x64", std::nullopt, UpdateChecker::message, "Version 1.2 is available",
          "There is no installer for Windows in this update yet. Please get it from the download page." },
        { Verdict::needsNewerOs, "mac-universal", v ("11.7.1"), UpdateChecker::message, "Version 1.2 needs a newer macOS",
          "It needs macOS 12.0 or later, and this computer has 11.7.1. The version you have keeps working." },
        { Verdict::needsNewerOs, "linux-x86_64", std::nullopt, UpdateChecker::message, "Version 1.2 needs a newer Linux",
          "It needs Linux 12.0 or later. The version you have keeps working." },
        { Verdict::needsNewerOs, "win", v ("6.1"), UpdateChecker::message, "Version 1.2 needs a newer Windows",
          "It needs Windows 12.0 or later, and this computer has 6.1. The version you have keeps working." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.kind) + " " + c.platform);
        // Closing first makes each case start from a closed card. The check after the loop shows
        // that `close` hides the overlay while the pointer stays valid.
        checker.close();
        verdict.kind = c.kind;
        checker.checked (verdict, c.platform, c.os);

        EXPECT_EQ (checker.stage, c.stage);
        // Release and installer are copied from the verdict whatever its kind, so they hold even
        // for the up-to-date cards.
        EXPECT_EQ (checker.release.version.toString(), "1.2");
        EXPECT_EQ (checker.installer.minOs, "12.0");
        ASSERT_NE (checker.overlay, nullptr);
        // The overlay is expected to be shown inside the host for every stage, including up to
        // date.
        EXPECT_TRUE (checker.overlay->isVisible());
        EXPECT_EQ (checker.overlay->getParentComponent(), &host);

        if (c.stage == UpdateChecker::message)
        {
            EXPECT_EQ (checker.messageTitle, c.title);
            EXPECT_EQ (checker.messageBody, c.body);
            EXPECT_EQ (checker.overlay->title.getText(), c.title);
            EXPECT_EQ (checker.overlay->body.getText(), c.body);
        }
    }

    checker.close();
    EXPECT_FALSE (checker.overlay->isVisible());
}

// The checker reports the version the build was given, and that text must itself parse. The
// platform key is only pinned down on Linux x86-64, the one platform whose key this test names.
TEST (UpdateCheckerChecked, TheBuildVersionComesFromTheBuild)
{
    EXPECT_EQ (UpdateChecker::buildVersionText(), JucePlugin_VersionString);
    EXPECT_TRUE (Version::parse (UpdateChecker::buildVersionText()).has_value());
#if JUCE_LINUX && defined(__x86_64__)
    EXPECT_EQ (UpdateChecker::platformKey(), "linux-x86_64");
#endif
}
