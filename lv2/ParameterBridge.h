#pragma once

#include "lv2/PortTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace dess::lv2
{

/** Carries the host's control port values into the processor's parameters.

    A port moves its parameter only when the port's value changes, so the
    plug-in's own changes (its window, MIDI learn, presets, undo) stay until the
    host really sets the port again. The audio thread applies a change at once,
    in the block it arrives with, with atomic stores only: the parameter's value
    and the raw value the processor reads. The listeners of the parameter (the
    window's controls) hear of it later, on the message thread, from
    publishMovedValues(). */
class ParameterBridge
{
public:
    ParameterBridge (juce::AudioProcessorValueTreeState& parameters, const PortTable& ports);

    /** Audio thread: takes this block's control port values, one pointer per
        port of the table (null where the host connected nothing). */
    void takePortValues (const float* const* portData) noexcept;

    /** After a state of the first release was restored: the next
        takePortValues() only notes the ports' values as seen, without applying
        them. That release had no control ports, so a host has none of its values
        to give back and the state's settings stand until the host moves a port. */
    void adoptPortValuesOnNextBlock() noexcept { nextBlock.store (Next::adopt, std::memory_order_release); }

    /** After any other state was restored: the next takePortValues() applies
        every port that differs from its parameter. Hosts restore their port
        values with the state, so where the two disagree (a state saved before
        the ports were ever run) the host's values are the ones it shows. */
    void takePortValuesAgainOnNextBlock() noexcept { nextBlock.store (Next::retake, std::memory_order_release); }

    /** Message thread: tells the parameters' listeners of every value a port has
        moved since the last call. */
    void publishMovedValues();

    /** True when the host's port already shows the parameter's current value, so
        writing it back to the host would only echo. */
    bool hostShows (int portIndex) const noexcept;

private:
    struct Control
    {
        int port = -1;
        const Port* description = nullptr;
        juce::RangedAudioParameter* parameter = nullptr;
        std::atomic<float>* raw = nullptr;
        std::atomic<float> seen { std::numeric_limits<float>::quiet_NaN() };
        std::atomic<bool> moved { false };
    };

    const PortTable& table;
    std::unique_ptr<Control[]> controls;
    int numControls = 0;
    std::vector<int> controlOfPort;
    enum class Next
    {
        changesOnly,
        adopt,
        retake
    };

    std::atomic<Next> nextBlock { Next::changesOnly };
};

} // namespace dess::lv2
