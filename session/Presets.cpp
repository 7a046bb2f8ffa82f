/*
 * Holds the factory preset table, orders it for the menu by category, and writes a preset into the
 * parameters. all() builds the table once, on first call. menuOrder() reads that table through
 * categoryOf() and caches the resulting index list. apply() hands DESSParams::setAllButBypass a
 * function that yields each parameter's normalised target, taken from the preset or, failing that,
 * from the parameter's default.
 */
#include "session/Presets.h"
#include "processor/Parameters.h"

namespace DESSPresets
{

const std::vector<Preset>& all()
{
    // A function-local static is built once, thread-safely, so every caller shares one table and
    // the returned reference never dangles. Values are plain, so "voice" 2.0f is converted later
    // by convertTo0to1. "Init" lists nothing, so applying it sends every parameter to its default.
    static const std::vector<Preset> table {
        { "Init", {}, "the parameter defaults" },
        { "Singing / Gentle Pop", { { "amount", 0.40f }, { "voice", 1.0f } }, "light touch for pop vocals" },
        { "Singing / Bright Female", { { "amount", 0.55f }, { "voice", 1.0f } }, "bright upper sibilance" },
        { "Singing / Low Male", { { "amount", 0.50f }, { "voice", 0.0f } }, "lower-pitched esses" },
        { "Singing / Air Tamer", { { "amount", 0.50f }, { "voice", 2.0f } }, "top-end air" },
        { "Singing / Heavy Esses", { { "amount", 0.85f }, { "voice", 1.0f } }, "strong sibilance" },
        { "Rap / Hot Rap", { { "amount", 0.70f }, { "voice", 1.0f } }, "close-miked rap" },
        { "Rap / Low Rap", { { "amount", 0.65f }, { "voice", 0.0f }, { "speed", 0.0f } }, "fast, low esses" },
        { "Spoken / Podcast Voice", { { "amount", 0.50f }, { "speed", 2.0f } }, "speech, slow release" },
        { "Spoken / Stream Mic", { { "amount", 0.45f }, { "voice", 0.0f }, { "speed", 2.0f } }, "dynamic stream microphones" },
        { "Spoken / Audiobook", { { "amount", 0.35f }, { "voice", 1.0f }, { "speed", 2.0f } }, "gentle narration" },
        { "Mix / Before the Echo", { { "amount", 0.60f }, { "voice", 1.0f } }, "ahead of reverb and delay sends" },
        { "Mix / Light Touch", { { "amount", 0.25f }, { "voice", 1.0f } }, "barely there" },
        { "Mix / Parallel Soften", { { "amount", 0.80f }, { "mix", 0.50f } }, "half wet" },
    };

    return table;
}

juce::String categoryOf (const Preset& preset)
{
    const juce::String name (preset.name);
    // Only the first " / " splits. "Rap / Hot Rap" gives split 3 and so "Rap"; "Init" gives -1 and
    // so an empty category.
    const int split = name.indexOf (" / ");
    return split >= 0 ? name.substring (0, split) : juce::String();
}

const std::vector<int>& menuOrder()
{
    // The lambda runs once, when the static is first initialised; later calls reuse the cached
    // order.
    static const std::vector<int> order = []
    {
        const auto& table = all();
        std::vector<int> result;
        juce::StringArray categories;

        // First pass: uncategorised presets are added in table order. Categories are collected in
        // order of first appearance; contains() keeps each category once.
        for (size_t i = 0; i < table.size(); ++i)
        {
            const auto category = categoryOf (table[i]);

            if (category.isEmpty())
                result.push_back (static_cast<int> (i));
            else if (! categories.contains (category))
                categories.add (category);
        }

        // Second pass, one scan per category. With the table as it stands this gives 0, then 1–5
        // Singing, 6–7 Rap, 8–10 Spoken, 11–13 Mix, the same as table order.
        for (const auto& category : categories)
            for (size_t i = 0; i < table.size(); ++i)
                if (categoryOf (table[i]) == category)
                    result.push_back (static_cast<int> (i));

        return result;
    }();

    return order;
}

void apply (const Preset& preset, juce::AudioProcessorValueTreeState& tree)
{
    DESSParams::setAllButBypass (tree.processor, [&preset] (const juce::RangedAudioParameter& parameter)
                                 {
                                     // A linear search where the first matching pair wins. A
                                     // listed id that names no parameter is never matched and so
                                     // has no effect.
                                     for (const auto& [id, value] : preset.settings)
                                         if (parameter.getParameterID() == id)
                                             return parameter.convertTo0to1 (value);

                                     // Unlisted parameters are reset rather than left alone, so
                                     // each preset is a complete state and not an overlay.
                                     return parameter.getDefaultValue();
                                 });
}

} // namespace DESSPresets
