#include "engine/DeEsserEngine.h"
#include "engine/ExactExp.h"
#include "engine/SignalPipeline.h"
#include "engine/Voicing.h"

#include <algorithm>
#include <bit>
#include <cmath>

#if defined(__GNUC__) && defined(__x86_64__)
#define HUSHLET_ENGINE_WIDE 1
#else
#define HUSHLET_ENGINE_WIDE 0
#endif

namespace
{

constexpr double twoPi = juce::MathConstants<double>::twoPi;

// exp (dB * ln(10) / 20) == 10^(dB / 20)
constexpr float decibelsToExponent = 0.115129255f;

/** One crossover stage's low-pass, H(z) = k / (1 - (1 - k) z^-1), at angular frequency w. */
std::complex<double> onePole (double k, double w) noexcept
{
    const std::complex<double> zInverse = std::polar (1.0, -w);
    return k / (1.0 - (1.0 - k) * zInverse);
}

/** The high part's response after both stages, (1 - H)^2. */
std::complex<double> highBandResponse (double k, double w) noexcept
{
    const auto h = 1.0 - onePole (k, w);
    return h * h;
}

DeEsserEngine::Instructions widestInstructionsOfProcessor() noexcept
{
#if HUSHLET_ENGINE_WIDE
    // The thresholds' exponentials on the wider sets take fused multiply-adds too.
    if (! __builtin_cpu_supports ("fma"))
        return DeEsserEngine::Instructions::baseline;

    if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl"))
        return DeEsserEngine::Instructions::avx512;

    if (__builtin_cpu_supports ("avx2"))
        return DeEsserEngine::Instructions::avx2;
#endif
    return DeEsserEngine::Instructions::baseline;
}

} // namespace

//==============================================================================
void DeEsserEngine::prepare (double newSampleRate, int newMaxBlockSize, int newNumChannels)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    numChannels = juce::jlimit (1, 2, newNumChannels);
    maxBlockSize = std::max (1, newMaxBlockSize);

    detector.prepare();
    cutter.prepare();
    // Always weighted: the signal loop adds to it with addWeighted().
    follower.prepare (sampleRate, true);

    smoothLoudness.reset (sampleRate, 0.1);
    smoothAmount.reset (sampleRate, 0.05);
    smoothTopDb.reset (sampleRate, 0.05);
    smoothSpeedDb.reset (sampleRate, 0.05);
    smoothCrossover.reset (sampleRate, 0.05);
    smoothListen.reset (sampleRate, 0.02);
    smoothEngaged.reset (sampleRate, 0.02);
    smoothMix.reset (sampleRate, 0.02);

    // Two channels whatever the layout: the mono path still feeds channel 1.
    dcBlocker.prepare (sampleRate);
    limiter.prepare (sampleRate);

    smoothInputGain.reset (sampleRate, 0.02);
    smoothOutputGain.reset (sampleRate, 0.02);

    inputDbSet = outputDbSet = std::numeric_limits<float>::quiet_NaN();
    lastThresholdDb = lastDepthAmount = std::numeric_limits<float>::quiet_NaN();
    // Columns beyond the block for the silent frames that complete a block's last
    // pair (stereo) or four (mono); cleared, so that what they hold is finite.
    plan.setSize (planChannels, maxBlockSize + silentColumns);
    plan.clear();
    rowFills.fill ({});

    instructions = widestInstructions();
    prepared = true;
    reset();
}

float DeEsserEngine::gainOf (float dB) noexcept
{
    return dB > -100.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f;
}

DeEsserEngine::Instructions DeEsserEngine::widestInstructions() noexcept
{
    static const Instructions widest = widestInstructionsOfProcessor();
    return widest;
}

void DeEsserEngine::useInstructions (Instructions wanted) noexcept
{
    instructions = std::min (wanted, widestInstructions());
}

void DeEsserEngine::reset()
{
    if (! prepared)
        return;

    detector.reset();
    cutter.reset();
    follower.reset();
    dcBlocker.reset();
    limiter.reset();
    smoothInputGain.setCurrentAndTargetValue (smoothInputGain.getTargetValue());
    smoothOutputGain.setCurrentAndTargetValue (smoothOutputGain.getTargetValue());

    for (auto& peak : inputPeak)
        peak.store (0.0f);

    for (auto& peak : outputPeak)
        peak.store (0.0f);

    reductionDb.store (0.0f);

    smoothLoudness.setCurrentAndTargetValue (0.0f);
    loudnessSeeded = false;

    crossoverCache = -1.0f;
    speedIndex = voiceIndex = -1;
    snapPending = true;
}

