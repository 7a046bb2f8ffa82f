// Hosts the built LV2 bundle through lilv, as Linux hosts do, and checks what
// they rely on: the ports and their ranges, that every control port moves the
// sound exactly as the same parameter does inside the processor (which is what
// the VST3 hands its host's values to), the host's on/off switch, state, presets,
// MIDI learn through the atom port, and real-time safety.

#include "engine/Voicing.h"
#include "lv2/Lv2TestHost.h"
#include "processor/PluginProcessor.h"
#include "session/Presets.h"
#include "support/RealtimeGuard.h"
#include "support/VoiceLikeSignal.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/presets/presets.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>

namespace
{

// Identifiers of the stereo and mono plug-ins in the bundle; every test instantiates one of them.
constexpr const char* stereoUri = "https://tarnby.audio/plugins/hushlet-de-esser";
constexpr const char* monoUri = "https://tarnby.audio/plugins/hushlet-de-esser-mono";
// Key of the state property that holds the document as XML text.
constexpr const char* stateKey = "https://tarnby.audio/plugins/hushlet-de-esser#state";
// Key of the older state form, a size, a dot and then encoded data, as the damaged-state cases
// below rebuild it.
constexpr const char* legacyStateKey = "https://tarnby.audio/plugins/hushlet-de-esser:StateString";
constexpr double sampleRate = 48000.0;
// Both renderers change their parameter at a multiple of this block size, so the change falls on
// the same frame in each.
constexpr int blockSize = 256;

lv2test::World& world()
{
    // A single lilv world for the whole run, loaded from the bundle path the build passes in; all
    // tests share it and its URID map.
    static lv2test::World shared (HUSHLET_LV2_BUNDLE, 512);
    return shared;
}

// Returns nullptr when the plug-in cannot be instantiated, so each test can stop with ASSERT_NE.
std::unique_ptr<lv2test::Instance> instantiate (const char* uri = stereoUri)
{
    auto instance = std::make_unique<lv2test::Instance> (world(), uri, sampleRate);
    return instance->isValid() ? std::move (instance) : nullptr;
}

// Always makes the stereo test signal at level 0.7 and then copies its first channels channels, so
// a mono buffer gets only the left channel.
juce::AudioBuffer<float> voice (int channels, double seconds = 1.0)
{
    auto signal = testsupport::makeVoiceLikeSignal (2, sampleRate, seconds, 0.7f);
    juce::AudioBuffer<float> result (channels, signal.getNumSamples());

    for (int c = 0; c < channels; ++c)
        result.copyFrom (c, 0, signal, c, 0, signal.getNumSamples());

    return result;
}

std::unique_ptr<juce::XmlElement> documentOf (const std::string& text)
{
    // Passes the byte length, so the text needs no terminator; parseXML returns nullptr for text
    // that is not XML.
    return juce::parseXML (juce::String::fromUTF8 (text.c_str(), static_cast<int> (text.size())));
}

// Returns NaN when the document does not parse or has no top-level PARAM with that id; NaN
// compares unequal to everything, so any expectation on it then fails.
float parameterIn (const std::string& document, const char* id)
{
    const auto xml = documentOf (document);

    if (xml == nullptr)
        return std::numeric_limits<float>::quiet_NaN();

    for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == id)
            return static_cast<float> (param->getDoubleAttribute ("value"));

    return std::numeric_limits<float>::quiet_NaN();
}

// A one-entry state map of the kind a host hands to restore: the key mapped to a URID and typed as
// an atom String, with a terminating zero byte appended because String atoms carry their
// terminator.
lv2test::StoredState textState (const char* key, const std::string& text)
{
    lv2test::StoredState state;
    std::vector<char> bytes (text.begin(), text.end());
    bytes.push_back (0);
    state[world().urids.map (key)] = { world().urids.map (LV2_ATOM__String), bytes, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE };
    return state;
}

/** What a host restores with a state: its port values, here taken from the
    document the state holds (percent, decibels, choice indices, the enabled switch). */
void setPortsAsTheHostKeptThem (lv2test::Instance& plugin, const std::string& document)
{
    const auto xml = documentOf (document);
    ASSERT_NE (xml, nullptr);

    for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = param->getStringAttribute ("id");
        const auto value = static_cast<float> (param->getDoubleAttribute ("value"));

        // The document stores bypass while the host's port is enabled, so the value flips and
        // bypass 1 becomes enabled 0; amount and mix are 0 to 1 in the document but percent on the
        // ports, so 0.65 becomes 65, while decibels and choice indices pass through unchanged.
        if (id == "bypass")
            plugin.set ("enabled", value > 0.5f ? 0.0f : 1.0f);
        else
            plugin.set (id.toRawUTF8(), id == "amount" || id == "mix" ? value * 100.0f : value);
    }
}

/** The processor driven directly, block by block, with one parameter set as a
    plug-in format sets its host's value: at the start of a block. */
