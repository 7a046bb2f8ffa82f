/*
 * Tests the processor's MIDI learn manager, whose learn cycle of startLearn, a controller caught
 * from processMidi, and completeLearn binds one channel and controller to one parameter id.
 * processMidi only hands controller values over; the manager's timerCallback applies them, so each
 * test calls tick after sending before reading a parameter. Bindings are kept in the parameter
 * tree under MIDI_MAPPINGS as MAP children and read back by restoreFromState. The fixture counts
 * onStateChange calls and reads plain values in each parameter's own range.
 */
#include "processor/PluginProcessor.h"
#include "support/MessageLoop.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

namespace
{

struct MidiLearn : testing::Test
{
    DESSProcessor processor;
    // A reference into the processor, so every call acts on the processor's own manager and tree.
    MidiLearnManager& manager = processor.midiLearn;
    // Counts onStateChange calls from SetUp on; one learn cycle gives three.
    int stateChanges = 0;

    void SetUp() override
    {
        manager.onStateChange = [this]
        {
            ++stateChanges;
        };
    }

    // One controller event at sample 0, handed straight to processMidi.
    void send (int channel, int cc, int value)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, cc, value), 0);
        manager.processMidi (midi);
    }

    /** What the 60 Hz timer does, without waiting for it. */
    void tick() { manager.timerCallback(); }

    // Runs one full learn cycle; the caught value 0 drives nothing, so the parameter keeps its
    // value.
    void learn (const juce::String& id, int channel, int cc)
    {
        manager.startLearn();
        send (channel, cc, 0);
        tick();
        // An ASSERT here returns from the helper only; the calling test carries on.
        ASSERT_EQ (manager.state, MidiLearnManager::State::Caught);
        manager.completeLearn (id);
        ASSERT_EQ (manager.state, MidiLearnManager::State::Learned);
    }

    // The plain value in the parameter's own range, such as -24 to 24 for input, not 0 to 1.
    float plain (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }
};

} // namespace

TEST_F (MidiLearn, LearnedControllerDrivesItsParameterThroughTheTimer)
{
    learn ("amount", 1, 1);
    EXPECT_EQ (stateChanges, 3) << "waiting, caught, learned";

    send (1, 1, 127);
    // 0.5 is amount's default, still in place before the timer runs.
    EXPECT_NEAR (plain ("amount"), 0.5f, 1.0e-6f) << "values reach parameters only on the message thread";
    tick();
    EXPECT_EQ (plain ("amount"), 1.0f);

    send (1, 1, 0);
    tick();
    EXPECT_EQ (plain ("amount"), 0.0f);

    // Another channel or controller drives nothing.
    send (2, 1, 127);
    send (1, 2, 127);
    tick();
    EXPECT_EQ (plain ("amount"), 0.0f);
}

// The expected values match value / 127 rounded onto the choices: voice 31 gives 0.49 so 0, 32
// gives 0.50 so 1, 95 gives 1.50 so 1, 96 gives 1.51 so 2; listen 63 gives 0 and 64 gives 1; input
// spans -24 to 24 dB.
TEST_F (MidiLearn, ValuesMapOntoEachParametersRange)
{
    learn ("voice", 1, 10);
    learn ("listen", 1, 11);
    learn ("input", 1, 12);

    struct Case
    {
        int cc;
        int value;
        const char* id;
        float expected;
    };
    const Case cases[] = {
        { 10, 31, "voice", 0.0f },
        { 10, 32, "voice", 1.0f },
        { 10, 95, "voice", 1.0f },
        { 10, 96, "voice", 2.0f },
        { 11, 63, "listen", 0.0f },
        { 11, 64, "listen", 1.0f },
        { 12, 0, "input", -24.0f },
        { 12, 127, "input", 24.0f },
    };

    for (const auto& c : cases)
    {
        send (1, c.cc, c.value);
        tick();
        EXPECT_NEAR (plain (c.id), c.expected, 1.0e-5f) << c.id << " at " << c.value;
    }
}

