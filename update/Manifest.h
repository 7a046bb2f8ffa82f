#pragma once

#include "update/Version.h"

#include <juce_core/juce_core.h>

#include <map>

namespace tarnby::update
{

/** One downloadable installer of a release, as the signed update list names it. */
struct Installer
{
    juce::String url;
    juce::int64 size = 0;
    juce::String sha256; // 64 lower-case hex digits
    juce::String minOs;  // as written in the list; may be empty
};

/** One product's current release. */
struct Release
{
    juce::String id; // the product key
    juce::String name;
    juce::String notes;
    juce::String page;
    Version version;
    std::map<juce::String, Installer> installers; // by platform key
};

/** The content of a verified update list. */
struct Manifest
{
    juce::String issued;
    juce::StringArray allowedHosts;
    std::map<juce::String, Release> releases; // by product key
};

enum class Refusal
{
    none = 0,
    notAManifest = 1,
    notSigned = 2,
    badSignature = 3,
    badContent = 4
};

/** What opening an update list gave: a refusal with its reason (a short
    lower-case phrase for a sentence), or the manifest. */
struct Opened
{
    Refusal refusal = Refusal::none;
    juce::String reason;
    Manifest manifest;
};

} // namespace tarnby::update
