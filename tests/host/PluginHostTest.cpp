// Loads the VST3 and LV2 binaries this build produced through JUCE's own plug-in
// hosting and checks them the way a DAW would use them: discovery, parameters,
// bus layouts, and audio at the sample rates and block sizes hosts really use.

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "ScreenGrab.h"
#include "support/MessageLoop.h"
#include "support/VoiceLikeSignal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iomanip>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace
{

using testsupport::makeVoiceLikeSignal;

// -1 dBFS. The engine clamps to this while engaged, so no tolerance is needed.
constexpr float outputCeiling = 0.8912509f;

const juce::String pluginName { "Hushlet De-Esser" };

// The parameter ids and names, in host order.
struct ParameterIdentity
{
    const char* id;
    const char* name;
};

constexpr ParameterIdentity hostOrderParameters[] {
    { "amount", "Amount" },
    { "voice", "Voice" },
    { "speed", "Speed" },
    { "listen", "Listen" },
    { "mix", "Mix" },
    { "input", "Input" },
    { "output", "Output" },
    { "bypass", "Bypass" },
};

//==============================================================================
enum class FormatKind
{
    vst3,
    lv2
};

struct HostedFormat
{
    FormatKind kind;
    const char* name;

    // VST3 negotiates bus arrangements with the plug-in. JUCE's LV2 host can only
    // use the audio ports declared in the bundle's Turtle files (stereo here).
    bool mustAcceptMono;

    // Both hosts list the parameters in the plug-in's order: JUCE's VST3 host by
    // their indices, its LV2 host by the control ports' indices.
    bool keepsParameterOrder;

    // JUCE's LV2 host always answers 0 (it has no way to ask an LV2 plug-in).
    bool reportsTailLength;

    // The id a host stores automation under for a plug-in parameter id.
    juce::String (*hostParameterId) (const juce::String& pluginParameterId);

    // Parameters JUCE's wrapper adds for this format on top of the plug-in's own.
    bool (*isAddedByTheWrapper) (const juce::HostedAudioProcessorParameter&);
};

void PrintTo (const HostedFormat& format, std::ostream* os) { *os << format.name; }

// JUCE's VST3 wrapper turns each string id into a 31-bit hash (the top bit is
// cleared for Studio One). Sessions store automation under these numbers, so
// they must come from the stable string ids, never from parameter positions.
juce::String vst3ParameterId (const juce::String& pluginParameterId)
{
    const auto hash = static_cast<juce::uint32> (pluginParameterId.hashCode()) & 0x7fffffffu;
    return juce::String (hash);
}

// The LV2 plug-in publishes each parameter as a control port whose symbol is the
// parameter's id, except the bypass, which is the host's "enabled" switch; JUCE's
// LV2 host reports a port's symbol with a "sym:" prefix.
juce::String lv2ParameterId (const juce::String& pluginParameterId)
{
    return "sym:" + (pluginParameterId == "bypass" ? juce::String ("enabled") : pluginParameterId);
}

// JUCE's VST3 wrapper adds the program list as a "Program" parameter, and for a
// plug-in that takes MIDI its MIDI CC emulation: one parameter per channel and
// controller, after the plug-in's own.
bool isVst3WrapperParameter (const juce::HostedAudioProcessorParameter& parameter)
{
    const auto name = parameter.getName (64);
    return name.startsWith ("MIDI CC ") || name == "Program";
}

// The LV2 plug-in's "enabled" control port, which JUCE's LV2 host turns into its
// bypass parameter (inverted, so 1 means bypassed as everywhere else).
bool isLv2EnabledPort (const juce::HostedAudioProcessorParameter& parameter)
{
    return parameter.getParameterID() == "sym:enabled";
}

const HostedFormat vst3Format { FormatKind::vst3, "VST3", true, true, true, vst3ParameterId, isVst3WrapperParameter };
// The LV2 plug-in adds nothing to the plug-in's own parameters.
bool isAddedByTheLv2Plugin (const juce::HostedAudioProcessorParameter&)
{
    return false;
}

const HostedFormat lv2Format { FormatKind::lv2, "LV2", false, true, false, lv2ParameterId, isAddedByTheLv2Plugin };

std::unique_ptr<juce::AudioPluginFormat> makePluginFormat (FormatKind kind)
{
    if (kind == FormatKind::vst3)
        return std::make_unique<juce::VST3PluginFormat>();

    return std::make_unique<juce::LV2PluginFormat>();
}

// Finds the plug-in in the bundle this build produced. A missing bundle is a
// failure, never a reason to skip: CI must not pass without the binaries.
testing::AssertionResult findBuiltPlugin (juce::AudioPluginFormat& format, FormatKind kind,
                                          juce::PluginDescription& found)
{
    const juce::File bundle { kind == FormatKind::vst3 ? HUSHLET_VST3_BUNDLE : HUSHLET_LV2_BUNDLE };

    if (! bundle.isDirectory())
        return testing::AssertionFailure() << "the built bundle is missing: " << bundle.getFullPathName();

    juce::OwnedArray<juce::PluginDescription> types;

    if (kind == FormatKind::vst3)
    {
        format.findAllTypesForFile (types, bundle.getFullPathName());
    }
    else
    {
        // LV2 plug-ins are found by URI among the bundles lilv has read; the
        // test's own home folder links the built bundle (see main()).
        format.findAllTypesForFile (types, HUSHLET_LV2_URI);
    }

    if (types.size() != 1)
        return testing::AssertionFailure() << "expected one plug-in in " << bundle.getFullPathName()
                                           << ", found " << types.size();

    found = *types.getFirst();

    // Guards the home-folder arrangement in main(): had another bundle with the
    // same URI been read first, it would hide the one under test.
    if (kind == FormatKind::lv2 && found.lastFileModTime != bundle.getLastModificationTime())
        return testing::AssertionFailure() << "the LV2 URI " << HUSHLET_LV2_URI
                                           << " resolves to another bundle than " << bundle.getFullPathName();

    return testing::AssertionSuccess();
}

//==============================================================================
// NaN and infinities, alone and in a run, in one channel and in all of them.
// Returns the index after the last one.
int addNonFiniteSamples (juce::AudioBuffer<float>& signal)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    const auto n = signal.getNumSamples();
    const auto last = signal.getNumChannels() - 1;

    signal.setSample (0, n / 5, nan);
    signal.setSample (last, n * 3 / 10, inf);

    for (int channel = 0; channel <= last; ++channel)
    {
        signal.setSample (channel, n * 2 / 5, -inf);

        for (int i = 0; i < 16; ++i)
            signal.setSample (channel, n * 9 / 20 + i, nan);
    }

    return n * 9 / 20 + 16;
}

