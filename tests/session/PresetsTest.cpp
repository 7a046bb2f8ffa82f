/*
 * Tests the factory preset table and how DESSProcessor's program calls apply it: the names and
 * categories, the values each program sets, the parameters it resets, and the calls that must
 * leave state untouched. The helpers read a parameter's plain value from its raw atomic. They
 * write a value by converting it to the 0..1 range and notifying the host, the same path a host
 * edit takes. Each test builds its own processor, so no state carries over between tests.
 */
#include "session/Presets.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{

// Counts parameter-change callbacks so a test can show that a call sent none. The whole-processor
// change callback is left empty on purpose.
struct ChangeCounter : juce::AudioProcessorListener
{
    int changes = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

float plain (DESSProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

void set (DESSProcessor& processor, const char* id, float plainValue)
{
    auto* p = processor.parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
}

} // namespace

TEST (FactoryPresets, TableNamesCategoriesAndMenuOrder)
{
    const auto& presets = DESSPresets::all();
    ASSERT_EQ (presets.size(), 14u);

    DESSProcessor processor;
    // Program indices map straight onto the table, so index 7 is the "Rap / Low Rap" entry. An
    // index past the 14 entries, or a negative one, gives an empty name rather than failing.
    EXPECT_EQ (processor.getProgramName (7), "Rap / Low Rap");
    EXPECT_EQ (processor.getProgramName (0), "Init");
    EXPECT_EQ (processor.getProgramName (14), "");
    EXPECT_EQ (processor.getProgramName (-1), "");

    // The first entry, Init, has no category, while the later entries each carry one.
    EXPECT_EQ (DESSPresets::categoryOf (presets[0]), "");
    EXPECT_EQ (DESSPresets::categoryOf (presets[1]), "Singing");
    EXPECT_EQ (DESSPresets::categoryOf (presets[13]), "Mix");

    // The menu lists the presets in plain table order.
    const std::vector<int> expected { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 };
    EXPECT_EQ (DESSPresets::menuOrder(), expected);
}

TEST (FactoryPresets, EveryPresetSetsItsValuesAndDefaultsTheRest)
{
    DESSProcessor processor;

    struct Row
    {
        int index;
        float amount;
        float voice;
        float speed;
        float mix;
    };
    // Expected plain values per program. Voice and speed are choice indices, so 0, 1 and 2 pick
    // the choices by position.
    const Row rows[] = {
        { 0, 0.5f, 1, 1, 1.0f },
        { 1, 0.40f, 1, 1, 1.0f },
        { 2, 0.55f, 1, 1, 1.0f },
        { 3, 0.50f, 0, 1, 1.0f },
        { 4, 0.50f, 2, 1, 1.0f },
        { 5, 0.85f, 1, 1, 1.0f },
        { 6, 0.70f, 1, 1, 1.0f },
        { 7, 0.65f, 0, 0, 1.0f },
        { 8, 0.50f, 1, 2, 1.0f },
        { 9, 0.45f, 0, 2, 1.0f },
        { 10, 0.35f, 1, 2, 1.0f },
        { 11, 0.60f, 1, 1, 1.0f },
        { 12, 0.25f, 1, 1, 1.0f },
        { 13, 0.80f, 1, 1, 0.5f },
    };

    for (const auto& row : rows)
    {
        // Start from something every preset must undo.
        set (processor, "voice", 2.0f);
        // These values sit off every preset's values, so a preset that left any of them alone
        // would fail below.
        set (processor, "speed", 0.0f);
        set (processor, "listen", 1.0f);
        set (processor, "input", 6.0f);
        set (processor, "output", -3.0f);
        // Bypass is switched on on purpose, so that the last check can show presets leave it as it
        // was.
        set (processor, "bypass", 1.0f);

        processor.setCurrentProgram (row.index);
        EXPECT_EQ (processor.getCurrentProgram(), row.index);
        EXPECT_NEAR (plain (processor, "amount"), row.amount, 1.0e-6f) << row.index;
        EXPECT_EQ (plain (processor, "voice"), row.voice) << row.index;
        EXPECT_EQ (plain (processor, "speed"), row.speed) << row.index;
        EXPECT_NEAR (plain (processor, "mix"), row.mix, 1.0e-6f) << row.index;
        // Listen, input and output are not in the table, and every program sets them back to 0.
        EXPECT_EQ (plain (processor, "listen"), 0.0f) << row.index;
        EXPECT_EQ (plain (processor, "input"), 0.0f) << row.index;
        EXPECT_EQ (plain (processor, "output"), 0.0f) << row.index;
        EXPECT_EQ (plain (processor, "bypass"), 1.0f) << "presets never touch bypass";
    }
}

TEST (FactoryPresets, ReselectingTheCurrentProgramSendsNothing)
{
    DESSProcessor processor;
    // Selecting 13 first makes the call under the listener a reselect of the current program.
    processor.setCurrentProgram (13);

    ChangeCounter counter;
    processor.addListener (&counter);
    processor.setCurrentProgram (13);
    processor.removeListener (&counter);

    EXPECT_EQ (counter.changes, 0);
}

TEST (FactoryPresets, OutOfRangeIndicesChangeNothing)
{
    DESSProcessor processor;
    processor.setCurrentProgram (3);
    set (processor, "amount", 0.9f);
    // Taken after the amount edit, so the loop can check that a rejected index adds no undo step.
    const auto steps = processor.undoHistory.stacks.past.size();

    // Covers one past the end (14), far past it, and the most negative int. Each must keep program
    // 3 and the edited amount.
    for (int index : { -1, 14, 1000, std::numeric_limits<int>::min() })
    {
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), 3);
        EXPECT_NEAR (plain (processor, "amount"), 0.9f, 1.0e-6f);
        EXPECT_EQ (processor.undoHistory.stacks.past.size(), steps);
    }
}
