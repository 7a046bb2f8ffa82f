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
// hosts expect, and its state is empty.
int DESSProcessor::getNumPrograms()
{
    return 1;
}

int DESSProcessor::getCurrentProgram()
{
    return 0;
}

void DESSProcessor::setCurrentProgram (int) {}

const juce::String DESSProcessor::getProgramName (int)
{
    return {};
}

void DESSProcessor::getStateInformation (juce::MemoryBlock&) {}

void DESSProcessor::setStateInformation (const void*, int) {}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new DESSProcessor();
}
