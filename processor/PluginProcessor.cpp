#include "processor/PluginProcessor.h"
#include "processor/Parameters.h"

namespace
{

int roundedIndex (float value) noexcept
{
    return juce::jlimit (0, 2, juce::roundToInt (value));
}

} // namespace

DESSProcessor::DESSProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "DeEsser", DESSParams::createLayout())
{
    static_assert (std::size (DESSParams::allIds) == std::tuple_size_v<decltype (rawValues)>);

    for (size_t i = 0; i < rawValues.size(); ++i)
    {
        rawValues[i] = parameters.getRawParameterValue (DESSParams::allIds[i]);
        jassert (rawValues[i] != nullptr);
    }

    bypassParameter = parameters.getParameter (DESSParams::ids::bypass);
    setLatencySamples (0);
}

DESSProcessor::~DESSProcessor() = default;

const juce::String DESSProcessor::getName() const
{
    return "Hushlet De-Esser";
}

juce::AudioProcessorEditor* DESSProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool DESSProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto output = layout.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layout.getMainInputChannelSet() == output;
}

void DESSProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    engine.prepare (sampleRate, samplesPerBlock, std::max (1, getTotalNumOutputChannels()));
    setLatencySamples (0);
}

void DESSProcessor::releaseResources()
{
    engine.reset();
}

void DESSProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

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
    settings.listen = raw (Raw::listen) > 0.5f;
    settings.mix = raw (Raw::mix);
    settings.inputDb = raw (Raw::input);
    settings.outputDb = raw (Raw::output);
    settings.bypass = raw (Raw::bypass) > 0.5f;
    return settings;
}

//==============================================================================
// Until the factory presets exist the plug-in offers the single unnamed program
// hosts expect.
int DESSProcessor::getNumPrograms()
{
    return 1;
}

int DESSProcessor::getCurrentProgram()
{
    return static_cast<int> (currentProgram);
}

void DESSProcessor::setCurrentProgram (int) {}

const juce::String DESSProcessor::getProgramName (int)
{
    return {};
}

//==============================================================================
// The state document: the parameter tree's own entries under the root "DeEsser",
// with the program index as an attribute. Hosts store it in their projects and
// LV2 hosts use it to carry settings across a re-instantiation.
void DESSProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    state.setProperty (programProperty, static_cast<int> (currentProgram), nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void DESSProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    auto state = juce::ValueTree::fromXml (*xml);
    const int program = state.getProperty (programProperty, 0);
    state.removeProperty (programProperty, nullptr);
    state.removeChild (state.getChildWithName ("COMPARE"), nullptr);

    parameters.replaceState (state);
    currentProgram = static_cast<juce::uint32> (program) < static_cast<juce::uint32> (getNumPrograms())
                         ? static_cast<juce::uint32> (program) : 0u;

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
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new DESSProcessor();
}
