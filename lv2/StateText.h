#pragma once

#include "processor/PluginProcessor.h"

#include <cstddef>

/** The plug-in's state as LV2 hosts keep it: the same state document the other
    formats store, as its XML text, readable in a session file. Everything read
    here comes from a host's session or preset and may be damaged or hostile: it
    is checked before anything is parsed, and what fails a check leaves the
    processor as it was. */
namespace dess::lv2::StateText
{

/** The largest text accepted: far above any real state, low enough to refuse a
    hostile size before any memory is taken for it. */
inline constexpr std::size_t maxTextBytes = 4 * 1024 * 1024;

/** The processor's state document as XML text. */
juce::String save (DESSProcessor& processor);

/** Restores a text save() wrote. False, and nothing changed, for text that is
    too large, not UTF-8 or nested too deep to parse safely, not XML, or not a
    state of this plug-in. */
bool restore (DESSProcessor& processor, const char* text, std::size_t size);

/** Restores what the first LV2 release stored: the state's bytes in the
    framework's Base64 with their count in front ("1234.xyz..."). The count is
    checked against the text before any memory is taken for it. */
bool restoreLegacy (DESSProcessor& processor, const char* text, std::size_t size);

/** The byte count a legacy text announces, when it is a sound one: decimal
    digits before the dot, no more than the text's characters can hold and no
    more than maxTextBytes, every character after the dot one of the framework's
    Base64 alphabet. Negative otherwise. */
long long legacyByteCount (const char* text, std::size_t size) noexcept;

} // namespace dess::lv2::StateText
