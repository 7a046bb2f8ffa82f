#pragma once

#include "lv2/EventLoop.h"
#include "lv2/ParameterBridge.h"
#include "lv2/PortTable.h"
#include "processor/PluginProcessor.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <memory>
#include <vector>

namespace dess::lv2
{

/** One LV2 instance of the plug-in: the processor, the ports the host connects,
    and the state the host saves and restores. */
class PluginInstance
{
public:
    /** Null when the host lacks what the plug-in needs (a URID map). */
    static std::unique_ptr<PluginInstance> create (double sampleRate, int numChannels, const LV2_Feature* const* features);

    PluginInstance (double sampleRate, int numChannels, int maxBlockSize, const LV2_URID_Map& map);
    ~PluginInstance();

    void connect (uint32_t port, void* data) noexcept;
    void activate();
    void run (uint32_t numFrames) noexcept;

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    DESSProcessor& getProcessor() noexcept { return *processor; }
    const PortTable& getPorts() const noexcept { return *ports; }
    ParameterBridge& getBridge() noexcept { return *bridge; }

    /** The block size the processor was prepared for. */
    int getMaxBlockSize() const noexcept { return maxBlockSize; }

private:
    void readMidi (uint32_t numFrames) noexcept;
    void writeMeters (float inputPeak, float outputPeak) noexcept;
    LV2_URID map (const char* uri) const;

    // The framework first, so it outlives everything made with it.
    juce::ScopedJuceInitialiser_GUI framework;
    SharedMessageThread messageThread;
    LV2_URID_Map uridMap;
    std::unique_ptr<DESSProcessor> processor;
    std::unique_ptr<PortTable> ports;
    std::unique_ptr<ParameterBridge> bridge;

    double sampleRate;
    int channels;
    int maxBlockSize;
    std::vector<void*> connections;
    std::vector<const float*> controlData;
    std::vector<float*> outputs;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
    int midiCapacity = 0;

    int firstInput = 0, firstOutput = 0, midiPort = 0;
    int reductionPort = 0, inputLevelPort = 0, outputLevelPort = 0, latencyPort = 0;

    LV2_URID atomString = 0, atomInt = 0, midiEvent = 0;
    LV2_URID stateKey = 0, programKey = 0, legacyStateKey = 0, legacyProgramKey = 0;

    JUCE_DECLARE_NON_COPYABLE (PluginInstance)
};

} // namespace dess::lv2
