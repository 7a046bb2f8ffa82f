/*
 * Tests the A/B compare slots of DESSProcessor, where switching slots swaps the live parameters,
 * the preset tag and the undo history with the slot that is put away. The first switch to an
 * unfilled slot copies the live settings into it. copyAToB pushes A onto B and makes an undo step
 * only when B already differs from A. The fixture's edit wraps each change in a gesture, so every
 * edit is recorded as one undo step.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{

using Slot = DESSProcessor::Slot;

struct Compare : testing::Test
{
    DESSProcessor processor;

    // The value is given in plain units and converted to the parameter's 0 to 1 range before it is
    // sent.
    void edit (const char* id, float plainValue)
    {
        auto& p = *processor.parameters.getParameter (id);
        p.beginChangeGesture();
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
        p.endChangeGesture();
    }

    float plain (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }
};

} // namespace

TEST_F (Compare, FirstSwitchCopiesTheLiveSettings)
{
    edit ("amount", 0.8f);
    // B has never been filled, so this switch copies A's live state into B and stores A as the
    // other slot.
    processor.selectCompareSlot (Slot::B);

    EXPECT_EQ (processor.getActiveSlot(), Slot::B);
    EXPECT_NEAR (plain ("amount"), 0.8f, 1.0e-6f);
    // B started as A, so the stored other slot equals the current capture.
    EXPECT_EQ (processor.getOtherSlot(), processor.undoHistory.capture());
    EXPECT_TRUE (processor.undoHistory.stacks.past.empty()) << "B starts with an empty history";

    processor.selectCompareSlot (Slot::B); // already active: nothing happens
    EXPECT_EQ (processor.getActiveSlot(), Slot::B);
}

TEST_F (Compare, AlternateSwitchingFlipsSettingsNamesAndHistories)
{
    edit ("amount", 0.8f); // A: one undo step
    processor.selectCompareSlot (Slot::B);
    processor.setCurrentProgram (4); // B: "Singing / Air Tamer", one undo step
    edit ("mix", 0.6f);              // B: another step
    edit ("listen", 1.0f);

    // Every later round must give B back exactly this many steps.
    const auto stepsOnB = processor.undoHistory.stacks.past.size();

    for (int round = 0; round < 2; ++round)
    {
        processor.selectCompareSlot (Slot::A);
        EXPECT_NEAR (plain ("amount"), 0.8f, 1.0e-6f);
        // The 1 and 2 show that voice belongs to each slot: program 4 set voice to 2 on B only.
        EXPECT_EQ (plain ("voice"), 1.0f);
        EXPECT_EQ (plain ("mix"), 1.0f);
        EXPECT_EQ (processor.presetTag(), "program:0");
        EXPECT_EQ (processor.undoHistory.stacks.past.size(), 1u);
        EXPECT_EQ (plain ("listen"), 1.0f) << "listen is neither carried nor changed";

        processor.selectCompareSlot (Slot::B);
        EXPECT_NEAR (plain ("amount"), 0.5f, 1.0e-6f);
        EXPECT_EQ (plain ("voice"), 2.0f);
        EXPECT_NEAR (plain ("mix"), 0.6f, 1.0e-6f);
        EXPECT_EQ (processor.presetTag(), "program:4");
        EXPECT_EQ (processor.undoHistory.stacks.past.size(), stepsOnB);
    }

    // Undo on B stays within B.
    processor.undoHistory.undo();
    // mix returns to 1 while voice keeps the program's 2, so the undo reverted only B's last
    // recorded step.
    EXPECT_EQ (plain ("mix"), 1.0f);
    EXPECT_EQ (plain ("voice"), 2.0f);
}

TEST_F (Compare, CopyOnAFillsBWithoutAnUndoStepTheFirstTime)
{
    edit ("amount", 0.3f);
    // From A, with B never filled, the copy simply fills B and stays on A.
    processor.copyAToB();

    EXPECT_EQ (processor.getActiveSlot(), Slot::A);
    EXPECT_EQ (processor.getOtherSlot(), processor.undoHistory.capture());
    // otherStacks holds the undo history of the slot that is not active.
    EXPECT_TRUE (processor.otherStacks.past.empty());
    EXPECT_NEAR (plain ("amount"), 0.3f, 1.0e-6f) << "the live settings do not change";
}

TEST_F (Compare, CopyOnAOverADifferentBGivesBOneUndoStep)
{
    processor.selectCompareSlot (Slot::B);
    edit ("amount", 0.9f); // B
    processor.selectCompareSlot (Slot::A);
    edit ("amount", 0.2f); // A
    processor.copyAToB();

    processor.selectCompareSlot (Slot::B);
    EXPECT_NEAR (plain ("amount"), 0.2f, 1.0e-6f) << "B now shows A's settings";
    processor.undoHistory.undo();
    EXPECT_NEAR (plain ("amount"), 0.9f, 1.0e-6f) << "one undo brings B's previous settings back";
}

TEST_F (Compare, CopyOnBCopiesAOverBAsAnUndoStepUnlessEqual)
{
    processor.selectCompareSlot (Slot::B);
    const auto stepsBefore = processor.undoHistory.stacks.past.size();
    // On B, copying an identical A is a no-op.
    processor.copyAToB(); // B equals A
    EXPECT_EQ (processor.undoHistory.stacks.past.size(), stepsBefore) << "nothing, not even an undo step";

    edit ("speed", 0.0f);
    processor.copyAToB();
    // speed returns to A's value of 1 as a single undoable step on B.
    EXPECT_EQ (plain ("speed"), 1.0f);
    processor.undoHistory.undo();
    EXPECT_EQ (plain ("speed"), 0.0f) << "the copy on B can be undone";

    processor.selectCompareSlot (Slot::A);
    EXPECT_EQ (plain ("speed"), 1.0f) << "A is left as it was";
}
