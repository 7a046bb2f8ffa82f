#pragma once

#include "update/ManifestSignature.h"

#include <juce_core/juce_core.h>

namespace testsupport
{

/** A throw-away Ed25519 key pair, made fresh for a test. */
struct TestKeys
{
    TestKeys();

    /** The signature of the update-list message for payload. */
    juce::MemoryBlock signatureOf (const juce::MemoryBlock& payload) const;

    /** The signature of exactly these bytes. */
    juce::MemoryBlock rawSignatureOf (const juce::MemoryBlock& bytes) const;

    tarnby::update::ManifestSignature::PublicKey publicKey {};
    juce::MemoryBlock secretKey;
};

/** An envelope with the given texts; a member whose text is null is left out. */
juce::String envelopeText (const char* format, const juce::String* payloadBase64, const juce::String* signatureBase64);

/** A correctly signed envelope of payload's bytes. */
juce::String signedEnvelope (const juce::String& payload, const TestKeys& keys);

juce::String base64 (const juce::MemoryBlock& bytes);
juce::MemoryBlock utf8 (const juce::String& text);

/** A valid update list payload as an editable JSON value: DeEsser 1.0.1 with
    installers for "linux-x86_64" and "mac-universal" on downloads.tarnby.audio. */
juce::var validPayload();

/** The installer object of validPayload() for a platform, to edit in place. */
juce::DynamicObject& installerOf (juce::var& payload, const juce::String& platform);
juce::DynamicObject& productOf (juce::var& payload);

juce::String toJson (const juce::var& value);

} // namespace testsupport
