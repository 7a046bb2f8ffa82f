/*
 * Turns each fuzz input into one render request and passes it to RenderSettings::resolve. The
 * request is either a state file, a preset file or a set of option texts. A resolved request is
 * applied to a scratch processor that is reused across inputs, and its parameters are then checked
 * for range and for bypass. The constructor makes the temporary folder and the destructor removes
 * it.
 */
#include "fuzz/RenderSettingsFuzzer.h"
#include "fuzz/FuzzCheck.h"
#include "processor/Parameters.h"
#include "render/RenderSettings.h"
#include "session/PresetFile.h"

namespace testsupport
{

namespace
{

void require (bool condition, const char* what)
{
    fuzzRequire (condition, "render settings", what);
}

} // namespace

RenderSettingsFuzzer::RenderSettingsFuzzer()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("hushlet-render-settings-fuzz", {}, false)),
      stateFile (folder.getChildFile ("fuzzed.state")),
      presetFile (folder.getChildFile (juce::String ("fuzzed") + DESSPresetFile::extension))
{
    folder.createDirectory();
}

RenderSettingsFuzzer::~RenderSettingsFuzzer()
{
    folder.deleteRecursively();
}

void RenderSettingsFuzzer::run (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;

    RenderSettings::Request request;
    const auto* rest = data + 1;
    const auto restSize = std::min<std::size_t> (size - 1, 2u << 20);

    // The low two bits pick the source: 0 is a state file, 2 is a preset file, and 1 or 3 give
    // option lines.
    if ((data[0] & 3) == 0)
    {
        require (stateFile.replaceWithData (rest, restSize), "the input could not be written");
        request.stateFile = stateFile;
    }
    else if ((data[0] & 3) == 2)
    {
        require (presetFile.replaceWithData (rest, restSize), "the input could not be written");
        request.presetFile = presetFile;
    }
    else
    {
        // The framework's strings take UTF-8 unchecked and read past the end of
        // a broken sequence; only valid text is made into option texts here.
        if (! juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (rest), static_cast<int> (restSize)))
            return;

        juce::StringArray lines;
        lines.addLines (juce::String::fromUTF8 (reinterpret_cast<const char*> (rest), static_cast<int> (restSize)));
        constexpr auto count = static_cast<unsigned> (std::size (DESSParams::allIds));

        // At most 16 lines are read. A line starting with @ names a preset. Any other non-empty
        // line sets the parameter chosen by its first character's code modulo the number of ids,
        // and the rest of the line is that parameter's text.
        for (int i = 0; i < std::min (lines.size(), 16); ++i)
        {
            const auto& line = lines[i];

            if (line.startsWithChar ('@'))
                request.preset = line.substring (1);
            else if (line.isNotEmpty())
                request.parameterTexts.emplace_back (DESSParams::allIds[static_cast<unsigned> (line[0]) % count], line.substring (1));
        }
    }

    const auto resolved = RenderSettings::resolve (request);
    require (resolved.settings.has_value() != resolved.error.isNotEmpty(), "settings and an error together, or neither");

    if (! resolved.settings.has_value())
        return;

    ++accepted;
    // Settings are applied only after resolve succeeds, so the scratch processor holds the last
    // accepted request's values.
    resolved.settings->applyTo (scratch);

    for (auto* parameter : scratch.getParameters())
    {
        const float value = parameter->getValue();
        require (std::isfinite (value) && value >= 0.0f && value <= 1.0f, "parameter out of range");
    }

    // Whatever the sources say about bypass, a resolved render must leave it off.
    require (scratch.parameters.getParameter (DESSParams::ids::bypass)->getValue() == 0.0f, "a render that would bypass");
}

} // namespace testsupport
