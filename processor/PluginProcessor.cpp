/*
 * Implements the plug-in instance. The constructor stores an atomic pointer for each parameter, so
 * readSettings() can build the engine's settings for every block using relaxed loads only. It also
 * connects the undo history to the preset identity tag. processBlock() runs MIDI learn, clears
 * output channels beyond the inputs, then passes the block and the current settings to the engine.
 * Program changes record the identity under identityLock and then apply the factory preset through
 * the parameter tree.
 */
#include "processor/PluginProcessor.h"
#include "processor/Parameters.h"
#include "session/Presets.h"

#include <optional>

namespace
{

int roundedIndex (float value) noexcept
{
    // Rounds a choice parameter to the nearest index and clamps it to 0..2; for example, 1.6 gives
    // 2 and 7.0 gives 2.
    return juce::jlimit (0, 2, juce::roundToInt (value));
}

} // namespace

DESSProcessor::DESSProcessor (EditorFactory editorFactory)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "DeEsser", DESSParams::createLayout()),
      undoHistory (*this, 128),
      midiLearn (parameters),
      makeEditor (editorFactory)
{
    // Position i in allIds must match position i in rawValues, which the Raw enum indexes; if the
    // sizes differ, raw() would read wrong or missing slots.
    static_assert (std::size (DESSParams::allIds) == std::tuple_size_v<decltype (rawValues)>);

    for (size_t i = 0; i < rawValues.size(); ++i)
    {
        rawValues[i] = parameters.getRawParameterValue (DESSParams::allIds[i]);
        jassert (rawValues[i] != nullptr);
    }

    bypassParameter = parameters.getParameter (DESSParams::ids::bypass);
    setLatencySamples (0);

    // Listening is a monitoring switch, never part of a stored state.
    undoHistory.exclude (DESSParams::ids::listen);
    undoHistory.captureTag = [this]
    {
        return presetTag();
    };
    undoHistory.applyTag = [this] (const juce::String& tag)
    {
        applyPresetTag (tag);
    };
}

DESSProcessor::~DESSProcessor() = default;

const juce::String DESSProcessor::getName() const
{
    return "Hushlet De-Esser";
}

juce::AudioProcessorEditor* DESSProcessor::createEditor()
{
    return makeEditor != nullptr ? makeEditor (*this) : nullptr;
}

bool DESSProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto output = layout.getMainOutputChannelSet();

    // Only mono or stereo is accepted, and the input must equal the output, so mono in with stereo
    // out is refused.
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layout.getMainInputChannelSet() == output;
}

void DESSProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // std::max keeps at least one channel prepared even if the host reports no outputs.
    engine.prepare (sampleRate, samplesPerBlock, std::max (1, getTotalNumOutputChannels()));
    setLatencySamples (0);
}

void DESSProcessor::releaseResources()
{
    engine.reset();
}

void DESSProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    midiLearn.processMidi (midi);

    // Output channels with no matching input may hold stale data, so they are silenced before the
    // engine sees them.
    for (int channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    engine.process (buffer, readSettings());
}

DeEsserSettings DESSProcessor::readSettings() const noexcept
{
    DeEsserSettings settings;
    settings.amount = raw (Raw::amount);
    settings.voice = roundedIndex (raw (Raw::voice));
    settings.speed = roundedIndex (raw (Raw::speed));
    // A value above one half counts as on, so values stored as 0 or 1 read reliably.
    settings.listen = raw (Raw::listen) > 0.5f;
    settings.mix = raw (Raw::mix);
    settings.inputDb = raw (Raw::input);
    settings.outputDb = raw (Raw::output);
    settings.bypass = raw (Raw::bypass) > 0.5f;
    return settings;
}

//==============================================================================
int DESSProcessor::getNumPrograms()
{
    return static_cast<int> (DESSPresets::all().size());
}

int DESSProcessor::getCurrentProgram()
{
    return static_cast<int> (currentProgram.load());
}

const juce::String DESSProcessor::getProgramName (int index)
{
    const auto& presets = DESSPresets::all();
    // Casting through unsigned turns a negative index such as -1 into a huge value, so the single
    // size check also rejects negatives.
    const auto i = static_cast<size_t> (static_cast<unsigned> (index));
    return i < presets.size() ? juce::String (presets[i].name) : juce::String();
}

void DESSProcessor::setCurrentProgram (int index)
{
    const auto& presets = DESSPresets::all();
    const auto i = static_cast<size_t> (static_cast<unsigned> (index));

    if (i >= presets.size())
        return;

    // Hosts may change programs from their own threads. Such a change takes no
    // undo step, and it leaves the hold alone: its gestures are ignored by the
    // history anyway, and raising the hold there would swallow the user's own
    // edits on the message thread meanwhile.
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();

    if (onMessageThread)
        undoHistory.checkpoint();

    std::optional<dess::UndoHistory::Hold> hold;

    if (onMessageThread)
        hold.emplace (undoHistory);

    // The identity is set before the values change, with an empty name because a factory program
    // has no user preset name.
    setIdentity (static_cast<juce::uint32> (index), {});
    DESSPresets::apply (presets[i], parameters);
}

void DESSProcessor::setIdentity (juce::uint32 program, const juce::String& name)
{
    const juce::ScopedLock lock (identityLock);
    // The String cannot be safely read while being written, hence the lock; currentProgram is
    // atomic by itself.
    currentProgram = program;
    userPresetName = name;
}

juce::String DESSProcessor::getUserPresetName() const
{
    const juce::ScopedLock lock (identityLock);
    return userPresetName;
}
