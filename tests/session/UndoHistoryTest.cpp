/*
 * Tests the undo history through real parameter gestures on DESSProcessor. It checks one step per
 * gesture, a shared step for gestures that change nothing, a cap of 128 steps, when redo is kept
 * or dropped, and that listen stays out of the history. Program changes on the test's own thread
 * make steps, while those from another thread do not. The fixture wraps each edit in begin and end
 * gesture calls. Undo counts as available while some past state differs from now, and redo while
 * future steps exist and the live values still equal the stored now.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

struct Undo : testing::Test
{
    DESSProcessor processor;
    // Refers into the processor member, so it must stay declared after processor in order to be
    // bound once that processor exists.
    dess::UndoHistory& history = processor.undoHistory;

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.parameters.getParameter (id); }

    /** A user edit: a gesture around one or more value changes. */
    void edit (const char* id, std::initializer_list<float> plainValues)
    {
        auto& p = parameter (id);
        p.beginChangeGesture();
        for (float v : plainValues)
            p.setValueNotifyingHost (p.convertTo0to1 (v));
        p.endChangeGesture();
    }

    float plain (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }
    bool canUndo() const { return history.firstDifferentFromNow() >= 0; }
    bool canRedo() const { return ! history.stacks.future.empty() && history.capture() == history.stacks.now; }
};

} // namespace

TEST_F (Undo, DragThenUndoAndRedo)
{
    // Four values inside one gesture make one step back to 0.5, not four steps.
    edit ("amount", { 0.55f, 0.6f, 0.65f, 0.7f });
    EXPECT_EQ (history.stacks.past.size(), 1u) << "one drag, one step";

    history.undo();
    EXPECT_NEAR (plain ("amount"), 0.5f, 1.0e-6f);
    EXPECT_TRUE (canRedo());

    history.redo();
    EXPECT_NEAR (plain ("amount"), 0.7f, 1.0e-6f);
    EXPECT_TRUE (canUndo());
}

TEST_F (Undo, NoOpClicksMakeOneStep)
{
    edit ("amount", { 0.7f });
    // Voice is already 1, so these clicks change nothing. Undo then passes over their step to
    // reach the last state that differs.
    for (int i = 0; i < 5; ++i)
        edit ("voice", { 1.0f }); // clicking the selected choice

    EXPECT_EQ (history.stacks.past.size(), 2u);
    history.undo();
    EXPECT_NEAR (plain ("amount"), 0.5f, 1.0e-6f) << "undo goes back to the last state that differs";
}

TEST_F (Undo, KeepsTheNewest128Steps)
{
    // Amounts run 0.005, 0.010 and on up to 0.65. Only the newest 128 steps stay, so undoing them
    // all lands on 2/200 = 0.01.
    for (int i = 1; i <= 130; ++i)
        edit ("amount", { i / 200.0f });

    EXPECT_EQ (history.stacks.past.size(), 128u);

    int steps = 0;
    while (canUndo())
    {
        history.undo();
        ++steps;
    }

    EXPECT_EQ (steps, 128);
    EXPECT_NEAR (plain ("amount"), 2 / 200.0f, 1.0e-6f) << "the state from before the third edit";
}

TEST_F (Undo, NewEditDropsRedoButANoOpClickKeepsIt)
{
    edit ("amount", { 0.7f });
    history.undo();
    // A gesture that changes nothing is not a new edit, so the redo step survives it.
    edit ("voice", { 1.0f }); // changes nothing
    EXPECT_TRUE (canRedo());
    history.redo();
    EXPECT_NEAR (plain ("amount"), 0.7f, 1.0e-6f);

    history.undo();
    // A real change clears redo, so the redo call that follows leaves mix at 0.3 and amount at
    // 0.5.
    edit ("mix", { 0.3f });
    EXPECT_FALSE (canRedo());
    history.redo();
    EXPECT_NEAR (plain ("mix"), 0.3f, 1.0e-6f) << "redo after a new edit does nothing";
    EXPECT_NEAR (plain ("amount"), 0.5f, 1.0e-6f);
    EXPECT_TRUE (history.stacks.future.empty()) << "and the stale redo stack is gone";
}

