/*
 * Hosts LV2 plugins through lilv for tests. World loads the LV2 specifications and one bundle, and
 * owns the URID map and a feature list that carries block-length options. Instance instantiates a
 * plugin from that world and connects host-owned buffers to its audio, control and atom ports.
 * process cuts a JUCE buffer into blocks no longer than the maximum block length, forges the MIDI
 * events that fall in each block, runs the plugin and copies the audio back. State moves through
 * the plugin's state interface into a map keyed by URID, and presets are applied by setting
 * control ports by symbol.
 */
#include "lv2/Lv2TestHost.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/presets/presets.h>

#include <cstring>
#include <stdexcept>

namespace lv2test
{

UridMap::UridMap()
{
    // The C callbacks get this object as their handle and cast it back, so the UridMap must stay
    // at the same address while a plugin holds these features.
    mapFeature.handle = this;
    mapFeature.map = [] (LV2_URID_Map_Handle handle, const char* uri)
    {
        return static_cast<UridMap*> (handle)->map (uri);
    };
    unmapFeature.handle = this;
    unmapFeature.unmap = [] (LV2_URID_Unmap_Handle handle, LV2_URID urid)
    {
        return static_cast<UridMap*> (handle)->unmap (urid);
    };
}

// Ids are handed out in order starting at 1, so the third new URI gets 3 and 0 is never issued. A
// URI that is already known returns its existing id.
LV2_URID UridMap::map (const std::string& uri)
{
    // map and unmap share one mutex, so callers on different threads see the same table.
    const std::lock_guard<std::mutex> guard (lock);

    if (const auto found = ids.find (uri); found != ids.end())
        return found->second;

    // Each name lives behind its own unique_ptr, so the c_str pointers returned by unmap stay
    // valid when the vector grows.
    names.push_back (std::make_unique<std::string> (uri));
    const auto id = static_cast<LV2_URID> (names.size());
    ids.emplace (uri, id);
    return id;
}

const char* UridMap::unmap (LV2_URID urid) const
{
    const std::lock_guard<std::mutex> guard (lock);
    // Id n is stored at index n-1. An id of 0, or one that was never issued, yields nullptr.
    return urid >= 1 && urid <= names.size() ? names[urid - 1]->c_str() : nullptr;
}

//==============================================================================
World::World (const char* bundlePath, int maxBlock)
    : world (lilv_world_new()),
      maxBlockLength (maxBlock),
      blockLength (maxBlock)
{
    lilv_world_load_specifications (world);
    lilv_world_load_plugin_classes (world);

    auto folder = std::string (bundlePath);

    // The bundle path must end in a slash before it is turned into a URI, so "bundles/x" becomes
    // "bundles/x/".
    if (! folder.empty() && folder.back() != '/')
        folder += '/';

    LilvNode* bundle = lilv_new_file_uri (world, nullptr, folder.c_str());
    lilv_world_load_bundle (world, bundle);
    lilv_node_free (bundle);

    const auto intType = urids.map (LV2_ATOM__Int);
    // The max and nominal block length options both point at blockLength, so a plugin reading
    // either one reads that same int32 member.
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &blockLength });
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType, &blockLength });
    // The all-zero entry ends the options array.
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

    mapFeature = { LV2_URID__map, &urids.mapFeature };
    unmapFeature = { LV2_URID__unmap, &urids.unmapFeature };
    // options.data() is taken here, so pushing more options afterwards could leave this pointer
    // dangling.
    optionsFeature = { LV2_OPTIONS__options, options.data() };
    boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // The feature list ends in nullptr, as LV2 requires.
    featureList = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };
}

World::~World()
{
    // Nodes gathered in nodes are freed before the world that created them.
    for (auto* node : nodes)
        lilv_node_free (node);

    lilv_world_free (world);
}

// Returns nullptr when no loaded plugin has this URI. The temporary node is freed either way, and
// the plugin returned belongs to the world.
const LilvPlugin* World::plugin (const char* text) const
{
    LilvNode* node = lilv_new_uri (world, text);
    const auto* found = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node);
    lilv_node_free (node);
    return found;
}

