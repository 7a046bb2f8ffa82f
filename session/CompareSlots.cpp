// A/B compare: two complete settings, one live in the parameters and one stored,
// each with its own undo history.

#include "processor/PluginProcessor.h"

// The live settings go into the stored slot and the stored ones are applied. The undo stacks swap
// too, so each slot keeps its own history.
void DESSProcessor::selectCompareSlot (Slot slot)
{
    if (slot == getActiveSlot())
        return;

    auto live = undoHistory.capture();
    dess::Snapshot incoming;

    {
        const juce::ScopedLock lock (compareLock);
        // On the first switch nothing is stored yet, so both slots start out with the live
        // settings.
        incoming = otherSlot.isEmpty() ? live : otherSlot;
        otherSlot = std::move (live);
        activeSlot = slot;
    }

    // The undo stacks are not covered by compareLock and are swapped outside it.
    std::swap (undoHistory.stacks, otherStacks);

    const dess::UndoHistory::Hold hold (undoHistory);
    undoHistory.apply (incoming);
}

void DESSProcessor::copyAToB()
{
    auto live = undoHistory.capture();

    // While B is live, copying A to B applies the stored A over the live settings, after a
    // checkpoint, so the copy can be undone.
    if (getActiveSlot() == Slot::B)
    {
        dess::Snapshot a;

        {
            const juce::ScopedLock lock (compareLock);
            a = otherSlot;
        }

        if (! a.isEmpty() && a != live)
        {
            undoHistory.checkpoint();
            const dess::UndoHistory::Hold hold (undoHistory);
            undoHistory.apply (a);
        }

        return;
    }

    dess::Snapshot old;

    {
        const juce::ScopedLock lock (compareLock);
        // While A is live, the live state replaces the stored B. B's previous contents become one
        // undo step in B's history, and the oldest step is dropped once the history exceeds
        // undoHistory.limit.
        old = std::exchange (otherSlot, live);
    }

    // B gets an undo step back to what it held before.
    if (! old.isEmpty() && old != live)
    {
        otherStacks.past.push_back (std::move (old));

        if (otherStacks.past.size() > static_cast<size_t> (undoHistory.limit))
            otherStacks.past.erase (otherStacks.past.begin());
    }

    otherStacks.future.clear();
    otherStacks.now = std::move (live);
}

dess::Snapshot DESSProcessor::getOtherSlot() const
{
    const juce::ScopedLock lock (compareLock);
    return otherSlot;
}

DESSProcessor::Slot DESSProcessor::getActiveSlot() const
{
    const juce::ScopedLock lock (compareLock);
    return activeSlot;
}
