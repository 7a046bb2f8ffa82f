/*
 * Drives the update-list reader with raw fuzz input and aborts on any broken promise. run uses the
 * first byte's low bit to pick a path: even opens the rest as an envelope text, and odd signs the
 * rest with the fuzzer's fixed key through envelopeFor. The odd path gets past the signature so
 * that the content checks are reached. Every accepted list goes through checkAccepted, and
 * accepted envelopes are also verified again with libsodium.
 */
#include "fuzz/ManifestFuzzer.h"
#include "update/ManifestReader.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>

namespace testsupport
{

namespace
{

using namespace tarnby::update;

// Prints the broken promise and aborts, so libFuzzer records the input as a crash.
void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "update list fuzz: %s\n", what);
        std::abort();
    }
}

/** Whether the envelope's payload and signature verify, checked with libsodium
    directly rather than through the reader. */
bool verifiesIndependently (const juce::String& text, const ManifestSignature::PublicKey& key)
{
    const auto envelope = juce::JSON::parse (text);
    juce::MemoryOutputStream payload, signature;

    // A missing member reads as an empty string. A signature that decodes to any length other than
    // crypto_sign_BYTES is refused here, before libsodium sees it.
    if (! juce::Base64::convertFromBase64 (payload, envelope["payload"].toString())
        || ! juce::Base64::convertFromBase64 (signature, envelope["signature"].toString()) || signature.getDataSize() != crypto_sign_BYTES)
        return false;

    // Rebuilds the signed bytes by hand, the format line and then the raw payload, so an
    // acceptance is judged by libsodium and not by the reader's own message builder.
    juce::MemoryOutputStream message;
    message << "tarnby-update-manifest/1\n";
    message.write (payload.getData(), payload.getDataSize());
    return crypto_sign_verify_detached (static_cast<const unsigned char*> (signature.getData()),
                                        static_cast<const unsigned char*> (message.getData()), message.getDataSize(), key.data())
        == 0;
}

void checkAccepted (const Opened& opened)
{
    const auto& m = opened.manifest;
    require (opened.reason.isEmpty(), "an accepted list with a reason");
    require (! m.allowedHosts.isEmpty(), "an accepted list without hosts");

    for (const auto& host : m.allowedHosts)
        require (host.isNotEmpty() && host == host.toLowerCase(), "a host that is empty or not lower case");

    for (const auto& [key, release] : m.releases)
    {
        // Each release must sit in the map under its own id, so a lookup by key and the release's
        // id never disagree.
        require (key == release.id && release.name.isNotEmpty(), "a release without its key or name");
        require (! release.version.parts.empty() && release.version.parts.size() <= 4, "a version outside one to four parts");
        require (release.page.isEmpty() || release.page.startsWith ("https://"), "a page that is not https");

        for (const auto& [platform, installer] : release.installers)
        {
            require (urlAllowed (installer.url, m.allowedHosts), "an installer address that is not allowed");
            // Sizes run from 1 byte to 2^32 bytes (4294967296) inclusive.
            require (installer.size >= 1 && installer.size <= (juce::int64 (1) << 32), "an installer size out of range");
            require (core_detail::isHex64 (installer.sha256), "an installer digest that is not 64 hex digits");
            require (installer.minOs.isEmpty() || Version::parse (installer.minOs).has_value(), "a min_os that is not a version");
        }
    }
}

} // namespace

ManifestFuzzer::ManifestFuzzer()
{
    // The constructor must start libsodium before it derives any key or signs anything.
    require (sodium_init() >= 0, "libsodium did not start");

    // A fixed key, so that a crash found once can be replayed.
    unsigned char seed[crypto_sign_SEEDBYTES];
    std::fill (std::begin (seed), std::end (seed), static_cast<unsigned char> (0x42));
    crypto_sign_seed_keypair (publicKey.data(), secretKey, seed);
}

juce::String ManifestFuzzer::envelopeFor (const juce::MemoryBlock& payload) const
{
    const auto message = ManifestSignature::signedMessage (payload);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached (signature, nullptr, static_cast<const unsigned char*> (message.getData()), message.getSize(), secretKey);

    return "{\"format\": \"tarnby-update-manifest/1\", \"payload\": \"" + juce::Base64::toBase64 (payload.getData(), payload.getSize())
         + "\", \"signature\": \"" + juce::Base64::toBase64 (signature, sizeof (signature)) + "\"}";
}

void ManifestFuzzer::run (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;

    // The first byte only picks the path, and the rest is capped at 1 MiB (1048576 bytes). A
    // 5-byte input therefore gives a 4-byte block.
    const juce::MemoryBlock rest (data + 1, std::min<std::size_t> (size - 1, 1u << 20));

    if ((data[0] & 1) == 0)
        checkEnvelope (core_detail::textFromUtf8 (rest.getData(), rest.getSize()));
    else
        checkSignedPayload (rest);
}

void ManifestFuzzer::checkEnvelope (const juce::String& text)
{
    const auto opened = openManifest (text, publicKey);

    if (opened.refusal == Refusal::none)
    {
        // An accepted envelope must also pass the independent check, so a reader that skips its
        // verification or builds the message differently is caught.
        require (verifiesIndependently (text, publicKey), "a list accepted without a valid signature");
        checkAccepted (opened);
        ++accepted;
    }
    else
    {
        // A refusal must explain itself and carry no partial list: no releases and no hosts may
        // leak out of a rejected envelope.
        require (opened.reason.isNotEmpty(), "a refusal without a reason");
        require (opened.manifest.releases.empty() && opened.manifest.allowedHosts.isEmpty(), "a refusal with content");
    }
}

void ManifestFuzzer::checkSignedPayload (const juce::MemoryBlock& payload)
{
    const auto envelope = envelopeFor (payload);
    const auto opened = openManifest (envelope, publicKey);

    // A payload signed with the right key may only be refused for what it says. An empty payload
    // is left out of this check, so its refusal may be of any kind.
    if (payload.getSize() > 0)
        require (opened.refusal == Refusal::none || opened.refusal == Refusal::badContent, "a correctly signed payload refused for its signature");

    if (opened.refusal == Refusal::none)
    {
        checkAccepted (opened);
        ++accepted;
    }

    // The same payload under any other key is never accepted.
    static const auto otherKey = []
    {
        // Made once per process from a fresh key pair. The secret half is thrown away because only
        // the public key is needed to try the envelope.
        ManifestSignature::PublicKey key {};
        unsigned char sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair (key.data(), sk);
        return key;
    }();

    require (openManifest (envelope, otherKey).refusal != Refusal::none, "a list accepted under another key");
}

} // namespace testsupport
