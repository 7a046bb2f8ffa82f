/*
 * Pairs each control input port with its processor parameter. The audio thread then applies moved
 * port values straight to the parameter and its raw atomic, and the message thread tells listeners
 * later through publishMovedValues(). Each control's seen value records the last finite port
 * value, so hostShows() can tell whether a write back would only echo. nextBlock is a one-shot
 * mode that the first takePortValues() after a restore consumes.
 */
#include "lv2/ParameterBridge.h"

#include <cmath>

namespace dess::lv2
{

ParameterBridge::ParameterBridge (juce::AudioProcessorValueTreeState& parameters, const PortTable& ports)
    : table (ports),
      controlOfPort (static_cast<size_t> (ports.size()), -1)
{
    const auto& all = parameters.processor.getParameters();

    for (const auto& port : ports.ports())
        if (port.isControlInput())
            ++numControls;

    // Controls are packed densely in port order; controlOfPort maps a port index back to its slot
    // and keeps -1 for audio, MIDI and output ports.
    controls = std::make_unique<Control[]> (static_cast<size_t> (numControls));
    int next = 0;

    for (int p = 0; p < ports.size(); ++p)
    {
        const auto& port = ports[p];

        if (! port.isControlInput())
            continue;

        auto& control = controls[static_cast<size_t> (next)];
        control.port = p;
        control.description = &port;
        // The port's parameter field indexes the processor's parameter list, so the port table
        // must have been built from this same processor.
        control.parameter = dynamic_cast<juce::RangedAudioParameter*> (all[port.parameter]);
        jassert (control.parameter != nullptr);
        control.raw = parameters.getRawParameterValue (control.parameter->getParameterID());
        controlOfPort[static_cast<size_t> (p)] = next++;
    }
}

void ParameterBridge::takePortValues (const float* const* portData) noexcept
{
    // Swapping back to changesOnly makes an adopt or retake request last one block; a request
    // posted while this block runs applies to the next one.
    const auto next = nextBlock.exchange (Next::changesOnly, std::memory_order_acq_rel);
    const bool adopt = next == Next::adopt;
    const bool retake = next == Next::retake;

    for (int i = 0; i < numControls; ++i)
    {
        auto& control = controls[static_cast<size_t> (i)];
        const float* data = portData[control.port];

        if (data == nullptr)
            continue;

        const float value = *data;

        // A port that does not move, or holds no number, leaves the parameter alone.
        if (! std::isfinite (value) || (value == control.seen.load (std::memory_order_relaxed) && ! retake))
            continue;

        // Stored before the adopt check, so an adopted value counts as seen and only a later
        // change moves the parameter.
        control.seen.store (value, std::memory_order_relaxed);

        // Nor does a port that moved to what the parameter already shows: that is
        // the host catching up with the plug-in (a value the window wrote back).
        if (adopt || value == PortTable::portValueOf (*control.description, *control.parameter))
            continue;

        auto& parameter = *control.parameter;
        parameter.setValue (PortTable::normalisedFor (*control.description, parameter, value));
        // What the framework's parameter tree would store once its listener ran.
        control.raw->store (parameter.convertFrom0to1 (parameter.getValue()), std::memory_order_relaxed);
        // Set last, with release ordering, so publishMovedValues() acquiring it on the message
        // thread sees the stores above.
        control.moved.store (true, std::memory_order_release);
    }
}

void ParameterBridge::publishMovedValues()
{
    for (int i = 0; i < numControls; ++i)
    {
        auto& control = controls[static_cast<size_t> (i)];

        if (control.moved.exchange (false, std::memory_order_acq_rel))
            control.parameter->sendValueChangedMessageToListeners (control.parameter->getValue());
    }
}

bool ParameterBridge::hostShows (int portIndex) const noexcept
{
    if (! juce::isPositiveAndBelow (portIndex, static_cast<int> (controlOfPort.size())))
        return false;

    const int c = controlOfPort[static_cast<size_t> (portIndex)];

    if (c < 0)
        return false;

    const auto& control = controls[static_cast<size_t> (c)];
    // False for any port without a control; before the first block seen is NaN, which never
    // compares equal, so it is false then too.
    return control.seen.load (std::memory_order_relaxed) == PortTable::portValueOf (*control.description, *control.parameter);
}

} // namespace dess::lv2