juce::AudioBuffer<float> renderInProcess (const juce::AudioBuffer<float>& input, int changeBlock,
                                          const char* parameterId, float normalised)
{
    // A fresh processor on each call, so nothing from an earlier render carries over.
    DESSProcessor processor;
    const auto layout = input.getNumChannels() == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (layout);
    buses.outputBuses.add (layout);
    // The bus layout follows the input's channel count, so the mono variant is compared against a
    // mono processor.
    processor.setBusesLayout (buses);
    processor.setRateAndBufferSizeDetails (sampleRate, 512);
    processor.prepareToPlay (sampleRate, 512);

    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;

    for (int start = 0, block = 0; start < output.getNumSamples(); start += blockSize, ++block)
    {
        // The change lands before block changeBlock is processed; with changeBlock 40 that is
        // frame 40 × 256 = 10240.
        if (block == changeBlock && parameterId != nullptr)
            processor.parameters.getParameter (parameterId)->setValueNotifyingHost (normalised);

        // A view onto output's own channel data from frame start, so processing writes in place;
        // the last block is shorter when the length is not a multiple of 256, for example 128
        // frames for a 48000-frame input.
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), output.getNumChannels(), start,
                                       std::min (blockSize, output.getNumSamples() - start));
        processor.processBlock (view, midi);
    }

    return output;
}

juce::AudioBuffer<float> renderThroughLv2 (lv2test::Instance& plugin, const juce::AudioBuffer<float>& input, int changeBlock,
                                           const char* symbol, float portValue)
{
    juce::AudioBuffer<float> output (input);
    // The same change frame as in renderInProcess, clamped to the buffer length; with changeBlock
    // 0 the first part is empty.
    const int split = std::min (changeBlock * blockSize, output.getNumSamples());
    juce::AudioBuffer<float> before (output.getArrayOfWritePointers(), output.getNumChannels(), 0, split);
    juce::AudioBuffer<float> after (output.getArrayOfWritePointers(), output.getNumChannels(), split, output.getNumSamples() - split);

    // Passes the same block size that renderInProcess steps by.
    plugin.process (before, blockSize);

    // A null symbol renders with no port change, which the state tests use.
    if (symbol != nullptr)
        plugin.set (symbol, portValue);

    plugin.process (after, blockSize);
    return output;
}

// Compares bit patterns with memcmp, so any difference counts, including the sign of zero. Returns
// the frame index of the first difference, scanning channel 0 first, or -1 if there is none. b
// must have at least a's channels and frames.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::memcmp (a.getReadPointer (c) + i, b.getReadPointer (c) + i, sizeof (float)) != 0)
                return i;

    return -1;
}

} // namespace

//==============================================================================
struct ExpectedControl
{
    const char* symbol;
    float minimum, maximum, defaultValue;
    const char* unit; // units: name, or empty
    // Labels in value order: the label for value i sits at index i.
    std::vector<const char*> scalePoints;
    // Whether the port must carry the toggled property.
    bool toggled;
};

class Lv2DescriptionTest : public testing::TestWithParam<const char*>
{
};

