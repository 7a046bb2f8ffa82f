#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>

/** Remembers the editor's window scale per user, outside the host's project, so
    that every new editor window opens at the size the user last gave it.

    Each call opens the settings file afresh: several plug-in instances may share
    it, and the most recent save wins. Message thread only. */
namespace windowsize
{

/** The scales the settings menu offers, in menu order. */
inline constexpr std::array<float, 5> scales { 0.75f, 1.0f, 1.25f, 1.5f, 2.0f };

inline constexpr float minimumScale = 0.75f;
inline constexpr float maximumScale = 2.0f;
inline constexpr float defaultScale = 1.0f;

/** The settings file of the maker for productKey (the editor passes "DeEsser"). */
juce::PropertiesFile::Options options (const juce::String& productKey);

/** The stored scale, clamped to [0.75, 2.0]; 1.0 when nothing usable is stored. */
float load (const juce::String& productKey);

/** Stores scale, clamped to [0.75, 2.0], as text with four decimals. A file that
    cannot be written is left as it was. */
void save (const juce::String& productKey, float scale);

} // namespace windowsize
