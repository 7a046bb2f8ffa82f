/*
 * Keeps undo and redo of whole-plug-in snapshots. The constructor registers as a listener on every
 * processor parameter, and the destructor unregisters. When a gesture starts on the message
 * thread, checkpoint() records the state from before the edit. undo() and redo() then move
 * snapshots between past and future and write them back through apply(). The applying flag and
 * suppressCount keep those writes, and bulk writes, from recording steps of their own.
 */
#include "session/UndoHistory.h"
#include "processor/Parameters.h"

namespace dess
{

UndoHistory::UndoHistory (juce::AudioProcessor& processor, int maximumSteps)
    : limit (maximumSteps)
{
    for (auto* parameter : processor.getParameters())
    {
        // params keeps the processor's order, so snapshot index j and the gesture callback's
        // parameterIndex both name the same parameter.
        params.push_back (parameter);
        parameter->addListener (this);
    }

    // Sized to match params, so nothing starts excluded; isExcluded's bounds check covers any
    // index outside it.
    excluded.assign (params.size(), false);
}

UndoHistory::~UndoHistory()
{
    for (auto* parameter : params)
        parameter->removeListener (this);
}

void UndoHistory::exclude (const juce::String& parameterId)
{
    for (size_t i = 0; i < params.size(); ++i)
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]))
            if (withId->getParameterID() == parameterId)
                excluded[i] = true;
}

Snapshot UndoHistory::capture() const
{
    Snapshot s;
    s.values.reserve (params.size());

    for (size_t i = 0; i < params.size(); ++i)
        s.values.push_back (isExcluded (i) ? params[i]->getDefaultValue() : params[i]->getValue());

    if (captureTag)
        s.tag = captureTag();

    return s;
}

void UndoHistory::apply (const Snapshot& snapshot)
{
    // The previous flag is restored rather than cleared, so an apply nested inside another, for
    // instance through applyTag, leaves the outer one still guarded.
    const bool wasApplying = applying;
    applying = true;

    // The shorter length wins; an empty snapshot such as a cleared now writes no parameter.
    for (size_t j = 0; j < std::min (snapshot.values.size(), params.size()); ++j)
    {
        auto* parameter = params[j];

        if (! isExcluded (j))
            DESSParams::setAsGesture (*parameter, snapshot.values[j]);
    }

    if (applyTag)
        applyTag (snapshot.tag);

    applying = wasApplying;
}

void UndoHistory::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    // Only the start of a user's edit on the message thread makes a step; the
    // snapshot thus holds the state from before the edit. The thread is checked
    // first: gestures from host threads must not touch the history's fields.
    if (gestureIsStarting
        && juce::MessageManager::existsAndIsCurrentThread()
        && ! (parameterIndex >= 0 && isExcluded (static_cast<size_t> (parameterIndex)))
        && ! applying
        && suppressCount.load() == 0)
        checkpoint();
}

void UndoHistory::checkpoint()
{
    dropStaleFuture();
    auto s = capture();
    auto& past = stacks.past;

    // Repeated gestures that changed nothing add no step. With limit 3, a fourth distinct push
    // erases the oldest; with limit 0 or less, past stays empty.
    if (past.empty() || past.back() != s)
    {
        past.push_back (s);

        if (past.size() > static_cast<size_t> (std::max (limit, 0)))
            past.erase (past.begin());
    }

    stacks.now = std::move (s);
}

void UndoHistory::dropStaleFuture()
{
    // If the live state has moved away from the state the last undo, redo or checkpoint left, a
    // new edit has happened and redo is no longer meaningful.
    if (! stacks.future.empty() && capture() != stacks.now)
        stacks.future.clear();
}

int UndoHistory::firstDifferentFromNow() const
{
    const auto current = capture();

    // Entries equal to the live state are skipped. For past [A,B,C] with current equal to C, this
    // returns 1.
    for (int i = static_cast<int> (stacks.past.size()) - 1; i >= 0; --i)
        if (stacks.past[static_cast<size_t> (i)] != current)
            return i;

    return -1;
}

void UndoHistory::undo()
{
    dropStaleFuture();
    auto current = capture();
    const int i = firstDifferentFromNow();

    if (i < 0)
        return;

    // current is stored before apply so that redo can return to it; in the example, past becomes
    // [A] and B is applied.
    stacks.future.push_back (std::move (current));
    auto target = stacks.past[static_cast<size_t> (i)];
    stacks.past.resize (static_cast<size_t> (i));
    apply (target);
    stacks.now = std::move (target);
}

void UndoHistory::redo()
{
    dropStaleFuture();

    if (stacks.future.empty())
        return;

    // The live state goes onto past so that undo can come back here.
    stacks.past.push_back (capture());
    auto target = std::move (stacks.future.back());
    stacks.future.pop_back();
    apply (target);
    stacks.now = std::move (target);
}

void UndoHistory::clear()
{
    stacks.past.clear();
    stacks.future.clear();
    stacks.now = {};
}

} // namespace dess