TEST_P (Lv2DescriptionTest, ControlPortsUseTheUnitsAndNamesUsersRead)
{
    const auto* plugin = world().plugin (GetParam());
    ASSERT_NE (plugin, nullptr) << "the bundle " << HUSHLET_LV2_BUNDLE << " has no plug-in " << GetParam();

    const ExpectedControl expected[] {
        { "amount", 0.0f, 100.0f, 50.0f, "pc", {}, false },
        { "voice", 0.0f, 2.0f, 1.0f, "", { "Low", "High", "Air" }, false },
        { "speed", 0.0f, 2.0f, 1.0f, "", { "Fast", "Medium", "Slow" }, false },
        { "listen", 0.0f, 1.0f, 0.0f, "", {}, true },
        { "mix", 0.0f, 100.0f, 100.0f, "pc", {}, false },
        { "input", -24.0f, 24.0f, 0.0f, "db", {}, false },
        { "output", -24.0f, 24.0f, 0.0f, "db", {}, false },
        { "enabled", 0.0f, 1.0f, 1.0f, "", {}, true },
    };

    auto& w = world();
    LilvNode* controlClass = w.uri (LILV_URI_CONTROL_PORT);
    LilvNode* inputClass = w.uri (LILV_URI_INPUT_PORT);
    LilvNode* unitProperty = w.uri ("http://lv2plug.in/ns/extensions/units#unit");
    LilvNode* toggled = w.uri (LV2_CORE__toggled);
    LilvNode* integer = w.uri (LV2_CORE__integer);
    LilvNode* enumeration = w.uri (LV2_CORE__enumeration);

    for (const auto& control : expected)
    {
        SCOPED_TRACE (control.symbol);
        LilvNode* symbol = lilv_new_string (w.world, control.symbol);
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, symbol);
        lilv_node_free (symbol);
        ASSERT_NE (port, nullptr);
        // Every listed port must be both a control port and an input.
        EXPECT_TRUE (lilv_port_is_a (plugin, port, controlClass) && lilv_port_is_a (plugin, port, inputClass));

        LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
        lilv_port_get_range (plugin, port, &defaultValue, &minimum, &maximum);
        ASSERT_TRUE (defaultValue != nullptr && minimum != nullptr && maximum != nullptr);
        // Exact equality holds because every expected bound is a whole number that a float
        // represents exactly.
        EXPECT_EQ (lilv_node_as_float (minimum), control.minimum);
        EXPECT_EQ (lilv_node_as_float (maximum), control.maximum);
        EXPECT_EQ (lilv_node_as_float (defaultValue), control.defaultValue);
        lilv_node_free (defaultValue);
        lilv_node_free (minimum);
        lilv_node_free (maximum);

        LilvNodes* units = lilv_port_get_value (plugin, port, unitProperty);
        // The unit is the part of the unit URI after its last '#'; a port without a unit reads as
        // empty.
        const juce::String unit = units != nullptr && lilv_nodes_size (units) > 0
                                    ? juce::String (lilv_node_as_uri (lilv_nodes_get_first (units))).fromLastOccurrenceOf ("#", false, false)
                                    : juce::String();
        lilv_nodes_free (units);
        EXPECT_EQ (unit, juce::String (control.unit));

        EXPECT_EQ (lilv_port_has_property (plugin, port, toggled), control.toggled);
        // A port must be an enumeration exactly when it has scale points.
        EXPECT_EQ (lilv_port_has_property (plugin, port, enumeration), ! control.scalePoints.empty());

        if (! control.scalePoints.empty())
        {
            EXPECT_TRUE (lilv_port_has_property (plugin, port, integer));
            LilvScalePoints* points = lilv_port_get_scale_points (plugin, port);
            ASSERT_NE (points, nullptr);
            std::map<int, std::string> named;

            LILV_FOREACH (scale_points, i, points)
            {
                const auto* point = lilv_scale_points_get (points, i);
                // Scale points are keyed by their value truncated to int, so two points on one
                // value collapse into one, and the size check below catches that.
                named[static_cast<int> (lilv_node_as_float (lilv_scale_point_get_value (point)))] = lilv_node_as_string (lilv_scale_point_get_label (point));
            }

            lilv_scale_points_free (points);
            ASSERT_EQ (named.size(), control.scalePoints.size());

            for (size_t v = 0; v < control.scalePoints.size(); ++v)
                EXPECT_EQ (named[static_cast<int> (v)], control.scalePoints[v]);
        }
    }

    // The host's switch is the enabled designation; the latency is reported by a port.
    const auto* enabled = lilv_plugin_get_port_by_designation (plugin, inputClass, w.uri (LV2_CORE_PREFIX "enabled"));
    // The host finds its on/off switch by designation rather than by symbol; this asserts that the
    // designated port is the enabled port.
    ASSERT_NE (enabled, nullptr);
    EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (plugin, enabled)), "enabled");
    EXPECT_TRUE (lilv_plugin_has_latency (plugin));
}

TEST_P (Lv2DescriptionTest, EveryFactoryPresetIsThere)
{
    const auto* plugin = world().plugin (GetParam());
    ASSERT_NE (plugin, nullptr);

    LilvNodes* presets = lilv_plugin_get_related (plugin, world().uri (LV2_PRESETS__Preset));
    juce::StringArray labels;
    LilvNode* label = world().uri (LILV_NS_RDFS "label");

    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        // Each preset's own data is loaded first, because its label becomes findable only once its
        // resource is loaded.
        lilv_world_load_resource (world().world, preset);

        if (LilvNodes* names = lilv_world_find_nodes (world().world, preset, label, nullptr))
        {
            labels.add (lilv_node_as_string (lilv_nodes_get_first (names)));
            lilv_nodes_free (names);
        }
    }

    lilv_nodes_free (presets);

    juce::StringArray expected;

    for (const auto& preset : DESSPresets::all())
        expected.add (preset.name);

    // Both lists are sorted the same way, so the comparison ignores order but still catches
    // duplicates and case differences.
    labels.sort (false);
    expected.sort (false);
    EXPECT_EQ (labels, expected);
}

// Every description test runs once for the stereo plug-in and once for the mono plug-in.
INSTANTIATE_TEST_SUITE_P (Variants, Lv2DescriptionTest, testing::Values (stereoUri, monoUri));

//==============================================================================
struct PortMove
{
    const char* symbol;
    float portValue;
    const char* parameterId;
    float normalised;
};

// Names each case in test output by its symbol and port value.
void PrintTo (const PortMove& move, std::ostream* os) { *os << move.symbol << "=" << move.portValue; }

