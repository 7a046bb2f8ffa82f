#pragma once

#include "session/Snapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace dess
{

/** Undo and redo of whole-plug-in states. It listens to the parameters' change
    gestures and, when one starts on the message thread, records a snapshot of
    every parameter plus the preset tag, so one undo step is one user edit
    however many values the edit went through. */
class UndoHistory : public juce::AudioProcessorParameter::Listener
{
public:
    /** The history of one compare slot: the undo stack (oldest first), the redo
        stack (next redo last) and the state undo, redo or a checkpoint left behind. */
    struct Stacks
    {
        std::vector<Snapshot> past;
        std::vector<Snapshot> future;
        Snapshot now;
    };

    UndoHistory (juce::AudioProcessor& processor, int limit);
    ~UndoHistory() override;

    Snapshot capture() const;
    void apply (const Snapshot& snapshot);
    void checkpoint();
    void undo();
    void redo();
    int firstDifferentFromNow() const;
    void dropStaleFuture();
    void clear();

    /** Marks the parameter with this id as never recorded nor restored. */
    void exclude (const juce::String& parameterId);

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    std::function<juce::String()> captureTag;
    std::function<void (const juce::String&)> applyTag;
    std::vector<juce::AudioProcessorParameter*> params;
    std::vector<bool> excluded;
    bool applying = false;
    /** While above zero, gestures make no snapshot: bulk changes made by the
        processor itself raise it so that they make at most one step. */
    std::atomic<int> suppressCount { 0 };
    Stacks stacks;
    int limit;

    /** Raises the hold for its lifetime. */
    struct Hold
    {
        explicit Hold (UndoHistory& h) : history (h) { ++history.suppressCount; }
        ~Hold() { --history.suppressCount; }
        Hold (const Hold&) = delete;
        Hold& operator= (const Hold&) = delete;
        UndoHistory& history;
    };

private:
    bool isExcluded (size_t index) const noexcept { return index < excluded.size() && excluded[index]; }

    JUCE_DECLARE_NON_COPYABLE (UndoHistory)
};

} // namespace dess
