/*
 * Builds the plug-in's port list from the processor's parameters and converts between port values
 * and normalised parameter values. The constructor appends ports in a fixed order: audio in, audio
 * out, MIDI, parameter controls with the bypass moved to the end as the enabled switch, three
 * meters, then latency. Each control port keeps its parameter index so callers can reach its
 * parameter. portValueOf() and normalisedFor() are inverse mappings that both invert the enabled
 * port and threshold switches at one half.
 */
#include "lv2/PortTable.h"

#include <cmath>

namespace dess::lv2
{

bool Port::isControlOutput() const noexcept
{
    return kind == PortKind::reduction || kind == PortKind::inputLevel || kind == PortKind::outputLevel
        || kind == PortKind::latency;
}

namespace
{

Port audioPort (PortKind kind, int channel, int numChannels)
{
    const bool input = kind == PortKind::audioInput;
    Port port;
    port.kind = kind;
    port.channel = channel;

    // Mono ports are plain in and out; stereo ones take l and r suffixes, so the right input is
    // in_r.
    if (numChannels == 1)
    {
        port.symbol = input ? "in" : "out";
        port.name = input ? "Input" : "Output";
    }
    else
    {
        const juce::String side = channel == 0 ? "l" : "r";
        port.symbol = (input ? "in_" : "out_") + side;
        port.name = juce::String (input ? "Input " : "Output ") + (channel == 0 ? "L" : "R");
    }

    return port;
}

Port meterPort (PortKind kind, const char* symbol, const char* name, float minimum, float maximum)
{
    Port port;
    port.kind = kind;
    port.symbol = symbol;
    port.name = name;
    port.minimum = minimum;
    port.maximum = maximum;
    // A reduction meter rests at 0 dB and a level meter at its floor, so an idle meter shows
    // nothing happening.
    port.defaultValue = kind == PortKind::reduction ? 0.0f : minimum;
    port.unit = "db";
    return port;
}

Port parameterPort (const juce::AudioProcessorParameter& parameter, int index, bool isBypass)
{
    Port port;
    port.parameter = index;

    if (isBypass)
    {
        // Hosts draw their own switch for this one and show the plug-in as off
        // when it is 0.
        port.kind = PortKind::enabled;
        port.symbol = "enabled";
        port.name = "Enabled";
        port.maximum = 1.0f;
        port.integer = true;
        port.toggled = true;
        // Inverted: a bypass that defaults off, below one half, makes the switch default to 1.
        port.defaultValue = parameter.getDefaultValue() < 0.5f ? 1.0f : 0.0f;
        return port;
    }

    port.kind = PortKind::control;

    // A parameter without an ID leaves the port's symbol and name empty.
    if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter))
    {
        port.symbol = withId->getParameterID();
        port.name = withId->getName (64);
    }

    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
    {
        port.integer = true;
        port.scalePoints = choice->choices;
        // Choices map to integers 0..n-1, so three choices give a range of 0..2.
        port.maximum = static_cast<float> (choice->choices.size() - 1);
        port.defaultValue = choice->convertFrom0to1 (parameter.getDefaultValue());
        return port;
    }

    // Choice and bool parameters are also ranged parameters, so these tests must stay ahead of the
    // general ranged branch.
    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
    {
        port.integer = true;
        port.toggled = true;
        port.maximum = 1.0f;
        port.defaultValue = parameter.getDefaultValue() < 0.5f ? 0.0f : 1.0f;
        return port;
    }

    if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter))
    {
        const auto label = parameter.getLabel();

        // Percent parameters stored as 0..1 are shown as 0..100: a default of 0.25 becomes 25.
        if (label == "%")
        {
            port.unit = "pc";
            port.scale = 100.0f;
        }
        else if (label == "dB")
        {
            port.unit = "db";
        }

        const auto& range = ranged->getNormalisableRange();
        port.minimum = range.start * port.scale;
        port.maximum = range.end * port.scale;
        port.defaultValue = ranged->convertFrom0to1 (ranged->getDefaultValue()) * port.scale;
    }

    // A parameter of none of these types keeps a range of 0..0 and a default of 0.
    return port;
}

} // namespace

