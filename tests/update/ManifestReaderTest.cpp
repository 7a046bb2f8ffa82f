/*
 * Tests openManifest, JsonGuard::isSafeToParse, urlAllowed, UpdateChecker's checks on the list
 * address, and the core_detail helpers. Each manifest case builds an envelope object holding a
 * format, a base64 payload and a base64 signature, using the TestManifests helpers and one shared
 * test key pair. It then checks the Refusal and the exact reason string that come back, and that
 * any refusal leaves the manifest empty. The valid payload is changed one property at a time, so
 * each case exercises a single rule.
 */
#include "update/ManifestReader.h"
#include "update/JsonGuard.h"
#include "update/TestManifests.h"
#include "update/UpdateChecker.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tarnby::update;
using namespace testsupport;

namespace
{

const TestKeys& keys()
{
    // A function-local static builds the key pair once, on first use. Every envelope in the run is
    // then signed with, and checked against, the same key.
    static const TestKeys k;
    return k;
}

/** The valid payload with one edit, signed by the test key. */
juce::String signedWith (const std::function<void (juce::var&)>& edit)
{
    // validPayload parses afresh on each call, so one case's edit never reaches another.
    auto payload = validPayload();
    edit (payload);
    return signedEnvelope (toJson (payload), keys());
}

juce::String withSignatureBytes (const juce::MemoryBlock& signature)
{
    // The payload is correct and the signature bytes are given directly, so only the signature's
    // length or content is under test.
    const auto payload = base64 (utf8 (toJson (validPayload())));
    const auto signatureText = base64 (signature);
    return envelopeText (ManifestSignature::format, &payload, &signatureText);
}

juce::String withSignatureText (const juce::String& signatureText)
{
    const auto payload = base64 (utf8 (toJson (validPayload())));
    return envelopeText (ManifestSignature::format, &payload, &signatureText);
}

void expectEmpty (const Manifest& m)
{
    // These three fields are what a refusal must leave empty.
    EXPECT_TRUE (m.issued.isEmpty());
    EXPECT_TRUE (m.allowedHosts.isEmpty());
    EXPECT_TRUE (m.releases.empty());
}

} // namespace

TEST (OpenManifest, AcceptsAValidListAndReadsEveryField)
{
    // A no-op edit yields the unedited, signed valid payload.
    const auto opened = openManifest (signedWith ([] (juce::var&)
                                                  {
                                                  }),
                                      keys().publicKey);
    // On failure, the reason is streamed into the message to show which check refused.
    ASSERT_EQ (opened.refusal, Refusal::none) << opened.reason;
    EXPECT_TRUE (opened.reason.isEmpty());

    const auto& m = opened.manifest;
    EXPECT_EQ (m.issued, "2026-12-01T10:00:00Z");
    EXPECT_EQ (m.allowedHosts, juce::StringArray ("downloads.tarnby.audio"));
    ASSERT_EQ (m.releases.count ("DeEsser"), 1u);

    const auto& r = m.releases.at ("DeEsser");
    EXPECT_EQ (r.id, "DeEsser");
    EXPECT_EQ (r.name, "Hushlet De-Esser");
    EXPECT_EQ (r.version.toString(), "1.0.1");
    EXPECT_EQ (r.notes, "Smoother release on fast speech.");
    EXPECT_EQ (r.page, "https://tarnby.audio/hushlet-de-esser");
    ASSERT_EQ (r.installers.size(), 2u);

    const auto& mac = r.installers.at ("mac-universal");
    EXPECT_EQ (mac.url, "https://downloads.tarnby.audio/DeEsser-1.0.1.pkg");
    EXPECT_EQ (mac.size, 5678);
    // Four repeats of 16 characters make the 64 lowercase hex digits the reader requires.
    EXPECT_EQ (mac.sha256, juce::String::repeatedString ("0123456789abcdef", 4));
    EXPECT_EQ (mac.minOs, "11.0");
    // The linux-x86_64 installer has no min_os in the payload, so it reads as empty rather than
    // being refused.
    EXPECT_TRUE (r.installers.at ("linux-x86_64").minOs.isEmpty());
}

