/*
 * Tests DESSProcessor's saved-state document end to end: what getStateInformation writes, what
 * setStateInformation restores, and how foreign, broken or odd input is turned away or brought
 * back into range. The helpers wrap any XmlElement into the stored binary form, so a test can save
 * a state, edit its XML and restore it. Further tests cover the preset identity tag ("program:N"
 * or "user:Name"), the user-preset body, and the single undo step that a preset load or a reset
 * makes. The learn helper drives the MIDI-learn manager through start, one controller message, a
 * timer tick and completion, in that order.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{

using Slot = DESSProcessor::Slot;

void set (DESSProcessor& processor, const char* id, float plainValue)
{
    auto* p = processor.parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
}

float plain (DESSProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

juce::MemoryBlock stateOf (DESSProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (DESSProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

juce::MemoryBlock wrap (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

/** Learns a controller for a parameter through the manager's own steps. */
void learn (DESSProcessor& processor, const char* id, int channel, int cc)
{
    auto& manager = processor.midiLearn;
    manager.startLearn();
    juce::MidiBuffer midi;
    // One controller message on the chosen channel and number. FullRoundTrip expects exactly this
    // pair back from getMappingFor after a restore.
    midi.addEvent (juce::MidiMessage::controllerEvent (channel, cc, 1), 0);
    manager.processMidi (midi);
    manager.timerCallback();
    manager.completeLearn (id);
}

// Moves all eight parameters off their defaults, listen and bypass included, so a round trip that
// dropped any one of them would show.
const std::pair<const char*, float> someSettings[] = { { "amount", 0.83f }, { "voice", 0.0f }, { "speed", 2.0f }, { "listen", 1.0f }, { "mix", 0.4f }, { "input", -7.5f }, { "output", 3.25f }, { "bypass", 1.0f } };

} // namespace

TEST (StateDocument, FullRoundTrip)
{
    DESSProcessor original;
    // Program 9 sets the tag that slot A keeps after the edits below, since parameter edits do not
    // change the tag.
    original.setCurrentProgram (9);
    for (const auto& [id, value] : someSettings)
        set (original, id, value);
    original.selectCompareSlot (Slot::B); // A's settings go to the other slot
    // Loading program 5 into slot B replaces the live values, so A's edited values now live only
    // in the other slot.
    original.setCurrentProgram (5);
    learn (original, "mix", 3, 21);

    const auto block = stateOf (original);
    // The binary is read back as XML to check the layout: the DeEsser root, the program attribute,
    // a MIDI_MAPPINGS child, and COMPARE as the last child naming the active slot.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("DeEsser"));
    EXPECT_EQ (xml->getIntAttribute ("program"), 5);
    ASSERT_NE (xml->getChildByName ("MIDI_MAPPINGS"), nullptr);
    auto* last = xml->getChildElement (xml->getNumChildElements() - 1);
    ASSERT_NE (last, nullptr);
    EXPECT_EQ (last->getTagName(), "COMPARE");
    EXPECT_EQ (last->getStringAttribute ("active"), "B");

    DESSProcessor copy;
    // The copy gets a user tag, an edit and an undo checkpoint first, so the restore must clear
    // each of them.
    copy.applyPresetTag ("user:Left Over");
    set (copy, "amount", 0.01f);
    copy.undoHistory.checkpoint();
    restore (copy, block);

    // Normalised values must match exactly for every parameter, paired by parameter index.
    for (auto* parameter : original.getParameters())
        EXPECT_EQ (parameter->getValue(), copy.getParameters()[parameter->getParameterIndex()]->getValue()) << parameter->getName (20);

    EXPECT_EQ (copy.getCurrentProgram(), 5);
    EXPECT_EQ (copy.getActiveSlot(), Slot::B);
    EXPECT_EQ (copy.getOtherSlot(), original.getOtherSlot());
    EXPECT_EQ (copy.getOtherSlot().tag, "program:9");
    // A restore starts a fresh history for both slots, so neither the live past stack nor the
    // other slot's past stack keeps a step.
    EXPECT_TRUE (copy.undoHistory.stacks.past.empty());
    EXPECT_TRUE (copy.otherStacks.past.empty());
    EXPECT_EQ (copy.getUserPresetName(), "") << "the restored settings came from a program";
    // An identity that came from a program writes no userPreset attribute at all.
    EXPECT_FALSE (xml->hasAttribute ("userPreset"));

    int cc = 0, channel = 0;
    ASSERT_TRUE (copy.midiLearn.getMappingFor ("mix", cc, channel));
    EXPECT_EQ (cc, 21);
    EXPECT_EQ (channel, 3);

    // Switching back on the copy brings A's settings.
    copy.selectCompareSlot (Slot::A);
    EXPECT_NEAR (plain (copy, "amount"), 0.83f, 1.0e-6f);
    EXPECT_EQ (copy.presetTag(), "program:9");
}

