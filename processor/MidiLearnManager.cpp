/*
 * Binds MIDI controllers to parameters across two threads. The audio thread calls processMidi each
 * block: during a learn it catches the first controller, and otherwise it looks each controller up
 * in a 16 by 128 table of atomic parameter pointers and queues its value. On the message thread,
 * the 60 Hz timer applies queued values and turns a caught controller into the Caught state, after
 * which completeLearn binds it to a parameter id. The mappings list is the master copy:
 * rebuildAtomicTable mirrors it into the audio table, saveToState writes it into the parameter
 * tree, and restoreFromState reads it back.
 */
#include "processor/MidiLearnManager.h"

MidiLearnManager::MidiLearnManager (juce::AudioProcessorValueTreeState& tree)
    : parameters (tree)
{
    // The table is cleared before the timer starts, so no callback or block sees an unset entry.
    for (auto& row : controllerTable)
        for (auto& entry : row)
            entry.store (nullptr);

    startTimerHz (60);
}

MidiLearnManager::~MidiLearnManager()
{
    stopTimer();
}

void MidiLearnManager::processMidi (const juce::MidiBuffer& midi) noexcept
{
    // The state is read once per block, so a learn started mid-block takes effect from the next
    // block.
    const bool waiting = audioState.load (std::memory_order_acquire) == State::Waiting;

    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();

        if (! message.isController())
            continue;

        const int channel = message.getChannel();
        const int cc = message.getControllerNumber();

        // While waiting, bound controllers queue no values, so moving one during a learn changes
        // nothing.
        if (waiting)
        {
            // Only the first controller is caught; the rest wait for the timer.
            if (! captureReady.load (std::memory_order_acquire))
            {
                capturedCc = cc;
                capturedChannel = channel;
                captureReady.store (true, std::memory_order_release);
            }

            continue;
        }

        // Out-of-range channel or controller numbers would index outside the table, so they are
        // skipped.
        if (channel < 1 || channel > 16 || cc < 0 || cc > 127)
            continue;

        // The 0..127 controller value becomes a normalised value. Example: 64 gives about 0.504.
        if (auto* parameter = controllerTable[static_cast<size_t> (channel - 1)][static_cast<size_t> (cc)].load (std::memory_order_acquire))
            pushValue (parameter, static_cast<float> (message.getControllerValue()) / 127.0f);
    }
}

void MidiLearnManager::pushValue (juce::RangedAudioParameter* parameter, float value) noexcept
{
    // Reserves one slot. On a full queue, blockSize1 is zero.
    const auto scope = pendingFifo.write (1);

    // A full queue drops the value: the next one of the same controller follows soon.
    if (scope.blockSize1 > 0)
        pending[static_cast<size_t> (scope.startIndex1)] = { parameter, value };
}

void MidiLearnManager::applyPendingValues()
{
    // Takes everything queued so far. Each value goes to its parameter on this thread, through
    // setValueNotifyingHost, in arrival order.
    const auto scope = pendingFifo.read (pendingFifo.getNumReady());

    scope.forEach ([this] (int index)
                   {
                       const auto& entry = pending[static_cast<size_t> (index)];

                       if (entry.parameter != nullptr)
                           entry.parameter->setValueNotifyingHost (entry.value);
                   });
}

void MidiLearnManager::timerCallback()
{
    applyPendingValues();

    // The acquire load pairs with the audio thread's release store, so capturedCc and
    // capturedChannel are complete when read here.
    if (state == State::Waiting && captureReady.load (std::memory_order_acquire))
    {
        learnedCc = capturedCc;
        learnedChannel = capturedChannel;
        captureReady.store (false, std::memory_order_release);
        // Leaving Waiting also tells the audio thread to stop capturing and resume passing bound
        // values.
        setState (State::Caught);
    }
}

