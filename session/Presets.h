#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

/** The factory presets: the host's program list, the editor's preset menu, and
    "Init", which is what "Reset to default" applies. */
namespace DESSPresets
{

struct Preset
{
    /** "Category / Title", or a plain title for a preset without a category. */
    const char* name;
    /** Plain (not normalised) values; parameters not listed return to their defaults. */
    std::vector<std::pair<const char*, float>> settings;
    /** Where the row's values come from; never shown. */
    const char* note;
};

/** The table, in program order. */
const std::vector<Preset>& all();

/** The text before the first " / ", or empty. */
juce::String categoryOf (const Preset& preset);

/** Table indices in menu order: uncategorised presets first, then each category
    in order of first appearance. */
const std::vector<int>& menuOrder();

/** Sets every parameter except "bypass" to the preset, each change as its own
    short gesture; unchanged parameters send nothing. */
void apply (const Preset& preset, juce::AudioProcessorValueTreeState& tree);

} // namespace DESSPresets
