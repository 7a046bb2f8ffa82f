#pragma once

#include "engine/DeEsserEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/** The plug-in instance the host talks to: buses, the parameter tree, and the
    de-esser engine that every audio block runs through. */
class DESSProcessor : public juce::AudioProcessor
{
public:
    DESSProcessor();
    ~DESSProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    bool acceptsMidi() const override        { return true; }
    bool producesMidi() const override       { return false; }
    bool isMidiEffect() const override       { return false; }
    double getTailLengthSeconds() const override { return 0.3; }

    bool hasEditor() const override          { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParameter; }

    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    //==============================================================================
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    /** The control values for the next block, from the raw parameter values. Cheap
        and lock-free: a handful of atomic loads. */
    DeEsserSettings readSettings() const noexcept;

    /** The state document's attribute that holds the program index. */
    static inline const juce::Identifier programProperty { "program" };

    juce::String userPresetName;
    juce::AudioProcessorValueTreeState parameters;
    DeEsserEngine engine;
    juce::uint32 currentProgram = 0;

private:
    // Positions in the host order of the parameters.
    enum class Raw { amount, voice, speed, listen, mix, input, output, bypass };

    float raw (Raw index) const noexcept { return rawValues[static_cast<size_t> (index)]->load (std::memory_order_relaxed); }

    std::array<std::atomic<float>*, 8> rawValues {};
    juce::AudioProcessorParameter* bypassParameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DESSProcessor)
};