class Lv2PortMoveTest : public testing::TestWithParam<PortMove>
{
};

TEST_P (Lv2PortMoveTest, MovesTheSoundExactlyAsTheParameterDoes)
{
    const auto& move = GetParam();
    const auto input = voice (2);

    auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);

    // The change falls at block 40, frame 10240 of the 48000-frame second.
    const auto expected = renderInProcess (input, 40, move.parameterId, move.normalised);
    const auto actual = renderThroughLv2 (*plugin, input, 40, move.symbol, move.portValue);
    // A render with no change, which shows that the move has an effect at all.
    const auto unmoved = renderInProcess (input, 40, nullptr, 0.0f);

    EXPECT_EQ (firstDifference (actual, expected), -1);
    // The move must have changed something, or the comparison proves nothing.
    EXPECT_NE (firstDifference (expected, unmoved), -1);
}

// Port values and normalised parameter values agree: input -6 dB on the -24 to 24 range is (-6 +
// 24) / 48 = 0.375, output 3 dB is 27 / 48 = 0.5625, voice 2 of indices 0 to 2 is 1.0, and enabled
// 0 is bypass 1.
INSTANTIATE_TEST_SUITE_P (EveryControl, Lv2PortMoveTest,
                          testing::Values (PortMove { "amount", 80.0f, "amount", 0.8f },
                                           PortMove { "voice", 2.0f, "voice", 1.0f },
                                           PortMove { "speed", 0.0f, "speed", 0.0f },
                                           PortMove { "listen", 1.0f, "listen", 1.0f },
                                           PortMove { "mix", 40.0f, "mix", 0.4f },
                                           PortMove { "input", -6.0f, "input", 0.375f },
                                           PortMove { "output", 3.0f, "output", 0.5625f },
                                           PortMove { "enabled", 0.0f, "bypass", 1.0f }));

TEST (Lv2Processing, TheMonoVariantProcessesOneChannelAsTheProcessorDoes)
{
    const auto input = voice (1);
    auto plugin = instantiate (monoUri);
    ASSERT_NE (plugin, nullptr);
    // The mono variant must expose a single channel.
    ASSERT_EQ (plugin->channels, 1);

    EXPECT_EQ (firstDifference (renderThroughLv2 (*plugin, input, 10, "amount", 90.0f),
                                renderInProcess (input, 10, "amount", 0.9f)),
               -1);
}

TEST (Lv2Processing, SwitchingOffCrossFadesToTheUntouchedInput)
{
    const auto input = voice (2, 0.5);
    auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);
    // Full amount, so the plug-in is clearly changing the signal before the switch.
    plugin->set ("amount", 100.0f);

    const auto output = renderThroughLv2 (*plugin, input, 20, "enabled", 0.0f);
    // The switch takes effect at frame 20 × 256 = 5120 of 24000.
    const int switched = 20 * blockSize;

    // Right after the switch the output is still being cut; 100 ms later it is
    // the input, bit for bit.
    const int settled = switched + static_cast<int> (0.1 * sampleRate);
    // 0.1 × 48000 = 4800 frames after the switch, so the bit-exact check starts at frame 9920; the
    // 4800 frames before the switch must differ somewhere, or that check would prove nothing.
    int differingBeforeSwitch = 0;

    for (int i = switched - 4800; i < switched; ++i)
        differingBeforeSwitch += output.getSample (0, i) != input.getSample (0, i) ? 1 : 0;

    EXPECT_GT (differingBeforeSwitch, 0);

    for (int c = 0; c < 2; ++c)
        for (int i = settled; i < output.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (c, i), input.getSample (c, i)) << "channel " << c << " frame " << i;
}

TEST (Lv2Processing, MetersAndLatencyReachTheOutputPorts)
{
    auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);
    plugin->set ("amount", 100.0f);

    plugin->runSilence();
    EXPECT_EQ (plugin->get ("input_level"), -60.0f);
    EXPECT_EQ (plugin->get ("reduction"), 0.0f);
    EXPECT_EQ (plugin->get ("latency"), 0.0f);

    auto signal = voice (2, 0.5);
    float deepest = 0.0f, loudestIn = -60.0f;
    const int frames = signal.getNumSamples();

    // Only whole blocks are processed: 93 of them cover 23808 of the 24000 frames.
    for (int start = 0; start + blockSize <= frames; start += blockSize)
    {
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, blockSize);
        plugin->process (block, blockSize);
        // Reduction is in negative decibels, so the deepest reduction is the minimum.
        deepest = std::min (deepest, plugin->get ("reduction"));
        loudestIn = std::max (loudestIn, plugin->get ("input_level"));
        EXPECT_LE (plugin->get ("output_level"), -1.0f + 1.0e-3f); // the safety limiter's ceiling
    }

    EXPECT_LT (deepest, -3.0f);
    // The signal's level of 0.7 is about -3.1 dB.
    EXPECT_NEAR (loudestIn, juce::Decibels::gainToDecibels (0.7f), 0.5f);
}

