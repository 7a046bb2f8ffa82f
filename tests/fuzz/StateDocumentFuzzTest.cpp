// A bounded run of the state-document fuzzer inside the test suite: mutated
// valid documents, random bytes, deep nesting and huge attributes. The same
// checks run unbounded under libFuzzer (HushletStateFuzzer, clang builds).

#include "fuzz/StateDocumentFuzzer.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

juce::MemoryBlock wrapText (const juce::String& text)
{
    // The framework's framing: a magic number, the text's length, the UTF-8 text.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (text.getNumBytesAsUTF8()));
    out << text;
    // A terminating zero byte follows the text. The length field counts only the UTF-8 bytes.
    out.writeByte (0);
    return out.getMemoryBlock();
}

void feed (testsupport::StateDocumentFuzzer& fuzzer, const juce::MemoryBlock& block)
{
    fuzzer.run (static_cast<const std::uint8_t*> (block.getData()), block.getSize());
}

// Builds two seed states from a real processor: the defaults, and one with program 11, compare
// slot B and a learned MIDI mapping. Mutations then start from documents that hold those sections.
std::vector<juce::String> seedDocuments()
{
    DESSProcessor processor;
    std::vector<juce::String> seeds;
    const auto add = [&]
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        // Converts the binary state to XML text. The seeds are mutated as text and wrapped again
        // by wrapText.
        seeds.push_back (juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()))->toString());
    };

    add();
    processor.setCurrentProgram (11);
    processor.selectCompareSlot (DESSProcessor::Slot::B);
    // The mapping is learned step by step: arm the learn, send a controller 7 message on channel
    // 2, run the timer, then complete the learn on mix.
    processor.midiLearn.startLearn();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 7, 9), 0);
    processor.midiLearn.processMidi (midi);
    processor.midiLearn.timerCallback();
    processor.midiLearn.completeLearn ("mix");
    add();
    return seeds;
}

juce::String mutate (juce::String text, juce::Random& random)
{
    static const char* const tokens[] = { "<", ">", "/>", "\"", "=", "&amp;", "&#0;", "<PARAM id=\"amount\" value=\"", "nan", "1e39",
                                          "-1", "COMPARE", "OTHER", "<P id=\"mix\" v=\"", "MIDI_MAPPINGS", "<MAP cc=\"1\" ch=\"1\" param=\"",
                                          "program=\"", "active=\"B\"", "\xc3\xa9", "\xff", "99999999999999999999" };

    // Applies 1 to 4 edits, since 1 + nextInt(4) gives 1..4 and the loop runs that many times.
    for (int n = 1 + random.nextInt (4); --n >= 0;)
    {
        // An empty text has no position to draw from, so 0 is used and nextInt(0) is never called.
        const int at = text.isEmpty() ? 0 : random.nextInt (text.length());

        switch (random.nextInt (5))
        {
            // Deletes 1 to 8 characters starting at the chosen position.
            case 0: text = text.substring (0, at) + text.substring (at + 1 + random.nextInt (8)); break;
            case 1: text = text.substring (0, at) + tokens[random.nextInt (static_cast<int> (std::size (tokens)))] + text.substring (at); break;
            case 2: text = text.substring (0, at); break;
            // Replaces one character with a code from 1 to 126, never zero.
            case 3: text = text.replaceSection (at, 1, juce::String::charToString (static_cast<juce::juce_wchar> (1 + random.nextInt (126)))); break;
            // Joins the head before the position to a tail starting at any point. When that point
            // lies before the position, a stretch of text is repeated.
            default: text = text.substring (0, at) + text.substring (random.nextInt (text.length() + 1)); break;
        }
    }

    return text;
}

} // namespace

TEST (StateDocumentFuzz, HostileDocumentsNeverBreakTheInstance)
{
    const auto seeds = seedDocuments();
    testsupport::StateDocumentFuzzer fuzzer;
    juce::Random random (20261212);
    // Runs for about four seconds of wall time, so the loop stops on the clock and not on a count.
    const auto deadline = juce::Time::getMillisecondCounter() + 4000;
    int executions = 0;

    while (juce::Time::getMillisecondCounter() < deadline)
    {
        const auto& seed = seeds[static_cast<size_t> (random.nextInt (static_cast<int> (seeds.size())))];

        // One input in ten is raw random bytes of length 0 to 511. The others are wrapped mutated
        // seeds.
        if (random.nextInt (10) == 0)
        {
            juce::MemoryBlock bytes (static_cast<size_t> (random.nextInt (512)));
            random.fillBitsRandomly (bytes.getData(), bytes.getSize());
            feed (fuzzer, bytes);
        }
        else
        {
            feed (fuzzer, wrapText (mutate (seed, random)));
        }

        ++executions;
    }

    std::cout << "state document fuzz: " << executions << " executions\n";
    // More than 100 executions shows that the loop kept going and did not stall on one input.
    EXPECT_GT (executions, 100);
}

TEST (StateDocumentFuzz, ExtremeShapes)
{
    struct Case
    {
        const char* what;
        juce::String text;
    };
    const Case cases[] = {
        { "deep nesting", "<DeEsser>" + juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000) + "</DeEsser>" },
        { "unclosed deep nesting", "<DeEsser>" + juce::String::repeatedString ("<a>", 100000) },
        { "huge attribute", "<DeEsser program=\"" + juce::String::repeatedString ("9", 1 << 20) + "\"><PARAM id=\"amount\" value=\""
                                + juce::String::repeatedString ("1", 100000) + "\"/></DeEsser>" },
        { "many children", "<DeEsser>" + juce::String::repeatedString ("<PARAM id=\"mix\" value=\"0.2\"/>", 20000) + "</DeEsser>" },
        { "many mappings", "<DeEsser><MIDI_MAPPINGS>" + juce::String::repeatedString ("<MAP cc=\"7\" ch=\"1\" param=\"mix\"/>", 5000) + "</MIDI_MAPPINGS></DeEsser>" },
    };

    testsupport::StateDocumentFuzzer fuzzer;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        feed (fuzzer, wrapText (c.text));
    }
}

TEST (StateDocumentFuzz, BrokenUtf8IsRefusedBeforeParsing)
{
    // The framework's parser reads past the end of the text on such bytes
    // (found by the fuzzer under AddressSanitizer).
    const std::string text = "<DeEsser><PARAM id=\"amount\" value=\"0.1\"/><COMPARE \xff\xff\xff\xff\xff\xff active=\"B\"/></DeEsser>";
    // The text is held in a std::string and written as raw bytes, so the invalid sequence reaches
    // the processor unchanged.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);

    DESSProcessor processor;
    auto* amount = processor.parameters.getParameter ("amount");
    amount->setValueNotifyingHost (0.9f);
    processor.setStateInformation (out.getData(), static_cast<int> (out.getDataSize()));

    // The amount keeps its 0.9 and the slot stays A. The whole document was refused, including its
    // valid PARAM.
    EXPECT_NEAR (processor.parameters.getRawParameterValue ("amount")->load(), 0.9f, 1.0e-6f);
    EXPECT_EQ (processor.getActiveSlot(), DESSProcessor::Slot::A);

    testsupport::StateDocumentFuzzer fuzzer;
    // The same bytes then go through the fuzzer's own checks.
    feed (fuzzer, out.getMemoryBlock());
}
