#pragma once

#include "update/Manifest.h"
#include "update/ManifestSignature.h"

namespace tarnby::update
{

/** Verifies a signed update list (the JSON envelope of a Base64 payload and its
    Ed25519 signature) with publicKey and reads it. Nothing of the payload is
    looked at before its signature verifies; any refusal discards everything
    read, so a manifest is either complete or empty. Never throws. */
Opened openManifest (const juce::String& text, const ManifestSignature::PublicKey& publicKey);

/** True for an https address (port absent or 443) whose host is one of hosts
    (lower-case names, compared exactly) and that carries no user name, escapes
    or white space. */
bool urlAllowed (const juce::String& url, const juce::StringArray& hosts);

namespace core_detail
{

/** An Opened with that refusal and reason and an empty manifest. */
Opened refuse (Refusal refusal, const juce::String& reason);

/** Exactly 64 characters from "0123456789abcdef". */
bool isHex64 (const juce::String& text);

/** The bytes of a network reply as text, or an empty text when they are not
    valid UTF-8 (the framework's decoder may read past the end of broken text). */
juce::String textFromUtf8 (const void* data, size_t size);

} // namespace core_detail

} // namespace tarnby::update
