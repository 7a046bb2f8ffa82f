// The framework's Linux message thread needs its X11 declarations, which only
// this file sees: their macros clash with ordinary code.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include "lv2/EventLoop.h"

namespace dess::lv2
{

struct SharedMessageThread::Holder
{
    juce::SharedResourcePointer<juce::MessageThread> thread;
};

SharedMessageThread::SharedMessageThread() : holder (std::make_unique<Holder>()) {}
SharedMessageThread::~SharedMessageThread() = default;

struct HostDrivenEvents::Holder
{
    juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
};

HostDrivenEvents::HostDrivenEvents() : holder (std::make_unique<Holder>()) {}
HostDrivenEvents::~HostDrivenEvents() = default;

void HostDrivenEvents::dispatchPending()
{
    holder->loop->processPendingEvents();
}

} // namespace dess::lv2
