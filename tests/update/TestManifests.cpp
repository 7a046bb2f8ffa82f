/*
 * Builds signed manifest envelopes for the tests with libsodium. Each TestKeys object makes its
 * own Ed25519 key pair. signatureOf signs the message ManifestSignature::signedMessage builds from
 * the payload, while rawSignatureOf signs the given bytes as they are. envelopeText writes the
 * JSON envelope and leaves out any field passed as null; signedEnvelope chains utf8, base64 and
 * signatureOf to produce an envelope that verifies. validPayload parses a fixed payload that the
 * reader accepts, and productOf and installerOf return references into it for in-place edits.
 */
#include "update/TestManifests.h"

#include <sodium.h>

namespace testsupport
{

TestKeys::TestKeys()
{
    // libsodium must be initialised before use. A negative result means it cannot run, so the
    // process aborts.
    if (sodium_init() < 0)
        std::abort();

    // The secret key buffer is sized before crypto_sign_keypair writes into it.
    secretKey.setSize (crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair (publicKey.data(), static_cast<unsigned char*> (secretKey.getData()));
}

juce::MemoryBlock TestKeys::signatureOf (const juce::MemoryBlock& payload) const
{
    return rawSignatureOf (tarnby::update::ManifestSignature::signedMessage (payload));
}

juce::MemoryBlock TestKeys::rawSignatureOf (const juce::MemoryBlock& message) const
{
    juce::MemoryBlock signature (crypto_sign_BYTES);
    // The length output is null because a detached signature is always crypto_sign_BYTES long.
    crypto_sign_detached (static_cast<unsigned char*> (signature.getData()), nullptr,
                          static_cast<const unsigned char*> (message.getData()), message.getSize(),
                          static_cast<const unsigned char*> (secretKey.getData()));
    return signature;
}

juce::String envelopeText (const char* format, const juce::String* payloadBase64, const juce::String* signatureBase64)
{
    // The var made below takes ownership of this object through its reference count.
    auto* envelope = new juce::DynamicObject();

    if (format != nullptr)
        envelope->setProperty ("format", format);

    if (payloadBase64 != nullptr)
        envelope->setProperty ("payload", *payloadBase64);

    if (signatureBase64 != nullptr)
        envelope->setProperty ("signature", *signatureBase64);

    return toJson (juce::var (envelope));
}

juce::String signedEnvelope (const juce::String& payload, const TestKeys& keys)
{
    const auto bytes = utf8 (payload);
    const auto payloadText = base64 (bytes);
    const auto signatureText = base64 (keys.signatureOf (bytes));
    return envelopeText (tarnby::update::ManifestSignature::format, &payloadText, &signatureText);
}

juce::String base64 (const juce::MemoryBlock& bytes)
{
    return juce::Base64::toBase64 (bytes.getData(), bytes.getSize());
}

juce::MemoryBlock utf8 (const juce::String& text)
{
    // The byte count leaves out the terminating null.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

juce::var validPayload()
{
    // 64 lowercase hex digits, substituted for each DIGEST placeholder before parsing.
    const juce::String digest = juce::String::repeatedString ("0123456789abcdef", 4);
    const juce::String text = R"({
        "schema": 1,
        "issued": "2026-12-01T10:00:00Z",
        "allowed_hosts": ["downloads.tarnby.audio"],
        "products": {
            "DeEsser": {
                "name": "Hushlet De-Esser",
                "version": "1.0.1",
                "notes": "Smoother release on fast speech.",
                "page": "https://tarnby.audio/hushlet-de-esser",
                "platforms": {
                    "linux-x86_64": { "url": "https://downloads.tarnby.audio/DeEsser-1.0.1-linux-x86_64.deb", "size": 1234, "sha256": "DIGEST" },
                    "mac-universal": { "url": "https://downloads.tarnby.audio/DeEsser-1.0.1.pkg", "size": 5678, "sha256": "DIGEST", "min_os": "11.0" }
                }
            }
        }
    })";

    // Each call parses anew, so callers get independent objects to edit.
    return juce::JSON::parse (text.replace ("DIGEST", digest));
}

juce::DynamicObject& productOf (juce::var& payload)
{
    // Requires the payload to still hold the product as an object; any other shape leaves nothing
    // to dereference.
    return *payload["products"]["DeEsser"].getDynamicObject();
}

juce::DynamicObject& installerOf (juce::var& payload, const juce::String& platform)
{
    return *productOf (payload).getProperty ("platforms")[juce::Identifier (platform)].getDynamicObject();
}

juce::String toJson (const juce::var& value)
{
    // Passing true writes the JSON on a single line.
    return juce::JSON::toString (value, true);
}

} // namespace testsupport
