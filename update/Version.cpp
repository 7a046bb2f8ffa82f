/*
 * Parses, compares and prints dotted version numbers of up to four numeric parts.
 */
#include "update/Version.h"

namespace tarnby::update
{

std::optional<Version> Version::parse (const juce::String& text)
{
    auto t = text.trim();

    // Only one leading v or V is dropped, so " v1.0 " reads as 1.0.
    if (t.startsWithChar ('v') || t.startsWithChar ('V'))
        t = t.substring (1);

    // After these checks every piece is a non-empty run of digits.
    if (t.isEmpty() || ! t.containsOnly ("0123456789.") || t.startsWithChar ('.') || t.endsWithChar ('.') || t.contains (".."))
        return std::nullopt;

    const auto pieces = juce::StringArray::fromTokens (t, ".", {});

    if (pieces.size() > 4)
        return std::nullopt;

    Version version;

    for (const auto& piece : pieces)
    {
        // Six digits at most, so every part fits an int.
        if (piece.length() > 6)
            return std::nullopt;

        // getIntValue drops leading zeros, so "02" becomes 2.
        version.parts.push_back (piece.getIntValue());
    }

    return version;
}

int Version::compare (const Version& other) const
{
    // The shorter version is padded with zeros; 1.10 against 1.9 compares 10 with 9 and gives 1.
    const auto length = std::max (parts.size(), other.parts.size());

    for (size_t i = 0; i < length; ++i)
    {
        const int mine = i < parts.size() ? parts[i] : 0;
        const int theirs = i < other.parts.size() ? other.parts[i] : 0;

        if (mine != theirs)
            return mine < theirs ? -1 : 1;
    }

    return 0;
}

juce::String Version::toString() const
{
    juce::StringArray pieces;

    for (int part : parts)
        pieces.add (juce::String (part));

    return pieces.joinIntoString (".");
}

} // namespace tarnby::update
