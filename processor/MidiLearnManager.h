#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

/** Binds MIDI continuous controllers to parameters. The audio thread looks each
    incoming controller up in a lock-free table and queues its value; a 60 Hz
    timer on the message thread applies the queued values and completes a
    running learn. Bindings are kept in the parameter tree as "MIDI_MAPPINGS". */
class MidiLearnManager : private juce::Timer
{
public:
    struct Mapping
    {
        int cc = -1;
        int channel = -1;
        juce::String paramId;
    };

    enum class State
    {
        Idle = 0,
        Waiting = 1,
        Caught = 2,
        Learned = 3
    };

    static constexpr int fifoSize = 512;

    explicit MidiLearnManager (juce::AudioProcessorValueTreeState& parameters);
    ~MidiLearnManager() override;

    /** Audio thread: catches a controller for a running learn, or queues the
        values of bound controllers. Neither allocates nor locks. */
    void processMidi (const juce::MidiBuffer& midi) noexcept;

    void timerCallback() override;
    void applyPendingValues();

    void startLearn();
    void completeLearn (const juce::String& paramId);
    void cancel();
    void removeMapping (const juce::String& paramId);
    void clearAllMappings();
    bool getMappingFor (const juce::String& paramId, int& cc, int& channel) const;

    void rebuildAtomicTable();
    void saveToState();
    void restoreFromState();

    const std::vector<Mapping>& getMappings() const noexcept { return mappings; }

    /** Held while "MIDI_MAPPINGS" is rewritten in the parameter tree; whoever
        copies the tree on another thread (a host saving its project) holds it
        too, so it never reads a half-edited tree. */
    juce::CriticalSection& getTreeLock() noexcept { return treeLock; }

    static inline const juce::Identifier mappingsType { "MIDI_MAPPINGS" };
    static inline const juce::Identifier mapType { "MAP" };

    std::function<void()> onStateChange;
    State state = State::Idle;

private:
    struct Pending
    {
        juce::RangedAudioParameter* parameter = nullptr;
        float value = 0.0f;
    };

    void setState (State newState);
    void pushValue (juce::RangedAudioParameter* parameter, float value) noexcept;

    juce::AudioProcessorValueTreeState& parameters;
    std::vector<Mapping> mappings;
    std::array<std::array<std::atomic<juce::RangedAudioParameter*>, 128>, 16> controllerTable {};
    juce::AbstractFifo pendingFifo { fifoSize };
    std::array<Pending, fifoSize> pending {};
    std::atomic<bool> captureReady { false };
    int capturedCc = -1;
    int capturedChannel = -1;
    std::atomic<State> audioState { State::Idle };
    int learnedCc = -1;
    int learnedChannel = -1;
    juce::CriticalSection treeLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLearnManager)
};
