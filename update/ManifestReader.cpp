/*
 * Turns the text of an update list into a Manifest, or into a refusal with a reason. The list is a
 * JSON envelope holding a format, a base64 payload and a base64 signature. The payload's bytes are
 * verified against the public key before they are parsed, and only then are the schema, allowed
 * hosts and products read. Each product passes through readRelease, and each installer URL through
 * urlAllowed, against the hosts that the same signed payload names. The first problem found
 * refuses the whole list, and nothing partial is returned.
 */
#include "update/ManifestReader.h"
#include "update/JsonGuard.h"

namespace tarnby::update
{

namespace core_detail
{

Opened refuse (Refusal refusal, const juce::String& reason)
{
    Opened opened;
    opened.refusal = refusal;
    opened.reason = reason;
    return opened;
}

bool isHex64 (const juce::String& text)
{
    // Only lower-case digits pass, so an upper-case digest is refused rather than normalised.
    return text.length() == 64 && text.containsOnly ("0123456789abcdef");
}

juce::String textFromUtf8 (const void* data, size_t size)
{
    // Empty or ill-formed UTF-8 gives an empty string, which yields no object.
    if (size == 0 || ! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (data), static_cast<int> (size)))
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (data), static_cast<int> (size));
}

} // namespace core_detail

namespace
{

/** A JSON object parsed from text, or a void var when the text is not one (or is
    not safe to hand to the parser). */
juce::var parseObject (const juce::String& text)
{
    // The guard runs on both the envelope and the signed payload before either reaches the parser.
    if (! JsonGuard::isSafeToParse (text))
        return {};

    juce::var parsed;

    if (juce::JSON::parse (text, parsed).failed() || parsed.getDynamicObject() == nullptr)
        return {};

    return parsed;
}

bool isInteger (const juce::var& v)
{
    // Only integers count, so a size or schema written as 1.0 or "1" is refused.
    return v.isInt() || v.isInt64();
}

juce::String textOf (const juce::var& object, const char* key)
{
    const auto& v = object[key];
    // A missing key or a value that is not a string reads as empty, and the callers treat empty as
    // absent.
    return v.isString() ? v.toString() : juce::String();
}

/** Reads one product; an empty text when it passes, else the refusal's reason. */
juce::String readRelease (const juce::String& key, const juce::var& product, const juce::StringArray& hosts, Release& release)
{
    release.id = key;
    release.name = textOf (product, "name");
    release.notes = textOf (product, "notes");
    release.page = textOf (product, "page");
    const auto version = Version::parse (textOf (product, "version"));

    // The version must parse and the name must not be empty. Notes are optional.
    if (release.name.isEmpty() || ! version.has_value())
        return key + ": no name or version";

    release.version = *version;

    // The page is optional, but when it is given it must be https.
    if (release.page.isNotEmpty() && ! release.page.startsWith ("https://"))
        return key + ": the page is not https";

    auto* platforms = product["platforms"].getDynamicObject();

    if (platforms == nullptr)
        return key + ": no platforms";

    for (const auto& platform : platforms->getProperties())
    {
        const auto label = key + " " + platform.name.toString();
        const auto& entry = platform.value;
        Installer installer;
        installer.url = textOf (entry, "url");
        installer.sha256 = textOf (entry, "sha256");
        installer.minOs = textOf (entry, "min_os");

        // The hosts come from the same signed payload, so an installer can only point where that
        // list allows.
        if (! urlAllowed (installer.url, hosts))
            return label + ": the installer is not https on an allowed host";

        const auto& size = entry["size"];
        installer.size = isInteger (size) ? static_cast<juce::int64> (size) : 0;

        // Sizes from 1 byte up to 1 << 32 (4294967296) bytes pass. A missing or non-integer size
        // reads as 0 and fails here.
        if (installer.size < 1 || installer.size > (juce::int64 (1) << 32))
            return label + ": no size";

        if (! core_detail::isHex64 (installer.sha256))
            return label + ": no sha256";

        if (installer.minOs.isNotEmpty() && ! Version::parse (installer.minOs).has_value())
            return label + ": min_os is not a version";

        release.installers[platform.name.toString()] = installer;
    }

    return {};
}

} // namespace

