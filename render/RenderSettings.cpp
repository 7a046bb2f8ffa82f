#include "render/RenderSettings.h"

#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"
#include "session/PresetFile.h"
#include "session/Presets.h"
#include "session/XmlNesting.h"

#include <cctype>
#include <cstring>
#include <optional>

namespace
{

juce::RangedAudioParameter& parameterOf (DESSProcessor& processor, const char* id)
{
    auto* parameter = processor.parameters.getParameter (id);
    jassert (parameter != nullptr);
    return *parameter;
}

juce::String choicesOf (const juce::AudioParameterChoice& choice)
{
    return choice.choices.joinIntoString (", ");
}

// The plug-in's own text-to-value rules take any text (a text without a number
// reads 0) and clamp to the range, which suits a text box next to a knob but
// would turn a typing mistake on a command line into a silent wrong setting. So
// the renderer checks the text first: a choice must name one of the choices, a
// number must be there and lie within the range.
juce::String setFromText (DESSProcessor& processor, const juce::String& id, const juce::String& text)
{
    auto* parameter = processor.parameters.getParameter (id);

    if (parameter == nullptr)
        return "There is no parameter \"" + id + "\".";

    const auto trimmed = text.trim();
    const auto option = "--" + id;

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
    {
        for (const auto& name : choice->choices)
            if (name.equalsIgnoreCase (trimmed))
            {
                parameter->setValueNotifyingHost (parameter->getValueForText (name));
                return {};
            }

        return option + ": \"" + text + "\" is not one of " + choicesOf (*choice) + ".";
    }

    if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
    {
        for (const auto* on : { "on", "yes", "true", "1" })
            if (trimmed.equalsIgnoreCase (on))
            {
                parameter->setValueNotifyingHost (1.0f);
                return {};
            }

        for (const auto* off : { "off", "no", "false", "0" })
            if (trimmed.equalsIgnoreCase (off))
            {
                parameter->setValueNotifyingHost (0.0f);
                return {};
            }

        return option + ": \"" + text + "\" is neither on nor off.";
    }

    if (! trimmed.containsAnyOf ("0123456789") || ! juce::String ("+-.0123456789").containsChar (trimmed[0]))
        return option + ": \"" + text + "\" is not a number.";

    // The same reading the parameter's own text-to-value function makes, but
    // before its range clamps it.
    const auto plain = parameter->getLabel() == "%" ? DESSParams::percentValue (trimmed)
                                                    : DESSParams::decibelValue (trimmed);
    const auto range = parameter->getNormalisableRange();

    // The framework reads "nan" and "inf" as numbers, which no range check stops.
    if (! std::isfinite (plain))
        return option + ": \"" + text + "\" is not a number.";

    if (plain < range.start - 1.0e-6f || plain > range.end + 1.0e-6f)
        return option + ": " + trimmed + " is outside " + parameter->getText (0.0f, 64) + " to "
             + parameter->getText (1.0f, 64) + ".";

    const auto wanted = parameter->getValueForText (trimmed);
    parameter->setValueNotifyingHost (wanted);
    return {};
}

/** The XML text a state file holds, when it holds text (its first character,
    after white space and a byte order mark, is '<'): empty when that text is
    not safe to parse. Nothing for the framework's binary wrapping. */
std::optional<juce::String> xmlTextIn (const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const char*> (data.getData());
    const auto size = data.getSize();
    const auto safe = [] (const juce::String& xml) -> std::optional<juce::String>
    {
        return dess::xmlIsSafeToParse (xml.toRawUTF8(), xml.getNumBytesAsUTF8(), dess::maxDocumentDepth) ? xml : juce::String();
    };

    // UTF-16, which the framework converts character by character.
    if (size >= 2 && ((bytes[0] == '\xff' && bytes[1] == '\xfe') || (bytes[0] == '\xfe' && bytes[1] == '\xff')))
    {
        const auto converted = juce::String::createStringFromData (bytes, static_cast<int> (size)).trimStart();
        return converted.startsWithChar ('<') ? safe (converted) : std::nullopt;
    }

    std::size_t start = size >= 3 && std::memcmp (bytes, "\xef\xbb\xbf", 3) == 0 ? 3 : 0;

    while (start < size && std::isspace (static_cast<unsigned char> (bytes[start])))
        ++start;

    if (start == size || bytes[start] != '<')
        return std::nullopt;

    if (! dess::xmlIsSafeToParse (bytes + start, size - start, dess::maxDocumentDepth))
        return juce::String();

    return juce::String::fromUTF8 (bytes + start, static_cast<int> (size - start));
}

juce::String applyStateFile (DESSProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock data;

    if (! file.existsAsFile() || ! file.loadFileAsData (data))
        return "The state file \"" + file.getFullPathName() + "\" could not be read.";

    // A host or the standalone app's "Save current state" writes the framework's
    // binary wrapping; a state kept as plain XML text is taken as well. Which one
    // it is shows in the bytes, and XML text in UTF-8 is checked as bytes before
    // it becomes a string: the framework's strings are sized by their characters
    // but copied by their bytes, so an overlong form would overrun the copy.
    const auto text = xmlTextIn (data);

    // The framework's parser must not see what it cannot take (see XmlNesting.h).
    if (text.has_value())
    {
        const auto xml = text->isNotEmpty() ? juce::parseXML (*text) : nullptr;

        if (xml == nullptr)
            return "The state file \"" + file.getFullPathName() + "\" is damaged or incomplete.";

        // Through a value tree, which is what the plug-in reads anyway: the
        // framework's single-line writer crashes on text between elements.
        const auto tidy = juce::ValueTree::fromXml (*xml).createXml();

        if (tidy == nullptr)
            return "The file \"" + file.getFullPathName() + "\" is not a saved state of Hushlet De-Esser.";

        data.reset();
        juce::AudioProcessor::copyXmlToBinary (*tidy, data);
    }

    const auto xml = dess::wrappedXmlIsSafeToParse (data.getData(), static_cast<int> (data.getSize()), dess::maxDocumentDepth)
                       ? juce::AudioProcessor::getXmlFromBinary (data.getData(), static_cast<int> (data.getSize()))
                       : nullptr;

    if (xml == nullptr || ! xml->hasTagName (processor.parameters.state.getType()))
        return "The file \"" + file.getFullPathName() + "\" is not a saved state of Hushlet De-Esser.";

    processor.setStateInformation (data.getData(), static_cast<int> (data.getSize()));
    return {};
}

} // namespace

