#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace tarnby::update
{

/** The Ed25519 signature of an update list (RFC 8032, through libsodium). What is
    signed is the format name, a line feed and the payload bytes, so that a
    signature can never be replayed as one over another kind of document. */
namespace ManifestSignature
{

inline constexpr const char* format = "tarnby-update-manifest/1";

using PublicKey = std::array<unsigned char, 32>;

/** The bytes that are signed for a payload. */
juce::MemoryBlock signedMessage (const juce::MemoryBlock& payload);

/** True when signature (64 bytes) is a valid signature of signedMessage (payload)
    by the holder of publicKey. */
bool verify (const juce::MemoryBlock& payload, const juce::MemoryBlock& signature, const PublicKey& publicKey);

} // namespace ManifestSignature

} // namespace tarnby::update