//==============================================================================
void DeEsserEngine::process (juce::AudioBuffer<float>& buffer, const DeEsserSettings& settings) noexcept
{
    const int numSamples = buffer.getNumSamples();

    if (! prepared || numSamples <= 0 || buffer.getNumChannels() <= 0)
        return;

    // Only the channels we process are referred to, so the chunk never needs heap
    // space for its channel list.
    const int channels = std::min (buffer.getNumChannels(), numChannels);
    lastCallMinGain = 1.0f;

    for (int start = 0; start < numSamples; start += maxBlockSize)
    {
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), channels, start,
                                        std::min (maxBlockSize, numSamples - start));
        runBlock (chunk, settings);
    }
}

double DeEsserEngine::reductionPower (float minGain) const noexcept
{
    return std::max (std::norm (1.0 - (1.0 - static_cast<double> (minGain)) * centreResponse), 1.0e-20);
}

float DeEsserEngine::getLastReductionDb() const noexcept
{
    return lastCallMinGain < 1.0f ? static_cast<float> (10.0 * std::log10 (reductionPower (lastCallMinGain))) : 0.0f;
}

void DeEsserEngine::setTargets (const DeEsserSettings& settings) noexcept
{
    using namespace dess::voicing;

    smoothAmount.setTargetValue (juce::jlimit (0.0f, 1.0f, settings.amount));

    const int v = juce::jlimit (0, 2, settings.voice);
    smoothTopDb.setTargetValue (thresholdTopDb[v]);
    smoothCrossover.setTargetValue (voiceBottomHz[v]);

    // The band's ratio belongs to the voice: a square root only when the voice changes.
    if (v != voiceIndex)
    {
        voiceIndex = v;

        if (const double ratio = std::sqrt (static_cast<double> (voiceTopHz[v]) / static_cast<double> (voiceBottomHz[v])); ratio != bandRatio)
        {
            bandRatio = ratio;
            crossoverCache = -1.0f;
        }
    }

    const int s = juce::jlimit (0, 2, settings.speed);
    smoothSpeedDb.setTargetValue (speedShiftDb[s]);

    if (s != speedIndex)
    {
        speedIndex = s;
        crossoverCache = -1.0f;
    }

    smoothListen.setTargetValue (settings.listen ? 1.0f : 0.0f);
    smoothEngaged.setTargetValue (settings.bypass ? 0.0f : 1.0f);
    smoothMix.setTargetValue (juce::jlimit (0.0f, 1.0f, settings.mix));

    // A power per gain and block adds up at small blocks: only when a gain moves.
    if (settings.inputDb != inputDbSet)
    {
        inputDbSet = settings.inputDb;
        smoothInputGain.setTargetValue (gainOf (settings.inputDb));
    }

    if (settings.outputDb != outputDbSet)
    {
        outputDbSet = settings.outputDb;
        smoothOutputGain.setTargetValue (gainOf (settings.outputDb));
    }
}

float DeEsserEngine::cutterCoefficientFor (double hz, double rate) noexcept
{
    const double w = twoPi * std::min (0.45 * rate, hz) / rate;

    // Bisect for the coefficient that puts the low band, 1 - (1 - H)^2, at -6 dB.
    double lo = 0.0001, hi = 0.999;

    for (int i = 0; i < 48; ++i)
    {
        const double mid = (lo + hi) / 2.0;
        const double lowBandDb = 10.0 * std::log10 (std::max (std::norm (1.0 - highBandResponse (mid, w)), 1.0e-30));

        if (lowBandDb < -6.0)
            lo = mid;
        else
            hi = mid;
    }

    return static_cast<float> ((lo + hi) / 2.0);
}

float DeEsserEngine::detectorCoefficientFor (double hz, double rate) noexcept
{
    const double w = twoPi * std::min (0.45 * rate, hz) / rate;
    const double c = std::cos (w);
    const double d = 1.0 - 1.0 / (c + std::sqrt (std::max (c * c - 4.0 * c + 3.0, 0.0)));
    return static_cast<float> (juce::jlimit (0.0001, 0.999, d));
}

