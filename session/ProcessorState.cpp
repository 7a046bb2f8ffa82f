// The state document the host stores, the preset identity that travels with
// every set of settings, and the user-preset helpers of the processor.

#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"
#include "session/Presets.h"
#include "session/XmlNesting.h"

namespace
{

const juce::Identifier compareType { "COMPARE" };
const juce::Identifier otherType { "OTHER" };

void removeAllChildrenNamed (juce::ValueTree& tree, const juce::Identifier& type)
{
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (tree.getChild (i).hasType (type))
            tree.removeChild (i, nullptr);
}

void removeRepeatsOf (juce::ValueTree& tree, const juce::Identifier& type)
{
    bool seen = false;

    for (int i = 0; i < tree.getNumChildren();)
    {
        if (tree.getChild (i).hasType (type))
        {
            if (seen)
            {
                tree.removeChild (i, nullptr);
                continue;
            }

            seen = true;
        }

        ++i;
    }
}

/** XML forbids an attribute twice on one element, and the framework's readers
    disagree about which copy counts; such a document is not a state of ours. */
bool repeatsAnAttribute (const juce::XmlElement& element)
{
    juce::StringArray names;

    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const auto name = element.getAttributeName (i);

        if (names.contains (name))
            return true;

        names.add (name);
    }

    for (auto* child : element.getChildIterator())
        if (repeatsAnAttribute (*child))
            return true;

    return false;
}

/** Values a host sets through LV2 control ports reach the parameters at once but
    the framework's tree only when a listener next runs; what is stored takes the
    parameters' own values. Entries that already agree are left as they are. */
void takeCurrentValues (juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters)
{
    static const juce::Identifier paramType { "PARAM" }, idProperty { "id" }, valueProperty { "value" };

    for (auto child : state)
    {
        if (! child.hasType (paramType))
            continue;

        if (auto* parameter = parameters.getParameter (child.getProperty (idProperty).toString()))
        {
            const float current = parameter->convertFrom0to1 (parameter->getValue());

            if (static_cast<float> (child.getProperty (valueProperty)) != current)
                child.setProperty (valueProperty, current, nullptr);
        }
    }
}

juce::uint32 programOrZero (int program)
{
    return static_cast<size_t> (static_cast<unsigned> (program)) < DESSPresets::all().size()
             ? static_cast<juce::uint32> (program)
             : 0u;
}

} // namespace

void DESSProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree state;

    {
        // MIDI learn rewrites its part of the tree on the message thread.
        const juce::ScopedLock lock (midiLearn.getTreeLock());
        state = parameters.copyState();
    }

    takeCurrentValues (state, parameters);

    {
        const juce::ScopedLock lock (identityLock);
        state.setProperty (programProperty, static_cast<int> (currentProgram.load()), nullptr);

        if (userPresetName.isNotEmpty())
            state.setProperty (userPresetProperty, userPresetName, nullptr);
    }

    state.appendChild (writeCompare(), nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void DESSProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreStateDocument (data, sizeInBytes);
}

bool DESSProcessor::restoreStateDocument (const void* data, int sizeInBytes)
{
    // Broken UTF-8 and far deeper documents are not ours, and the framework's
    // parser cannot take them safely.
    if (! dess::wrappedXmlIsSafeToParse (data, sizeInBytes, dess::maxDocumentDepth))
        return false;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()) || repeatsAnAttribute (*xml))
        return false;

    auto state = juce::ValueTree::fromXml (*xml);

    if (! state.isValid())
        return false;

    const int program = state.getProperty (programProperty, 0);
    state.removeProperty (programProperty, nullptr);
    // The user preset the settings came from; a document without one (older
    // ones never have it) came from the program.
    const auto presetName = state.getProperty (userPresetProperty, juce::String()).toString();
    state.removeProperty (userPresetProperty, nullptr);

    // A damaged document may repeat an element; the first one counts and the
    // others are dropped, so that they cannot stand in for it at the next load.
    const auto compare = state.getChildWithName (compareType);
    removeAllChildrenNamed (state, compareType);
    removeRepeatsOf (state, MidiLearnManager::mappingsType);
    state = withCleanParameterEntries (state);

    {
        const juce::ScopedLock lock (midiLearn.getTreeLock());
        parameters.replaceState (state);
    }

    setIdentity (programOrZero (program), presetName);

    // Tell the host about every value that moved, so its automation lanes agree.
    for (auto* parameter : getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto* stored = parameters.getRawParameterValue (ranged->getParameterID());
            const float normalised = ranged->convertTo0to1 (stored->load());

            if (std::abs (normalised - ranged->getValue()) > 1.0e-6f)
                ranged->setValueNotifyingHost (normalised);
        }
    }

    midiLearn.restoreFromState();
    readCompare (compare);

    undoHistory.clear();
    otherStacks = {};
    return true;
}

/** The document's parameter entries as the framework expects them: one entry
    per id, first one kept, with a finite value or none (then the parameter takes
    its default), and no other element carrying a parameter's id. Repeated entries or repeated attributes would otherwise leave it
    to the framework which value wins, and the answer could change from one save
    to the next; a value that is not a number would reach the audio thread. */
