#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace tarnby::update
{

/** A version number of one to four non-negative parts, such as 1.0.2. Only the
    numbers are kept: "v1.02" reads as 1.2, and 1.2 equals 1.2.0. */
class Version
{
public:
    /** Reads "1.2.3", " v1.0 " or "2"; empty for anything else (letters, suffixes,
        empty parts, more than four parts or a part longer than six digits). */
    static std::optional<Version> parse (const juce::String& text);

    /** -1, 0 or 1; missing parts count as 0, so 1.10 > 1.9 and 1.2 == 1.2.0. */
    int compare (const Version& other) const;

    /** The parts in decimal joined with dots. */
    juce::String toString() const;

    std::vector<int> parts;
};

} // namespace tarnby::update