RenderSettings::RenderSettings()
{
    DESSProcessor processor;
    *this = of (processor);
}

RenderSettings RenderSettings::of (DESSProcessor& processor)
{
    Values values {};

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = parameterOf (processor, DESSParams::allIds[i]).getValue();

    values.back() = 0.0f; // "bypass", the last in host order
    return RenderSettings (values);
}

void RenderSettings::applyTo (DESSProcessor& processor) const
{
    for (size_t i = 0; i < normalised.size(); ++i)
        parameterOf (processor, DESSParams::allIds[i]).setValueNotifyingHost (normalised[i]);
}

juce::StringPairArray RenderSettings::texts() const
{
    DESSProcessor processor;
    applyTo (processor);

    juce::StringPairArray result;

    for (const auto* id : DESSParams::allIds)
    {
        const auto& parameter = parameterOf (processor, id);
        result.set (id, parameter.getText (parameter.getValue(), 64));
    }

    return result;
}

std::optional<int> RenderSettings::findFactoryPreset (const juce::String& nameOrIndex)
{
    const auto& presets = DESSPresets::all();
    const auto wanted = nameOrIndex.trim();

    if (wanted.isNotEmpty() && wanted.containsOnly ("0123456789"))
    {
        const auto index = wanted.getIntValue();
        return index < static_cast<int> (presets.size()) ? std::optional<int> (index) : std::nullopt;
    }

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const juce::String name (presets[i].name);
        const auto title = name.contains (" / ") ? name.fromFirstOccurrenceOf (" / ", false, false) : name;

        if (wanted.equalsIgnoreCase (name) || wanted.equalsIgnoreCase (title))
            return static_cast<int> (i);
    }

    return std::nullopt;
}

RenderSettings::Resolved RenderSettings::resolve (const Request& request)
{
    DESSProcessor processor;

    if (request.preset.isNotEmpty())
    {
        const auto index = findFactoryPreset (request.preset);

        if (! index)
            return { std::nullopt, "--preset: \"" + request.preset
                                       + "\" is not a factory preset (see --list-presets)." };

        processor.setCurrentProgram (*index);
    }

    if (request.presetFile != juce::File())
    {
        const auto outcome = DESSPresetFile::load (processor, request.presetFile);

        if (! outcome.ok)
            return { std::nullopt, outcome.message };
    }

    if (request.stateFile != juce::File())
        if (const auto error = applyStateFile (processor, request.stateFile); error.isNotEmpty())
            return { std::nullopt, error };

    for (const auto& [id, text] : request.parameterTexts)
        if (const auto error = setFromText (processor, id, text); error.isNotEmpty())
            return { std::nullopt, error };

    return { of (processor), {} };
}