juce::AudioBuffer<float> processInBlocks (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                          int blockSize)
{
    const auto numChannels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    const auto numSamples = input.getNumSamples();

    juce::AudioBuffer<float> output (input.getNumChannels(), numSamples);
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto length = juce::jmin (blockSize, numSamples - start);
        block.setSize (numChannels, length, false, false, true);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            if (channel < input.getNumChannels())
                block.copyFrom (channel, 0, input, channel, start, length);
            else
                block.clear (channel, 0, length);
        }

        midi.clear();
        plugin.processBlock (block, midi);

        for (int channel = 0; channel < output.getNumChannels(); ++channel)
            output.copyFrom (channel, start, block, channel, 0, length);
    }

    return output;
}

// Reports the first offending sample rather than thousands of them.
testing::AssertionResult finiteAndWithinCeiling (const juce::AudioBuffer<float>& output)
{
    for (int channel = 0; channel < output.getNumChannels(); ++channel)
    {
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const auto sample = output.getSample (channel, i);

            if (! std::isfinite (sample) || std::abs (sample) > outputCeiling)
                return testing::AssertionFailure() << std::setprecision (9) << "output sample " << sample
                                                   << " at channel " << channel << ", index " << i
                                                   << " is not finite or exceeds +/-" << outputCeiling;
        }
    }

    return testing::AssertionSuccess();
}

double rms (const juce::AudioBuffer<float>& buffer, int start)
{
    double sum = 0.0;
    const auto length = buffer.getNumSamples() - start;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = start; i < buffer.getNumSamples(); ++i)
            sum += juce::square (static_cast<double> (buffer.getSample (channel, i)));

    return std::sqrt (sum / (length * buffer.getNumChannels()));
}

// Energy above 4 kHz (fourth-order high-pass) from `start` on, in dB: where the
// sibilant bursts live and the voiced harmonics do not.
double sibilantBandLevelDb (const juce::AudioBuffer<float>& buffer, double sampleRate, int start)
{
    double sum = 0.0;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        juce::IIRFilter first, second;
        first.setCoefficients (juce::IIRCoefficients::makeHighPass (sampleRate, 4000.0));
        second.setCoefficients (juce::IIRCoefficients::makeHighPass (sampleRate, 4000.0));

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto filtered = second.processSingleSampleRaw (first.processSingleSampleRaw (buffer.getSample (channel, i)));

            if (i >= start)
                sum += juce::square (static_cast<double> (filtered));
        }
    }

    return 10.0 * std::log10 (sum + 1.0e-30);
}

juce::HostedAudioProcessorParameter* findParameterByHostId (juce::AudioProcessor& plugin, const juce::String& hostId)
{
    for (auto* parameter : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == hostId)
                return hosted;

    return nullptr;
}

