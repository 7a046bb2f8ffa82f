/*
 * Exercises DESSProcessor as a host would drive it: the properties it reports, the bus layouts it
 * accepts, how readSettings mirrors parameter values, host bypass with the meters still running,
 * and bounded finite output under bad rates, odd block sizes and non-finite input. Three helpers
 * support the tests: one builds layouts, one sets parameters by plain value, and one makes a
 * stereo voice-like buffer at 48 kHz. The realtime tests count allocations and locks inside
 * processBlock with a RealtimeGuard. A last test checks that the guard itself detects them, so the
 * zero counts carry weight.
 */
#include "processor/PluginProcessor.h"
#include "support/RealtimeGuard.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using Layout = juce::AudioProcessor::BusesLayout;

// A disabled input set adds no input bus at all, so the "no input" case gives a layout with only
// an output bus; the output set is always added, even when disabled.
Layout layout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    Layout l;
    if (! in.isDisabled())
        l.inputBuses.add (in);
    l.outputBuses.add (out);
    return l;
}

// Converts the plain value through the parameter's own convertTo0to1, so tests can write -6.5 dB
// rather than a normalised fraction; the id must exist, since the pointer is used unchecked.
void set (DESSProcessor& processor, const char* id, float plainValue)
{
    auto* p = processor.parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
}

juce::AudioBuffer<float> stereoSignal (int numSamples)
{
    // The duration is numSamples / 48000 seconds, so 48000 samples ask for 1 s; copyFrom then
    // reads numSamples values from the voice data.
    const auto voice = testsupport::voiceLike (48000.0, numSamples / 48000.0).samples;
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, voice.data(), numSamples);
    return buffer;
}

} // namespace

TEST (Processor, ReportsWhatHostsAsk)
{
    DESSProcessor processor;
    EXPECT_EQ (processor.getName(), "Hushlet De-Esser");
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.3);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    // Made without a window factory, as the renderer makes it: no window.
    EXPECT_FALSE (processor.hasEditor());
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");

    EXPECT_EQ (processor.getNumPrograms(), 14);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    EXPECT_EQ (processor.createEditor(), nullptr);
}

TEST (Processor, AcceptsMonoAndStereoWithMatchingInputOnly)
{
    DESSProcessor processor;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    struct Case
    {
        Layout l;
        bool accepted;
        const char* what;
    };
    const Case cases[] = {
        { layout (mono, mono), true, "mono to mono" },
        { layout (stereo, stereo), true, "stereo to stereo" },
        { layout (mono, stereo), false, "mono to stereo" },
        { layout (stereo, mono), false, "stereo to mono" },
        { layout (juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1()), false, "5.1" },
        { layout (juce::AudioChannelSet::quadraphonic(), juce::AudioChannelSet::quadraphonic()), false, "quad" },
        { layout (juce::AudioChannelSet::disabled(), stereo), false, "no input" },
        { layout (stereo, juce::AudioChannelSet::disabled()), false, "no output" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (c.l), c.accepted) << c.what;

    // Changing to mono must also change the reported channel count, from 2 to 1.
    EXPECT_TRUE (processor.setBusesLayout (layout (mono, mono)));
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 1);
}

TEST (Processor, ReadSettingsFollowsTheRawValues)
{
    DESSProcessor processor;
    // Defaults come straight from a freshly made processor, before any parameter is touched.
    const auto fresh = processor.readSettings();
    EXPECT_EQ (fresh.amount, 0.5f);
    EXPECT_EQ (fresh.voice, 1);
    EXPECT_EQ (fresh.speed, 1);
    EXPECT_FALSE (fresh.listen);
    EXPECT_EQ (fresh.mix, 1.0f);
    EXPECT_EQ (fresh.inputDb, 0.0f);
    EXPECT_EQ (fresh.outputDb, 0.0f);
    EXPECT_FALSE (fresh.bypass);

    set (processor, "amount", 0.8f);
    set (processor, "voice", 2.0f);
    set (processor, "speed", 0.0f);
    set (processor, "listen", 1.0f);
    set (processor, "mix", 0.25f);
    set (processor, "input", -6.5f);
    set (processor, "output", 12.0f);
    set (processor, "bypass", 1.0f);

    const auto s = processor.readSettings();
    EXPECT_NEAR (s.amount, 0.8f, 1.0e-6f);
    EXPECT_EQ (s.voice, 2);
    EXPECT_EQ (s.speed, 0);
    EXPECT_TRUE (s.listen);
    EXPECT_NEAR (s.mix, 0.25f, 1.0e-6f);
    EXPECT_NEAR (s.inputDb, -6.5f, 1.0e-5f);
    EXPECT_NEAR (s.outputDb, 12.0f, 1.0e-5f);
    EXPECT_TRUE (s.bypass);
}

