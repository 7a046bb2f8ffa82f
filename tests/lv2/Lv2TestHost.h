#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lv2test
{

/** The URID map and unmap a host hands its plug-ins. */
class UridMap
{
public:
    UridMap();

    LV2_URID map (const std::string& uri);
    const char* unmap (LV2_URID urid) const;

    LV2_URID_Map mapFeature {};
    LV2_URID_Unmap unmapFeature {};

private:
    mutable std::mutex lock;
    std::map<std::string, LV2_URID> ids;
    std::vector<std::unique_ptr<std::string>> names;
};

/** A lilv world that has read only the bundle this build produced (and the LV2
    schemas), so no installed copy can stand in for it. */
class World
{
public:
    explicit World (const char* bundlePath, int maxBlockLength = 512);
    ~World();

    const LilvPlugin* plugin (const char* uri) const;
    LilvNode* uri (const char* text) { return nodes.emplace_back (lilv_new_uri (world, text)); }

    /** urid:map, urid:unmap, options with the block lengths, bounded blocks. */
    const LV2_Feature* const* features() const noexcept { return featureList.data(); }

    LilvWorld* world = nullptr;
    UridMap urids;
    int maxBlockLength;

private:
    std::vector<LilvNode*> nodes;
    int32_t blockLength;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature {}, unmapFeature {}, optionsFeature {}, boundedFeature {};
    std::vector<const LV2_Feature*> featureList;
};

/** One key of a state as a host stores it. */
struct StoredValue
{
    LV2_URID type = 0;
    std::vector<char> bytes;
    uint32_t flags = 0;
};

using StoredState = std::map<LV2_URID, StoredValue>;

/** One instance of a plug-in with every port connected to buffers of its own. */
class Instance
{
public:
    Instance (World& world, const char* pluginUri, double sampleRate = 48000.0);
    ~Instance();

    bool isValid() const noexcept { return instance != nullptr; }

    void set (const char* symbol, float value);
    /** Without the look-up by symbol, which allocates. */
    void setPort (int index, float value) { controls[static_cast<size_t> (index)] = value; }
    float get (const char* symbol) const;
    int portIndex (const char* symbol) const;

    /** Runs the buffer through in blocks of the given size, in place. MIDI
        events (three bytes at a frame of the whole buffer) go in with the block
        they fall in. Takes no lock and allocates nothing itself, so a test can
        count what the plug-in does. */
    void process (juce::AudioBuffer<float>& buffer, int blockSize,
                  const std::vector<std::pair<int, std::array<juce::uint8, 3>>>& midi = {});

    /** Runs one block of silence, so the plug-in takes the port values. */
    void runSilence (int frames = 64);

    /** The plug-in's state interface, with a host store of its own. */
    StoredState save();
    LV2_State_Status restore (const StoredState& state);

    /** The state document's text the plug-in saved, or empty. */
    std::string savedDocument();

    /** A preset of the bundle, restored as hosts do: port values, then state. */
    bool applyPreset (const char* presetUri);

    LilvInstance* instance = nullptr;
    const LilvPlugin* plugin = nullptr;
    World& host;
    int channels = 0;

private:
    std::vector<float> controls;
    std::vector<std::vector<float>> audioIn, audioOut;
    std::vector<int> audioInPorts, audioOutPorts;
    int midiPort = -1;
    std::vector<uint8_t> midiBuffer;
    LV2_URID sequenceType = 0, midiType = 0;
    LV2_Atom_Forge forge {};
    const LV2_State_Interface* stateInterface = nullptr;
};

} // namespace lv2test