TEST (Lv2Processing, NonFiniteInputNeverLeavesThePlugin)
{
    auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);
    auto signal = voice (2, 0.2);

    // Every 97th frame, on the channel given by its parity, gets NaN when its index is a multiple
    // of 3 and infinity otherwise.
    for (int i = 0; i < signal.getNumSamples(); i += 97)
        signal.setSample (i % 2, i, i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity());

    plugin->process (signal, blockSize);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < signal.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (signal.getSample (c, i))) << "frame " << i;
}

TEST (Lv2Processing, RunNeitherAllocatesNorLocks)
{
    auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);
    auto signal = voice (2, 0.5);

    // Warm up, then move every control and send controllers while counting.
    plugin->runSilence();
    // Two three-byte controller messages, each paired with the position it is sent at, go through
    // the atom port during the counted run.
    const std::vector<std::pair<int, std::array<juce::uint8, 3>>> controllers { { 10, { 0xb0, 20, 64 } }, { 700, { 0xb3, 7, 100 } } };
    const int amount = plugin->portIndex ("amount"), voiceChoice = plugin->portIndex ("voice");
    const int mix = plugin->portIndex ("mix"), enabled = plugin->portIndex ("enabled");
    // Counting starts here, after the warm-up run, so setup allocations are not counted.
    testsupport::RealtimeGuard guard;

    plugin->setPort (amount, 75.0f);
    plugin->setPort (voiceChoice, 0.0f);
    plugin->setPort (mix, 80.0f);
    plugin->setPort (enabled, 0.0f);
    plugin->process (signal, blockSize, controllers);

    // Each count is checked only if the guard can take it on this platform.
    if (testsupport::RealtimeGuard::countsMalloc())
        EXPECT_EQ (guard.allocations(), 0);

    if (testsupport::RealtimeGuard::countsLocks())
        EXPECT_EQ (guard.locks(), 0);
}

//==============================================================================
TEST (Lv2State, RoundTripKeepsSettingsMappingsAndCompareSlots)
{
    // A document with a MIDI mapping and a second compare slot, made by the processor itself.
    DESSProcessor source;
    source.parameters.getParameter ("amount")->setValueNotifyingHost (0.65f);
    source.parameters.getParameter ("voice")->setValueNotifyingHost (1.0f);
    // Mix is set after switching to slot B, so the document holds a second compare slot that the
    // saved state must keep.
    source.selectCompareSlot (DESSProcessor::Slot::B);
    source.parameters.getParameter ("mix")->setValueNotifyingHost (0.3f);

    juce::MemoryBlock block;
    source.getStateInformation (block);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    ASSERT_NE (xml, nullptr);
    // The mapping is added to the document by hand rather than learned.
    auto* mappings = xml->createNewChildElement ("MIDI_MAPPINGS");
    auto* map = mappings->createNewChildElement ("MAP");
    map->setAttribute ("cc", 20);
    map->setAttribute ("ch", 1);
    map->setAttribute ("param", "amount");
    const auto text = xml->toString (juce::XmlElement::TextFormat().withoutHeader()).toStdString();

    auto first = instantiate();
    ASSERT_NE (first, nullptr);
    // Ports are set before the restore, as a host restores the two together, so ports and state
    // agree.
    setPortsAsTheHostKeptThem (*first, text);
    EXPECT_EQ (first->restore (textState (stateKey, text)), LV2_STATE_SUCCESS);
    first->runSilence();
    const auto saved = first->savedDocument();

    const auto reread = documentOf (saved);
    ASSERT_NE (reread, nullptr);
    EXPECT_FLOAT_EQ (parameterIn (saved, "amount"), 0.65f);
    EXPECT_FLOAT_EQ (parameterIn (saved, "mix"), 0.3f);
    EXPECT_NE (reread->getChildByName ("COMPARE"), nullptr);
    ASSERT_NE (reread->getChildByName ("MIDI_MAPPINGS"), nullptr);
    // Compares the mapping element with the one added, not just its presence.
    EXPECT_TRUE (reread->getChildByName ("MIDI_MAPPINGS")->isEquivalentTo (mappings, false));

    // A second instance given that state saves the same document and sounds the same.
    auto second = instantiate();
    ASSERT_NE (second, nullptr);
    setPortsAsTheHostKeptThem (*second, saved);
    EXPECT_EQ (second->restore (textState (stateKey, saved)), LV2_STATE_SUCCESS);
    second->runSilence();
    // The second instance must write back the identical text.
    EXPECT_EQ (second->savedDocument(), saved);

    const auto input = voice (2, 0.5);
    // Both instances render the same input with no port change, and their outputs must match bit
    // for bit.
    EXPECT_EQ (firstDifference (renderThroughLv2 (*first, input, 0, nullptr, 0.0f), renderThroughLv2 (*second, input, 0, nullptr, 0.0f)), -1);
}

