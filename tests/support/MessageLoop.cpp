#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>

namespace juce
{
// The message loop's own single step; plug-in builds do not offer the modal
// loop helpers, so the tests drive the queue directly.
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

} // namespace testsupport