TEST_F (Undo, ListenIsNeverRecordedNorRestored)
{
    // A change to listen alone makes no step.
    edit ("listen", { 1.0f });
    EXPECT_TRUE (history.stacks.past.empty());

    edit ("amount", { 0.9f });
    edit ("listen", { 0.0f });
    history.undo();
    EXPECT_NEAR (plain ("amount"), 0.5f, 1.0e-6f);
    EXPECT_EQ (plain ("listen"), 0.0f);

    // Listen set after the undo stays set through the redo.
    edit ("listen", { 1.0f });
    history.redo();
    EXPECT_EQ (plain ("listen"), 1.0f) << "redo leaves listening alone";
}

TEST_F (Undo, NothingToUndoChangesNothing)
{
    history.undo();
    EXPECT_TRUE (history.stacks.future.empty());
    EXPECT_NEAR (plain ("amount"), 0.5f, 1.0e-6f);
    history.redo();
    EXPECT_TRUE (history.stacks.past.empty());
}

TEST_F (Undo, ProgramChangeOnTheMessageThreadCanBeUndoneButNotOneFromAHostThread)
{
    edit ("voice", { 2.0f });
    // Program 13 sets mix to 0.5 and voice to 1. The undo brings back both earlier values and the
    // earlier tag.
    processor.setCurrentProgram (13);
    EXPECT_NEAR (plain ("mix"), 0.5f, 1.0e-6f);
    EXPECT_EQ (plain ("voice"), 1.0f);
    EXPECT_EQ (processor.presetTag(), "program:13");

    history.undo();
    EXPECT_EQ (plain ("voice"), 2.0f);
    EXPECT_EQ (plain ("mix"), 1.0f);
    EXPECT_EQ (processor.presetTag(), "program:0") << "the preset name comes back too";

    const auto stepsBefore = history.stacks.past.size();
    // From another thread, program 7's values still apply (speed becomes 0), but no step is added
    // and the suppression count ends at zero.
    std::thread host ([&]
                      {
                          processor.setCurrentProgram (7);
                      });
    host.join();

    EXPECT_EQ (processor.getCurrentProgram(), 7);
    EXPECT_EQ (plain ("speed"), 0.0f);
    EXPECT_EQ (history.stacks.past.size(), stepsBefore) << "no step from a host thread";
    EXPECT_EQ (history.suppressCount.load(), 0);
}

TEST_F (Undo, HostThreadProgramChangesDoNotSwallowTheUsersEdits)
{
    std::atomic<bool> stop { false };
    std::thread host ([&]
                      {
                          for (int i = 0; ! stop.load(); i = (i + 1) % 14)
                              processor.setCurrentProgram (i);
                      });

    // Gestures on the message thread keep making steps while the host flips
    // programs. (The user works on bypass, which presets never touch, so that no
    // parameter is in two gestures at once.)
    int recorded = 0;
    for (int i = 0; i < 50; ++i)
    {
        const auto before = history.stacks.past.size();
        // Alternating bypass between 0 and 1 makes every gesture a real change. At least 10 of the
        // 50 must be recorded while the host keeps switching programs.
        edit ("bypass", { static_cast<float> (i % 2) });
        recorded += history.stacks.past.size() > before ? 1 : 0;
    }

    stop.store (true);
    host.join();
    EXPECT_GE (recorded, 10);
    EXPECT_EQ (history.suppressCount.load(), 0);
}

TEST_F (Undo, GesturesFromOtherThreadsAreIgnored)
{
    // A gesture made entirely on another thread records nothing.
    std::thread automation ([&]
                            {
                                edit ("amount", { 0.2f });
                            });
    automation.join();
    EXPECT_TRUE (history.stacks.past.empty());
}
