// Signs update lists for the plug-in's update checker.
//
//   HushletUpdateSigner keygen <secret-key-file>
//       Makes an Ed25519 key pair. The secret key is written to the file
//       (readable by its owner only, never overwritten); the public key is
//       printed in Base64 and as the C++ bytes for UpdateChecker::signingKey().
//   HushletUpdateSigner sign <secret-key-file> <payload.json> <envelope.json>
//       Signs the payload's bytes exactly as they are and writes the envelope.
//       The envelope is read back with the plug-in's own reader before it is
//       written, so a list the plug-in would refuse is never published.
//   HushletUpdateSigner verify <envelope.json> [public-key-base64]
//       Reads an envelope as the plug-in does, with the compiled-in key or the
//       given one, and prints the releases or the refusal.
//
// The secret key file holds the 64-byte libsodium secret key in Base64.

#include "update/ManifestReader.h"
#include "update/ManifestSignature.h"
#include "update/UpdateChecker.h"

#include <juce_core/juce_core.h>
#include <sodium.h>

#include <iostream>
#include <sys/stat.h>

namespace
{

using namespace tarnby::update;

int fail (const juce::String& message)
{
    std::cerr << message << "\n";
    return 1;
}

juce::File argFile (const char* path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (juce::CharPointer_UTF8 (path)));
}

juce::String base64Of (const void* data, size_t size)
{
    return juce::Base64::toBase64 (data, size);
}

juce::MemoryBlock fromBase64 (const juce::String& text)
{
    juce::MemoryOutputStream out;
    return juce::Base64::convertFromBase64 (out, text.trim()) ? out.getMemoryBlock() : juce::MemoryBlock();
}

void printPublicKey (const unsigned char* key)
{
    std::cout << "public key (Base64): " << base64Of (key, crypto_sign_PUBLICKEYBYTES) << "\n"
              << "public key (C++):    ";

    for (size_t i = 0; i < crypto_sign_PUBLICKEYBYTES; ++i)
        std::cout << (i > 0 ? ", " : "") << "0x" << juce::String::toHexString (key[i]).paddedLeft ('0', 2);

    std::cout << "\n";
}

int keygen (const juce::File& secretFile)
{
    if (secretFile.exists())
        return fail ("refusing to overwrite " + secretFile.getFullPathName());

    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair (pk, sk);
    const auto text = base64Of (sk, sizeof (sk)) + "\n";
    sodium_memzero (sk, sizeof (sk));

    // Created with owner-only permissions before a byte is written to it.
    const auto path = secretFile.getFullPathName().toStdString();
    const auto previous = umask (077);
    const bool written = secretFile.replaceWithText (text, false, false, "\n");
    umask (previous);
    chmod (path.c_str(), 0600);

    if (! written)
        return fail ("could not write " + secretFile.getFullPathName());

    std::cout << "secret key written to " << secretFile.getFullPathName() << " (keep it offline)\n";
    printPublicKey (pk);
    return 0;
}

int sign (const juce::File& secretFile, const juce::File& payloadFile, const juce::File& envelopeFile)
{
    auto sk = fromBase64 (secretFile.loadFileAsString());

    if (sk.getSize() != crypto_sign_SECRETKEYBYTES)
        return fail ("not a secret key file: " + secretFile.getFullPathName());

    juce::MemoryBlock payload;

    if (! payloadFile.loadFileAsData (payload) || payload.getSize() == 0)
        return fail ("cannot read " + payloadFile.getFullPathName());

    const auto message = ManifestSignature::signedMessage (payload);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached (signature, nullptr, static_cast<const unsigned char*> (message.getData()), message.getSize(),
                          static_cast<const unsigned char*> (sk.getData()));

    ManifestSignature::PublicKey publicKey {};
    crypto_sign_ed25519_sk_to_pk (publicKey.data(), static_cast<const unsigned char*> (sk.getData()));
    sodium_memzero (sk.getData(), sk.getSize());

    auto* envelope = new juce::DynamicObject();
    envelope->setProperty ("format", ManifestSignature::format);
    envelope->setProperty ("payload", base64Of (payload.getData(), payload.getSize()));
    envelope->setProperty ("signature", base64Of (signature, sizeof (signature)));
    const auto text = juce::JSON::toString (juce::var (envelope)) + "\n";

    const auto opened = openManifest (text, publicKey);

    if (opened.refusal != Refusal::none)
        return fail ("the plug-in would refuse this list: " + opened.reason);

    if (publicKey != UpdateChecker::signingKey())
        std::cerr << "note: this key is not the one compiled into the plug-in\n";

    if (! envelopeFile.replaceWithText (text, false, false, "\n"))
        return fail ("cannot write " + envelopeFile.getFullPathName());

    std::cout << "signed " << payloadFile.getFullPathName() << " into " << envelopeFile.getFullPathName() << "\n";
    return 0;
}

int verify (const juce::File& envelopeFile, const juce::String& keyText)
{
    auto publicKey = UpdateChecker::signingKey();

    if (keyText.isNotEmpty())
    {
        const auto key = fromBase64 (keyText);

        if (key.getSize() != publicKey.size())
            return fail ("not a public key: " + keyText);

        std::memcpy (publicKey.data(), key.getData(), publicKey.size());
    }

    juce::MemoryBlock bytes;

    if (! envelopeFile.loadFileAsData (bytes))
        return fail ("cannot read " + envelopeFile.getFullPathName());

    const auto opened = openManifest (core_detail::textFromUtf8 (bytes.getData(), bytes.getSize()), publicKey);

    if (opened.refusal != Refusal::none)
        return fail ("refused: " + opened.reason);

    const auto& manifest = opened.manifest;
    std::cout << "verified; issued " << manifest.issued << "; hosts " << manifest.allowedHosts.joinIntoString (", ") << "\n";

    for (const auto& [key, release] : manifest.releases)
    {
        std::cout << key << ": " << release.name << " " << release.version.toString() << "\n";

        for (const auto& [platform, installer] : release.installers)
            std::cout << "  " << platform << ": " << installer.url << " (" << installer.size << " bytes, sha256 "
                      << installer.sha256 << (installer.minOs.isNotEmpty() ? ", min_os " + installer.minOs : juce::String()) << ")\n";
    }

    return 0;
}

} // namespace

int main (int argc, char** argv)
{
    if (sodium_init() < 0)
        return fail ("libsodium could not start");

    const juce::String command (argc > 1 ? argv[1] : "");

    if (command == "keygen" && argc == 3)
        return keygen (argFile (argv[2]));

    if (command == "sign" && argc == 5)
        return sign (argFile (argv[2]), argFile (argv[3]), argFile (argv[4]));

    if (command == "verify" && (argc == 3 || argc == 4))
        return verify (argFile (argv[2]), argc == 4 ? juce::String (argv[3]) : juce::String());

    std::cerr << "usage: HushletUpdateSigner keygen <secret-key-file>\n"
                 "       HushletUpdateSigner sign <secret-key-file> <payload.json> <envelope.json>\n"
                 "       HushletUpdateSigner verify <envelope.json> [public-key-base64]\n";
    return 2;
}
