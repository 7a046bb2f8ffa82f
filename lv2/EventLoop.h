#pragma once

#include <memory>

namespace dess::lv2
{

/** Hosts bring no event loop of the framework's kind, so while any instance
    lives the framework's own message thread runs beside the host (timers such
    as MIDI learn's run there). Shared by every instance in the process. */
class SharedMessageThread
{
public:
    SharedMessageThread();
    ~SharedMessageThread();

private:
    struct Holder;
    std::unique_ptr<Holder> holder;
};

/** While a window is open the host's UI thread becomes the message thread
    instead, and the framework's events are dispatched from the host's idle
    calls; the shared thread resumes when the last window closes. */
class HostDrivenEvents
{
public:
    HostDrivenEvents();
    ~HostDrivenEvents();

    /** Dispatches whatever is pending; call from the host's idle callback. */
    void dispatchPending();

private:
    struct Holder;
    std::unique_ptr<Holder> holder;
};

} // namespace dess::lv2
