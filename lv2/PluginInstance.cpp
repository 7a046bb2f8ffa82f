/*
 * Hosts one LV2 instance of the processor. create() checks for a URID map and a positive rate, and
 * the constructor builds the port table and parameter bridge from the processor and prepares it.
 * connect() records host buffers by port index, and run() moves control values in, copies input to
 * output, processes in place and writes the meter ports. State goes to the host as one XML string,
 * and restore() also accepts a program number and older keys, then tells the bridge how the next
 * block treats port values.
 */
#include "lv2/PluginInstance.h"
#include "editor/VeduvEditor.h"
#include "lv2/Lv2Uris.h"
#include "lv2/StateText.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dess::lv2
{

namespace
{

// Scans the host's null-terminated feature array for a URI and returns its data cast to the wanted
// type; a null array or a missing feature gives null.
template <typename Data>
Data* featureData (const LV2_Feature* const* features, const char* uri) noexcept
{
    if (features == nullptr)
        return nullptr;

    for (auto* const* feature = features; *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return static_cast<Data*> ((*feature)->data);

    return nullptr;
}

// The host's largest block, when it says; otherwise a common size. Larger blocks
// still work: the engine runs them in pieces of the prepared size.
int maxBlockSizeFrom (const LV2_Feature* const* features, const LV2_URID_Map& map)
{
    const auto* options = featureData<const LV2_Options_Option> (features, LV2_OPTIONS__options);
    const LV2_URID intType = map.map (map.handle, LV2_ATOM__Int);
    const LV2_URID longType = map.map (map.handle, LV2_ATOM__Long);
    // A maxBlockLength returns at once, while a nominalBlockLength only replaces 1024 and stands
    // if no maximum follows; nominal 256 and maximum 4096, listed in either order, give 4096.
    int fallback = 1024;

    for (auto* option = options; option != nullptr && option->key != 0; ++option)
    {
        long long value = 0;

        // Only Int or Long atoms of the matching size are read; an option of any other type is
        // skipped whatever its key.
        if (option->type == intType && option->size == sizeof (int32_t) && option->value != nullptr)
            value = *static_cast<const int32_t*> (option->value);
        else if (option->type == longType && option->size == sizeof (int64_t) && option->value != nullptr)
            value = *static_cast<const int64_t*> (option->value);
        else
            continue;

        // Values outside 1..65536 are ignored, so a bad maximum falls back to the nominal length
        // or to 1024.
        if (value < 1 || value > 65536)
            continue;

        if (option->key == map.map (map.handle, LV2_BUF_SIZE__maxBlockLength))
            return static_cast<int> (value);

        if (option->key == map.map (map.handle, LV2_BUF_SIZE__nominalBlockLength))
            fallback = static_cast<int> (value);
    }

    return fallback;
}

float peakOf (const float* samples, int n) noexcept
{
    float peak = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        const float magnitude = std::abs (samples[i]);
        peak = peak < magnitude ? magnitude : peak;
    }

    return peak;
}

float levelDb (float peak, const Port& port) noexcept
{
    // The port minimum doubles as the floor for silence: a zero peak reads -60 dB on the level
    // ports, and anything above 6 dB is clamped to the port's maximum.
    return juce::jlimit (port.minimum, port.maximum, juce::Decibels::gainToDecibels (peak, port.minimum));
}

// Room for this many controller messages per block; more are dropped.
constexpr int midiEventsPerBlock = 512;
// Room per event for an int32 time, a uint16 size and three MIDI bytes, 9 bytes in all, so 512
// events reserve 4608 bytes.
constexpr int midiBytesPerEvent = static_cast<int> (sizeof (int32_t) + sizeof (uint16_t)) + 3;

} // namespace

std::unique_ptr<PluginInstance> PluginInstance::create (double sampleRate, int numChannels, const LV2_Feature* const* features)
{
    const auto* map = featureData<const LV2_URID_Map> (features, LV2_URID__map);

    // The negated comparison also turns away a NaN rate.
    if (map == nullptr || ! (sampleRate > 0.0))
        return nullptr;

    return std::make_unique<PluginInstance> (sampleRate, numChannels, maxBlockSizeFrom (features, *map), *map);
}

PluginInstance::PluginInstance (double rate, int numChannels, int blockSize, const LV2_URID_Map& mapFeature)
    : uridMap (mapFeature),
      sampleRate (rate),
      channels (juce::jlimit (1, 2, numChannels)),
      maxBlockSize (std::max (1, blockSize))
{
    // The wrapper type is set only around this construction, so the processor made here is marked
    // as LV2 and later ones are not.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    processor = std::make_unique<DESSProcessor> (&VeduvEditor::createFor);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    // Input and output share one layout, mono or stereo from the clamped channel count, matching
    // the audio ports the port table creates.
    const auto layout = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (layout);
    buses.outputBuses.add (layout);
    processor->setBusesLayout (buses);

    ports = std::make_unique<PortTable> (*processor, channels);
    bridge = std::make_unique<ParameterBridge> (processor->parameters, *ports);

    // These vectors are sized once here so the audio thread never resizes them; entries for
    // unconnected ports stay null.
    connections.assign (static_cast<size_t> (ports->size()), nullptr);
    controlData.assign (static_cast<size_t> (ports->size()), nullptr);
    outputs.assign (static_cast<size_t> (channels), nullptr);

    // Positions are looked up once; the audio ports of each direction sit next to each other, so
    // run() reaches channel c at firstInput + c.
    firstInput = ports->indexOf (PortKind::audioInput);
    firstOutput = ports->indexOf (PortKind::audioOutput);
    midiPort = ports->indexOf (PortKind::midiInput);
    reductionPort = ports->indexOf (PortKind::reduction);
    inputLevelPort = ports->indexOf (PortKind::inputLevel);
    outputLevelPort = ports->indexOf (PortKind::outputLevel);
    latencyPort = ports->indexOf (PortKind::latency);

    atomString = map (LV2_ATOM__String);
    atomInt = map (LV2_ATOM__Int);
    midiEvent = map (LV2_MIDI__MidiEvent);
    stateKey = map (uris::stateKey);
    programKey = map (uris::programKey);
    legacyStateKey = map (uris::legacyStateKey);
    legacyProgramKey = map (uris::legacyProgramKey);

    // The MIDI buffer is reserved for the per-block limit up front, and readMidi() stops before
    // exceeding it.
    midiCapacity = midiEventsPerBlock * midiBytesPerEvent;
    midi.ensureSize (static_cast<size_t> (midiCapacity));

    // Prepared with the host's maximum block size; activate() prepares again with the same values.
    processor->setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
    processor->prepareToPlay (sampleRate, maxBlockSize);
}

PluginInstance::~PluginInstance()
{
    // Teardown in dependency order: the bridge refers to the port table and the parameters, and
    // both come from the processor, so the processor goes last.
    processor->releaseResources();
    bridge.reset();
    ports.reset();
    processor.reset();
}

LV2_URID PluginInstance::map (const char* uri) const
{
    return uridMap.map (uridMap.handle, uri);
}

void PluginInstance::connect (uint32_t port, void* data) noexcept
{
    if (port >= connections.size())
        return;

    connections[port] = data;

    // controlData is indexed like the ports and filled only for control inputs, which is what
    // takePortValues() reads through each control's port number.
    if ((*ports)[static_cast<int> (port)].isControlInput())
        controlData[port] = static_cast<const float*> (data);
}

void PluginInstance::activate()
{
    // Activation starts the signal afresh: filters, followers and ramps.
    processor->prepareToPlay (sampleRate, maxBlockSize);
}

void PluginInstance::run (uint32_t numFrames) noexcept
{
    // Parameters move before processing, so a port change takes effect in this very block.
    bridge->takePortValues (controlData.data());

    if (auto* latency = static_cast<float*> (connections[static_cast<size_t> (latencyPort)]))
        *latency = 0.0f;

    // The frame count is capped at 2^30 so it fits an int.
    const int n = static_cast<int> (std::min<uint32_t> (numFrames, 1u << 30));
    float inputPeak = 0.0f, outputPeak = 0.0f;

    for (int c = 0; c < channels; ++c)
    {
        const auto* in = static_cast<const float*> (connections[static_cast<size_t> (firstInput + c)]);
        auto* out = static_cast<float*> (connections[static_cast<size_t> (firstOutput + c)]);

        // A missing audio buffer ends the block with nothing processed and no meters written.
        if (in == nullptr || out == nullptr)
            return;

        inputPeak = std::max (inputPeak, peakOf (in, n));

        // Hosts may hand the same buffer for input and output.
        if (in != out)
            std::copy (in, in + n, out);

        outputs[static_cast<size_t> (c)] = out;
    }

    // A zero-frame run skips MIDI and processing but still writes the meters, with both peaks at
    // zero.
    if (n > 0)
    {
        readMidi (numFrames);
        // The processor works in place on the host's output buffers, which already hold the input
        // copied above.
        audio.setDataToReferTo (outputs.data(), channels, n);
        processor->processBlock (audio, midi);

        for (int c = 0; c < channels; ++c)
            outputPeak = std::max (outputPeak, peakOf (outputs[static_cast<size_t> (c)], n));
    }

    writeMeters (inputPeak, outputPeak);
}

void PluginInstance::readMidi (uint32_t numFrames) noexcept
{
    midi.clear();
    const auto* sequence = static_cast<const LV2_Atom_Sequence*> (connections[static_cast<size_t> (midiPort)]);

    if (sequence == nullptr)
        return;

    int used = 0;
    // Event times are clamped into the block: an event at frame 700 in a 512-frame block lands on
    // frame 511.
    const auto lastFrame = static_cast<int64_t> (numFrames) - 1;

    for (const auto* event = lv2_atom_sequence_begin (&sequence->body);
         ! lv2_atom_sequence_is_end (&sequence->body, sequence->atom.size, event);
         event = lv2_atom_sequence_next (event))
    {
        // Only controllers mean anything to the plug-in (MIDI learn).
        if (event->body.type != midiEvent || event->body.size != 3)
            continue;

        const auto* bytes = reinterpret_cast<const juce::uint8*> (event + 1);

        // Only control-change messages pass, on any of the sixteen channels.
        if ((bytes[0] & 0xf0) != 0xb0)
            continue;

        // At most 512 accepted controller events per block; the rest of the sequence is dropped
        // for this block.
        if (used + midiBytesPerEvent > midiCapacity)
            break;

        const auto frame = static_cast<int> (std::clamp<int64_t> (event->time.frames, 0, std::max<int64_t> (lastFrame, 0)));
        midi.addEvent (bytes, 3, frame);
        used += midiBytesPerEvent;
    }
}

void PluginInstance::writeMeters (float inputPeak, float outputPeak) noexcept
{
    // Reduction is clamped to the range the port declares, -24..0 dB.
    if (auto* reduction = static_cast<float*> (connections[static_cast<size_t> (reductionPort)]))
    {
        const auto& port = (*ports)[reductionPort];
        *reduction = juce::jlimit (port.minimum, port.maximum, processor->engine.getLastReductionDb());
    }

    if (auto* level = static_cast<float*> (connections[static_cast<size_t> (inputLevelPort)]))
        *level = levelDb (inputPeak, (*ports)[inputLevelPort]);

    if (auto* level = static_cast<float*> (connections[static_cast<size_t> (outputLevelPort)]))
        *level = levelDb (outputPeak, (*ports)[outputLevelPort]);
}

//==============================================================================
LV2_State_Status PluginInstance::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    // An empty string means the state could not be read back as XML, reported to the host as an
    // error.
    const auto text = StateText::save (*processor);

    if (text.isEmpty())
        return LV2_STATE_ERR_UNKNOWN;

    // The stored size counts the terminating zero, where StateText's reading stops.
    return store (handle, stateKey, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, atomString,
                  LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status PluginInstance::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    // Wraps the retrieve callback: data of any other type than the wanted one counts as absent,
    // and size receives the stored byte count.
    const auto get = [&] (LV2_URID key, LV2_URID wantedType, size_t& size) -> const void*
    {
        uint32_t type = 0, flags = 0;
        size = 0;
        const void* data = retrieve (handle, key, &size, &type, &flags);
        return data != nullptr && type == wantedType ? data : nullptr;
    };

    bool found = false, restored = false, legacy = false;
    size_t size = 0;

    // A factory preset names its program; its port values come from the host.
    for (const auto key : { programKey, legacyProgramKey })
    {
        // The new program key is tried before the legacy one, and the loop stops at the first
        // holding a 32-bit integer; a program under the legacy key marks the state as legacy.
        if (const auto* data = get (key, atomInt, size); data != nullptr && size == sizeof (int32_t))
        {
            int32_t program = 0;
            std::memcpy (&program, data, sizeof (program));
            found = true;
            legacy = key == legacyProgramKey;

            // An out-of-range program still counts as found, so a state holding only that reports
            // an error rather than a missing property.
            if (program >= 0 && program < processor->getNumPrograms())
            {
                processor->setCurrentProgram (program);
                restored = true;
            }

            break;
        }
    }

    if (const auto* text = get (stateKey, atomString, size))
    {
        found = true;
        // The text is restored even when a program was set, and either success is enough for the
        // whole restore to succeed.
        restored = StateText::restore (*processor, static_cast<const char*> (text), size) || restored;
    }
    else if (const auto* legacyText = get (legacyStateKey, atomString, size))
    {
        // The legacy text is read only when the new key is absent, and it too marks the state as
        // legacy.
        found = legacy = true;
        restored = StateText::restoreLegacy (*processor, static_cast<const char*> (legacyText), size) || restored;
    }

    if (! found)
        return LV2_STATE_ERR_NO_PROPERTY;

    if (! restored)
        return LV2_STATE_ERR_UNKNOWN;

    // Legacy states keep their restored values against the ports the host holds; any other state
    // lets the host's port values win where they differ.
    if (legacy)
        bridge->adoptPortValuesOnNextBlock();
    else
        bridge->takePortValuesAgainOnNextBlock();

    return LV2_STATE_SUCCESS;
}

} // namespace dess::lv2
