#pragma once

#include "update/ManifestSignature.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace testsupport
{

/** Hands arbitrary bytes to the update-list reader, two ways: as the envelope
    itself (the first byte even), and as a payload that the fuzzer signs with its
    own key (odd), so that the reader's content checks are reached too. Checks
    that nothing is accepted whose signature does not verify independently, that
    a correctly signed payload is only ever refused for its content, and that an
    accepted list keeps every promise of the reader (hosts, addresses, sizes,
    digests, versions). Aborts on a violation, so that libFuzzer reports it. */
class ManifestFuzzer
{
public:
    ManifestFuzzer();

    void run (const std::uint8_t* data, std::size_t size);

    /** An envelope of payload signed with the fuzzer's key. */
    juce::String envelopeFor (const juce::MemoryBlock& payload) const;

    tarnby::update::ManifestSignature::PublicKey publicKey {};
    int accepted = 0; // lists that passed every check, as a sign the fuzzing gets deep

private:
    void checkEnvelope (const juce::String& text);
    void checkSignedPayload (const juce::MemoryBlock& payload);

    unsigned char secretKey[64] {};
};

} // namespace testsupport