void MidiLearnManager::setState (State newState)
{
    // The plain field serves the message thread. The atomic copy is what the audio thread reads.
    state = newState;
    audioState.store (newState, std::memory_order_release);

    if (onStateChange)
        onStateChange();
}

void MidiLearnManager::startLearn()
{
    captureReady.store (false);
    // Clears any earlier capture so a stale controller is never taken for this learn.
    learnedCc = learnedChannel = -1;
    setState (State::Waiting);
}

void MidiLearnManager::cancel()
{
    captureReady.store (false);
    setState (State::Idle);
}

void MidiLearnManager::completeLearn (const juce::String& paramId)
{
    // Only a caught controller can be bound. Calls in any other state, or with an empty id, change
    // nothing.
    if (state != State::Caught || learnedCc < 0 || paramId.isEmpty())
        return;

    // A controller drives one parameter, and a parameter has one controller.
    std::erase_if (mappings, [&] (const Mapping& m)
                   {
                       return (m.cc == learnedCc && m.channel == learnedChannel) || m.paramId == paramId;
                   });

    mappings.push_back ({ learnedCc, learnedChannel, paramId });
    rebuildAtomicTable();
    saveToState();
    setState (State::Learned);
}

void MidiLearnManager::removeMapping (const juce::String& paramId)
{
    // The table and the tree are only rewritten when a mapping was actually removed.
    if (std::erase_if (mappings, [&] (const Mapping& m)
                       {
                           return m.paramId == paramId;
                       })
        > 0)
    {
        rebuildAtomicTable();
        saveToState();
    }
}

void MidiLearnManager::clearAllMappings()
{
    mappings.clear();
    rebuildAtomicTable();
    saveToState();
}

bool MidiLearnManager::getMappingFor (const juce::String& paramId, int& cc, int& channel) const
{
    for (const auto& m : mappings)
    {
        if (m.paramId == paramId)
        {
            cc = m.cc;
            channel = m.channel;
            return true;
        }
    }

    return false;
}

void MidiLearnManager::rebuildAtomicTable()
{
    for (auto& row : controllerTable)
        for (auto& entry : row)
            entry.store (nullptr, std::memory_order_release);

    for (const auto& m : mappings)
    {
        // Mappings with unusable numbers, such as the -1 defaults of a damaged saved entry, stay
        // in the list but never reach the table. So do ids with no parameter.
        if (m.channel < 1 || m.channel > 16 || m.cc < 0 || m.cc > 127)
            continue;

        if (auto* parameter = parameters.getParameter (m.paramId))
            controllerTable[static_cast<size_t> (m.channel - 1)][static_cast<size_t> (m.cc)].store (parameter, std::memory_order_release);
    }
}

void MidiLearnManager::saveToState()
{
    // Built apart, then swapped in under the lock in one short step.
    juce::ValueTree element (mappingsType);

    for (const auto& m : mappings)
    {
        juce::ValueTree map (mapType);
        map.setProperty ("cc", m.cc, nullptr);
        map.setProperty ("ch", m.channel, nullptr);
        map.setProperty ("param", m.paramId, nullptr);
        element.appendChild (map, nullptr);
    }

    const juce::ScopedLock lock (treeLock);
    auto& tree = parameters.state;
    // Any previous mappings element is replaced, so the tree holds at most one.
    tree.removeChild (tree.getChildWithName (mappingsType), nullptr);
    tree.appendChild (element, nullptr);
}

void MidiLearnManager::restoreFromState()
{
    mappings.clear();

    const auto element = parameters.state.getChildWithName (mappingsType);

    // Missing properties fall back to -1 or an empty id. Such entries are kept in the list, and
    // rebuildAtomicTable skips them.
    for (const auto& child : element)
        mappings.push_back ({ static_cast<int> (child.getProperty ("cc", -1)), static_cast<int> (child.getProperty ("ch", -1)),
                              child.getProperty ("param", juce::String()).toString() });

    rebuildAtomicTable();
}