void DeEsserEngine::setCrossover (float hz) noexcept
{
    if (hz == crossoverCache)
        return;

    crossoverCache = hz;

    const double release = dess::voicing::releaseMs[juce::jlimit (0, 2, speedIndex)];
    const float k = cutterCoefficientFor (hz, sampleRate);
    const float d = detectorCoefficientFor (hz, sampleRate);
    const auto attackCoefficient = static_cast<float> (1.0 - std::exp (-1000.0 / (2.256 * sampleRate)));
    const auto releaseCoefficient = static_cast<float> (std::exp (-1000.0 / (release * sampleRate)));

    detector.setCoefficients (d, attackCoefficient, releaseCoefficient);
    cutter.setCoefficients (k, attackCoefficient, releaseCoefficient);

    // Once the crossover has settled, hz * bandRatio is the band's geometric middle.
    const double centreHz = std::min (0.45 * sampleRate, static_cast<double> (hz) * bandRatio);
    centreResponse = highBandResponse (static_cast<double> (k), twoPi * centreHz / sampleRate);
}

float DeEsserEngine::cut (int channel, float x, float threshold, float& gain) noexcept
{
    float detectorGain = 1.0f;
    detector.process (channel, x, threshold, detectorGain);

    // The cutter's threshold is chosen so that its own factor reproduces the
    // detector's gain, applied to the cutter's differently tuned high band.
    const float e = cutter.envelope (channel);
    const float matching = std::max (e * detectorGain, 1.0e-12f);
    const float cutterThreshold = (e > 1.0e-9f) & (detectorGain < 1.0f) ? matching : 1.0e9f;
    return cutter.process (channel, x, cutterThreshold, gain);
}

float DeEsserEngine::thresholdGain (float dB) noexcept
{
    return std::exp (dB * decibelsToExponent);
}

float DeEsserEngine::depthFloor (float amount) noexcept
{
    return std::pow (10.0f, -24.0f * std::sqrt (juce::jlimit (0.0f, 1.0f, amount)) / 20.0f);
}

void DeEsserEngine::fillRow (const int row, const float value, const int n) noexcept
{
    auto& fill = rowFills[static_cast<size_t> (row)];
    const auto bits = std::bit_cast<std::uint32_t> (value);

    if (fill.length >= n && fill.bits == bits)
        return;

    juce::FloatVectorOperations::fill (plan.getWritePointer (row), value, n);
    fill = { bits, n };
}

/** A smoothed value for every sample: one fill when it is at rest, which is
    exactly what stepping it would give. */
template <typename Smoothed>
void DeEsserEngine::planSmoothed (Smoothed& value, const int row, const int n) noexcept
{
    if (! value.isSmoothing())
    {
        fillRow (row, value.getTargetValue(), n);
        return;
    }

    rowFills[static_cast<size_t> (row)].length = 0;
    float* const out = plan.getWritePointer (row);

    // Stepped in a local copy, kept in registers (the row could alias the member).
    auto stepped = value;

    for (int i = 0; i < n; ++i)
        out[i] = stepped.getNextValue();

    value = stepped;
}

