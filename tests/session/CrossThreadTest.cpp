// The paths where other threads meet the message thread: the audio thread
// feeding MIDI values, and a host saving its project while the user learns
// controllers and switches compare slots. Meant to run under ThreadSanitizer too.

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

TEST (CrossThread, AudioThreadFeedsControllerValuesWhileTheTimerAppliesThem)
{
    DESSProcessor processor;
    auto& manager = processor.midiLearn;
    manager.startLearn();
    juce::MidiBuffer first;
    first.addEvent (juce::MidiMessage::controllerEvent (1, 1, 0), 0);
    manager.processMidi (first);
    manager.timerCallback();
    manager.completeLearn ("amount");

    processor.prepareToPlay (48000.0, 64);
    std::atomic<bool> done { false };
    // On a loaded machine this thread may get no turn before the audio thread's
    // blocks are through: the audio thread then keeps sending until it has had one.
    std::atomic<int> valuesSeen { 0 };

    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, 64);
                           juce::MidiBuffer midi;
                           midi.ensureSize (256);

                           for (int block = 0; block < 4000 || (valuesSeen.load() < 2 && block < 1000000); ++block)
                           {
                               buffer.clear();
                               midi.clear();
                               midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, block % 128), 0);
                               processor.processBlock (buffer, midi);
                           }

                           done.store (true);
                       });

    // Values arrive on the message thread while the audio thread keeps sending.
    // (A starved timer lets the queue fill up; then values are dropped, by design.)
    std::set<float> seen;
    auto* amount = processor.parameters.getRawParameterValue ("amount");

    while (! done.load())
    {
        manager.timerCallback();
        seen.insert (amount->load());
        valuesSeen.store (static_cast<int> (seen.size()));
    }

    audio.join();
    manager.timerCallback();
    EXPECT_GT (seen.size(), 1u);

    // The queue keeps working once the burst is over.
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer last;
    last.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 0);
    processor.processBlock (buffer, last);
    manager.timerCallback();
    EXPECT_EQ (amount->load(), 1.0f);
}

TEST (CrossThread, HostSavesWhileTheUserLearnsAndCompares)
{
    DESSProcessor processor;
    std::atomic<bool> done { false };
    std::atomic<int> saves { 0 };
    std::atomic<int> brokenSaves { 0 };

    std::thread host ([&]
                      {
                          while (! done.load())
                          {
                              juce::MemoryBlock block;
                              processor.getStateInformation (block);
                              const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));

                              // Every save is a whole document: eight parameters, at most one set
                              // of mappings, and the compare element last.
                              if (xml == nullptr || xml->getChildByName ("COMPARE") == nullptr
                                  || xml->getChildElement (xml->getNumChildElements() - 1)->getTagName() != "COMPARE")
                                  ++brokenSaves;
                              else
                              {
                                  int mappingElements = 0, parameterEntries = 0;
                                  for (auto* child : xml->getChildIterator())
                                  {
                                      mappingElements += child->hasTagName ("MIDI_MAPPINGS") ? 1 : 0;
                                      parameterEntries += child->hasTagName ("PARAM") ? 1 : 0;
                                  }
                                  if (mappingElements > 1 || parameterEntries != 8)
                                      ++brokenSaves;
                              }

                              ++saves;
                          }
                      });

    for (int i = 0; i < 300; ++i)
    {
        auto& manager = processor.midiLearn;
        manager.startLearn();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1 + i % 16, i % 128, 1), 0);
        manager.processMidi (midi);
        manager.timerCallback();
        manager.completeLearn (i % 2 == 0 ? "mix" : "amount");
        processor.selectCompareSlot (i % 3 == 0 ? DESSProcessor::Slot::B : DESSProcessor::Slot::A);
        processor.copyAToB();
    }

    while (saves.load() < 20)
        std::this_thread::yield();

    done.store (true);
    host.join();
    EXPECT_EQ (brokenSaves.load(), 0);
}
