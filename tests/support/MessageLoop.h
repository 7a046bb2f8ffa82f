#pragma once

namespace testsupport
{

/** Runs the message loop on the calling (message) thread for a while, so that
    timers fire and posted messages are delivered. */
void runMessageLoopFor (int milliseconds);

/** Delivers every message already posted to the message thread (callAsync and
    the like), as the host's event loop would between two user actions. */
void deliverPendingMessages();

} // namespace testsupport
