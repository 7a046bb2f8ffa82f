// The LV2 entry points: the stereo and mono plug-ins and their window. Nothing
// thrown inside may reach the host, which is written in C.

#include "lv2/EditorUi.h"
#include "lv2/Lv2Uris.h"
#include "lv2/PluginInstance.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>

#include <cstring>

namespace
{

using dess::lv2::EditorUi;
using dess::lv2::PluginInstance;

// Every handle the host passes back is the pointer instantiate released.
PluginInstance* instanceOf (LV2_Handle handle) noexcept
{
    return static_cast<PluginInstance*> (handle);
}

// One template serves both descriptors, with channels 2 for stereo and 1 for mono; an exception
// becomes a null handle, which the host takes as a failed instantiation.
template <int channels>
LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features)
{
    try
    {
        return PluginInstance::create (sampleRate, channels, features).release();
    }
    catch (...)
    {
        return nullptr;
    }
}

void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
    instanceOf (handle)->connect (port, data);
}

void activate (LV2_Handle handle)
{
    try
    {
        // The LV2 activate callback returns nothing, so an exception can only be swallowed here.
        instanceOf (handle)->activate();
    }
    catch (...)
    {
    }
}

void run (LV2_Handle handle, uint32_t numFrames)
{
    instanceOf (handle)->run (numFrames);
}

void cleanup (LV2_Handle handle)
{
    // Deletes the instance that instantiate released for this handle.
    delete instanceOf (handle);
}

// The state's calls answer an error rather than let anything escape.
template <typename Call>
LV2_State_Status guarded (Call&& call) noexcept
{
    try
    {
        // When the call finishes, its own status goes back to the host.
        return call();
    }
    catch (...)
    {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

LV2_State_Status saveState (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle stateHandle,
                            uint32_t, const LV2_Feature* const*)
{
    return guarded ([&]
                    {
                        return instanceOf (handle)->save (store, stateHandle);
                    });
}

LV2_State_Status restoreState (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle stateHandle,
                               uint32_t, const LV2_Feature* const*)
{
    return guarded ([&]
                    {
                        return instanceOf (handle)->restore (retrieve, stateHandle);
                    });
}

const void* pluginExtensionData (const char* uri)
{
    // Static, so the pointer given to the host stays valid for the library's lifetime.
    static const LV2_State_Interface state { saveState, restoreState };
    // Only the state interface is offered; any other URI gets null, which the host reads as
    // unsupported.
    return std::strcmp (uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}

// The null slot is deactivate, which LV2 lets a plug-in leave empty.
const LV2_Descriptor stereoDescriptor { dess::lv2::uris::stereoPlugin, instantiate<2>, connectPort, activate, run,
                                        nullptr, cleanup, pluginExtensionData };
const LV2_Descriptor monoDescriptor { dess::lv2::uris::monoPlugin, instantiate<1>, connectPort, activate, run,
                                      nullptr, cleanup, pluginExtensionData };

//==============================================================================
EditorUi* uiOf (LV2UI_Handle handle) noexcept
{
    return static_cast<EditorUi*> (handle);
}

LV2UI_Handle instantiateUi (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                            LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    try
    {
        // A null create result, for a missing feature or an already open window, reaches the host
        // as a null handle, a failed instantiation.
        return EditorUi::create (write, controller, widget, features).release();
    }
    catch (...)
    {
        return nullptr;
    }
}

void cleanupUi (LV2UI_Handle handle)
{
    // Deleting the EditorUi closes the window and hands the editor back to the processor.
    delete uiOf (handle);
}

// The window reads the instance directly; the host's port events carry nothing new.
void portEvent (LV2UI_Handle, uint32_t, uint32_t, uint32_t, const void*) {}

int idleUi (LV2UI_Handle handle)
{
    return uiOf (handle)->idle();
}

int resizeUi (LV2UI_Feature_Handle handle, int width, int height)
{
    return uiOf (static_cast<LV2UI_Handle> (handle))->resize (width, height);
}

const void* uiExtensionData (const char* uri)
{
    static const LV2UI_Idle_Interface idle { idleUi };
    // Its handle is null; the host calls it with the UI handle, which resizeUi casts back to the
    // EditorUi.
    static const LV2UI_Resize resize { nullptr, resizeUi };

    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idle;

    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &resize;

    return nullptr;
}

const LV2UI_Descriptor uiDescriptor { dess::lv2::uris::ui, instantiateUi, cleanupUi, portEvent, uiExtensionData };

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    // Index 0 is the stereo plug-in and 1 the mono; the host asks with rising indices until it
    // gets null.
    switch (index)
    {
        case 0: return &stereoDescriptor;
        case 1: return &monoDescriptor;
        default: return nullptr;
    }
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    // The single window is offered for both plug-ins.
    return index == 0 ? &uiDescriptor : nullptr;
}