// Plug-in parameter id -> normalised value, set through the hosted parameters
// the way a host's automation would.
using ParameterSettings = std::map<juce::String, float>;

testing::AssertionResult applySettings (juce::AudioProcessor& plugin, const HostedFormat& format,
                                        const ParameterSettings& settings)
{
    for (const auto& [id, value] : settings)
    {
        auto* parameter = findParameterByHostId (plugin, format.hostParameterId (id));

        if (parameter == nullptr)
            return testing::AssertionFailure() << "no parameter with id " << format.hostParameterId (id);

        parameter->setValueNotifyingHost (value);
    }

    return testing::AssertionSuccess();
}

juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

//==============================================================================
// Each test loads the binary afresh, as a host scanning and opening it would.
class HostedPluginTest : public testing::TestWithParam<HostedFormat>
{
protected:
    void SetUp() override
    {
        format = makePluginFormat (GetParam().kind);
        ASSERT_TRUE (findBuiltPlugin (*format, GetParam().kind, description));
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize)
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (description, sampleRate, blockSize, error);

        if (instance == nullptr)
            ADD_FAILURE() << "could not open the " << GetParam().name << " plug-in: " << error;

        return instance;
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
};

std::string formatName (const testing::TestParamInfo<HostedFormat>& info) { return info.param.name; }

//==============================================================================
TEST_P (HostedPluginTest, DescribesItselfAsAStereoEffectWithMidiInputAndNoLatency)
{
    EXPECT_EQ (description.name, pluginName);
    EXPECT_EQ (description.pluginFormatName, juce::String (GetParam().name));
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);

    auto plugin = createInstance (48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getName(), pluginName);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());

    plugin->prepareToPlay (48000.0, 512);
    EXPECT_TRUE (finiteAndWithinCeiling (processInBlocks (*plugin, makeVoiceLikeSignal (2, 48000.0, 0.1, 0.5f), 512)));

    // LV2 reports latency through an output port that is only read after a run.
    EXPECT_EQ (plugin->getLatencySamples(), 0);

    if (GetParam().reportsTailLength)
    {
        EXPECT_NEAR (plugin->getTailLengthSeconds(), 0.3, 1.0 / 48000.0);
    }

    plugin->releaseResources();
}

TEST_P (HostedPluginTest, ExposesTheEightParametersByNameAndId)
{
    auto plugin = createInstance (48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    std::vector<juce::HostedAudioProcessorParameter*> ours;
    int position = 0;

    for (const auto& expected : hostOrderParameters)
    {
        SCOPED_TRACE (expected.id);
        auto* parameter = findParameterByHostId (*plugin, GetParam().hostParameterId (expected.id));
        ASSERT_NE (parameter, nullptr);
        ours.push_back (parameter);

        EXPECT_EQ (parameter->getName (64), juce::String (expected.name));

        if (GetParam().keepsParameterOrder)
        {
            EXPECT_EQ (parameter->getParameterIndex(), position);
        }

        ++position;
    }

    for (auto* parameter : plugin->getParameters())
    {
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
        ASSERT_NE (hosted, nullptr) << "parameter " << parameter->getName (64) << " has no host id";

        if (std::find (ours.begin(), ours.end(), hosted) == ours.end())
        {
            EXPECT_TRUE (GetParam().isAddedByTheWrapper (*hosted))
                << "unexpected parameter " << hosted->getName (64) << " = " << hosted->getParameterID();
        }
    }

    // The host's bypass must be a real parameter, or DAWs substitute their own
    // and the plug-in never hears about it.
    auto* hostBypass = dynamic_cast<juce::HostedAudioProcessorParameter*> (plugin->getBypassParameter());
    ASSERT_NE (hostBypass, nullptr);

    if (GetParam().kind == FormatKind::vst3)
    {
        EXPECT_EQ (hostBypass->getParameterID(), GetParam().hostParameterId ("bypass"));
    }
    else
    {
        EXPECT_TRUE (isLv2EnabledPort (*hostBypass));
    }
}

TEST_P (HostedPluginTest, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;

    auto plugin = createInstance (48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    EXPECT_TRUE (plugin->setBusesLayout (makeLayout (Set::stereo(), Set::stereo())));

    const auto monoAccepted = plugin->setBusesLayout (makeLayout (Set::mono(), Set::mono()));
    RecordProperty ("monoAccepted", monoAccepted ? "yes" : "no");
    std::cout << "[ layout   ] " << GetParam().name << " accepts mono->mono: " << (monoAccepted ? "yes" : "no") << '\n';

    if (GetParam().mustAcceptMono)
    {
        EXPECT_TRUE (monoAccepted);
        EXPECT_EQ (plugin->getMainBusNumInputChannels(), 1);
        EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 1);
    }

    for (const auto& [in, out] : { std::pair { Set::mono(), Set::stereo() },
                                   std::pair { Set::stereo(), Set::mono() },
                                   std::pair { Set::create5point1(), Set::create5point1() } })
    {
        SCOPED_TRACE ((in.getDescription() + " -> " + out.getDescription()).toStdString());
        EXPECT_FALSE (plugin->setBusesLayout (makeLayout (in, out)));
    }
}

// Audio through the public interface at a few real-world settings. Each case
// starts from a fresh instance so the settings act on a known state.
TEST_P (HostedPluginTest, ParameterChangesFromTheHostKeepTheOutputFiniteAndUnderTheCeiling)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    const std::pair<const char*, ParameterSettings> cases[] {
        { "full strength, dry only", { { "amount", 1.0f }, { "mix", 0.0f } } },
        { "full strength, wet only", { { "amount", 1.0f }, { "mix", 1.0f } } },
        { "maximum input and output gain", { { "input", 1.0f }, { "output", 1.0f }, { "amount", 0.0f } } },
        { "listening to the removed band", { { "listen", 1.0f }, { "amount", 1.0f }, { "output", 1.0f } } },
        { "lowest voice, fastest speed", { { "voice", 0.0f }, { "speed", 0.0f }, { "amount", 1.0f } } },
        { "highest voice, slowest speed", { { "voice", 1.0f }, { "speed", 1.0f }, { "amount", 1.0f } } },
    };

    auto input = makeVoiceLikeSignal (2, sampleRate, 0.6, 0.99f);
    addNonFiniteSamples (input);

    for (const auto& [caseName, settings] : cases)
    {
        SCOPED_TRACE (caseName);

        auto plugin = createInstance (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);

        plugin->prepareToPlay (sampleRate, blockSize);
        ASSERT_TRUE (applySettings (*plugin, GetParam(), settings));

        EXPECT_TRUE (finiteAndWithinCeiling (processInBlocks (*plugin, input, blockSize)));
        plugin->releaseResources();
    }
}