void DeEsserEngine::planControls (const int n, const bool retuning) noexcept
{
    if (retuning)
        planSmoothed (smoothCrossover, planCrossover, n);

    // The threshold's level in dB without the loudness: top - 24 * amount. The
    // amounts pass through the depth row on their way to becoming depth floors.
    if (! smoothAmount.isSmoothing() && ! smoothTopDb.isSmoothing() && smoothAmount.getTargetValue() == lastDepthAmount)
    {
        fillRow (planLevelDb, smoothTopDb.getTargetValue() - 24.0f * smoothAmount.getTargetValue(), n);
        fillRow (planDepth, lastDepthFloor, n);
    }
    else
    {
        float* const levels = plan.getWritePointer (planLevelDb);
        float* const depths = plan.getWritePointer (planDepth);
        planSmoothed (smoothAmount, planDepth, n);
        planSmoothed (smoothTopDb, planLevelDb, n);
        rowFills[planLevelDb].length = 0;
        rowFills[planDepth].length = 0;

        for (int i = 0; i < n; ++i)
            levels[i] = levels[i] - 24.0f * depths[i];

        for (int i = 0; i < n; ++i)
        {
            if (const float a = depths[i]; a != lastDepthAmount)
            {
                lastDepthAmount = a;
                lastDepthFloor = depthFloor (a);
            }

            depths[i] = lastDepthFloor;
        }
    }

    planSmoothed (smoothSpeedDb, planSpeedDb, n);
    planSmoothed (smoothMix, planMix, n);
    planSmoothed (smoothListen, planListen, n);
    planSmoothed (smoothEngaged, planEngaged, n);
    planSmoothed (smoothInputGain, planInputGain, n);
    planSmoothed (smoothOutputGain, planOutputGain, n);

    // The rows read several frames at a time end with copies of their last value.
    for (const auto row : { planDepth, planMix, planEngaged })
    {
        float* const values = plan.getWritePointer (row);
        std::fill_n (values + n, silentColumns, values[n - 1]);
    }
}

template <typename Store>
void DeEsserEngine::followLoudness (const int from, const int to, Store&& store) noexcept
{
    const float* const levels = plan.getReadPointer (planLevelDb);
    const float* const speeds = plan.getReadPointer (planSpeedDb);

    // Stepped in a local copy: the rows written could alias the member, which would
    // then go through memory on every step.
    auto loudness = smoothLoudness;

    for (int i = from; i < to; ++i)
        store (i, levels[i] - loudness.getNextValue() + speeds[i]);

    smoothLoudness = loudness;
}

void DeEsserEngine::planThresholds (const int from, const int to) noexcept
{
    float* const thresholds = plan.getWritePointer (planThreshold);

    // The wider sets take a stretch's exponentials a vector at a time.
    if (instructions != Instructions::baseline && to - from > 1)
    {
        followLoudness (from, to, [&] (int i, float dB)
                        {
                            thresholds[i] = dB * decibelsToExponent;
                        });

        if (instructions == Instructions::avx512)
            dess::ExactExp::rowAvx512 (thresholds + from, thresholds + from, to - from);
        else
            dess::ExactExp::rowAvx2 (thresholds + from, thresholds + from, to - from);

        return;
    }

    followLoudness (from, to, [&] (int i, float dB)
                    {
                        if (dB != lastThresholdDb)
                        {
                            lastThresholdDb = dB;
                            lastThreshold = thresholdGain (dB);
                        }

                        thresholds[i] = lastThreshold;
                    });
}

void DeEsserEngine::takeLoudnessAhead (const dess::LevelFollower::Reading* readings, int count, float inputGain) noexcept
{
    readingsAhead = readings;
    readingsAheadEnd = readings == nullptr ? readings : readings + std::max (0, count);
    inputGainAhead = inputGain;
    takingLoudnessAhead = true;
}

void DeEsserEngine::stopTakingLoudnessAhead() noexcept
{
    readingsAhead = readingsAheadEnd = nullptr;
    takingLoudnessAhead = false;
}

bool DeEsserEngine::skipWeighedAhead (int numFrames) noexcept
{
    if (numFrames < follower.samplesToBlockEnd())
        return follower.skip (numFrames, {});

    // Fewer readings than the samples complete blocks is the caller's mistake: the
    // loudness then stays where it is.
    jassert (readingsAhead != readingsAheadEnd);
    const auto reading = readingsAhead != readingsAheadEnd ? *readingsAhead++ : follower.reading();
    return follower.skip (numFrames, reading);
}

void DeEsserEngine::takeLoudness() noexcept
{
    const auto shift = static_cast<float> (juce::jlimit (-24.0, 24.0, -10.0 * std::log10 (std::max (follower.getLongMean(), 1.0e-12)) - 18.0));

    if (loudnessSeeded)
    {
        smoothLoudness.setTargetValue (shift);
    }
    else
    {
        smoothLoudness.setCurrentAndTargetValue (shift);
        loudnessSeeded = true;
    }
}

template <bool stereo, bool retuning, bool weighedAhead>
float DeEsserEngine::processBaseline (float* const left, float* const right, const int n) noexcept
{
    return SignalPipeline<stereo, retuning, weighedAhead> (*this, left, right).run (n);
}