//==============================================================================
Instance::Instance (World& world, const char* pluginUri, double sampleRate)
    : host (world)
{
    // An unknown URI or a failed instantiation returns early with instance null, which the
    // destructor checks for.
    plugin = world.plugin (pluginUri);

    if (plugin == nullptr)
        return;

    instance = lilv_plugin_instantiate (plugin, sampleRate, world.features());

    if (instance == nullptr)
        return;

    lv2_atom_forge_init (&forge, &world.urids.mapFeature);
    sequenceType = world.urids.map (LV2_ATOM__Sequence);
    midiType = world.urids.map (LV2_MIDI__MidiEvent);
    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    // There is one float slot per port index, so controls[i] matches port i. The vector is never
    // resized, so the addresses passed to connect_port stay valid.
    controls.assign (numPorts, 0.0f);
    // The atom buffer is fixed at 16384 bytes, which limits how much MIDI one block can carry.
    midiBuffer.assign (16384, 0);

    LilvNode* audio = world.uri (LILV_URI_AUDIO_PORT);
    LilvNode* control = world.uri (LILV_URI_CONTROL_PORT);
    LilvNode* input = world.uri (LILV_URI_INPUT_PORT);
    LilvNode* atom = world.uri (LV2_ATOM__AtomPort);

    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        // Any port that is not an input is treated as an output.
        const bool isInput = lilv_port_is_a (plugin, port, input);

        if (lilv_port_is_a (plugin, port, audio))
        {
            auto& buffers = isInput ? audioIn : audioOut;
            // Each audio buffer holds maxBlockLength samples, because process never runs more
            // frames than that at once.
            buffers.emplace_back (static_cast<size_t> (world.maxBlockLength), 0.0f);
            (isInput ? audioInPorts : audioOutPorts).push_back (static_cast<int> (i));
            // When the outer vector reallocates, the inner vectors are moved without moving their
            // sample storage, so pointers connected earlier stay valid.
            lilv_instance_connect_port (instance, i, buffers.back().data());
        }
        else if (lilv_port_is_a (plugin, port, control))
        {
            LilvNode* defaultValue = nullptr;
            // Only the default is requested; passing null skips the minimum and maximum.
            lilv_port_get_range (plugin, port, &defaultValue, nullptr, nullptr);
            // Control ports without a default start at 0.
            controls[i] = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
            lilv_node_free (defaultValue);
            lilv_instance_connect_port (instance, i, &controls[i]);
        }
        else if (lilv_port_is_a (plugin, port, atom))
        {
            // Every atom port is treated as the MIDI input. If there are several, the one with the
            // highest index stays connected to midiBuffer.
            midiPort = static_cast<int> (i);
            lilv_instance_connect_port (instance, i, midiBuffer.data());
        }
    }

    // The channel count comes from the audio inputs alone and is used both when copying in and
    // when copying out.
    channels = static_cast<int> (audioIn.size());
    // This is nullptr when the plugin has no state interface, and save then returns an empty
    // state.
    stateInterface = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    lilv_instance_activate (instance);
}

Instance::~Instance()
{
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

int Instance::portIndex (const char* symbol) const
{
    LilvNode* node = lilv_new_string (host.world, symbol);
    const auto* port = lilv_plugin_get_port_by_symbol (plugin, node);
    lilv_node_free (node);

    if (port == nullptr)
        throw std::invalid_argument (std::string ("no port ") + symbol);

    return static_cast<int> (lilv_port_get_index (plugin, port));
}

void Instance::set (const char* symbol, float value)
{
    controls[static_cast<size_t> (portIndex (symbol))] = value;
}

float Instance::get (const char* symbol) const
{
    return controls[static_cast<size_t> (portIndex (symbol))];
}

void Instance::process (juce::AudioBuffer<float>& buffer, int blockSize,
                        const std::vector<std::pair<int, std::array<juce::uint8, 3>>>& midi)
{
    // Blocks are capped at the length the port buffers hold, so a requested 512 with a maximum of
    // 256 runs as 256.
    blockSize = std::min (blockSize, host.maxBlockLength);

    // For example, 1000 samples in blocks of 256 run as 256, 256, 256 and 232.
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, buffer.getNumSamples() - start);

        for (int c = 0; c < channels; ++c)
            std::copy (buffer.getReadPointer (c, start), buffer.getReadPointer (c, start) + n, audioIn[static_cast<size_t> (c)].begin());

        if (midiPort >= 0)
        {
            // The forge is pointed at the start of the buffer for every block, so each run gets a
            // fresh sequence.
            lv2_atom_forge_set_buffer (&forge, midiBuffer.data(), midiBuffer.size());
            LV2_Atom_Forge_Frame frame;
            lv2_atom_forge_sequence_head (&forge, &frame, 0);

            for (const auto& [frameIndex, bytes] : midi)
            {
                // Events outside this block are skipped. The rest are timed from the block start,
                // so frame 300 in the block starting at 256 is written at time 44.
                if (frameIndex < start || frameIndex >= start + n)
                    continue;

                lv2_atom_forge_frame_time (&forge, frameIndex - start);
                lv2_atom_forge_atom (&forge, 3, midiType);
                lv2_atom_forge_write (&forge, bytes.data(), 3);
            }

            lv2_atom_forge_pop (&forge, &frame);
            reinterpret_cast<LV2_Atom*> (midiBuffer.data())->type = sequenceType;
        }

        lilv_instance_run (instance, static_cast<uint32_t> (n));

        // The plugin's output overwrites the same span of the caller's buffer that was read as
        // input.
        for (int c = 0; c < channels; ++c)
            std::copy (audioOut[static_cast<size_t> (c)].begin(), audioOut[static_cast<size_t> (c)].begin() + n, buffer.getWritePointer (c, start));
    }
}

