#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <map>

class DESSProcessor;

/** Running hushlet-render as a process, and the files it reads and writes. */
namespace rendertest
{

struct RenderRun
{
    int exitCode = -1;
    juce::String out, err;
    /** Standard output as it came, for audio sent there. */
    juce::MemoryBlock outBytes;
};

/** Runs the built renderer with these arguments in the given working folder.
    Standard input is empty unless feed is a shell command whose output is piped
    in; standard output is captured unless drain is a shell command it is piped
    to. */
RenderRun runRenderer (const juce::StringArray& args, const juce::File& workingFolder, const juce::String& feed = {},
                       const juce::String& drain = {});

/** Runs a shell command in the folder; its exit status. */
int runShell (const juce::String& command, const juce::File& workingFolder);

juce::String shellQuoted (const juce::String& text);

struct Audio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    int bits = 0;
};

/** Writes the samples with the framework's writer for a type id ("wav", "aiff",
    "flac", "ogg"); Ogg Vorbis at the renderer's quality. Written in portions of
    blockSize frames when it is given, else at once. */
bool writeAudio (const juce::File& file, const juce::String& type, const juce::AudioBuffer<float>& samples,
                 double sampleRate, int bits, int blockSize = 0);

Audio readAudio (const juce::File& file);

/** Sample-exact, or the first difference. */
testing::AssertionResult sameSamples (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected);

/** Plain parameter values by id, set the way a host would set them. */
using Plain = std::map<juce::String, float>;

void applyPlain (DESSProcessor& processor, const Plain& values);

/** The processor driven directly, block by block, with these settings. */
juce::AudioBuffer<float> processDirectly (const juce::AudioBuffer<float>& input, double sampleRate,
                                          const Plain& values, int blockSize);

/** The committed espeak-ng phrase (48 kHz mono). */
Audio spokenPhrase();

/** A few seconds of a voice-like test signal with sibilant bursts. */
juce::AudioBuffer<float> voiceLike (int numChannels, double sampleRate, double seconds, float peak);

} // namespace rendertest