TEST (Processor, HostBypassPassesTheInputThroughWhileMetersRun)
{
    DESSProcessor processor;
    processor.prepareToPlay (48000.0, 480);
    set (processor, "input", 12.0f);
    set (processor, "amount", 1.0f);
    processor.getBypassParameter()->setValueNotifyingHost (1.0f);

    const auto input = stereoSignal (48000);
    auto buffer = input;
    juce::MidiBuffer midi;

    // Each 480-sample block is a view into buffer, so processing happens in place; 48000 / 480
    // gives 100 blocks.
    for (int start = 0; start < buffer.getNumSamples(); start += 480)
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, 480);
        processor.processBlock (block, midi);
    }

    // The exact comparison starts at sample 960, after the first two blocks.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 960; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << ch << ", " << i;

    // Bypass must not stop metering: the +12 dB input gain lifts the peak above 0.5, and amount 1
    // still shows more than 1 dB of reduction.
    EXPECT_GT (processor.engine.inputPeak[0].load(), 0.5f);
    EXPECT_LT (processor.engine.reductionDb.load(), -1.0f);

    // Releasing resources must zero the meters that the engine exposes.
    processor.releaseResources();
    EXPECT_EQ (processor.engine.inputPeak[0].load(), 0.0f);
    EXPECT_EQ (processor.engine.reductionDb.load(), 0.0f);
}

TEST (Processor, BadBlocksAndRatesNeverLetNonFiniteOrLoudSamplesOut)
{
    // Rates of 0 and -1 are invalid, so prepareToPlay must cope without producing bad output.
    for (double rate : { 0.0, -1.0, 44100.0, 96000.0 })
    {
        DESSProcessor processor;
        processor.prepareToPlay (rate, 64);
        set (processor, "input", 24.0f);
        set (processor, "output", 24.0f);
        juce::MidiBuffer midi;

        for (int size : { 0, 1, 63, 64, 65, 1000, 4096 })
        {
            // stereoSignal needs at least one sample; setSize with kept content then trims the
            // buffer to size, leaving it empty for size 0.
            auto buffer = stereoSignal (std::max (size, 1));
            buffer.setSize (2, size, true);

            // Only blocks longer than 10 samples get the NaN at index 3 and the -inf at index 7,
            // so both indices exist.
            if (size > 10)
            {
                buffer.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
                buffer.setSample (1, 7, -std::numeric_limits<float>::infinity());
            }

            processor.processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < size; ++i)
                {
                    const float x = buffer.getSample (ch, i);
                    // Even with +24 dB in and out, every sample must be finite and within the
                    // limiter ceiling.
                    ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= DeEsserEngine::limiterCeiling)
                        << "rate " << rate << ", block " << size << ": " << x;
                }
        }
    }
}

//==============================================================================
TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocks)
{
    DESSProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;
    // Reserves MIDI storage up front for the events added each round.
    midi.ensureSize (4096);
    // The fixed seed makes every run move the parameters the same way.
    juce::Random random (17);

    const auto source = stereoSignal (4096);
    const int sizes[] = { 1, 7, 64, 333, 512, 513, 1024, 4096, 17, 480 };
    const char* ids[] = { "amount", "voice", "speed", "listen", "mix", "input", "output", "bypass" };
    long allocations = 0, locks = 0;

    // Over 200 rounds, the 8 parameters and 10 sizes cycle out of step, so each size meets a
    // variety of parameter changes.
    for (int round = 0; round < 200; ++round)
    {
        // Parameter moves happen between blocks, as a host's automation would.
        auto* p = processor.parameters.getParameter (ids[round % 8]);
        p->setValueNotifyingHost (random.nextFloat());

        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, round % 128), 0);

        const int size = sizes[static_cast<size_t> (round) % std::size (sizes)];
        // The fifth argument avoids reallocating: the buffer keeps its 4096-sample storage and
        // only shrinks its reported size.
        buffer.setSize (2, size, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, source, ch, 0, size);

        // The guard lives for one loop body, so it counts only what processBlock does, not the
        // setup above it.
        testsupport::RealtimeGuard guard;
        processor.processBlock (buffer, midi);
        allocations += guard.allocations();
        locks += guard.locks();
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (locks, 0);
}

TEST (RealtimeSafety, TheGuardSeesAllocationsAndLocks)
{
    testsupport::RealtimeGuard guard;
    // Allocations the optimiser cannot drop: their results are used afterwards.
    auto number = std::make_unique<juce::String> (juce::String (guard.allocations() + 12345) + " allocations");
    juce::AudioBuffer<float> buffer (2, 100);
    buffer.clear();
    EXPECT_EQ (buffer.getMagnitude (0, 100) + float (number->length()), float (number->length()));
    std::mutex mutex;
    mutex.lock();
    mutex.unlock();
    juce::CriticalSection section;
    section.enter();
    section.exit();

    // Whether the guard can count allocations or locks varies, so each expectation applies only
    // where counting is available.
    if (testsupport::RealtimeGuard::countsAllocations())
    {
        // With malloc counted, at least two allocations are expected; otherwise at least one.
        EXPECT_GE (guard.allocations(), testsupport::RealtimeGuard::countsMalloc() ? 2 : 1);
    }

    if (testsupport::RealtimeGuard::countsLocks())
    {
        // One lock comes from the std::mutex and one from the CriticalSection.
        EXPECT_GE (guard.locks(), 2);
    }
}