// The same loops compiled for processors with AVX2, and with AVX-512 on top: three-
// operand instructions, blends and mask registers make them shorter, while every
// operation stays the same IEEE single-precision operation lane by lane (neither
// brings a fused multiply-add into this code, which is built without contraction),
// so all versions compute the same bits.
template <bool stereo, bool retuning, bool weighedAhead>
#if HUSHLET_ENGINE_WIDE
[[gnu::target ("avx2")]]
#endif
float
DeEsserEngine::processAvx2 (float* const left, float* const right, const int n) noexcept
{
    return SignalPipeline<stereo, retuning, weighedAhead> (*this, left, right).run (n);
}

template <bool stereo, bool retuning, bool weighedAhead>
#if HUSHLET_ENGINE_WIDE
[[gnu::target ("avx2,avx512f,avx512vl")]]
#endif
float
DeEsserEngine::processAvx512 (float* const left, float* const right, const int n) noexcept
{
    return SignalPipeline<stereo, retuning, weighedAhead> (*this, left, right).run (n);
}

template <bool stereo, bool retuning, bool weighedAhead>
float DeEsserEngine::processOnInstructions (float* const left, float* const right, const int n) noexcept
{
    switch (instructions)
    {
        case Instructions::avx512:
            return processAvx512<stereo, retuning, weighedAhead> (left, right, n);
        case Instructions::avx2:
            return processAvx2<stereo, retuning, weighedAhead> (left, right, n);
        case Instructions::baseline:
            break;
    }

    return processBaseline<stereo, retuning, weighedAhead> (left, right, n);
}

template <bool stereo>
float DeEsserEngine::processSamples (float* const left, float* const right, const int n, const bool retuning) noexcept
{
    if (takingLoudnessAhead)
        return retuning ? processOnInstructions<stereo, true, true> (left, right, n)
                        : processOnInstructions<stereo, false, true> (left, right, n);

    return retuning ? processOnInstructions<stereo, true, false> (left, right, n)
                    : processOnInstructions<stereo, false, false> (left, right, n);
}

void DeEsserEngine::runBlock (juce::AudioBuffer<float>& buffer, const DeEsserSettings& settings) noexcept
{
    const int n = buffer.getNumSamples();
    const int ch = std::min (buffer.getNumChannels(), numChannels);

    setTargets (settings);

    if (snapPending)
    {
        for (auto* value : { &smoothAmount, &smoothTopDb, &smoothSpeedDb, &smoothListen, &smoothEngaged, &smoothMix, &smoothInputGain, &smoothOutputGain })
            value->setCurrentAndTargetValue (value->getTargetValue());

        smoothCrossover.setCurrentAndTargetValue (smoothCrossover.getTargetValue());
        snapPending = false;
    }

    // Readings made with another input gain than the one the samples get would
    // move the thresholds wrongly.
    if (takingLoudnessAhead && (smoothInputGain.isSmoothing() || smoothInputGain.getTargetValue() != inputGainAhead))
    {
        jassertfalse;
        stopTakingLoudnessAhead();
    }

    setCrossover (smoothCrossover.getCurrentValue());

    const bool retuning = smoothCrossover.isSmoothing();
    planControls (n, retuning);

    float* const left = buffer.getWritePointer (0);
    const float minGain = ch == 2 ? processSamples<true> (left, buffer.getWritePointer (1), n, retuning)
                                  : processSamples<false> (left, left, n, retuning);

    lastCallMinGain = std::min (lastCallMinGain, minGain);

    // Without a cut the reduction is 0 dB, never below what the meter holds.
    if (minGain < 1.0f)
    {
        const double power = reductionPower (minGain);
        const float held = reductionDb.load (std::memory_order_relaxed);

        // The decibels only fall with the power: while the meter still holds what
        // this engine stored, a power no lower than that one's cannot go below it,
        // and the logarithm is spared.
        if (held != heldReductionDb || power < heldReductionPower)
        {
            if (const auto reduction = static_cast<float> (10.0 * std::log10 (power)); reduction < held)
            {
                reductionDb.store (reduction, std::memory_order_relaxed);
                heldReductionDb = reduction;
                heldReductionPower = power;
            }
        }
    }
}
