#pragma once

#include "engine/CoreQuad.h"
#include "engine/DcBlocker.h"
#include "engine/DeEsserSettings.h"
#include "engine/LevelFollower.h"
#include "engine/MdaDeEsser.h"
#include "engine/SafetyLimiter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <complex>
#include <cstdint>
#include <limits>

/** The whole signal path: input gain, loudness-following threshold, two chained
    sibilance cores per channel, depth cap, mix, DC blocker, listen, output gain,
    a -1 dBFS safety limiter and the bypass cross-fade, with five meter values
    for the editor.

    prepare() and reset() run while no block is being processed; process() runs on
    the audio thread and neither allocates nor locks.
*/
class DeEsserEngine
{
public:
    /** Linear peaks since the editor last took them, and the deepest band-centre
        gain change in dB (at most 0). Raised or lowered with plain loads and stores
        by the audio thread, taken by the editor with an exchange against 0. */
    std::atomic<float> inputPeak[2] { 0.0f, 0.0f };
    std::atomic<float> outputPeak[2] { 0.0f, 0.0f };
    std::atomic<float> reductionDb { 0.0f };

    static constexpr float limiterCeiling = 0.8912509f; // -1 dBFS

    DeEsserEngine() = default;

    void prepare (double sampleRate, int maxBlockSize, int numChannels);
    void reset();

    /** De-esses the buffer in place, in chunks no longer than the prepared size.
        Channels beyond the prepared count are left untouched. */
    void process (juce::AudioBuffer<float>& buffer, const DeEsserSettings& settings) noexcept;

    /** Takes the loudness from readings that a LoudnessAhead made of the samples
        the next process() calls get, instead of weighing those samples itself: one
        reading for each 64-sample block they complete, kept alive until the calls
        are done. For a caller that has its input at hand and follows it on another
        core, from before the first block after prepare() or reset() on, with the
        input control staying where the readings were made with (inputGain). Should
        the input gain move, the engine goes back to following the samples itself
        and isTakingLoudnessAhead() turns false. */
    void takeLoudnessAhead (const dess::LevelFollower::Reading* readings, int count, float inputGain) noexcept;
    /** Lets go of the readings: the engine follows the samples itself again. */
    void stopTakingLoudnessAhead() noexcept;
    bool isTakingLoudnessAhead() const noexcept { return takingLoudnessAhead; }

    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return numChannels; }
    int getMaxBlockSize() const noexcept { return maxBlockSize; }
    bool isPrepared() const noexcept { return prepared; }

    /** The instruction sets the signal loops are compiled for. All of them give
        the same output, bit for bit; every x86-64 processor runs the baseline. */
    enum class Instructions
    {
        baseline,
        avx2, // with FMA
        avx512
    };

    /** The widest set this processor runs, which prepare() chooses. */
    static Instructions widestInstructions() noexcept;

    /** Runs the loops with the set, or the widest the processor has if that is
        narrower: for comparisons and tests. */
    void useInstructions (Instructions wanted) noexcept;
    Instructions getInstructions() const noexcept { return instructions; }

    /** The deepest band-centre gain change of the last process() call in dB (at
        most 0): for hosts that show the reduction without the window. Read it on
        the audio thread, after process(); unlike the meter values it is nobody's
        to take. */
    float getLastReductionDb() const noexcept;

    /** The cutter's high-band response at the centre of the voice band. */
    std::complex<double> getCentreResponse() const noexcept { return centreResponse; }

    /** The crossover the cores are tuned for (-1 before the first block). */
    float getTunedCrossover() const noexcept { return crossoverCache; }

    /** Cutter coefficient whose low band is -6 dB at the frequency (Hz). */
    static float cutterCoefficientFor (double hz, double sampleRate) noexcept;
    /** Detector coefficient for the frequency (Hz): its one-pole low-pass is
        -3 dB there. */
    static float detectorCoefficientFor (double hz, double sampleRate) noexcept;

    /** The linear gain of the input and output controls at a setting in dB. */
    static float gainOf (float dB) noexcept;

    /** Linear threshold for a level in dB. */
    static float thresholdGain (float dB) noexcept;

    /** The smallest gain the high band may get at an amount: 24 * sqrt (amount) dB down. */
    static float depthFloor (float amount) noexcept;

