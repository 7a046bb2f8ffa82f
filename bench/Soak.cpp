// The soak: the plug-in run for a long time as a busy session would run it, to
// find what only shows over time (memory, file descriptors or threads that are
// never given back, a block that comes out non-finite, a block that takes too
// long). Not a timed test: it runs in real time, for an hour by default.
//
//   HushletSoak [--seconds N] [--seed N] [--report-seconds N]
//
// An audio thread feeds the spoken test phrase, looped with a wandering level,
// through the processor at 48 kHz in blocks of varying size, paced like a
// device, with random automation of all eight parameters and MIDI controllers
// (learned ones and others). A host thread saves the state and changes programs
// from its own thread. The message thread plays the user: it opens and closes
// the editor every few seconds (on the display of DISPLAY, under Xvfb in CI),
// edits with gestures, undoes and redoes, switches and copies A/B, learns
// controllers, and saves and loads states. Every so often, and at the end, it
// reports blocks processed, the worst block time against the block's real-time
// budget, resident memory, open file descriptors and threads. It fails (exit
// 1) on any non-finite output sample, or when descriptors, threads or memory
// grew between the end of the warm-up and the end.

#include "editor/VeduvEditor.h"
#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"
#include "support/MessageLoop.h"
#include "tools/review/ReviewWindowing.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <unistd.h>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSizes[] = { 16, 32, 64, 100, 128, 256, 441, 480, 512, 1000, 1024, 2048 };
constexpr int largestBlock = 2048;

struct Resources
{
    double residentMb = 0.0;
    int descriptors = 0;
    int threads = 0;
};

Resources measure()
{
    Resources r;
    const auto statm = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), " ", "");
    r.residentMb = statm[1].getLargeIntValue() * static_cast<double> (sysconf (_SC_PAGESIZE)) / (1024.0 * 1024.0);
    r.descriptors = juce::File ("/proc/self/fd").getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles);

    juce::StringArray status;
    status.addLines (juce::File ("/proc/self/status").loadFileAsString());

    for (const auto& line : status)
        if (line.startsWith ("Threads:"))
            r.threads = line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();

    return r;
}

/** What the audio thread found, read by the message thread for the reports. */
struct AudioFigures
{
    std::atomic<long long> blocks { 0 }, frames { 0 }, nonFinite { 0 }, overBudget { 0 };
    std::atomic<double> worstRatio { 0.0 };
    std::atomic<int> worstBlockSize { 0 };
};

juce::AudioBuffer<float> loadVoice()
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (HUSHLET_VOICE_FILE)));
    juce::AudioBuffer<float> voice (2, reader != nullptr ? static_cast<int> (reader->lengthInSamples) : 0);

    if (reader != nullptr)
        reader->read (&voice, 0, voice.getNumSamples(), 0, true, true);

    return voice;
}

/** The audio thread: paced blocks of varying size, automation and controllers. */
void runAudio (DESSProcessor& processor, const juce::AudioBuffer<float>& voice, AudioFigures& figures,
               const std::atomic<bool>& stop, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (2, largestBlock);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    const auto parameters = processor.getParameters();
    int position = 0;
    float level = 1.0f;
    const auto start = std::chrono::steady_clock::now();
    long long framesDone = 0;

    while (! stop.load())
    {
        const int n = blockSizes[random.nextInt (static_cast<int> (std::size (blockSizes)))];

        // The voice, looped, its level wandering from a whisper to a shout.
        level = juce::jlimit (0.05f, 4.0f, level * std::exp (0.05f * (random.nextFloat() - 0.5f)));

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, level * voice.getSample (ch, (position + i) % voice.getNumSamples()));

        position = (position + n) % voice.getNumSamples();

        // Automation, as hosts write it from their audio thread: now and then one
        // of the eight parameters, bypass included.
        if (random.nextInt (6) == 0)
            parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());

        midi.clear();

        if (random.nextInt (3) == 0)
        {
            const int cc = random.nextBool() ? 1 + random.nextInt (3) : random.nextInt (120);
            midi.addEvent (juce::MidiMessage::controllerEvent (1 + random.nextInt (2), cc, random.nextInt (128)), random.nextInt (n));
        }

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
        const auto before = std::chrono::steady_clock::now();
        processor.processBlock (block, midi);
        const auto took = std::chrono::duration<double> (std::chrono::steady_clock::now() - before).count();

        const double ratio = took / (n / sampleRate);

        if (ratio > figures.worstRatio.load())
        {
            figures.worstRatio = ratio;
            figures.worstBlockSize = n;
        }

        if (ratio > 1.0)
            ++figures.overBudget;

        long long bad = 0;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                bad += std::isfinite (block.getSample (ch, i)) ? 0 : 1;

        figures.nonFinite += bad;
        ++figures.blocks;
        figures.frames += n;
        framesDone += n;

        // Paced like a device: the next block is due when this one would have played.
        const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration> (std::chrono::duration<double> (framesDone / sampleRate));
        std::this_thread::sleep_until (due);
    }
}