TEST (OpenManifest, RefusesEveryFaultWithItsReasonAndNothingElse)
{
    struct Case
    {
        const char* what;
        juce::String text;
        Refusal refusal;
        juce::String reason;
    };

    const juce::String notAManifest ("not a Tarnby update manifest");
    const juce::String doesNotVerify ("the update list's signature does not verify");
    const juce::String malformed ("the update list's signature is malformed");
    const juce::String schema ("unknown update list schema");
    const juce::String label ("DeEsser linux-x86_64");
    const juce::String notAllowed = label + ": the installer is not https on an allowed host";

    // signatureOf signs the message built by ManifestSignature::signedMessage, so this is the
    // signature openManifest accepts for the valid payload.
    const auto validBytes = utf8 (toJson (validPayload()));
    const auto validPayloadText = base64 (validBytes);
    const auto validSignature = base64 (keys().signatureOf (validBytes));

    auto changedByte = validBytes;
    // Flipping the low bit of byte 40 keeps the payload valid base64 but no longer matching the
    // signature.
    static_cast<char*> (changedByte.getData())[40] ^= 0x01;
    const auto changedPayload = base64 (changedByte);

    auto longSignature = keys().signatureOf (validBytes);
    // Lengths of 65 and 63 bytes straddle the 64-byte size of a libsodium detached signature.
    longSignature.append ("x", 1);
    auto shortSignature = keys().signatureOf (validBytes);
    shortSignature.setSize (63);

    // A second, independent key pair, whose signatures must not verify against the shared public
    // key.
    const TestKeys otherKeys;
    const auto otherSignature = base64 (otherKeys.signatureOf (validBytes));

    // A signature over the bare payload, without the format line in front.
    const auto bareSignature = base64 (keys().rawSignatureOf (validBytes));
    const juce::String empty, notBase64 ("%%%%"), number ("5");
    const auto garbage = base64 (utf8 ("this is not json"));
    // A signature of the right length that was not made over this payload. The case shows the
    // payload is never read when verification fails.
    const auto garbageBadSignature = base64 (juce::MemoryBlock (64, true));

    // Signs arbitrary text, for payloads that are not the valid JSON at all.
    const auto signedRaw = [] (const juce::String& payloadText)
    {
        return signedEnvelope (payloadText, keys());
    };
    // [=] copies key and value into the edit, so the edit does not depend on this lambda's
    // parameters once it returns.
    const auto setInstaller = [] (const char* key, juce::var value)
    {
        return signedWith ([=] (juce::var& p)
                           {
                               installerOf (p, "linux-x86_64").setProperty (key, value);
                           });
    };
    const auto setProduct = [] (const char* key, juce::var value)
    {
        return signedWith ([=] (juce::var& p)
                           {
                               productOf (p).setProperty (key, value);
                           });
    };

    // Every host here has a capital letter. The expected "no download hosts" reason shows such
    // entries are dropped, not lower-cased.
    juce::var upperHosts;
    upperHosts.append ("Downloads.tarnby.audio");
    upperHosts.append ("DOWNLOADS.TARNBY.AUDIO");

    // The expected reasons pin down which check reports each fault. A payload that does not decode
    // is notAManifest even with a valid signature, and a bad signature is reported before a
    // garbage payload is parsed.
    const Case cases[] = {
        { "not JSON", "update list", Refusal::notAManifest, notAManifest },
        { "a JSON array", "[1, 2]", Refusal::notAManifest, notAManifest },
        { "another format", envelopeText ("tarnby-update-manifest/2", &validPayloadText, &validSignature), Refusal::notAManifest, notAManifest },
        { "no format", envelopeText (nullptr, &validPayloadText, &validSignature), Refusal::notAManifest, notAManifest },
        { "no payload", envelopeText (ManifestSignature::format, nullptr, &validSignature), Refusal::notAManifest, notAManifest },
        { "a payload that is a number", "{\"format\": \"tarnby-update-manifest/1\", \"payload\": 5, \"signature\": \"" + validSignature + "\"}",
          Refusal::notAManifest, notAManifest },
        { "no signature", envelopeText (ManifestSignature::format, &validPayloadText, nullptr), Refusal::notSigned, "the update list is not signed" },
        { "an empty signature", envelopeText (ManifestSignature::format, &validPayloadText, &empty), Refusal::notSigned, "the update list is not signed" },
        { "an empty payload", envelopeText (ManifestSignature::format, &empty, &validSignature), Refusal::notAManifest,
          "the update list's payload is not base64" },
        { "a payload that is not base64", envelopeText (ManifestSignature::format, &notBase64, &validSignature), Refusal::notAManifest,
          "the update list's payload is not base64" },
        { "a 63-byte signature", withSignatureBytes (shortSignature), Refusal::badSignature, malformed },
        { "a 65-byte signature", withSignatureBytes (longSignature), Refusal::badSignature, malformed },
        { "a signature that is not base64", withSignatureText ("%%%%"), Refusal::badSignature, malformed },
        { "a payload with one byte changed", envelopeText (ManifestSignature::format, &changedPayload, &validSignature), Refusal::badSignature, doesNotVerify },
        { "a signature by another key", envelopeText (ManifestSignature::format, &validPayloadText, &otherSignature), Refusal::badSignature, doesNotVerify },
        { "a signature over the payload alone", envelopeText (ManifestSignature::format, &validPayloadText, &bareSignature), Refusal::badSignature, doesNotVerify },
        { "an unsigned garbage payload is refused for its signature, not read", envelopeText (ManifestSignature::format, &garbage, &garbageBadSignature),
          Refusal::badSignature, doesNotVerify },
        { "a payload that is not JSON", signedRaw ("this is not json"), Refusal::badContent, schema },
        { "a payload that is a JSON array", signedRaw ("[1]"), Refusal::badContent, schema },
        { "schema 2", signedWith ([] (juce::var& p)
                                  {
                                      p.getDynamicObject()->setProperty ("schema", 2);
                                  }),
          Refusal::badContent, schema },
        { "schema as text", signedWith ([] (juce::var& p)
                                        {
                                            p.getDynamicObject()->setProperty ("schema", "1");
                                        }),
          Refusal::badContent, schema },
        { "schema with a fraction", signedWith ([] (juce::var& p)
                                                {
                                                    p.getDynamicObject()->setProperty ("schema", 1.5);
                                                }),
          Refusal::badContent, schema },
        { "upper-case hosts only", signedWith ([=] (juce::var& p)
                                               {
                                                   p.getDynamicObject()->setProperty ("allowed_hosts", upperHosts);
                                               }),
          Refusal::badContent, "the update list names no download hosts" },
        { "no hosts", signedWith ([] (juce::var& p)
                                  {
                                      p.getDynamicObject()->removeProperty ("allowed_hosts");
                                  }),
          Refusal::badContent, "the update list names no download hosts" },
        { "no products", signedWith ([] (juce::var& p)
                                     {
                                         p.getDynamicObject()->removeProperty ("products");
                                     }),
          Refusal::badContent, "the update list has no products" },
        { "products as an array", signedWith ([] (juce::var& p)
                                              {
                                                  p.getDynamicObject()->setProperty ("products", juce::Array<juce::var>());
                                              }),
          Refusal::badContent, "the update list has no products" },
        { "no name", setProduct ("name", ""), Refusal::badContent, "DeEsser: no name or version" },
        { "a version with a suffix", setProduct ("version", "1.0.1-beta"), Refusal::badContent, "DeEsser: no name or version" },
        { "a page on http", setProduct ("page", "http://tarnby.audio/"), Refusal::badContent, "DeEsser: the page is not https" },
        { "no platforms", setProduct ("platforms", "none"), Refusal::badContent, "DeEsser: no platforms" },
        { "an installer on http", setInstaller ("url", "http://downloads.tarnby.audio/a.deb"), Refusal::badContent, notAllowed },
        { "an installer on port 8443", setInstaller ("url", "https://downloads.tarnby.audio:8443/a.deb"), Refusal::badContent, notAllowed },
        { "an installer behind user@", setInstaller ("url", "https://user@downloads.tarnby.audio/a.deb"), Refusal::badContent, notAllowed },
        { "an installer on a foreign host", setInstaller ("url", "https://downloads.example.com/a.deb"), Refusal::badContent, notAllowed },
        { "an upper-case sha256", setInstaller ("sha256", juce::String::repeatedString ("0123456789ABCDEF", 4)), Refusal::badContent, label + ": no sha256" },
        { "a 63-digit sha256", setInstaller ("sha256", juce::String::repeatedString ("a", 63)), Refusal::badContent, label + ": no sha256" },
        { "size 0", setInstaller ("size", 0), Refusal::badContent, label + ": no size" },
        { "size 2^32 + 1", setInstaller ("size", juce::int64 (4294967297)), Refusal::badContent, label + ": no size" },
        { "a negative size", setInstaller ("size", -5), Refusal::badContent, label + ": no size" },
        { "a size with a fraction", setInstaller ("size", 1234.5), Refusal::badContent, label + ": no size" },
        { "a size as text", setInstaller ("size", "1234"), Refusal::badContent, label + ": no size" },
        { "min_os that is not a version", setInstaller ("min_os", "Ventura"), Refusal::badContent, label + ": min_os is not a version" },
        { "a second product at fault", signedWith ([] (juce::var& p)
                                                   {
                                                       // The added product has a name and version but no
                                                       // platforms, so the refusal names its key. Products
                                                       // beyond the first are checked too.
                                                       p["products"].getDynamicObject()->setProperty ("Other", juce::JSON::parse (R"({"name": "Other", "version": "2"})"));
                                                   }),
          Refusal::badContent, "Other: no platforms" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every case opens with the matching public key, so only the text differs between them.
        const auto opened = openManifest (c.text, keys().publicKey);
        EXPECT_EQ (opened.refusal, c.refusal);
        EXPECT_EQ (opened.reason, c.reason);
        // A refusal must carry no partly read data, whichever check failed.
        expectEmpty (opened.manifest);
    }
}

TEST (OpenManifest, AcceptsTheEdgesOfWhatIsAllowed)
{
    struct Case
    {
        const char* what;
        std::function<void (juce::var&)> edit;
        std::function<void (const Manifest&)> check;
    };

    const Case cases[] = {
        { "size 2^32", [] (juce::var& p)
          {
              // Together with the refused 2^32 + 1 and 0 in the previous test, this fixes the
              // accepted size range at 1 to 4294967296 inclusive.
              installerOf (p, "linux-x86_64").setProperty ("size", juce::int64 (4294967296));
          },
          [] (const Manifest& m)
          {
              EXPECT_EQ (m.releases.at ("DeEsser").installers.at ("linux-x86_64").size, juce::int64 (4294967296));
          } },
        { "size 1", [] (juce::var& p)
          {
              installerOf (p, "linux-x86_64").setProperty ("size", 1);
          },
          [] (const Manifest& m)
          {
              EXPECT_EQ (m.releases.at ("DeEsser").installers.at ("linux-x86_64").size, 1);
          } },
        { "empty platforms", [] (juce::var& p)
          {
              // An empty platforms object is accepted, while platforms given as text is refused.
              productOf (p).setProperty ("platforms", new juce::DynamicObject());
          },
          [] (const Manifest& m)
          {
              EXPECT_TRUE (m.releases.at ("DeEsser").installers.empty());
          } },
        { "empty products", [] (juce::var& p)
          {
              // An empty products object is accepted, while a missing products entry or an array
              // is refused.
              p.getDynamicObject()->setProperty ("products", new juce::DynamicObject());
          },
          [] (const Manifest& m)
          {
              EXPECT_TRUE (m.releases.empty());
          } },
        { "upper-case and empty hosts are skipped, the rest kept", [] (juce::var& p)
          {
              juce::var hosts;
              // Entries with capitals, the empty string and the number 7 are all dropped. The
              // remaining hosts keep their order.
              for (const auto* h : { "Mirror.tarnby.audio", "", "downloads.tarnby.audio", "cdn.tarnby.audio" })
                  hosts.append (h);
              hosts.append (7);
              p.getDynamicObject()->setProperty ("allowed_hosts", hosts);
          },
          [] (const Manifest& m)
          {
              EXPECT_EQ (m.allowedHosts, juce::StringArray ("downloads.tarnby.audio", "cdn.tarnby.audio"));
          } },
        { "an installer on port 443 and with an upper-case host", [] (juce::var& p)
          {
              // Port 443 and a host with capitals pass, and the URL is stored exactly as given,
              // not normalised.
              installerOf (p, "linux-x86_64").setProperty ("url", "https://DOWNLOADS.tarnby.audio:443/a.deb");
          },
          [] (const Manifest& m)
          {
              EXPECT_EQ (m.releases.at ("DeEsser").installers.at ("linux-x86_64").url, "https://DOWNLOADS.tarnby.audio:443/a.deb");
          } },
        { "no page and no notes", [] (juce::var& p)
          {
              productOf (p).removeProperty ("page");
              productOf (p).removeProperty ("notes");
          },
          [] (const Manifest& m)
          {
              EXPECT_TRUE (m.releases.at ("DeEsser").page.isEmpty() && m.releases.at ("DeEsser").notes.isEmpty());
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // ASSERT_EQ returns from the whole test body, so a refused case stops the cases after it.
        const auto opened = openManifest (signedWith (c.edit), keys().publicKey);
        ASSERT_EQ (opened.refusal, Refusal::none) << opened.reason;
        c.check (opened.manifest);
    }
}

TEST (OpenManifest, ReadsOnlyWhatWasSignedWithTheKeyItIsGiven)
{
    // One envelope is opened with three keys, so only the key decides the outcome.
    const auto envelope = signedWith ([] (juce::var&)
                                      {
                                      });
    EXPECT_EQ (openManifest (envelope, keys().publicKey).refusal, Refusal::none);

    const TestKeys other;
    EXPECT_EQ (openManifest (envelope, other.publicKey).refusal, Refusal::badSignature);

    // The key compiled into the plug-in is not a test key.
    EXPECT_EQ (openManifest (envelope, UpdateChecker::signingKey()).refusal, Refusal::badSignature);
}

TEST (OpenManifest, RefusesHostileJsonBeforeParsingIt)
{
    // Deep nesting would overflow the parser's stack and long digit runs overflow
    // its integer reading; both arrive before any signature is checked.
    const auto deep = juce::String::repeatedString ("[", 200000);
    // The payload here is a 30-digit number, far past 64 bits. It must be refused before the
    // parser reads it.
    const auto longNumber = "{\"format\": \"tarnby-update-manifest/1\", \"payload\": 123456789012345678901234567890}";

    // 200000 open brackets are refused with the envelope reason before any parsing or signature
    // check.
    EXPECT_EQ (openManifest (deep, keys().publicKey).reason, "not a Tarnby update manifest");
    EXPECT_EQ (openManifest (longNumber, keys().publicKey).reason, "not a Tarnby update manifest");

    // A minus sign before another character: the parser takes that character for
    // the first digit, so 18 digits after it overflow.
    EXPECT_EQ (openManifest ("[-\x05"
                             "222222222222222222]",
                             keys().publicKey)
                   .reason,
               "not a Tarnby update manifest");

    // The nested brackets sit inside a correctly signed payload. The failure is reported as bad
    // content with the schema reason, after the signature has passed.
    const auto deepPayload = signedEnvelope ("{\"schema\": 1, \"x\": " + juce::String::repeatedString ("[", 100000) + "}", keys());
    EXPECT_EQ (openManifest (deepPayload, keys().publicKey).reason, "unknown update list schema");
}

TEST (JsonGuard, PassesWhatTheParserReadsSafelyOnly)
{
    struct Case
    {
        const char* text;
        bool safe;
    };

    const Case cases[] {
        { "{\"a\": [-1, - 12, -0.5e-3, 123456789012345678]}", true },
        { "[1234567890123456789]", false },                 // past 64 bits
        { "[\"-x\", '-', \"1234567890123456789\"]", true }, // in strings
        { "[-\x05"
          "222222222222222222]",
          false },
        { "[- x]", false },
        { "[-]", false },
        { "-", false },
        { "[-\xc3\xa9"
          "1]",
          false },
        { "{\"a\": \"\\\"\", \"b\": -y}", false }, // an escaped quote does not end the string
    };

    // The text is built from UTF-8, so the escaped bytes in the table reach the guard as the
    // characters they encode.
    for (const auto& c : cases)
        EXPECT_EQ (tarnby::update::JsonGuard::isSafeToParse (juce::String (juce::CharPointer_UTF8 (c.text))), c.safe) << c.text;
}

TEST (UrlAllowed, OnlyHttpsOnAnAllowedHostWithoutTricks)
{
    // With these two hosts, the cases show the rules: exactly lower-case https; no port, or port
    // 443; no user part; whole-host comparison ignoring case; no percent-escapes, spaces or
    // control characters anywhere.
    const juce::StringArray hosts ("downloads.tarnby.audio", "cdn.tarnby.audio");

    struct Case
    {
        const char* url;
        bool allowed;
    };
    // A query or fragment with no path is allowed. An allowed host used as a prefix of a longer
    // host, or a parent domain of one, is refused.
    const Case cases[] = {
        { "https://downloads.tarnby.audio/a.deb", true },
        { "https://cdn.tarnby.audio/a/b/c.pkg?x=1#y", true },
        { "https://downloads.tarnby.audio:443/a.deb", true },
        { "https://Downloads.Tarnby.Audio/a.deb", true },
        { "https://downloads.tarnby.audio", true },
        { "https://downloads.tarnby.audio?x", true },
        { "http://downloads.tarnby.audio/a.deb", false },
        { "HTTPS://downloads.tarnby.audio/a.deb", false },
        { "ftp://downloads.tarnby.audio/a.deb", false },
        { "https://downloads.tarnby.audio:8443/a.deb", false },
        { "https://downloads.tarnby.audio:/a.deb", false },
        { "https://downloads.tarnby.audio:44a/a.deb", false },
        { "https://user@downloads.tarnby.audio/a.deb", false },
        { "https://downloads.tarnby.audio@evil.example/a.deb", false },
        { "https://evil.example\\@downloads.tarnby.audio/a.deb", false },
        { "https://downloads%2etarnby.audio/a.deb", false },
        { "https://downloads.tarnby.audio /a.deb", false },
        { "https://downloads.tarnby.audio/a b.deb", false },
        { "https://downloads.tarnby.audio/a.deb\r\nX: y", false },
        { "https://downloads.tarnby.audio/a\t.deb", false },
        { "https://downloads.tarnby.audio.evil.example/a.deb", false },
        { "https://tarnby.audio/a.deb", false },
        { "https:///a.deb", false },
        { "https://:443/a.deb", false },
        { "https://", false },
        { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (urlAllowed (c.url, hosts), c.allowed) << c.url;

    // With an empty host list, every URL is refused.
    EXPECT_FALSE (urlAllowed ("https://downloads.tarnby.audio/a.deb", {}));
}

TEST (UrlAllowed, TheListsOwnAddressMustBeHttpsAndWellFormed)
{
    struct Case
    {
        const char* url;
        bool allowed;
    };
    // The list address follows the same https, port and user rules, but without a caller-supplied
    // host list.
    const Case cases[] = {
        { "https://downloads.tarnby.audio/updates/manifest.json", true },
        { "https://Downloads.Tarnby.Audio/updates/manifest.json", true },
        { "https://downloads.tarnby.audio:443/updates/manifest.json", true },
        { "http://downloads.tarnby.audio/updates/manifest.json", false },
        { "https://downloads.tarnby.audio:8443/updates/manifest.json", false },
        { "https://me@downloads.tarnby.audio/updates/manifest.json", false },
        { "https:///updates/manifest.json", false },
        { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UpdateChecker::urlAllowedForManifest (c.url), c.allowed) << c.url;

    // The built-in default address must pass the checker's own rule.
    EXPECT_TRUE (UpdateChecker::urlAllowedForManifest (UpdateChecker::defaultListAddress()));
    EXPECT_TRUE (UpdateChecker::defaultListAddress().endsWith ("/updates/manifest.json"));
}

TEST (CoreDetail, Hex64AndRefuse)
{
    // isHex64 wants exactly 64 lowercase hex digits. One character fewer or more, an upper-case
    // letter, or a non-hex letter all fail, and so does empty text.
    const auto hex = juce::String::repeatedString ("0123456789abcdef", 4);
    EXPECT_TRUE (core_detail::isHex64 (hex));
    EXPECT_FALSE (core_detail::isHex64 (hex.substring (1)));
    EXPECT_FALSE (core_detail::isHex64 (hex + "0"));
    EXPECT_FALSE (core_detail::isHex64 (hex.replaceCharacter ('a', 'A')));
    EXPECT_FALSE (core_detail::isHex64 (hex.replaceCharacter ('a', 'g')));
    EXPECT_FALSE (core_detail::isHex64 ({}));

    // refuse pairs the given refusal and reason with an empty manifest.
    const auto refused = core_detail::refuse (Refusal::badContent, "why");
    EXPECT_EQ (refused.refusal, Refusal::badContent);
    EXPECT_EQ (refused.reason, "why");
    expectEmpty (refused.manifest);
}

TEST (CoreDetail, BrokenUtf8IsNoText)
{
    const char truncated[] = { '{', '"', 'a', '"', ':', static_cast<char> (0xf0) };
    // A valid prefix followed by a broken UTF-8 sequence yields empty text, not the readable
    // prefix.
    EXPECT_TRUE (core_detail::textFromUtf8 (truncated, sizeof (truncated)).isEmpty());

    const char good[] = "{\"n\": \"caf\xc3\xa9\"}";
    // The length leaves out the terminating null, so exactly the JSON bytes are converted.
    EXPECT_EQ (core_detail::textFromUtf8 (good, sizeof (good) - 1), juce::String (juce::CharPointer_UTF8 (good)));
}