// Hosts restore their port values with a state. Where the two disagree (a state
// saved from an instance that never ran) the host's ports are what it shows, so
// they win; a state of the first release, which had no control ports, stands
// until the host moves a port.
TEST (Lv2State, ARestoredStateAndTheHostsPortsEndUpAgreeing)
{
    auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);
    plugin->set ("amount", 70.0f);
    plugin->runSilence();
    EXPECT_FLOAT_EQ (parameterIn (plugin->savedDocument(), "amount"), 0.7f);

    DESSProcessor source;
    source.parameters.getParameter ("amount")->setValueNotifyingHost (0.3f);
    juce::MemoryBlock block;
    source.getStateInformation (block);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    ASSERT_NE (xml, nullptr);

    // Same key as the instance's own state, carrying amount 0.3 while the port still says 70: the
    // port wins and 0.7 stays.
    EXPECT_EQ (plugin->restore (textState (stateKey, xml->toString().toStdString())), LV2_STATE_SUCCESS);
    plugin->runSilence();
    EXPECT_FLOAT_EQ (parameterIn (plugin->savedDocument(), "amount"), 0.7f);

    // Under the older key the state's 0.3 stands, even after ten runs with the port unchanged.
    EXPECT_EQ (plugin->restore (textState (legacyStateKey, block.toBase64Encoding().toStdString())), LV2_STATE_SUCCESS);

    for (int i = 0; i < 10; ++i)
        plugin->runSilence();

    EXPECT_FLOAT_EQ (parameterIn (plugin->savedDocument(), "amount"), 0.3f);

    // Moving the port afterwards overrides the restored value.
    plugin->set ("amount", 80.0f);
    plugin->runSilence();
    EXPECT_FLOAT_EQ (parameterIn (plugin->savedDocument(), "amount"), 0.8f);
}

TEST (Lv2State, AHostThatKeepsOnlyPortValuesGetsTheSameSettingsBack)
{
    // Every control port, in host units.
    const std::pair<const char*, float> ports[] { { "amount", 65.0f }, { "voice", 2.0f }, { "speed", 0.0f }, { "listen", 1.0f }, { "mix", 30.0f }, { "input", -3.5f }, { "output", 2.0f }, { "enabled", 0.0f } };

    auto first = instantiate();
    auto second = instantiate();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    for (const auto& [symbol, value] : ports)
    {
        first->set (symbol, value);
        second->set (symbol, value);
    }

    first->runSilence();
    second->runSilence();

    const auto document = first->savedDocument();
    // Two instances given the same ports write the same document, so the ports alone carry every
    // setting.
    EXPECT_EQ (second->savedDocument(), document);
    EXPECT_FLOAT_EQ (parameterIn (document, "amount"), 0.65f);
    // Voice is stored as its choice index, not normalised.
    EXPECT_FLOAT_EQ (parameterIn (document, "voice"), 2.0f);
    EXPECT_FLOAT_EQ (parameterIn (document, "input"), -3.5f);
    // Enabled 0 is stored as bypass 1.
    EXPECT_FLOAT_EQ (parameterIn (document, "bypass"), 1.0f);
}

TEST (Lv2State, StatesOfTheFirstReleaseStillLoad)
{
    DESSProcessor source;
    source.parameters.getParameter ("amount")->setValueNotifyingHost (0.42f);
    source.parameters.getParameter ("speed")->setValueNotifyingHost (0.0f);
    juce::MemoryBlock block;
    source.getStateInformation (block);

    auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->restore (textState (legacyStateKey, block.toBase64Encoding().toStdString())), LV2_STATE_SUCCESS);
    plugin->runSilence();

    const auto saved = plugin->savedDocument();
    EXPECT_FLOAT_EQ (parameterIn (saved, "amount"), 0.42f);
    EXPECT_FLOAT_EQ (parameterIn (saved, "speed"), 0.0f);
}