/** The host's own thread: saves the project and changes programs. */
void runHost (DESSProcessor& processor, std::atomic<long long>& saves, const std::atomic<bool>& stop, juce::int64 seed)
{
    juce::Random random (seed);

    while (! stop.load())
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        ++saves;

        if (random.nextInt (4) == 0)
            processor.setCurrentProgram (random.nextInt (processor.getNumPrograms()));

        std::this_thread::sleep_for (std::chrono::milliseconds (700 + random.nextInt (1200)));
    }
}

/** The user, on the message thread. */
class User
{
public:
    User (DESSProcessor& p, bool display, juce::int64 seed) : processor (p), withEditor (display), random (seed) {}

    ~User() { closeEditor(); }

    /** One action, about ten times a second. */
    void act (double now)
    {
        if (withEditor && now >= nextEditorToggle)
        {
            if (editor == nullptr)
                openEditor();
            else
                closeEditor();

            nextEditorToggle = now + 2.0 + 3.0 * random.nextDouble();
        }

        completeLearnIfCaught();

        switch (random.nextInt (20))
        {
            case 0: edit(); break;
            case 1:
                processor.undoHistory.undo();
                ++counts.undos;
                break;
            case 2:
                processor.undoHistory.redo();
                ++counts.undos;
                break;
            case 3:
                processor.selectCompareSlot (random.nextBool() ? DESSProcessor::Slot::A : DESSProcessor::Slot::B);
                ++counts.compares;
                break;
            case 4:
                processor.copyAToB();
                ++counts.compares;
                break;
            case 5: saveState(); break;
            case 6: loadState(); break;
            case 7: startLearn(); break;
            case 8: processor.setCurrentProgram (random.nextInt (processor.getNumPrograms())); break;
            default: break;
        }
    }

    void closeEditor()
    {
        if (editor == nullptr)
            return;

        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    struct Counts
    {
        long long editors = 0, edits = 0, undos = 0, compares = 0, saves = 0, loads = 0, learns = 0;
    } counts;

private:
    void openEditor()
    {
        editor.reset (processor.createEditorIfNeeded());

        if (editor != nullptr)
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
            ++counts.editors;
        }
    }

    juce::RangedAudioParameter& anyParameter()
    {
        return *processor.parameters.getParameter (DESSParams::allIds[random.nextInt (static_cast<int> (std::size (DESSParams::allIds)))]);
    }

    void edit()
    {
        auto& parameter = anyParameter();
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (random.nextFloat());
        parameter.endChangeGesture();
        ++counts.edits;
    }

    void saveState()
    {
        processor.getStateInformation (saved);
        ++counts.saves;
    }

    void loadState()
    {
        if (saved.isEmpty())
            return;

        processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        ++counts.loads;
    }

    void startLearn()
    {
        learning = anyParameter().getParameterID();

        // With the window open, the learn goes through its menu, as a user's does.
        if (auto* window = dynamic_cast<VeduvEditor*> (editor.get()))
            window->learnChosen (learning, 1);
        else
            processor.midiLearn.startLearn();
    }

    void completeLearnIfCaught()
    {
        if (learning.isEmpty())
            return;

        // With the window open, the window completes the learn itself.
        if (processor.midiLearn.state == MidiLearnManager::State::Caught)
            processor.midiLearn.completeLearn (learning);

        if (processor.midiLearn.state == MidiLearnManager::State::Learned)
            ++counts.learns;

        if (processor.midiLearn.state != MidiLearnManager::State::Waiting)
            learning.clear();
    }

    DESSProcessor& processor;
    const bool withEditor;
    juce::Random random;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    double nextEditorToggle = 0.0;
    juce::MemoryBlock saved;
    juce::String learning;
};

