#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace dess::lv2
{

enum class PortKind
{
    audioInput,
    audioOutput,
    midiInput,
    control,     // one of the processor's parameters, in the units people read
    enabled,     // the host's on/off switch: the inverse of the bypass parameter
    reduction,   // output: the deepest reduction of the block, dB
    inputLevel,  // output: the block's input peak, dBFS
    outputLevel, // output: the block's output peak, dBFS
    latency      // output: always 0 samples
};

/** One port of the plug-in, as its Turtle description declares it and as the
    running plug-in reads or writes it. */
struct Port
{
    PortKind kind = PortKind::control;
    juce::String symbol;
    juce::String name;
    /** The channel of an audio port (0 left or mono, 1 right); -1 otherwise. */
    int channel = -1;
    /** The processor's parameter index, for control and enabled ports; -1 otherwise. */
    int parameter = -1;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float defaultValue = 0.0f;
    /** The units extension's name: "pc", "db", or empty. */
    juce::String unit;
    /** Percent ports show a parameter that runs 0..1 as 0..100. */
    float scale = 1.0f;
    bool integer = false;
    bool toggled = false;
    /** Names of the integer values 0, 1, 2, ... of an enumeration. */
    juce::StringArray scalePoints;

    bool isControlInput() const noexcept { return kind == PortKind::control || kind == PortKind::enabled; }
    bool isControlOutput() const noexcept;
    bool isAudio() const noexcept { return kind == PortKind::audioInput || kind == PortKind::audioOutput; }
};

/** The ports of the mono (1 channel) or stereo (2 channels) plug-in, made from the
    processor's parameters so the description, the running plug-in and its window
    can never disagree: audio inputs, audio outputs, MIDI in, one control per
    parameter in host order with the bypass as the host's enabled switch, then the
    meter outputs and the latency. */
class PortTable
{
public:
    PortTable (juce::AudioProcessor& processor, int numChannels);

    const std::vector<Port>& ports() const noexcept { return table; }
    int size() const noexcept { return static_cast<int> (table.size()); }
    const Port& operator[] (int index) const noexcept { return table[static_cast<size_t> (index)]; }
    int getNumChannels() const noexcept { return channels; }

    /** The index of the nth port of a kind, or -1. */
    int indexOf (PortKind kind, int nth = 0) const noexcept;

    /** The index of the port that shows a parameter, or -1. */
    int portOfParameter (int parameterIndex) const noexcept;

    /** The port value that shows the parameter's current value. */
    static float portValueOf (const Port& port, const juce::RangedAudioParameter& parameter) noexcept;

    /** The parameter's normalised value for a port value: clamped to the port's
        range, rounded for integer ports, a threshold at one half for switches. */
    static float normalisedFor (const Port& port, const juce::RangedAudioParameter& parameter, float portValue) noexcept;

private:
    std::vector<Port> table;
    int channels = 2;
};

} // namespace dess::lv2