TEST_F (MidiLearn, BindingsMoveAndReplace)
{
    learn ("amount", 1, 7);
    // A controller drives at most one parameter, so learning it for mix takes it off amount.
    learn ("mix", 1, 7); // same controller: the binding moves to mix

    // -5 sentinels show that getMappingFor leaves its outputs alone when it returns false.
    int cc = -5, channel = -5;
    EXPECT_FALSE (manager.getMappingFor ("amount", cc, channel));
    EXPECT_EQ (cc, -5) << "outputs untouched when unbound";
    EXPECT_TRUE (manager.getMappingFor ("mix", cc, channel));
    EXPECT_EQ (cc, 7);
    EXPECT_EQ (channel, 1);

    send (1, 7, 0);
    tick();
    EXPECT_EQ (plain ("mix"), 0.0f);
    // amount stays at its default 0.5, since controller 7 no longer drives it.
    EXPECT_NEAR (plain ("amount"), 0.5f, 1.0e-6f);

    // A parameter has at most one controller, so the new one replaces channel 1 controller 7 and
    // one binding remains.
    learn ("mix", 3, 20); // same parameter: its binding is replaced
    ASSERT_EQ (manager.getMappings().size(), 1u);
    send (1, 7, 127);
    tick();
    EXPECT_EQ (plain ("mix"), 0.0f) << "the old controller no longer drives it";
    send (3, 20, 127);
    tick();
    EXPECT_EQ (plain ("mix"), 1.0f);

    manager.removeMapping ("mix");
    EXPECT_TRUE (manager.getMappings().empty());
}

TEST_F (MidiLearn, WhileWaitingOnlyTheFirstControllerIsCaughtAndNothingIsDriven)
{
    learn ("amount", 1, 1);
    manager.startLearn();

    juce::MidiBuffer midi;
    // While waiting, the note-on is ignored, the first controller (channel 1, 1) is caught and the
    // later one on channel 5 is not; amount, bound to that same controller, is not driven.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 1);
    midi.addEvent (juce::MidiMessage::controllerEvent (5, 64, 127), 2);
    manager.processMidi (midi);
    tick();

    EXPECT_NEAR (plain ("amount"), 0.5f, 1.0e-6f);
    EXPECT_EQ (manager.state, MidiLearnManager::State::Caught);
    // Completing on speed moves controller 1 off amount.
    manager.completeLearn ("speed");

    int cc = 0, channel = 0;
    ASSERT_TRUE (manager.getMappingFor ("speed", cc, channel));
    EXPECT_EQ (cc, 1);
    EXPECT_EQ (channel, 1);
    EXPECT_FALSE (manager.getMappingFor ("amount", cc, channel)) << "controller 1 moved to speed";
}

TEST_F (MidiLearn, CompleteAndCancelOutsideTheirStatesChangeNothing)
{
    // completeLearn acts only in Caught; from Idle or Waiting it does nothing.
    manager.completeLearn ("amount");
    EXPECT_EQ (manager.state, MidiLearnManager::State::Idle);

    manager.startLearn();
    manager.completeLearn ("amount"); // nothing caught yet
    EXPECT_EQ (manager.state, MidiLearnManager::State::Waiting);

    send (1, 3, 1);
    tick();
    // An empty id is refused too, leaving the state at Caught.
    manager.completeLearn ("");
    EXPECT_EQ (manager.state, MidiLearnManager::State::Caught);

    // cancel returns to Idle and adds no binding.
    manager.cancel();
    EXPECT_EQ (manager.state, MidiLearnManager::State::Idle);
    EXPECT_TRUE (manager.getMappings().empty());
}

TEST_F (MidiLearn, FullQueueDropsTheNewestValues)
{
    learn ("amount", 1, 1);

    juce::MidiBuffer midi;
    // Of 600 values the first 511 are 10 and the last 89 are 120; only 511 fit, so amount ends at
    // 10 / 127, not 120 / 127.
    for (int i = 0; i < 600; ++i)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, i < 511 ? 10 : 120), i);
    manager.processMidi (midi);
    tick();

    EXPECT_NEAR (plain ("amount"), 10.0f / 127.0f, 1.0e-6f) << "the 511 that fitted were applied, the rest dropped";

    send (1, 1, 127);
    tick();
    EXPECT_EQ (plain ("amount"), 1.0f) << "the queue works again after the timer drained it";
}

