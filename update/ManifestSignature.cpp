/*
 * Builds the exact bytes an update list's signature covers and checks a detached Ed25519 signature
 * over them with libsodium. verify rebuilds the message with signedMessage, so the signer and the
 * checker must use the same format prefix and line feed.
 */
#include "update/ManifestSignature.h"

#include <sodium.h>

namespace tarnby::update::ManifestSignature
{

juce::MemoryBlock signedMessage (const juce::MemoryBlock& payload)
{
    juce::MemoryOutputStream out;
    out.write (format, std::strlen (format));
    out.writeByte ('\n');
    out.write (payload.getData(), payload.getSize());
    return out.getMemoryBlock();
}

bool verify (const juce::MemoryBlock& payload, const juce::MemoryBlock& signature, const PublicKey& publicKey)
{
    // A signature of any other length is refused before libsodium is called, because
    // crypto_sign_verify_detached reads exactly crypto_sign_BYTES from the pointer it is given.
    if (signature.getSize() != crypto_sign_BYTES)
        return false;

    // Idempotent and thread-safe; picks the library's fastest implementations.
    if (sodium_init() < 0)
        return false;

    const auto message = signedMessage (payload);
    return crypto_sign_verify_detached (static_cast<const unsigned char*> (signature.getData()),
                                        static_cast<const unsigned char*> (message.getData()),
                                        message.getSize(), publicKey.data())
        == 0;
}

} // namespace tarnby::update::ManifestSignature
