#pragma once

#include "lv2/EventLoop.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <lv2/ui/ui.h>

#include <atomic>
#include <memory>

namespace dess::lv2
{

class PluginInstance;

/** The plug-in's window inside an LV2 host's window (X11, with direct access to
    the instance). What the user moves in the window is written to the host's
    control ports, with touch where the host offers it, so the host's own
    controls follow and automation can be recorded; what the host moves reaches
    the window's controls on the host's idle calls. */
class EditorUi : private juce::AudioProcessorListener
{
public:
    /** Null when the host lacks what the window needs (a parent window, the
        instance), or the instance already shows a window. */
    static std::unique_ptr<EditorUi> create (LV2UI_Write_Function write, LV2UI_Controller controller,
                                             LV2UI_Widget* widget, const LV2_Feature* const* features);

    ~EditorUi() override;

    /** The host's idle call: dispatches the window's events and brings host
        and window in line. Returns 0 while the window is open. */
    int idle();

    /** The host gives the window a new size. */
    int resize (int width, int height);

    /** The frame's size, and the window's (for tests and hosts). */
    juce::Rectangle<int> getBounds() const;

private:
    class Frame;

    EditorUi (PluginInstance& instance, LV2UI_Write_Function write, LV2UI_Controller controller,
              LV2UI_Widget parent, const LV2UI_Resize* hostResize, const LV2UI_Touch* touch);

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void writePortOf (int parameterIndex);
    void touchPortOf (int parameterIndex, bool grabbed);
    void editorResized();

    // First, so the host's thread is the message thread before any component exists.
    HostDrivenEvents events;
    PluginInstance& instance;
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Resize* hostResize;
    const LV2UI_Touch* touch;
    std::unique_ptr<Frame> frame;
    std::unique_ptr<std::atomic<bool>[]> pendingWrites;
    int numParameters = 0;

    JUCE_DECLARE_NON_COPYABLE (EditorUi)
};

} // namespace dess::lv2