TEST (StateDocument, ThePresetIdentityFollowsTheRestoredState)
{
    struct Case
    {
        const char* what;
        juce::String savedTag; // the identity when the state was saved
        bool olderDocument;    // the attribute removed, as documents before it had none
        juce::String shownBefore;
        juce::String name;
        int program;
    };

    // The third case saves a user preset but strips the attribute, so the copy must drop
    // "Something Else" rather than keep it. The fourth case shows that markup, quotes and a colon
    // inside a name pass through unchanged.
    const Case cases[] = {
        { "a user preset's settings", "user:Lead Vocal", false, "user:Something Else", "Lead Vocal", 4 },
        { "a program's settings over a user preset", "program:7", false, "user:Something Else", "", 7 },
        { "an older document clears the name", "user:Lead Vocal", true, "user:Something Else", "", 4 },
        { "a name with markup and a colon", "user:<b>A \"mix\": 2</b>", false, "program:0", "<b>A \"mix\": 2</b>", 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DESSProcessor original;
        // The program is set before the tag. A user tag keeps the current program, so the copy
        // reads 4 unless the saved tag names a program itself, as 7 does in the second case.
        original.setCurrentProgram (4);
        original.applyPresetTag (c.savedTag);
        const auto saved = stateOf (original);
        auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
        ASSERT_NE (xml, nullptr);

        if (c.olderDocument)
            xml->removeAttribute ("userPreset");

        DESSProcessor copy;
        copy.applyPresetTag (c.shownBefore);
        restore (copy, wrap (*xml));
        EXPECT_EQ (copy.getUserPresetName(), c.name);
        EXPECT_EQ (copy.getCurrentProgram(), c.program);

        // The name is part of the identity, not of the parameter tree: it never
        // reaches a preset file or the next document twice.
        EXPECT_FALSE (copy.parameters.state.hasProperty ("userPreset"));
        // Saving the copy again writes the name back only when there is one. An empty name leaves
        // the attribute out entirely rather than writing it empty.
        const auto resaved = stateOf (copy);
        const auto again = juce::AudioProcessor::getXmlFromBinary (resaved.getData(), static_cast<int> (resaved.getSize()));
        ASSERT_NE (again, nullptr);
        EXPECT_EQ (again->getStringAttribute ("userPreset"), c.name);
        EXPECT_EQ (again->hasAttribute ("userPreset"), c.name.isNotEmpty());
        EXPECT_FALSE (copy.userPresetXml()->hasAttribute ("userPreset"));
    }
}

TEST (StateDocument, AStateTheParserWouldLoopOnOrReadPastIsIgnored)
{
    DESSProcessor processor;
    set (processor, "amount", 0.2f);
    const auto before = stateOf (processor);

    // An instruction between two runs of text: the framework's parser never
    // returns from it. A name it does not know, which it reads again as markup,
    // up to a reference left open: it reads past the end of that text.
    for (const juce::String body : { "a<?x?>b", "&<PARAM id=\"amount\" value=\"1\">x&#X;" })
    {
        // The second body also carries a PARAM with amount 1, and the root's PARAM sets 0.9.
        // Either would change the state if the document were accepted.
        juce::MemoryBlock hostile;
        const juce::String text ("<DeEsser program=\"3\"><PARAM id=\"amount\" value=\"0.9\"/>" + body + "</DeEsser>");
        juce::MemoryOutputStream out (hostile, false);
        // The bytes are framed by hand, as a leading int, the UTF-8 byte count, the text and a
        // zero byte, so the text reaches the parser exactly as written.
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out << text;
        out.writeByte (0);
        out.flush();

        restore (processor, hostile);
        // Comparing whole saved states shows that no parameter, program, slot or mapping changed.
        EXPECT_EQ (stateOf (processor), before) << body;
    }
}

TEST (StateDocument, ADuplicatedTrackSoundsTheSame)
{
    DESSProcessor first;
    const auto freshState = stateOf (first);
    DESSProcessor second;
    set (second, "amount", 0.1f);
    // Restoring a fresh instance's state onto an edited one must undo the edit to amount as well.
    restore (second, freshState);

    for (auto* parameter : first.getParameters())
        EXPECT_EQ (parameter->getValue(), second.getParameters()[parameter->getParameterIndex()]->getValue());

    // The second save must equal the fresh one byte for byte, so a duplicated track sounds and
    // saves the same as the track it came from.
    EXPECT_EQ (stateOf (second), freshState) << "what a fresh instance writes is restored identically";
}

TEST (StateDocument, HostileOrForeignDocumentsLeaveASoundState)
{
    DESSProcessor processor;
    set (processor, "amount", 0.9f);
    set (processor, "mix", 0.3f);
    const auto valid = stateOf (processor);

    // Half of a valid block cuts the document off partway through.
    const juce::MemoryBlock truncated (valid.getData(), valid.getSize() / 2);
    const juce::String garbage ("not a state at all");
    const auto foreign = wrap (juce::XmlElement ("SomethingElse"));

    struct Case
    {
        const void* data;
        int size;
        const char* what;
    };
    // Each case goes straight to setStateInformation, including a null pointer with size 0 and a
    // valid pointer with a negative size. None may move amount from 0.9 or mix from 0.3.
    const Case cases[] = {
        { foreign.getData(), static_cast<int> (foreign.getSize()), "foreign root tag" },
        { truncated.getData(), static_cast<int> (truncated.getSize()), "truncated" },
        { garbage.toRawUTF8(), static_cast<int> (garbage.getNumBytesAsUTF8()), "garbage" },
        { nullptr, 0, "empty" },
        { valid.getData(), -5, "negative size" },
    };

    // Not well-formed XML: an attribute twice on one element.
    const juce::String repeated ("<DeEsser><PARAM id=\"amount\" value=\"0.1\" value=\"0.2\"/></DeEsser>");
    // Framed by hand because an XmlElement cannot hold one attribute twice, so wrap could never
    // produce this text.
    juce::MemoryOutputStream framed;
    framed.writeInt (0x21324356);
    framed.writeInt (static_cast<int> (repeated.getNumBytesAsUTF8()));
    framed << repeated;
    framed.writeByte (0);
    processor.setStateInformation (framed.getData(), static_cast<int> (framed.getDataSize()));
    EXPECT_NEAR (plain (processor, "amount"), 0.9f, 1.0e-6f) << "repeated attribute";

    for (const auto& c : cases)
    {
        processor.setStateInformation (c.data, c.size);
        EXPECT_NEAR (plain (processor, "amount"), 0.9f, 1.0e-6f) << c.what;
        EXPECT_NEAR (plain (processor, "mix"), 0.3f, 1.0e-6f) << c.what;
    }
}

TEST (StateDocument, OddValuesFallBackToSafeOnes)
{
    struct Case
    {
        const char* what;
        std::function<void (juce::XmlElement&)> build;
        std::function<void (DESSProcessor&)> check;
    };

    // Every case starts from a bare DeEsser root. It adds one odd item, restores the result over a
    // processor whose amount is 0.9, and then checks the fallback.
    const Case cases[] = {
        { "program -1", [] (auto& x)
          {
              x.setAttribute ("program", -1);
          },
          [] (auto& p)
          {
              // A program below 0, past 13, or not a number at all falls back to program 0.
              EXPECT_EQ (p.getCurrentProgram(), 0);
          } },
        { "program 99", [] (auto& x)
          {
              x.setAttribute ("program", 99);
          },
          [] (auto& p)
          {
              EXPECT_EQ (p.getCurrentProgram(), 0);
          } },
        { "program text", [] (auto& x)
          {
              x.setAttribute ("program", "seven");
          },
          [] (auto& p)
          {
              EXPECT_EQ (p.getCurrentProgram(), 0);
          } },
        { "lower-case b", [] (auto& x)
          {
              // A lower-case "b" is not read as slot B, so the active slot stays A.
              x.createNewChildElement ("COMPARE")->setAttribute ("active", "b");
          },
          [] (auto& p)
          {
              EXPECT_EQ (p.getActiveSlot(), Slot::A);
          } },
        { "OTHER without P", [] (auto& x)
          {
              // An OTHER element with no P children keeps its preset tag, and all eight values
              // fall back to their defaults.
              x.createNewChildElement ("COMPARE")->createNewChildElement ("OTHER")->setAttribute ("preset", "user:Old");
          },
          [] (auto& p)
          {
              const auto other = p.getOtherSlot();
              ASSERT_EQ (other.values.size(), 8u);
              for (int i = 0; i < 8; ++i)
                  EXPECT_EQ (other.values[static_cast<size_t> (i)], p.getParameters()[i]->getDefaultValue());
              EXPECT_EQ (other.tag, "user:Old");
          } },
        { "P out of range and NaN", [] (auto& x)
          {
              auto* other = x.createNewChildElement ("COMPARE")->createNewChildElement ("OTHER");
              auto* a = other->createNewChildElement ("P");
              a->setAttribute ("id", "amount");
              a->setAttribute ("v", "7");
              auto* m = other->createNewChildElement ("P");
              m->setAttribute ("id", "mix");
              m->setAttribute ("v", "nan");
          },
          [] (auto& p)
          {
              // Index 0 holds amount and index 4 holds mix, following the parameter order. The
              // value 7 and the NaN both end up at 1.0 in normalised form.
              EXPECT_EQ (p.getOtherSlot().values[0], 1.0f);
              EXPECT_EQ (p.getOtherSlot().values[4], 1.0f);
          } },
        { "PARAM value nan", [] (auto& x)
          {
              auto* a = x.createNewChildElement ("PARAM");
              a->setAttribute ("id", "amount");
              a->setAttribute ("value", "nan");
          },
          [] (auto& p)
          {
              // For a NaN value, the test requires only that both the plain value and the
              // normalised value come out finite.
              EXPECT_TRUE (std::isfinite (plain (p, "amount")));
              EXPECT_TRUE (std::isfinite (p.getParameters()[0]->getValue()));
          } },
        { "repeated entries and a stray element with a parameter's id", [] (auto& x)
          {
              auto* a = x.createNewChildElement ("PARAM");
              a->setAttribute ("id", "amount");
              a->setAttribute ("value", 0.7);
              auto* b = x.createNewChildElement ("PARAM");
              b->setAttribute ("id", "amount");
              b->setAttribute ("value", 0.2);
              auto* c = x.createNewChildElement ("Stray");
              c->setAttribute ("id", "amount");
              c->setAttribute ("value", 0.1);
          },
          [] (auto& p)
          {
              // Of two PARAM entries for amount, the first one counts. The Stray element is not a
              // PARAM, so its value is ignored.
              EXPECT_NEAR (plain (p, "amount"), 0.7f, 1.0e-6f) << "the first entry counts";
              DESSProcessor again;
              restore (again, stateOf (p));
              EXPECT_NEAR (plain (again, "amount"), 0.7f, 1.0e-6f) << "and keeps counting after a save";
          } },
        { "missing PARAM", [] (auto& x)
          {
              auto* m = x.createNewChildElement ("PARAM");
              m->setAttribute ("id", "mix");
              m->setAttribute ("value", 0.25);
          },
          [] (auto& p)
          {
              EXPECT_NEAR (plain (p, "mix"), 0.25f, 1.0e-6f);
              // Amount is missing from the document, so it takes its default of 0.5 rather than
              // keeping the 0.9 set earlier.
              EXPECT_EQ (plain (p, "amount"), 0.5f);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DESSProcessor processor;
        set (processor, "amount", 0.9f);
        juce::XmlElement xml ("DeEsser");
        c.build (xml);
        restore (processor, wrap (xml));
        c.check (processor);
    }
}

TEST (PresetTag, AppliesIdentityOnly)
{
    DESSProcessor processor;
    processor.setCurrentProgram (6);
    set (processor, "amount", 0.33f);

    struct Case
    {
        const char* tag;
        const char* name;
        int program;
    };
    // A user tag takes the name after the first "user:" and keeps the current program. A program
    // tag reads its leading digits, so "3a" gives 3. Empty, out-of-range, negative, overflowing or
    // unknown tags give program 0 and clear the name.
    const Case cases[] = {
        { "user:Lead Vox", "Lead Vox", 6 },
        { "user:a:user:b", "a:user:b", 6 },
        { "program:3a", "", 3 },
        { "program:", "", 0 },
        { "program:99", "", 0 },
        { "program:-2", "", 0 },
        { "program:99999999999999", "", 0 },
        { "nonsense", "", 0 },
        { "", "", 0 },
    };

    for (const auto& c : cases)
    {
        processor.applyPresetTag (c.tag);
        EXPECT_EQ (processor.getUserPresetName(), c.name) << c.tag;
        EXPECT_EQ (processor.getCurrentProgram(), c.program) << c.tag;
    }

    // Tags change identity only, so amount keeps the 0.33 it had before the loop.
    EXPECT_NEAR (plain (processor, "amount"), 0.33f, 1.0e-6f);
    processor.applyPresetTag ("user:X");
    EXPECT_EQ (processor.presetTag(), "user:X");
}

TEST (UserPreset, BodyAndLoading)
{
    DESSProcessor processor;
    learn (processor, "amount", 1, 1);
    processor.setCurrentProgram (2);
    set (processor, "mix", 0.7f);

    // The user-preset body leaves out the MIDI mappings and the compare slots but keeps the
    // program. The live tree still holds its mappings after the body is built.
    const auto body = processor.userPresetXml();
    ASSERT_NE (body, nullptr);
    EXPECT_EQ (body->getChildByName ("MIDI_MAPPINGS"), nullptr);
    EXPECT_EQ (body->getChildByName ("COMPARE"), nullptr);
    EXPECT_EQ (body->getIntAttribute ("program", -1), 2);
    EXPECT_NE (processor.parameters.state.getChildWithName ("MIDI_MAPPINGS"), juce::ValueTree()) << "the live tree keeps its mappings";

    DESSProcessor other;
    set (other, "listen", 1.0f);
    set (other, "bypass", 1.0f);
    set (other, "output", 5.0f);
    // Program 2's amount of 0.55 comes through the body along with mix 0.7. Listen and output go
    // back to 0, while bypass stays on.
    EXPECT_TRUE (other.loadUserPresetState (*body, "Bright"));

    EXPECT_NEAR (plain (other, "mix"), 0.7f, 1.0e-6f);
    EXPECT_NEAR (plain (other, "amount"), 0.55f, 1.0e-6f);
    EXPECT_EQ (plain (other, "listen"), 0.0f) << "listening ends";
    EXPECT_EQ (plain (other, "bypass"), 1.0f) << "bypass is never touched";
    EXPECT_EQ (plain (other, "output"), 0.0f);
    EXPECT_EQ (other.presetTag(), "user:Bright");
    EXPECT_EQ (other.getCurrentProgram(), 2);

    // One undo puts back everything the load changed, including the fresh processor's "program:0"
    // tag.
    other.undoHistory.undo();
    EXPECT_EQ (plain (other, "output"), 5.0f) << "the load is one undo step";
    EXPECT_EQ (plain (other, "mix"), 1.0f);
    EXPECT_EQ (other.presetTag(), "program:0");

    // A body whose root is not the expected tag is refused and leaves the identity unchanged.
    EXPECT_FALSE (other.loadUserPresetState (juce::XmlElement ("Other"), "Nope"));
    EXPECT_EQ (other.presetTag(), "program:0");
}

TEST (UserPreset, ResetToDefaultsIsOneUndoStep)
{
    DESSProcessor processor;
    for (const auto& [id, value] : someSettings)
        set (processor, id, value);
    processor.applyPresetTag ("user:Mine");

    // Every parameter except bypass returns to its default and the tag becomes program 0, all in
    // one undo step. Undoing that step restores both the values and the user tag.
    processor.resetToDefaults();
    EXPECT_EQ (plain (processor, "amount"), 0.5f);
    EXPECT_EQ (plain (processor, "listen"), 0.0f);
    EXPECT_EQ (plain (processor, "bypass"), 1.0f);
    EXPECT_EQ (processor.presetTag(), "program:0");
    EXPECT_EQ (processor.undoHistory.stacks.past.size(), 1u);

    processor.undoHistory.undo();
    EXPECT_NEAR (plain (processor, "amount"), 0.83f, 1.0e-6f);
    EXPECT_EQ (processor.presetTag(), "user:Mine");
}