Opened openManifest (const juce::String& text, const ManifestSignature::PublicKey& publicKey)
{
    using core_detail::refuse;
    const juce::String notAManifest ("not a Tarnby update manifest");

    const auto envelope = parseObject (text);

    // The format must match exactly and the payload must be a string. Anything else is not treated
    // as an update list at all.
    if (envelope.isVoid() || ! envelope["format"].isString() || envelope["format"].toString() != ManifestSignature::format
        || ! envelope["payload"].isString())
        return refuse (Refusal::notAManifest, notAManifest);

    // An absent or empty signature is reported as unsigned, which is kept apart from a signature
    // that is present but bad.
    const auto signatureText = envelope.getDynamicObject()->hasProperty ("signature") ? envelope["signature"].toString()
                                                                                      : juce::String();

    if (signatureText.isEmpty())
        return refuse (Refusal::notSigned, "the update list is not signed");

    const auto payloadText = envelope["payload"].toString();
    juce::MemoryOutputStream payloadBytes;

    if (payloadText.isEmpty() || ! juce::Base64::convertFromBase64 (payloadBytes, payloadText) || payloadBytes.getDataSize() == 0)
        return refuse (Refusal::notAManifest, "the update list's payload is not base64");

    juce::MemoryOutputStream signatureBytes;

    // Only exactly 64 decoded bytes go on to verification.
    if (! juce::Base64::convertFromBase64 (signatureBytes, signatureText) || signatureBytes.getDataSize() != 64)
        return refuse (Refusal::badSignature, "the update list's signature is malformed");

    const auto payload = payloadBytes.getMemoryBlock();

    // The signature covers the decoded payload bytes, not the base64 text, and it is checked
    // before anything in those bytes is parsed.
    if (! ManifestSignature::verify (payload, signatureBytes.getMemoryBlock(), publicKey))
        return refuse (Refusal::badSignature, "the update list's signature does not verify");

    // Signed by us from here on; still read defensively, a signing mistake must
    // not crash anyone's session.
    const auto content = parseObject (core_detail::textFromUtf8 (payload.getData(), payload.getSize()));
    const auto& schema = content["schema"];

    // Only schema 1 is read. Any other number, or a missing or non-integer schema, refuses the
    // list.
    if (content.isVoid() || ! isInteger (schema) || static_cast<juce::int64> (schema) != 1)
        return refuse (Refusal::badContent, "unknown update list schema");

    Opened opened;
    auto& manifest = opened.manifest;
    manifest.issued = textOf (content, "issued");

    // Hosts that are not strings, are empty, or contain upper-case letters are dropped, because
    // urlAllowed compares against a lower-cased host. "Example.com", for example, could never
    // match.
    if (const auto* hosts = content["allowed_hosts"].getArray())
        for (const auto& host : *hosts)
            if (host.isString() && host.toString().isNotEmpty() && host.toString() == host.toString().toLowerCase())
                manifest.allowedHosts.add (host.toString());

    // Without any usable host, no installer URL could pass, so the list is refused here.
    if (manifest.allowedHosts.isEmpty())
        return refuse (Refusal::badContent, "the update list names no download hosts");

    auto* products = content["products"].getDynamicObject();

    if (products == nullptr)
        return refuse (Refusal::badContent, "the update list has no products");

    // A single bad product refuses the whole list.
    for (const auto& product : products->getProperties())
    {
        Release release;
        const auto reason = readRelease (product.name.toString(), product.value, manifest.allowedHosts, release);

        if (reason.isNotEmpty())
            return refuse (Refusal::badContent, reason);

        manifest.releases[release.id] = release;
    }

    return opened;
}

bool urlAllowed (const juce::String& url, const juce::StringArray& hosts)
{
    if (! url.startsWith ("https://"))
        return false;

    auto authority = url.fromFirstOccurrenceOf ("://", false, false);
    authority = authority.upToFirstOccurrenceOf ("/", false, false);
    authority = authority.upToFirstOccurrenceOf ("?", false, false);
    authority = authority.upToFirstOccurrenceOf ("#", false, false);

    // An '@' would let user information come before the host, so it is refused together with
    // backslash, space and percent signs.
    if (authority.isEmpty() || authority.containsAnyOf ("@\\ %"))
        return false;

    // Whitespace anywhere in the URL is refused, including after the authority.
    if (url.containsAnyOf ("\r\n\t "))
        return false;

    auto host = authority.toLowerCase();
    juce::String port;

    if (host.containsChar (':'))
    {
        port = host.fromLastOccurrenceOf (":", false, false);
        host = host.upToLastOccurrenceOf (":", false, false);

        if (port.isEmpty() || ! port.containsOnly ("0123456789"))
            return false;
    }

    // Only the https default port passes, whether written or implied. The host must equal a listed
    // host exactly, so a subdomain of a listed host is refused.
    return (port.isEmpty() || port == "443") && host.isNotEmpty() && hosts.contains (host);
}

} // namespace tarnby::update