juce::ValueTree DESSProcessor::withCleanParameterEntries (const juce::ValueTree& state) const
{
    juce::ValueTree clean (state.getType());
    clean.copyPropertiesFrom (state, nullptr);
    juce::StringArray seen, parameterIds;

    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            parameterIds.add (withId->getParameterID());

    for (const auto& child : state)
    {
        if (! child.hasType ("PARAM"))
        {
            // The framework binds parameters to any child carrying their id,
            // whatever its type: such a stray element would take over.
            if (! parameterIds.contains (child.getProperty ("id").toString()))
                clean.appendChild (child.createCopy(), nullptr);

            continue;
        }

        const auto id = child.getProperty ("id").toString();

        if (seen.contains (id))
            continue;

        seen.add (id);
        juce::ValueTree entry ("PARAM");
        entry.setProperty ("id", id, nullptr);

        if (child.hasProperty ("value"))
        {
            const auto value = static_cast<double> (child.getProperty ("value"));

            if (std::isfinite (value))
                entry.setProperty ("value", value, nullptr);
        }

        clean.appendChild (entry, nullptr);
    }

    return clean;
}

//==============================================================================
juce::String DESSProcessor::presetTag() const
{
    const juce::ScopedLock lock (identityLock);

    if (userPresetName.isNotEmpty())
        return "user:" + userPresetName;

    return "program:" + juce::String (currentProgram.load());
}

void DESSProcessor::applyPresetTag (const juce::String& tag)
{
    const juce::ScopedLock lock (identityLock);

    if (tag.startsWith ("user:"))
    {
        userPresetName = tag.fromFirstOccurrenceOf ("user:", false, false);
    }
    else if (tag.startsWith ("program:"))
    {
        userPresetName.clear();
        const auto digits = tag.substring (8).initialSectionContainingOnly ("0123456789");
        // More digits than an int holds is no valid program either.
        currentProgram = digits.length() <= 9 ? programOrZero (digits.getIntValue()) : 0u;
    }
}

//==============================================================================
std::unique_ptr<juce::XmlElement> DESSProcessor::userPresetXml()
{
    juce::ValueTree state;

    {
        const juce::ScopedLock lock (midiLearn.getTreeLock());
        state = parameters.copyState();
    }

    takeCurrentValues (state, parameters);
    state.setProperty (programProperty, static_cast<int> (currentProgram.load()), nullptr);
    state.removeChild (state.getChildWithName (MidiLearnManager::mappingsType), nullptr);
    return state.createXml();
}

bool DESSProcessor::loadUserPresetState (const juce::XmlElement& element, const juce::String& name)
{
    if (! element.hasTagName (parameters.state.getType()))
        return false;

    const auto state = juce::ValueTree::fromXml (element);
    undoHistory.checkpoint();

    {
        const dess::UndoHistory::Hold hold (undoHistory);

        DESSParams::setAllButBypass (*this, [&state] (const juce::RangedAudioParameter& parameter)
                                     {
                                         // Parameters the file does not mention return to their defaults, and
                                         // listening always ends.
                                         const auto entry = state.getChildWithProperty ("id", parameter.getParameterID());

                                         if (entry.isValid() && entry.hasProperty ("value") && parameter.getParameterID() != DESSParams::ids::listen)
                                         {
                                             const auto value = static_cast<float> (entry.getProperty ("value"));

                                             if (std::isfinite (value))
                                                 return parameter.convertTo0to1 (value);
                                         }

                                         return parameter.getDefaultValue();
                                     });
    }

    setIdentity (programOrZero (state.getProperty (programProperty, 0)), name);
    return true;
}

void DESSProcessor::resetToDefaults()
{
    undoHistory.checkpoint();
    const dess::UndoHistory::Hold hold (undoHistory);
    setIdentity (0, {});
    DESSPresets::apply (DESSPresets::all().front(), parameters);
}

//==============================================================================
juce::ValueTree DESSProcessor::writeCompare() const
{
    const juce::ScopedLock lock (compareLock);
    juce::ValueTree compare (compareType);
    compare.setProperty ("active", activeSlot == Slot::B ? "B" : "A", nullptr);

    if (! otherSlot.isEmpty())
    {
        juce::ValueTree other (otherType);
        other.setProperty ("preset", otherSlot.tag, nullptr);
        const auto& all = getParameters();

        for (size_t j = 0; j < std::min (static_cast<size_t> (all.size()), otherSlot.values.size()); ++j)
        {
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (all[static_cast<int> (j)]))
            {
                juce::ValueTree p ("P");
                p.setProperty ("id", withId->getParameterID(), nullptr);
                p.setProperty ("v", otherSlot.values[j], nullptr);
                other.appendChild (p, nullptr);
            }
        }

        compare.appendChild (other, nullptr);
    }

    return compare;
}

void DESSProcessor::readCompare (const juce::ValueTree& element)
{
    dess::Snapshot other;
    const auto stored = element.getChildWithName (otherType);

    if (stored.isValid())
    {
        other.tag = stored.getProperty ("preset", juce::String()).toString();

        for (auto* parameter : getParameters())
        {
            float value = parameter->getDefaultValue();

            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            {
                const auto p = stored.getChildWithProperty ("id", withId->getParameterID());

                if (p.isValid())
                {
                    const float v = p.hasProperty ("v") ? static_cast<float> (p.getProperty ("v")) : value;
                    // A NaN stays out of the slot: it would never compare equal again.
                    value = std::isnan (v) ? parameter->getDefaultValue() : juce::jlimit (0.0f, 1.0f, v);
                }
            }

            other.values.push_back (value);
        }
    }

    const juce::ScopedLock lock (compareLock);
    otherSlot = std::move (other);
    activeSlot = element.getProperty ("active", juce::String()).toString() == "B" ? Slot::B : Slot::A;
}