PortTable::PortTable (juce::AudioProcessor& processor, int numChannels)
    : channels (juce::jlimit (1, 2, numChannels))
{
    // The order of appending is the port index the host uses, so anything inserted here shifts
    // every later index.
    for (int c = 0; c < channels; ++c)
        table.push_back (audioPort (PortKind::audioInput, c, channels));

    for (int c = 0; c < channels; ++c)
        table.push_back (audioPort (PortKind::audioOutput, c, channels));

    Port midi;
    midi.kind = PortKind::midiInput;
    midi.symbol = "midi_in";
    midi.name = "MIDI In";
    table.push_back (midi);

    const auto& parameters = processor.getParameters();
    const auto* bypass = processor.getBypassParameter();
    int enabledPort = -1;

    for (int i = 0; i < parameters.size(); ++i)
    {
        const bool isBypass = parameters[i] == bypass;

        // enabledPort holds the bypass's parameter index, not a port index.
        if (isBypass)
            enabledPort = i;
        else
            table.push_back (parameterPort (*parameters[i], i, false));
    }

    // The host's switch comes after the plug-in's own controls.
    if (enabledPort >= 0)
        table.push_back (parameterPort (*parameters[enabledPort], enabledPort, true));

    table.push_back (meterPort (PortKind::reduction, "reduction", "Reduction", -24.0f, 0.0f));
    table.push_back (meterPort (PortKind::inputLevel, "input_level", "Input Level", -60.0f, 6.0f));
    table.push_back (meterPort (PortKind::outputLevel, "output_level", "Output Level", -60.0f, 6.0f));

    Port latency;
    latency.kind = PortKind::latency;
    latency.symbol = "latency";
    latency.name = "Latency";
    // Minimum and maximum both stay 0, matching the 0 written every block.
    latency.maximum = 0.0f;
    latency.integer = true;
    table.push_back (latency);
}

int PortTable::indexOf (PortKind kind, int nth) const noexcept
{
    // nth counts down on each match, so nth 1 gives the second port of the kind.
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].kind == kind && nth-- == 0)
            return static_cast<int> (i);

    return -1;
}

int PortTable::portOfParameter (int parameterIndex) const noexcept
{
    // Only control inputs are searched, so the bypass's parameter index finds the enabled port.
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].isControlInput() && table[i].parameter == parameterIndex)
            return static_cast<int> (i);

    return -1;
}

float PortTable::portValueOf (const Port& port, const juce::RangedAudioParameter& parameter) noexcept
{
    const float normalised = parameter.getValue();

    // A bypass below one half reads as 1, plug-in on.
    if (port.kind == PortKind::enabled)
        return normalised < 0.5f ? 1.0f : 0.0f;

    if (port.toggled)
        return normalised < 0.5f ? 0.0f : 1.0f;

    // Other ports show the plain value times the scale, so a percent parameter at 0.4 reads 40.
    return parameter.convertFrom0to1 (normalised) * port.scale;
}

float PortTable::normalisedFor (const Port& port, const juce::RangedAudioParameter& parameter, float portValue) noexcept
{
    if (port.kind == PortKind::enabled)
        return portValue > 0.5f ? 0.0f : 1.0f;

    if (port.toggled)
        return portValue > 0.5f ? 1.0f : 0.0f;

    // Host values are clamped to the port's range first; an integer port given 2.6 becomes 3, and
    // a percent port's 40 is divided back to 0.4 before normalising.
    float plain = juce::jlimit (port.minimum, port.maximum, portValue);

    if (port.integer)
        plain = std::round (plain);

    return parameter.convertTo0to1 (plain / port.scale);
}

} // namespace dess::lv2