TEST_F (MidiLearn, MappingsPersistInTheTreeAndSurviveRestore)
{
    learn ("amount", 2, 74);
    learn ("bypass", 16, 0);

    // MAP children hold cc, ch and param, in the order they were learned.
    auto element = processor.parameters.state.getChildWithName ("MIDI_MAPPINGS");
    ASSERT_TRUE (element.isValid());
    ASSERT_EQ (element.getNumChildren(), 2);
    EXPECT_EQ (element.getChild (0).getType().toString(), "MAP");
    EXPECT_EQ (static_cast<int> (element.getChild (0).getProperty ("cc")), 74);
    EXPECT_EQ (static_cast<int> (element.getChild (0).getProperty ("ch")), 2);
    EXPECT_EQ (element.getChild (1).getProperty ("param").toString(), "bypass");

    manager.clearAllMappings();
    element = processor.parameters.state.getChildWithName ("MIDI_MAPPINGS");
    ASSERT_TRUE (element.isValid()) << "an empty element remains";
    EXPECT_EQ (element.getNumChildren(), 0);

    // Out-of-range and unknown entries stay listed but drive nothing.
    element.appendChild (juce::ValueTree ("MAP", { { "cc", 5 }, { "ch", 17 }, { "param", "mix" } }), nullptr);
    element.appendChild (juce::ValueTree ("MAP", { { "cc", 6 }, { "ch", 1 }, { "param", "nothing" } }), nullptr);
    // cc 200 is beyond 0 to 127, so no controller sent can reach amount.
    element.appendChild (juce::ValueTree ("MAP", { { "cc", 200 }, { "ch", 1 }, { "param", "amount" } }), nullptr);
    element.appendChild (juce::ValueTree ("ODD", { { "cc", 9 }, { "ch", 1 }, { "param", "output" } }), nullptr);
    manager.restoreFromState();

    // All four are listed as stored, channel 17 included.
    ASSERT_EQ (manager.getMappings().size(), 4u);
    int cc = 0, channel = 0;
    EXPECT_TRUE (manager.getMappingFor ("mix", cc, channel));
    EXPECT_EQ (channel, 17);

    // Every controller on channels 1 to 16 is sent 0 except channel 1 controller 9, bound to
    // output; none reaches channel 17 or controller 200, so mix stays at its default 1 and amount
    // at 0.5.
    for (int ch = 1; ch <= 16; ++ch)
        for (int n = 0; n < 128; n += 1)
            if (! (ch == 1 && n == 9))
                send (ch, n, 0);
    tick();
    EXPECT_EQ (plain ("mix"), 1.0f);
    EXPECT_NEAR (plain ("amount"), 0.5f, 1.0e-6f);

    send (1, 9, 127);
    tick();
    EXPECT_EQ (plain ("output"), 24.0f) << "any element type under MIDI_MAPPINGS is read";
}

// No tick here: the manager's own timer, run by the message loop, must apply the value.
TEST_F (MidiLearn, TheTimerAppliesValuesWithNoEditorOpen)
{
    learn ("mix", 1, 1);
    send (1, 1, 0);

    // Let the message loop run, as a host's does, until the timer has fired
    // (a loaded machine may delay it; give up after two seconds).
    for (int i = 0; i < 40 && plain ("mix") != 0.0f; ++i)
        testsupport::runMessageLoopFor (50);

    EXPECT_EQ (plain ("mix"), 0.0f);
}

TEST_F (MidiLearn, ProcessBlockHandsMidiOverWithoutAllocatingOrLocking)
{
    learn ("amount", 1, 1);
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    // The buffer gets its room before the guard, and the guard covers only processBlock.
    midi.ensureSize (1024);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 100);

    {
        testsupport::RealtimeGuard guard;
        processor.processBlock (buffer, midi);
        EXPECT_EQ (guard.allocations(), 0);
        EXPECT_EQ (guard.locks(), 0);
    }

    EXPECT_EQ (midi.getNumEvents(), 2) << "the buffer is left as it was";
    tick();
    // Both values are handed over, and the later one, 64, is the one the tick leaves: 64 / 127.
    EXPECT_NEAR (plain ("amount"), 64.0f / 127.0f, 1.0e-6f);
}