private:
    void runBlock (juce::AudioBuffer<float>& buffer, const DeEsserSettings& settings) noexcept;
    void setTargets (const DeEsserSettings& settings) noexcept;
    void setCrossover (float hz) noexcept;
    // The band-centre power ratio a cutter gain gives (never 0, so it has a logarithm).
    double reductionPower (float minGain) const noexcept;
    float cut (int channel, float x, float threshold, float& gain) noexcept;

    // The block runs in two passes. First the controls that do not depend on the
    // signal (smoothed settings, depth floor, gains), written to the plan; then the
    // samples, through the stages of the SignalPipeline (engine/SignalPipeline.h).
    void planControls (int numSamples, bool retuning) noexcept;
    template <typename Smoothed>
    void planSmoothed (Smoothed& value, int row, int numSamples) noexcept;
    void fillRow (int row, float value, int numSamples) noexcept;
    template <typename Store>
    void followLoudness (int from, int to, Store&& store) noexcept;
    void planThresholds (int from, int to) noexcept;
    void takeLoudness() noexcept;
    // Moves the follower over frames weighed ahead; true when they completed a block.
    bool skipWeighedAhead (int numFrames) noexcept;
    template <bool stereo, bool retuning, bool weighedAhead>
    class SignalPipeline;
    template <bool stereo, bool retuning, bool weighedAhead>
    float processBaseline (float* left, float* right, int numSamples) noexcept;
    template <bool stereo, bool retuning, bool weighedAhead>
    float processAvx2 (float* left, float* right, int numSamples) noexcept;
    template <bool stereo, bool retuning, bool weighedAhead>
    float processAvx512 (float* left, float* right, int numSamples) noexcept;
    template <bool stereo, bool retuning, bool weighedAhead>
    float processOnInstructions (float* left, float* right, int numSamples) noexcept;
    template <bool stereo>
    float processSamples (float* left, float* right, int numSamples, bool retuning) noexcept;

    std::complex<double> centreResponse { 1.0, 0.0 };
    double bandRatio = 1.0;
    double sampleRate = 48000.0;
    int numChannels = 2;
    int maxBlockSize = 512;
    bool prepared = false;
    bool snapPending = true;
    Instructions instructions = Instructions::baseline;
    bool loudnessSeeded = false;

    dess::MdaDeEsser detector;
    dess::MdaDeEsser cutter;
    dess::LevelFollower follower;
    // Readings made ahead (takeLoudnessAhead), the next to take and the end, and
    // the input gain they were made with.
    const dess::LevelFollower::Reading* readingsAhead = nullptr;
    const dess::LevelFollower::Reading* readingsAheadEnd = nullptr;
    float inputGainAhead = 1.0f;
    bool takingLoudnessAhead = false;

    juce::SmoothedValue<float> smoothLoudness { 0.0f };
    juce::SmoothedValue<float> smoothAmount { 0.0f };
    juce::SmoothedValue<float> smoothTopDb { 0.0f };
    juce::SmoothedValue<float> smoothSpeedDb { 0.0f };
    juce::SmoothedValue<float> smoothListen { 0.0f };
    juce::SmoothedValue<float> smoothEngaged { 0.0f };
    juce::SmoothedValue<float> smoothMix { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> smoothCrossover { 1.0f };

    float crossoverCache = -1.0f;
    int speedIndex = -1;
    int voiceIndex = -1;

    dess::DcBlocker dcBlocker;
    dess::SafetyLimiter limiter;
    // Linear input and output gains with a 20 ms ramp between settings.
    juce::SmoothedValue<float> smoothInputGain { 0.0f };
    juce::SmoothedValue<float> smoothOutputGain { 0.0f };
    // The settings the gains were last set from.
    float inputDbSet = 0.0f, outputDbSet = 0.0f;

    // The threshold and the depth floor each cost an exponential: the last input
    // and result of each are kept for as long as the input stays the same (the
    // threshold's where it is taken one frame at a time).
    float lastThresholdDb = 0.0f, lastThreshold = 1.0f;
    float lastDepthAmount = 0.0f, lastDepthFloor = 1.0f;

    // The lowest cutter gain of the last process() call.
    float lastCallMinGain = 1.0f;

    // The reduction this engine last stored in the meter, and the power it came from.
    float heldReductionDb = std::numeric_limits<float>::quiet_NaN();
    double heldReductionPower = 0.0;

    enum PlanChannel
    {
        planThreshold,
        planDepth,
        planMix,
        planListen,
        planCrossover,
        planLevelDb,
        planSpeedDb,
        planInputGain,
        planOutputGain,
        planEngaged,
        planChannels
    };

    juce::AudioBuffer<float> plan;
    static constexpr int silentColumns = 3;

    // At rest most rows hold one value block after block: how far each row is
    // known to hold which value (bit for bit) spares writing it again.
    struct RowFill
    {
        std::uint32_t bits = 0;
        int length = 0;
    };

    std::array<RowFill, planChannels> rowFills {};
};