void report (const char* when, double seconds, const AudioFigures& audio, const Resources& r, const User::Counts& c, long long hostSaves)
{
    std::printf ("%s t=%.0f s: %lld blocks (%.0f s of audio), worst block %.3f of its budget (%d frames), %lld over budget, "
                 "%lld non-finite samples; resident %.1f MB, %d descriptors, %d threads; editor opened %lld times, %lld edits, "
                 "%lld undo/redo, %lld A/B, %lld+%lld saves, %lld loads, %lld learns\n",
                 when, seconds, audio.blocks.load(), static_cast<double> (audio.frames.load()) / sampleRate, audio.worstRatio.load(),
                 audio.worstBlockSize.load(), audio.overBudget.load(), audio.nonFinite.load(), r.residentMb, r.descriptors, r.threads,
                 c.editors, c.edits, c.undos, c.compares, c.saves, hostSaves, c.loads, c.learns);
    std::fflush (stdout);
}

} // namespace

int main (int argc, char** argv)
{
    double seconds = 3600.0;
    double reportSeconds = 60.0;
    juce::int64 seed = 20261214;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String name (argv[i]), value (argv[i + 1]);

        if (name == "--seconds")
            seconds = value.getDoubleValue();
        else if (name == "--seed")
            seed = value.getLargeIntValue();
        else if (name == "--report-seconds")
            reportSeconds = value.getDoubleValue();
    }

    const juce::ScopedJuceInitialiser_GUI framework;
    const ReviewHome home; // no window size or preset of the machine's user
    const bool display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();

    if (display)
        ignoreXErrors();
    else
        std::printf ("no DISPLAY: the editor is not opened\n");

    const auto voice = loadVoice();

    if (voice.getNumSamples() == 0)
    {
        std::fprintf (stderr, "the test voice %s could not be read\n", HUSHLET_VOICE_FILE);
        return 2;
    }

    auto processor = std::make_unique<DESSProcessor> (&VeduvEditor::createFor);
    processor->setPlayConfigDetails (2, 2, sampleRate, largestBlock);
    processor->prepareToPlay (sampleRate, largestBlock);

    AudioFigures audio;
    std::atomic<long long> hostSaves { 0 };
    std::atomic<bool> stop { false };
    std::thread audioThread (runAudio, std::ref (*processor), std::cref (voice), std::ref (audio), std::cref (stop), seed);
    std::thread hostThread (runHost, std::ref (*processor), std::ref (hostSaves), std::cref (stop), seed + 1);

    std::printf ("soak: %.0f s at 48 kHz, blocks of %d to %d frames, seed %lld%s\n", seconds, blockSizes[0], largestBlock, seed,
                 display ? ", editor opened and closed every 2 to 5 s" : "");

    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    const auto elapsed = [startMs]
    {
        return (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
    };

    // The warm-up: caches, fonts, the first editor and the first learns.
    const double warmUp = std::min (30.0, seconds / 6.0);
    std::optional<Resources> afterWarmUp;
    double nextReport = reportSeconds;

    {
        User user (*processor, display, seed + 2);

        while (elapsed() < seconds)
        {
            testsupport::runMessageLoopFor (100);
            user.act (elapsed());

            if (! afterWarmUp.has_value() && elapsed() >= warmUp)
            {
                afterWarmUp = measure();
                report ("warm", elapsed(), audio, *afterWarmUp, user.counts, hostSaves.load());
            }

            if (elapsed() >= nextReport)
            {
                report ("    ", elapsed(), audio, measure(), user.counts, hostSaves.load());
                nextReport += reportSeconds;
            }
        }

        user.closeEditor();
        testsupport::runMessageLoopFor (300);
        const auto end = measure();
        report ("end ", elapsed(), audio, end, user.counts, hostSaves.load());

        stop = true;
        audioThread.join();
        hostThread.join();

        const auto& start = afterWarmUp.value_or (end);
        std::printf ("after the warm-up -> end: resident %.1f -> %.1f MB, descriptors %d -> %d, threads %d -> %d\n",
                     start.residentMb, end.residentMb, start.descriptors, end.descriptors, start.threads, end.threads);

        bool failed = false;
        const auto fail = [&failed] (const char* what)
        {
            std::printf ("FAILED: %s\n", what);
            failed = true;
        };

        if (audio.nonFinite.load() > 0)
            fail ("non-finite output");

        if (end.descriptors > start.descriptors)
            fail ("file descriptors were not given back");

        if (end.threads > start.threads)
            fail ("threads were left running");

        // Allocators keep some memory once used; steady growth is what counts.
        if (end.residentMb > start.residentMb * 1.25 + 16.0)
            fail ("resident memory grew");

        processor.reset();
        return failed ? 1 : 0;
    }
}
