#include "support/MessagePump.h"

namespace juce
{
// The framework's own one-message step; its public dispatch loops are not
// available in a plug-in build (no modal loops).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace testsupport
{

void deliverPendingMessages()
{
    for (int guard = 0; guard < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++guard)
    {
    }
}

} // namespace testsupport
