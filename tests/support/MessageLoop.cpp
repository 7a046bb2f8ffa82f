#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>

namespace juce
{
// The framework's own one-message step; its public dispatch loops are not
// available in a plug-in build (no modal loops).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace testsupport
{

void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);

    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

void deliverPendingMessages()
{
    for (int guard = 0; guard < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++guard)
    {
    }
}

} // namespace testsupport