TEST (Lv2State, DamagedStatesAreRefusedAndChangeNothing)
{
    DESSProcessor source;
    source.parameters.getParameter ("amount")->setValueNotifyingHost (0.9f);
    juce::MemoryBlock block;
    source.getStateInformation (block);
    const auto legacy = block.toBase64Encoding().toStdString();
    // From the first '.' onwards: the encoded data without the size in front of it, so each case
    // can put its own size there.
    const auto payload = legacy.substr (legacy.find ('.'));

    struct Case
    {
        const char* what;
        const char* key;
        std::string text;
    };

    // Each case must be refused and leave the saved document exactly as before.
    const Case cases[] {
        { "a size far beyond the text", legacyStateKey, "999999999" + payload },
        { "a negative size", legacyStateKey, "-5" + payload },
        { "a size with more digits than any state needs", legacyStateKey, "40000000000" + payload },
        { "no size at all", legacyStateKey, payload },
        { "characters outside the alphabet", legacyStateKey, "12.\x01\x02~~~~" },
        { "not XML", stateKey, "this is not a state" },
        { "another plug-in's XML", stateKey, "<Other><PARAM id=\"amount\" value=\"0.1\"/></Other>" },
        { "nesting far too deep", stateKey, std::string (100000, '<') },
        { "broken UTF-8", stateKey, "<DeEsser name=\"\xc3\"/>" },
        { "a processing instruction between texts", stateKey, "<DeEsser>a<?x?>b</DeEsser>" },
        { "a name the parser reads again as markup", stateKey, "<DeEsser>&<PARAM id=\"amount\" value=\"1\">x&#X;</DeEsser>" },
    };

    auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);
    // A non-default amount, so any state that took effect would show in the document.
    plugin->set ("amount", 25.0f);
    plugin->runSilence();
    const auto before = plugin->savedDocument();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_NE (plugin->restore (textState (c.key, c.text)), LV2_STATE_SUCCESS);
        plugin->runSilence();
        EXPECT_EQ (plugin->savedDocument(), before);
    }

    // A state of a type the plug-in never writes, and no state at all.
    auto wrongType = textState (stateKey, "<DeEsser/>");
    // The same text, typed as an atom Chunk instead of a String.
    wrongType.begin()->second.type = world().urids.map (LV2_ATOM__Chunk);
    EXPECT_NE (plugin->restore (wrongType), LV2_STATE_SUCCESS);
    // An empty map holds no state property at all, and restore reports exactly that.
    EXPECT_EQ (plugin->restore ({}), LV2_STATE_ERR_NO_PROPERTY);
    EXPECT_EQ (plugin->savedDocument(), before);
}

// A session edited by hand may hold text between the elements. Restoring it
// must neither crash the host (the framework's single-line writer follows a
// null pointer on text before an element with elements of its own) nor lose
// the settings around the text.
TEST (Lv2State, TextBetweenElementsIsIgnored)
{
    DESSProcessor source;
    source.parameters.getParameter ("amount")->setValueNotifyingHost (0.7f);
    source.selectCompareSlot (DESSProcessor::Slot::B);
    source.parameters.getParameter ("mix")->setValueNotifyingHost (0.3f);
    juce::MemoryBlock block;
    source.getStateInformation (block);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    ASSERT_NE (xml, nullptr);
    const auto clean = xml->toString (juce::XmlElement::TextFormat().withoutHeader()).toStdString();

    auto* compare = xml->getChildByName ("COMPARE");
    ASSERT_NE (compare, nullptr);
    // The inserted text must sit before an element that has elements of its own, the case
    // described above.
    ASSERT_NE (compare->getFirstChildElement(), nullptr) << "the text must stand before an element with elements";
    int compareIndex = 0;

    // Finds COMPARE's index among the root's child elements, so the text goes in just before it.
    while (xml->getChildElement (compareIndex) != compare)
        ++compareIndex;

    xml->insertChildElement (juce::XmlElement::createTextElement ("kept by hand"), compareIndex);
    compare->insertChildElement (juce::XmlElement::createTextElement ("here too"), 0);
    const auto annotated = xml->toString (juce::XmlElement::TextFormat().withoutHeader()).toStdString();
    ASSERT_NE (annotated.find ("kept by hand"), std::string::npos);

    std::string saved[2];

    for (int i = 0; i < 2; ++i)
    {
        const auto& text = i == 0 ? clean : annotated;
        auto plugin = instantiate();
        ASSERT_NE (plugin, nullptr);
        // Both instances get their ports from the clean document, so only the restored text
        // differs between them.
        setPortsAsTheHostKeptThem (*plugin, clean);
        EXPECT_EQ (plugin->restore (textState (stateKey, text)), LV2_STATE_SUCCESS);
        plugin->runSilence();
        saved[i] = plugin->savedDocument();
    }

    EXPECT_FLOAT_EQ (parameterIn (saved[1], "amount"), 0.7f);
    // The annotated state and the clean state must save identical documents.
    EXPECT_EQ (saved[1], saved[0]);
}

