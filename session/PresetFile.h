#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class DESSProcessor;

/** User preset files (".deesserpreset"): where they live, how they are named,
    writing them, and a strict check that says in plain words why a file cannot
    be used before anything is applied. */
namespace DESSPresetFile
{

struct Outcome
{
    bool ok = false;
    /** On failure, the sentence to show the user; empty on success. */
    juce::String message;
    /** The file concerned: for save the file actually written. */
    juce::File file;
};

inline constexpr const char* extension = ".deesserpreset";
inline constexpr juce::int64 maxFileSize = 1048576;

/** Documents / Tarnby / De-esser / Presets (not created). */
juce::File defaultFolder();
/** The default folder, created with its parents if missing. */
juce::File ensureDefaultFolder();
bool hasPresetExtension (const juce::File& file);
/** The file name that will actually be written: a short alphanumeric ending is
    replaced, anything else is kept and the preset extension appended. */
juce::File withExtension (const juce::File& file);
/** The file name (without extension) the save chooser offers for a preset name. */
juce::String suggestedFileName (const juce::String& presetName);

Outcome save (DESSProcessor& processor, const juce::File& file);
Outcome check (const juce::File& file, std::unique_ptr<juce::XmlElement>* out);
Outcome load (DESSProcessor& processor, const juce::File& file);

} // namespace DESSPresetFile