void Instance::runSilence (int frames)
{
    // Zeroed input is run through process, which splits frames into blocks as usual.
    juce::AudioBuffer<float> silence (channels, frames);
    silence.clear();
    process (silence, frames);
}

StoredState Instance::save()
{
    StoredState state;

    if (stateInterface == nullptr)
        return state;

    // The lambda captures nothing, so it converts to the C function pointer. Each stored value's
    // bytes are copied into the StoredState passed as the handle, and a repeated key replaces its
    // earlier entry.
    const auto store = [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t flags)
    {
        auto& into = *static_cast<StoredState*> (handle);
        const auto* bytes = static_cast<const char*> (value);
        into[key] = { type, std::vector<char> (bytes, bytes + size), flags };
        return LV2_STATE_SUCCESS;
    };

    // The flags tell the plugin the host accepts plain-data values that are portable.
    stateInterface->save (lilv_instance_get_handle (instance), store, &state, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, host.features());
    return state;
}

LV2_State_Status Instance::restore (const StoredState& state)
{
    // The pointer returned points into the StoredState's own bytes, so that state must outlive the
    // restore call. A missing key returns nullptr to the plugin.
    const auto retrieve = [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
    {
        const auto& from = *static_cast<const StoredState*> (handle);
        const auto found = from.find (key);

        if (found == from.end())
            return nullptr;

        *size = found->second.bytes.size();
        *type = found->second.type;
        *flags = found->second.flags;
        return found->second.bytes.data();
    };

    // const_cast is needed only because the handle type is non-const; retrieve reads the state as
    // const.
    return stateInterface->restore (lilv_instance_get_handle (instance), retrieve, const_cast<StoredState*> (&state),
                                    LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, host.features());
}

std::string Instance::savedDocument()
{
    const auto state = save();
    // Mapping the fixed state-property URI here adds it to the table if no earlier call mapped it.
    const auto key = host.urids.map ("https://tarnby.audio/plugins/hushlet-de-esser#state");
    const auto found = state.find (key);

    if (found == state.end() || found->second.bytes.empty())
        return {};

    // strnlen stops at the first null byte or at the end of the blob, so a trailing terminator is
    // dropped and an unterminated blob is never read past its end.
    return std::string (found->second.bytes.data(), strnlen (found->second.bytes.data(), found->second.bytes.size()));
}

bool Instance::applyPreset (const char* presetUri)
{
    LilvNode* preset = lilv_new_uri (host.world, presetUri);
    // The preset resource is loaded into the world so that lilv_state_new_from_world can find its
    // data.
    lilv_world_load_resource (host.world, preset);
    LilvState* state = lilv_state_new_from_world (host.world, &host.urids.mapFeature, preset);
    lilv_node_free (preset);

    if (state == nullptr)
        return false;

    // Only 4-byte Float atoms are applied, and values of any other type are ignored. set throws if
    // the symbol names no port.
    const auto setPort = [] (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
    {
        auto& me = *static_cast<Instance*> (self);

        if (size == sizeof (float) && type == me.host.urids.map (LV2_ATOM__Float))
            me.set (symbol, *static_cast<const float*> (value));
    };

    lilv_state_restore (state, instance, setPort, this, 0, host.features());
    lilv_state_free (state);
    return true;
}

} // namespace lv2test
