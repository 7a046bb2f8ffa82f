#pragma once

#include "engine/DeEsserEngine.h"
#include "processor/MidiLearnManager.h"
#include "session/UndoHistory.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/** The plug-in instance the host talks to: buses, the parameter tree, the
    de-esser engine that every audio block runs through, and the session state
    around them (programs, undo history, A/B compare, MIDI learn). */
class DESSProcessor : public juce::AudioProcessor
{
public:
    enum class Slot
    {
        A = 0,
        B = 1
    };

    /** Makes the processor's window. The plug-in's entry points, which know the
        window, give one; a processor made without (the renderer's) has no window. */
    using EditorFactory = juce::AudioProcessorEditor* (*) (DESSProcessor&);

    explicit DESSProcessor (EditorFactory editorFactory = nullptr);
    ~DESSProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.3; }

    bool hasEditor() const override { return makeEditor != nullptr; }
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

    /** Restores a state document as setStateInformation() does; false, and
        nothing changed, for data that is not a state of this plug-in. */
    bool restoreStateDocument (const void* data, int sizeInBytes);

    //==============================================================================
    /** The control values for the next block, from the raw parameter values. Cheap
        and lock-free: a handful of atomic loads. */
    DeEsserSettings readSettings() const noexcept;

    /** "user:<name>" or "program:<index>": where the current settings came from. */
    juce::String presetTag() const;
    /** Sets the preset identity from a tag; never touches parameter values. */
    void applyPresetTag (const juce::String& tag);

    /** The body of a user preset file: the state without MIDI mappings or compare slots. */
    std::unique_ptr<juce::XmlElement> userPresetXml();
    /** Applies a user preset body as one undo step; false when it is not a state of this plug-in. */
    bool loadUserPresetState (const juce::XmlElement& element, const juce::String& name);
    /** "Reset to default": the "Init" program as one undo step. */
    void resetToDefaults();

    void selectCompareSlot (Slot slot);
    void copyAToB();
    dess::Snapshot getOtherSlot() const;
    Slot getActiveSlot() const;
    juce::ValueTree writeCompare() const;
    void readCompare (const juce::ValueTree& element);

    /** The name of the user preset the settings came from (empty for a factory
        program), read safely from any thread. */
    juce::String getUserPresetName() const;

    /** The state document's attribute that holds the program index. */
    static inline const juce::Identifier programProperty { "program" };
    /** The state document's attribute that holds the user preset's name; absent
        when the settings came from a factory program (and in older documents). */
    static inline const juce::Identifier userPresetProperty { "userPreset" };

    juce::AudioProcessorValueTreeState parameters;
    DeEsserEngine engine;
    std::atomic<juce::uint32> currentProgram { 0 };
    dess::UndoHistory undoHistory;
    MidiLearnManager midiLearn;
    Slot activeSlot = Slot::A;
    dess::Snapshot otherSlot;
    dess::UndoHistory::Stacks otherStacks;
    juce::CriticalSection compareLock;

private:
    const EditorFactory makeEditor;
    // Positions in the host order of the parameters.
    enum class Raw
    {
        amount,
        voice,
        speed,
        listen,
        mix,
        input,
        output,
        bypass
    };

    float raw (Raw index) const noexcept { return rawValues[static_cast<size_t> (index)]->load (std::memory_order_relaxed); }
    void setIdentity (juce::uint32 program, const juce::String& name);
    juce::ValueTree withCleanParameterEntries (const juce::ValueTree& state) const;

    std::array<std::atomic<float>*, 8> rawValues {};
    juce::AudioProcessorParameter* bypassParameter = nullptr;
    // The preset identity's name, guarded by identityLock: a host may change
    // programs from its own thread while the editor reads it.
    juce::String userPresetName;
    juce::CriticalSection identityLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DESSProcessor)
};
