#pragma once

namespace testsupport
{

/** Delivers every message already posted to the message thread (callAsync and
    the like), as the host's event loop would between two user actions. */
void deliverPendingMessages();

} // namespace testsupport