// The settings must reach the engine through each format's parameter plumbing,
// not merely be accepted by the host: compare how much of the sibilant band
// comes out with de-essing off, full, and fully dry.
TEST_P (HostedPluginTest, AmountAndMixSetByTheHostChangeHowMuchSibilanceIsRemoved)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    // Well below the ceiling so that only the de-esser changes the level.
    const auto input = makeVoiceLikeSignal (2, sampleRate, 1.5, 0.5f);
    const auto settled = static_cast<int> (0.5 * sampleRate);

    const auto sibilanceWith = [&] (const ParameterSettings& settings)
    {
        auto plugin = createInstance (sampleRate, blockSize);

        if (plugin == nullptr)
            return 0.0;

        plugin->prepareToPlay (sampleRate, blockSize);
        EXPECT_TRUE (applySettings (*plugin, GetParam(), settings));
        const auto output = processInBlocks (*plugin, input, blockSize);
        plugin->releaseResources();

        EXPECT_TRUE (finiteAndWithinCeiling (output));
        return sibilantBandLevelDb (output, sampleRate, settled);
    };

    const auto dry = sibilantBandLevelDb (input, sampleRate, settled);
    const auto off = sibilanceWith ({ { "amount", 0.0f }, { "mix", 1.0f } });
    const auto full = sibilanceWith ({ { "amount", 1.0f }, { "mix", 1.0f } });
    const auto fullButDry = sibilanceWith ({ { "amount", 1.0f }, { "mix", 0.0f } });

    RecordProperty ("sibilanceDb", (juce::String (dry, 2) + " in, " + juce::String (off, 2) + " off, "
                                    + juce::String (full, 2) + " full, " + juce::String (fullButDry, 2) + " full but dry")
                                       .toStdString());

    // With de-essing off or mixed out entirely the sibilants pass unchanged.
    EXPECT_NEAR (off, dry, 0.1);
    EXPECT_NEAR (fullButDry, dry, 0.1);

    // At full strength sibilants this loud must come out clearly quieter.
    EXPECT_LT (full, off - 3.0);
}

