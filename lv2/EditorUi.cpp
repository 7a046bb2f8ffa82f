/*
 * Hosts the processor's editor inside an LV2 host's window and keeps the host's control ports and
 * the processor's parameters in step. create takes the instance and the parent window from the
 * host's features; the constructor opens the editor in a Frame, reports its size and registers as
 * the processor's listener. Each host idle call dispatches events, has the instance's bridge
 * publish moved values and writes queued parameter changes to their ports. Changes raised on the
 * message thread are written at once, others set a per-parameter flag that idle drains. Sizes flow
 * both ways: the host sizes the frame, and a resize the editor starts is passed to the host's
 * resize feature.
 */
#include "lv2/EditorUi.h"
#include "lv2/PluginInstance.h"

#include <lv2/instance-access/instance-access.h>

#include <cstring>

namespace dess::lv2
{

namespace
{

// Walks the host's null-terminated feature list for the URI and returns that feature's data, or
// null when the list is null or the URI is absent.
const void* featureData (const LV2_Feature* const* features, const char* uri) noexcept
{
    if (features == nullptr)
        return nullptr;

    for (auto* const* feature = features; *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;

    return nullptr;
}

} // namespace

/** The component in the host's window: the editor fills it, whatever size the
    host gives it. */
class EditorUi::Frame : public juce::Component,
                        private juce::ComponentListener
{
public:
    Frame (EditorUi& ownerToUse, juce::AudioProcessorEditor& editorToShow)
        : editor (editorToShow),
          owner (ownerToUse)
    {
        setOpaque (true);
        // The frame takes the editor's size before the host sees it, so the constructor can report
        // that size to the host.
        setSize (editor.getWidth(), editor.getHeight());
        addAndMakeVisible (editor);
        editor.addComponentListener (this);
    }

    ~Frame() override { editor.removeComponentListener (this); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    void resized() override
    {
        // Marks this editor resize as the host's doing, so componentMovedOrResized does not send
        // it back through editorResized.
        const juce::ScopedValueSetter<bool> fromHost (followingHost, true);
        editor.setBounds (getLocalBounds());
    }

    juce::AudioProcessorEditor& editor;

private:
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        // The window asked for another size itself (its size menu): the frame and
        // the host's window follow.
        if (wasResized && ! followingHost)
            owner.editorResized();
    }

    EditorUi& owner;
    bool followingHost = false;
};

std::unique_ptr<EditorUi> EditorUi::create (LV2UI_Write_Function write, LV2UI_Controller controller,
                                            LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    // Instance access and a parent window are required; the resize and touch features are optional
    // and reach the constructor as null when absent.
    auto* instance = static_cast<PluginInstance*> (const_cast<void*> (featureData (features, LV2_INSTANCE_ACCESS_URI)));
    auto* parent = const_cast<void*> (featureData (features, LV2_UI__parent));

    if (instance == nullptr || parent == nullptr || widget == nullptr)
        return nullptr;

    std::unique_ptr<EditorUi> ui (new EditorUi (*instance, write, controller, parent,
                                                static_cast<const LV2UI_Resize*> (featureData (features, LV2_UI__resize)),
                                                static_cast<const LV2UI_Touch*> (featureData (features, LV2_UI__touch))));

    // A null frame means the constructor stopped early: the processor already had an editor, or
    // none could be made.
    if (ui->frame == nullptr)
        return nullptr;

    *widget = reinterpret_cast<LV2UI_Widget> (ui->frame->getWindowHandle());
    return ui;
}

EditorUi::EditorUi (PluginInstance& instanceToUse, LV2UI_Write_Function writeFunction, LV2UI_Controller hostController,
                    LV2UI_Widget parent, const LV2UI_Resize* resizeFeature, const LV2UI_Touch* touchFeature)
    : instance (instanceToUse),
      write (writeFunction),
      controller (hostController),
      hostResize (resizeFeature),
      touch (touchFeature)
{
    auto& processor = instance.getProcessor();

    // One window per instance: the framework keeps one editor per processor.
    if (processor.getActiveEditor() != nullptr)
        return;

    auto* editor = processor.createEditorIfNeeded();

    if (editor == nullptr)
        return;

    numParameters = processor.getParameters().size();
    // One flag per parameter, indexed like the parameters; atomics, because other threads set them
    // while idle clears them.
    pendingWrites = std::make_unique<std::atomic<bool>[]> (static_cast<size_t> (numParameters));

    frame = std::make_unique<Frame> (*this, *editor);
    // Attaches the frame as a child of the host's parent window.
    frame->addToDesktop (0, parent);
    frame->setVisible (true);

    if (hostResize != nullptr && hostResize->ui_resize != nullptr)
        hostResize->ui_resize (hostResize->handle, frame->getWidth(), frame->getHeight());

    // Registered only once the frame and the flags exist, since the callbacks use both.
    processor.addListener (this);

    // Settings the host's ports do not show yet (a state restored while no
    // window was open) go to the host now.
    for (int i = 0; i < numParameters; ++i)
        pendingWrites[static_cast<size_t> (i)] = true;
}

EditorUi::~EditorUi()
{
    // When the constructor returned early, no listener was added and no editor opened.
    if (frame == nullptr)
        return;

    auto& processor = instance.getProcessor();
    processor.removeListener (this);

    // The frame does not own the editor; adopting it here removes the frame first, then tells the
    // processor, then deletes the editor when this pointer leaves scope.
    std::unique_ptr<juce::AudioProcessorEditor> editor (&frame->editor);
    frame.reset();
    processor.editorBeingDeleted (editor.get());
}

juce::Rectangle<int> EditorUi::getBounds() const
{
    return frame != nullptr ? frame->getBounds() : juce::Rectangle<int>();
}

int EditorUi::idle()
{
    // Dispatched before the frame check, so pending framework events are processed even when no
    // window opened.
    events.dispatchPending();

    // A non-zero return tells the host the UI is no longer usable.
    if (frame == nullptr)
        return 1;

    instance.getBridge().publishMovedValues();

    // exchange(false) clears each flag as it reads it, so a change flagged from another thread
    // during this loop is written now or on the next idle.
    for (int i = 0; i < numParameters; ++i)
        if (pendingWrites[static_cast<size_t> (i)].exchange (false))
            writePortOf (i);

    return 0;
}

int EditorUi::resize (int width, int height)
{
    // Zero or negative sizes are refused with a non-zero result.
    if (frame == nullptr || width <= 0 || height <= 0)
        return 1;

    frame->setSize (width, height);
    return 0;
}

void EditorUi::editorResized()
{
    // Reached only from the frame's listener, so frame is non-null here.
    const auto& editor = frame->editor;
    frame->setSize (editor.getWidth(), editor.getHeight());

    if (hostResize != nullptr && hostResize->ui_resize != nullptr)
        hostResize->ui_resize (hostResize->handle, editor.getWidth(), editor.getHeight());
}

//==============================================================================
void EditorUi::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float)
{
    // Also covers a constructor that stopped before sizing pendingWrites, since numParameters then
    // stays 0.
    if (! juce::isPositiveAndBelow (parameterIndex, numParameters))
        return;

    // The host is only called from its UI thread; changes made elsewhere (a host
    // thread restoring a state) go on the next idle call.
    if (juce::MessageManager::existsAndIsCurrentThread())
        writePortOf (parameterIndex);
    else
        pendingWrites[static_cast<size_t> (parameterIndex)] = true;
}

void EditorUi::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    touchPortOf (parameterIndex, true);
}