TEST (Lv2State, FuzzedStatesNeverThrowNorCrash)
{
    auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);
    plugin->runSilence();
    const auto document = plugin->savedDocument();

    DESSProcessor source;
    juce::MemoryBlock block;
    source.getStateInformation (block);
    const auto legacy = block.toBase64Encoding().toStdString();

    // A fixed seed, so every run applies the same edits and a failing round can be reproduced by
    // its number.
    std::mt19937 random (20261214);
    static const char characters[] = "<>/=\" .0123456789-+abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\0\xc3\xff";
    // Subtracting one drops the literal's closing zero but keeps the zero byte inside it, so NUL
    // and the two high bytes are among the characters that can be inserted.
    const std::string alphabet (characters, sizeof (characters) - 1);

    for (int round = 0; round < 3000; ++round)
    {
        // Every third round edits the older encoded text, and the others edit the current
        // document.
        const bool useLegacy = round % 3 == 0;
        std::string text = useLegacy ? legacy : document;
        const int edits = 1 + static_cast<int> (random() % 8);

        for (int e = 0; e < edits && ! text.empty(); ++e)
        {
            const auto at = random() % text.size();

            // Each edit overwrites one character, erases up to 16 characters, inserts a copy of up
            // to 64 characters taken from elsewhere in the text, or cuts the text off at that
            // point.
            switch (random() % 4)
            {
                case 0: text[at] = alphabet[random() % alphabet.size()]; break;
                case 1: text.erase (at, 1 + random() % 16); break;
                case 2: text.insert (at, text.substr (random() % text.size(), random() % 64)); break;
                default: text.resize (at); break;
            }
        }

        // Only a failed restore must leave the document untouched; a successful one may change it.
        const auto before = plugin->savedDocument();
        const auto status = plugin->restore (textState (useLegacy ? legacyStateKey : stateKey, text));
        plugin->runSilence (32);

        if (status != LV2_STATE_SUCCESS)
            ASSERT_EQ (plugin->savedDocument(), before) << "round " << round;
    }
}

//==============================================================================
TEST (Lv2Presets, APresetSetsThePortsAndTheProgram)
{
    const auto& table = DESSPresets::all();

    for (size_t p = 0; p < table.size(); ++p)
    {
        const auto& preset = table[p];
        SCOPED_TRACE (preset.name);

        auto plugin = instantiate();
        ASSERT_NE (plugin, nullptr);
        plugin->set ("amount", 3.0f);
        plugin->runSilence();

        // The preset identifier comes from the name: lower case, each non-alphanumeric character
        // turned into a dash and runs of dashes collapsed, so "Air Cut!" would give "air-cut-".
        juce::String slug;

        for (auto c : juce::String (preset.name).toLowerCase())
            slug << (juce::CharacterFunctions::isLetterOrDigit (c) ? juce::String::charToString (c) : juce::String ("-"));

        while (slug.contains ("--"))
            slug = slug.replace ("--", "-");

        ASSERT_TRUE (plugin->applyPreset ((juce::String (stereoUri) + "#preset-" + slug).toRawUTF8()));
        plugin->runSilence();

        // A preset that omits amount leaves it at the voicing default.
        float amount = dess::voicing::defaultAmount;

        for (const auto& [id, value] : preset.settings)
            if (juce::String (id) == "amount")
                amount = value;

        // The port reads in percent, while the document stores 0 to 1.
        EXPECT_FLOAT_EQ (plugin->get ("amount"), amount * 100.0f);

        const auto document = plugin->savedDocument();
        EXPECT_FLOAT_EQ (parameterIn (document, "amount"), amount);
        const auto xml = documentOf (document);
        ASSERT_NE (xml, nullptr);
        // The document's program attribute records the preset's index in the table.
        EXPECT_EQ (xml->getIntAttribute ("program", -1), static_cast<int> (p));
    }
}

//==============================================================================
TEST (Lv2Midi, ALearnedControllerMovesItsParameterThroughTheAtomPort)
{
    auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);
    plugin->runSilence();

    const auto xml = documentOf (plugin->savedDocument());
    ASSERT_NE (xml, nullptr);
    // Maps controller 20 on channel 1 to mix through the document.
    auto* map = xml->createNewChildElement ("MIDI_MAPPINGS")->createNewChildElement ("MAP");
    map->setAttribute ("cc", 20);
    map->setAttribute ("ch", 1);
    map->setAttribute ("param", "mix");
    ASSERT_EQ (plugin->restore (textState (stateKey, xml->toString().toStdString())), LV2_STATE_SUCCESS);

    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    // A controller value of 0 at frame 5, sent through the atom input.
    plugin->process (silence, blockSize, { { 5, { 0xb0, 20, 0 } } });

    // Learned values are applied on the plug-in's message thread, a few times a second.
    float mix = 1.0f;

    // Polls up to 100 times, 10 ms apart, for about a second, until the value arrives.
    for (int tries = 0; tries < 100 && mix != 0.0f; ++tries)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        plugin->runSilence();
        mix = parameterIn (plugin->savedDocument(), "mix");
    }

    EXPECT_EQ (mix, 0.0f);

    // The host's port has not moved: the controller's value stands.
    for (int i = 0; i < 10; ++i)
        plugin->runSilence();

    // After ten more runs with the mix port still at its old value, mix stays 0, so the unchanged
    // port does not overwrite it.
    EXPECT_EQ (parameterIn (plugin->savedDocument(), "mix"), 0.0f);
}