// Hosts prepare a plug-in again when the sample rate changes. JUCE's LV2 host does
// it by saving the plug-in's state, opening a new instance and restoring the state
// into it, so there the settings live only as long as the state does.
TEST_P (HostedPluginTest, SettingsSurvivePreparingAgainAtAnotherSampleRate)
{
    constexpr int blockSize = 256;
    constexpr double firstRate = 44100.0, secondRate = 96000.0;

    const auto input = makeVoiceLikeSignal (2, secondRate, 1.0, 0.5f);
    const auto settled = static_cast<int> (0.3 * secondRate);
    const auto dry = sibilantBandLevelDb (input, secondRate, settled);

    // At its default strength the de-esser audibly works on this signal, so
    // falling back to the defaults cannot go unnoticed.
    {
        auto fresh = createInstance (secondRate, blockSize);
        ASSERT_NE (fresh, nullptr);
        fresh->prepareToPlay (secondRate, blockSize);
        ASSERT_LT (sibilantBandLevelDb (processInBlocks (*fresh, input, blockSize), secondRate, settled), dry - 1.0);
        fresh->releaseResources();
    }

    auto plugin = createInstance (firstRate, blockSize);
    ASSERT_NE (plugin, nullptr);

    plugin->prepareToPlay (firstRate, blockSize);
    ASSERT_TRUE (applySettings (*plugin, GetParam(), { { "amount", 0.0f } }));
    processInBlocks (*plugin, makeVoiceLikeSignal (2, firstRate, 0.2, 0.5f), blockSize);
    plugin->releaseResources();

    plugin->prepareToPlay (secondRate, blockSize);
    const auto output = processInBlocks (*plugin, input, blockSize);
    plugin->releaseResources();

    EXPECT_NEAR (sibilantBandLevelDb (output, secondRate, settled), dry, 0.1)
        << "de-essing came back after preparing at " << secondRate << " Hz although Amount was set to 0";
}

// What a DAW does when it saves a session and opens it again: the state of one
// instance is handed to a new one, which must come back with the same settings.
TEST_P (HostedPluginTest, SavedStateRestoresEverySettingInANewInstance)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    const auto warmUp = makeVoiceLikeSignal (2, sampleRate, 0.05, 0.5f);

    // None of these is a default value.
    const ParameterSettings settings { { "amount", 0.9f }, { "voice", 0.0f }, { "speed", 1.0f }, { "listen", 1.0f }, { "mix", 0.25f }, { "input", 0.75f }, { "output", 0.25f } };

    auto original = createInstance (sampleRate, blockSize);
    ASSERT_NE (original, nullptr);
    original->prepareToPlay (sampleRate, blockSize);
    ASSERT_TRUE (applySettings (*original, GetParam(), settings));
    processInBlocks (*original, warmUp, blockSize);

    juce::MemoryBlock state;
    original->getStateInformation (state);
    original->releaseResources();

    auto restored = createInstance (sampleRate, blockSize);
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    restored->prepareToPlay (sampleRate, blockSize);
    // LV2 plug-ins report restored values to the host while they run.
    processInBlocks (*restored, warmUp, blockSize);
    restored->releaseResources();

    for (const auto& [id, value] : settings)
    {
        SCOPED_TRACE (id);
        auto* saved = findParameterByHostId (*original, GetParam().hostParameterId (id));
        auto* loaded = findParameterByHostId (*restored, GetParam().hostParameterId (id));
        ASSERT_NE (saved, nullptr);
        ASSERT_NE (loaded, nullptr);

        EXPECT_NEAR (saved->getValue(), value, 1.0e-3f) << "the host did not take the setting";
        EXPECT_NEAR (loaded->getValue(), saved->getValue(), 1.0e-3f);
    }
}

TEST_P (HostedPluginTest, HostBypassPassesTheInputThroughUntouched)
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 128;

    const auto input = makeVoiceLikeSignal (2, sampleRate, 0.5, 0.7f);
    const auto settled = static_cast<int> (0.2 * sampleRate);

    auto plugin = createInstance (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);

    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    plugin->prepareToPlay (sampleRate, blockSize);
    ASSERT_TRUE (applySettings (*plugin, GetParam(), { { "amount", 1.0f }, { "output", 1.0f } }));
    bypass->setValueNotifyingHost (1.0f);

    const auto output = processInBlocks (*plugin, input, blockSize);
    plugin->releaseResources();

    for (int channel = 0; channel < input.getNumChannels(); ++channel)
        for (int i = settled; i < input.getNumSamples(); ++i)
            ASSERT_FLOAT_EQ (output.getSample (channel, i), input.getSample (channel, i))
                << "channel " << channel << ", index " << i;
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPluginTest, testing::Values (vst3Format, lv2Format), formatName);

//==============================================================================
// Every channel layout the format offers, at the sample rates and block sizes
// hosts use, with loud voice-like audio that contains NaN and infinities.
class HostedProcessingTest : public HostedPluginTest
{
};