void EditorUi::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    touchPortOf (parameterIndex, false);
}

void EditorUi::writePortOf (int parameterIndex)
{
    const auto& ports = instance.getPorts();
    const int port = ports.portOfParameter (parameterIndex);

    // Nothing to say when the host already shows the value: that is the host's
    // own change coming back.
    if (port < 0 || write == nullptr || instance.getBridge().hostShows (port))
        return;

    // Only ranged parameters can be turned into a port value; any other kind writes nothing.
    const auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (instance.getProcessor().getParameters()[parameterIndex]);

    if (parameter == nullptr)
        return;

    const float value = PortTable::portValueOf (ports[port], *parameter);
    // Format 0 is the plain float control value, one float to the port.
    write (controller, static_cast<uint32_t> (port), sizeof (float), 0, &value);
}

void EditorUi::touchPortOf (int parameterIndex, bool grabbed)
{
    // Unlike writes, touches are not queued: a gesture reported on another thread sends no touch.
    if (touch == nullptr || touch->touch == nullptr || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    const int port = instance.getPorts().portOfParameter (parameterIndex);

    // A parameter with no port gets a negative index and sends nothing.
    if (port >= 0)
        touch->touch (touch->handle, static_cast<uint32_t> (port), grabbed);
}

} // namespace dess::lv2