TEST_P (HostedProcessingTest, OutputIsFiniteAndUnderTheCeilingAtEveryRateAndBlockSize)
{
    using Set = juce::AudioChannelSet;

    constexpr double sampleRates[] { 44100.0, 48000.0, 96000.0 };
    constexpr int blockSizes[] { 1, 37, 64, 512, 1000, 4096 };

    for (const auto& layout : { Set::stereo(), Set::mono() })
    {
        SCOPED_TRACE (layout.getDescription().toStdString());

        auto plugin = createInstance (sampleRates[0], blockSizes[0]);
        ASSERT_NE (plugin, nullptr);

        if (! plugin->setBusesLayout (makeLayout (layout, layout)))
        {
            // Which formats offer mono is checked on its own; this only runs
            // the layouts that are on offer.
            ASSERT_FALSE (GetParam().mustAcceptMono && layout == Set::mono());
            ASSERT_NE (layout, Set::stereo());
            continue;
        }

        for (const auto sampleRate : sampleRates)
        {
            auto input = makeVoiceLikeSignal (layout.size(), sampleRate, 0.5, 0.99f);
            const auto lastNonFinite = addNonFiniteSamples (input);
            const auto tail = input.getNumSamples() - (input.getNumSamples() - lastNonFinite) / 2;

            for (const auto blockSize : blockSizes)
            {
                SCOPED_TRACE (juce::String (sampleRate) + " Hz, blocks of " + juce::String (blockSize));

                plugin->prepareToPlay (sampleRate, blockSize);
                const auto output = processInBlocks (*plugin, input, blockSize);
                plugin->releaseResources();

                EXPECT_TRUE (finiteAndWithinCeiling (output));

                // Non-finite input must not leave the engine stuck in silence.
                EXPECT_GT (rms (output, tail), 0.1 * rms (input, tail));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedProcessingTest, testing::Values (vst3Format, lv2Format), formatName);

//==============================================================================
// The editor in a real window of the host, on the (virtual) display, while the
// host runs audio on its own thread: what a user opening the plug-in meets.

/** How many pixels of an area are brighter than a threshold (0..1). */
int brightPixels (const juce::Image& image, juce::Rectangle<int> area, float threshold)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y).getPerceivedBrightness() > threshold ? 1 : 0;

    return count;
}

/** Runs the message loop until the screen shows what check looks for, or five
    seconds have passed; the last screen either way. Windows draw when their
    process gets round to it (an LV2 window on the host's idle calls), so a test
    waits for the picture instead of guessing a time. */
juce::Image screenWhen (juce::Rectangle<int> area, const std::function<bool (const juce::Image&)>& check)
{
    auto screen = screengrab::grab (area);

    for (int waited = 0; waited < 5000 && ! check (screen); waited += 100)
    {
        testsupport::runMessageLoopFor (100);
        screen = screengrab::grab (area);
    }

    return screen;
}

/** A fresh HOME for one test: no window size stored by an earlier test or by the
    user of the machine. The plug-in reads it when its editor opens. */
class ScopedHome
{
public:
    ScopedHome()
    {
        for (auto* name : { "HOME", "XDG_CONFIG_HOME" })
            if (const char* value = std::getenv (name))
                saved.emplace_back (name, value);

        folder = juce::File::createTempFile ("hushlet-host-home");
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_CONFIG_HOME");
    }

    ~ScopedHome()
    {
        folder.deleteRecursively();
        unsetenv ("XDG_CONFIG_HOME");

        for (const auto& [name, value] : saved)
            setenv (name.toRawUTF8(), value.toRawUTF8(), 1);
    }

    /** Where the plug-in keeps the window scale on Linux. */
    juce::File settingsFile() const { return folder.getChildFile (".config/Tarnby/DeEsser.settings"); }

    juce::File folder;
    std::vector<std::pair<juce::String, juce::String>> saved;
};

/** The audio thread of a host: blocks of 256 samples at the pace of 48 kHz, loud
    voice-like input or silence. */
class HostAudio
{
public:
    explicit HostAudio (juce::AudioPluginInstance& p) : plugin (p)
    {
        plugin.prepareToPlay (48000.0, 256);
        thread = std::thread ([this]
                              {
                                  run();
                              });
    }

    ~HostAudio()
    {
        running = false;
        thread.join();
        plugin.releaseResources();
    }

    std::atomic<bool> loud { true };
    std::atomic<int> blocks { 0 };

private:
    void run()
    {
        const auto voice = makeVoiceLikeSignal (2, 48000.0, 1.0, 0.7f);
        juce::AudioBuffer<float> block (juce::jmax (2, plugin.getTotalNumInputChannels()), 256);
        juce::MidiBuffer midi;
        int position = 0;
        auto next = std::chrono::steady_clock::now();

        while (running)
        {
            for (int channel = 0; channel < block.getNumChannels(); ++channel)
            {
                if (loud)
                    block.copyFrom (channel, 0, voice, channel % 2, position, 256);
                else
                    block.clear (channel, 0, 256);
            }

            position = (position + 256) % (voice.getNumSamples() - 256);
            midi.clear();
            plugin.processBlock (block, midi);
            ++blocks;

            next += std::chrono::microseconds (5333);
            std::this_thread::sleep_until (next);
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> running { true };
    std::thread thread;
};

class HostedEditorTest : public HostedPluginTest
{
protected:
    void SetUp() override
    {
        // The plug-in formats read the host's own home (the LV2 world finds the
        // bundle there); only then does the plug-in get a home of its own.
        HostedPluginTest::SetUp();
        home.emplace();

        // The display's first use happens here, then the handler replaces Xlib's.
        juce::ignoreUnused (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay());
        screengrab::ignoreXErrors();
    }

    /** The editor on the screen in a window of its own at the top-left corner. */
    static void show (juce::AudioProcessorEditor& editor)
    {
        editor.setTopLeftPosition (0, 0);
        editor.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor.setVisible (true);
    }

    std::optional<ScopedHome> home;
};

TEST_P (HostedEditorTest, OpensAtTheStoredSizeAndKeepsItsShapeWhenTheHostResizesIt)
{
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "DeEsser";
        options.filenameSuffix = ".settings";
        options.folderName = home->settingsFile().getParentDirectory().getFullPathName();
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile file (options);
        file.setValue ("windowScale", "1.25");
        ASSERT_TRUE (file.saveIfNeeded());
        ASSERT_TRUE (home->settingsFile().existsAsFile());
    }

    auto plugin = createInstance (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    show (*editor);
    testsupport::runMessageLoopFor (1000); // an LV2 window draws on the host's idle calls

    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 750);

    // What the screen shows is checked through VST3 only: in JUCE's LV2 host the
    // plug-in's window, embedded with XEmbed, is drawn on a bare virtual display
    // only some of the time (the same build shows it every time through VST3).
    if (GetParam().kind != FormatKind::vst3)
        return;

    // The window shows the editor: the black header bar over the lit scene.
    const auto screen = screenWhen ({ 0, 0, 1200, 750 }, [] (const juce::Image& image)
                                    {
                                        return brightPixels (image, { 300, 150, 600, 400 }, 0.3f) > 1000;
                                    });
    EXPECT_LT (screen.getPixelAt (600, 4).getPerceivedBrightness(), 0.05f);
    EXPECT_GT (brightPixels (screen, { 300, 150, 600, 400 }, 0.3f), 1000) << "the scene is drawn";

    // JUCE's LV2 host cannot ask a plug-in's window for another size; a VST3 host can.
    {
        editor->setSize (1000, 700);
        testsupport::runMessageLoopFor (300);
        EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 1.6, 0.01)
            << editor->getWidth() << " x " << editor->getHeight();
        EXPECT_LE (editor->getWidth(), 1000);

        // Stored half a second after the last resize, for the next window.
        testsupport::runMessageLoopFor (700);
        juce::XmlDocument document (home->settingsFile());
        const auto xml = document.getDocumentElement();
        ASSERT_NE (xml, nullptr);
        const auto* value = xml->getChildByAttribute ("name", "windowScale");
        ASSERT_NE (value, nullptr);
        EXPECT_NEAR (value->getDoubleAttribute ("val"), editor->getWidth() / 960.0, 1.0e-3);
    }

    editor.reset();
}

TEST_P (HostedEditorTest, OpeningAndClosingWhileAudioAndAutomationRunIsSafeAndShowsTheProcessor)
{
    auto plugin = createInstance (48000.0, 256);
    ASSERT_NE (plugin, nullptr);

    auto* amount = findParameterByHostId (*plugin, GetParam().hostParameterId ("amount"));
    auto* voice = findParameterByHostId (*plugin, GetParam().hostParameterId ("voice"));
    auto* bypass = plugin->getBypassParameter(); // the host's own switch
    ASSERT_TRUE (amount != nullptr && voice != nullptr && bypass != nullptr);

    HostAudio audio (*plugin);

    // Automation from a third thread, as a host's sequencer would.
    std::atomic<bool> automating { true };
    std::thread automation ([&]
                            {
                                for (int i = 0; automating; ++i)
                                {
                                    amount->setValue ((float) (i % 100) / 100.0f);
                                    std::this_thread::sleep_for (std::chrono::milliseconds (3));
                                }
                            });

    for (int round = 0; round < 20; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << round;
        show (*editor);
        testsupport::runMessageLoopFor (round % 4 == 0 ? 150 : 40);

        // The framework's XEmbed host answers a move of the embedded window with a
        // message to itself that it does not take back when it is deleted; what
        // the loop has already read is delivered while the host window still exists.
        testsupport::deliverPendingMessages();
        editor.reset(); // closed in the middle of audio and automation
        testsupport::runMessageLoopFor (10);
    }

    automating = false;
    automation.join();
    EXPECT_GT (audio.blocks.load(), 100);

    // Now a window that stays: it shows the processor's state (read back from the
    // screen through VST3 only, see above).
    if (GetParam().kind != FormatKind::vst3)
        return;

    voice->setValueNotifyingHost (1.0f); // AIR
    bypass->setValueNotifyingHost (0.0f);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    show (*editor);
    testsupport::runMessageLoopFor (1000);

    const juce::Rectangle<int> outLeds { 226, 562, 110, 18 };
    const juce::Rectangle<int> engageFill { 907, 582, 20, 4 }; // inside the circle, under the icon
    const juce::Rectangle<int> airSegment { 220, 484, 40, 8 };

    auto screen = screenWhen ({ 0, 0, 960, 600 }, [&] (const juce::Image& image)
                              {
                                  return brightPixels (image, outLeds, 0.6f) > 20 && brightPixels (image, engageFill, 0.8f) > 60;
                              });
    const int loudLeds = brightPixels (screen, outLeds, 0.6f);
    EXPECT_GT (loudLeds, 20) << "the output meter moves with the audio";
    EXPECT_GT (brightPixels (screen, engageFill, 0.8f), 60) << "engaged";
    const auto air = screen.getPixelAt (airSegment.getCentreX(), airSegment.getCentreY());
    EXPECT_GT (air.getGreen(), air.getRed() + 60) << "AIR is the selected voice: " << air.toDisplayString (false);

    // Silence and the host's bypass: the LEDs fall back and the engage key goes dark.
    audio.loud = false;
    bypass->setValueNotifyingHost (1.0f);
    screen = screenWhen ({ 0, 0, 960, 600 }, [&] (const juce::Image& image)
                         {
                             return brightPixels (image, outLeds, 0.6f) < loudLeds / 4 && brightPixels (image, engageFill, 0.8f) == 0;
                         });
    EXPECT_LT (brightPixels (screen, outLeds, 0.6f), loudLeds / 4);
    EXPECT_EQ (brightPixels (screen, engageFill, 0.8f), 0) << "bypassed";

    editor.reset();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedEditorTest, testing::Values (vst3Format, lv2Format), formatName);

//==============================================================================
// Hosts sometimes send more samples than they announced in prepareToPlay.
// Only LV2 is run here: VST3 forbids it (numSamples <= maxSamplesPerBlock) and
// JUCE's VST3 wrapper copies the input into scratch buffers sized at preparation,
// so a larger block would overrun them before the plug-in's code even runs.
class HostedOversizedBlockTest : public HostedPluginTest
{
};

TEST_P (HostedOversizedBlockTest, BlocksLargerThanPreparedStayFiniteAndUnderTheCeiling)
{
    struct Case
    {
        double sampleRate;
        int preparedBlockSize, actualBlockSize;
    };

    constexpr Case cases[] {
        { 44100.0, 1, 37 },
        { 48000.0, 64, 512 },
        { 48000.0, 512, 4096 },
        { 96000.0, 1000, 4096 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, prepared for " + juce::String (c.preparedBlockSize)
                      + ", given " + juce::String (c.actualBlockSize));

        auto plugin = createInstance (c.sampleRate, c.preparedBlockSize);
        ASSERT_NE (plugin, nullptr);

        auto input = makeVoiceLikeSignal (2, c.sampleRate, 0.4, 0.99f);
        addNonFiniteSamples (input);

        plugin->prepareToPlay (c.sampleRate, c.preparedBlockSize);
        EXPECT_TRUE (finiteAndWithinCeiling (processInBlocks (*plugin, input, c.actualBlockSize)));
        plugin->releaseResources();
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedOversizedBlockTest, testing::Values (lv2Format), formatName);

} // namespace

namespace
{

// JUCE's LV2 host always reads ~/.lv2, then /usr/lib/lv2 and /usr/local/lib/lv2
// (it sets lilv's path itself, so LV2_PATH has no effect), and lilv keeps the
// first bundle it finds for a URI. A copy installed by ./tools/build-and-run.sh
// or by the Debian package would therefore hide the bundle under test. The test
// runs with a home folder of its own whose ~/.lv2 holds only a link to the built
// bundle: read first, whatever is installed elsewhere.
class HomeWithTheBuiltBundle
{
public:
    HomeWithTheBuiltBundle()
    {
        const juce::File bundle { HUSHLET_LV2_BUNDLE };
        const auto lv2Folder = home.getChildFile (".lv2");

        if (! lv2Folder.createDirectory()
            || ! bundle.createSymbolicLink (lv2Folder.getChildFile (bundle.getFileName()), true))
        {
            std::cerr << "could not prepare the test's home folder " << home.getFullPathName() << '\n';
        }

        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~HomeWithTheBuiltBundle()
    {
        // Does not follow the link into the build folder.
        home.deleteRecursively (false);
    }

private:
    const juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("hushlet-host-test-home", {}, false);
};

} // namespace

// Both formats create JUCE's message manager in the plug-in; the host needs its own.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    HomeWithTheBuiltBundle home;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
