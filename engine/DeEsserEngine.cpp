#include "engine/DeEsserEngine.h"
#include "engine/Voicing.h"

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

float decibelsToGain (float dB) noexcept
{
    return dB > -100.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f;
}

bool processorHasWideInstructions() noexcept
{
#if HUSHLET_ENGINE_WIDE
    return __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}

float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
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
    follower.prepare (sampleRate, true);

    smoothLoudness.reset (sampleRate, 0.1);
    smoothAmount.reset (sampleRate, 0.05);
    smoothTopDb.reset (sampleRate, 0.05);
    smoothSpeedDb.reset (sampleRate, 0.05);
    smoothCrossover.reset (sampleRate, 0.05);
    smoothListen.reset (sampleRate, 0.02);
    smoothEngaged.reset (sampleRate, 0.02);
    smoothMix.reset (sampleRate, 0.02);

    const auto maxBlock = static_cast<juce::uint32> (maxBlockSize);

    // Two channels whatever the layout: the mono path still feeds channel 1.
    dcBlocker.prepare (sampleRate);
    limiter.prepare (sampleRate);

    for (auto* gain : { &inputGain, &outputGain })
    {
        gain->prepare ({ sampleRate, maxBlock, static_cast<juce::uint32> (numChannels) });
        gain->setRampDurationSeconds (0.02);
    }

    dry.setSize (numChannels, maxBlockSize);
    inputDbSet = outputDbSet = std::numeric_limits<float>::quiet_NaN();
    plan.setSize (planChannels, maxBlockSize);
    snapPoints.assign (static_cast<size_t> (maxBlockSize / dess::LevelFollower::blockLength + 2), 0);

    wide = processorHasWideInstructions();
    prepared = true;
    reset();
}

void DeEsserEngine::useWideInstructions (bool shouldUse) noexcept
{
    wide = shouldUse && processorHasWideInstructions();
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
    inputGain.reset();
    outputGain.reset();

    for (auto& peak : inputPeak)
        peak.store (0.0f);

    for (auto& peak : outputPeak)
        peak.store (0.0f);

    reductionDb.store (0.0f);

    smoothLoudness.setCurrentAndTargetValue (0.0f);
    loudnessSeeded = false;

    crossoverCache = -1.0f;
    speedIndex = -1;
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

    for (int start = 0; start < numSamples; start += maxBlockSize)
    {
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), channels, start,
                                        std::min (maxBlockSize, numSamples - start));
        runBlock (chunk, settings);
    }
}

void DeEsserEngine::setTargets (const DeEsserSettings& settings) noexcept
{
    using namespace dess::voicing;

    smoothAmount.setTargetValue (juce::jlimit (0.0f, 1.0f, settings.amount));

    const int v = juce::jlimit (0, 2, settings.voice);
    smoothTopDb.setTargetValue (thresholdTopDb[v]);
    smoothCrossover.setTargetValue (voiceBottomHz[v]);

    const double ratio = std::sqrt (static_cast<double> (voiceTopHz[v]) / static_cast<double> (voiceBottomHz[v]));

    if (ratio != bandRatio)
    {
        bandRatio = ratio;
        crossoverCache = -1.0f;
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
        inputGain.setGainLinear (decibelsToGain (settings.inputDb));
    }

    if (settings.outputDb != outputDbSet)
    {
        outputDbSet = settings.outputDb;
        outputGain.setGainLinear (decibelsToGain (settings.outputDb));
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

int DeEsserEngine::planControls (const float* const left, const float* const right, const int n) noexcept
{
    float* const thresholds = plan.getWritePointer (planThreshold);
    float* const depths = plan.getWritePointer (planDepth);
    float* const mixes = plan.getWritePointer (planMix);
    float* const listens = plan.getWritePointer (planListen);
    float* const crossovers = plan.getWritePointer (planCrossover);
    const bool retuning = smoothCrossover.isSmoothing();
    int snaps = 0;

    // The threshold and the depth floor each cost an exponential: keep them while
    // their inputs stay the same, which is most of the time.
    float thresholdDb = std::numeric_limits<float>::quiet_NaN();
    float threshold = 1.0f;
    float depthAmount = std::numeric_limits<float>::quiet_NaN();
    float depthFloorGain = 1.0f;

    for (int i = 0, runEnd = 0; i < n; ++i)
    {
        // The follower takes the samples up to the end of its block at once.
        if (i == runEnd)
            runEnd = i + follower.add (left + i, right + i, n - i);

        if (i == runEnd - 1 && follower.completedBlock() && follower.getLongWindow() > 0.0)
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

            // The DC blocker restarts from silence before this sample.
            snapPoints[static_cast<size_t> (snaps++)] = i;
        }

        const float u = smoothLoudness.getNextValue();

        if (retuning)
            crossovers[i] = smoothCrossover.getNextValue();

        const float a = smoothAmount.getNextValue();
        const float top = smoothTopDb.getNextValue();
        const float sh = smoothSpeedDb.getNextValue();

        if (const float dB = top - 24.0f * a - u + sh; dB != thresholdDb)
        {
            thresholdDb = dB;
            threshold = thresholdGain (dB);
        }

        if (a != depthAmount)
        {
            depthAmount = a;
            depthFloorGain = depthFloor (a);
        }

        thresholds[i] = threshold;
        depths[i] = depthFloorGain;
        mixes[i] = smoothMix.getNextValue();
        listens[i] = smoothListen.getNextValue();
    }

    return snaps;
}

template <bool stereo, bool retuning>
[[gnu::always_inline]] inline float DeEsserEngine::deEssLoop (float* const left, float* const right, const int n, const int snaps) noexcept
{
    using namespace dess;

    const float* const thresholds = plan.getReadPointer (planThreshold);
    const float* const depths = plan.getReadPointer (planDepth);
    const float* const mixes = plan.getReadPointer (planMix);
    const float* const listens = plan.getReadPointer (planListen);
    const float* const crossovers = plan.getReadPointer (planCrossover);

    // A mono block runs channel 0 through both lanes and keeps only lane 0.
    const int rightChannel = stereo ? 1 : 0;
    const DeEsserProcessor* const detectors[2] = { &detector.core (0), &detector.core (rightChannel) };
    const DeEsserProcessor* const cutters[2] = { &cutter.core (0), &cutter.core (rightChannel) };

    CoreQuad cores;
    cores.load (detectors, cutters);

    const Lanes one = broadcast (1.0f);
    Lanes minGains = one;
    int nextSnap = 0;

    for (int i = 0; i < n; ++i)
    {
        if (nextSnap < snaps && snapPoints[static_cast<size_t> (nextSnap)] == i)
        {
            dcBlocker.snapToZero();
            ++nextSnap;
        }

        if constexpr (retuning)
        {
            setCrossover (crossovers[i]);
            cores.loadCoefficients (detectors, cutters);
        }

        const Lanes x = lanes (left[i], right[i]);
        const Lanes y = cores.step (x, thresholds[i]);

        const Lanes depth = broadcast (depths[i]);
        const Lanes mix = broadcast (mixes[i]);
        const Lanes w = y * (one - depth) + x * depth;
        Lanes out = x + (w - x) * mix;
        const Lanes gain = one - (one - cores.cutterGain()) * (one - depth) * mix;

        // The mono path feeds the DC blocker's second channel with the first.
        if constexpr (! stereo)
            out = broadcast (out[0]);

        const Lanes z = dcBlocker.process (out);
        const float l = listens[i];

        // Listening plays what was removed, not DC-blocked.
        const Lanes result = finiteOrZero (l <= 0.0f ? z : z + broadcast (l) * ((x - out) - z));
        left[i] = result[0];

        if constexpr (stereo)
            right[i] = result[1];

        minGains = select (gain < minGains, gain, minGains);
    }

    cores.store (0, detector.core (0), cutter.core (0));

    if constexpr (stereo)
    {
        cores.store (1, detector.core (1), cutter.core (1));
        return std::min (minGains[0], minGains[1]);
    }

    return minGains[0];
}

template <bool stereo, bool retuning>
float DeEsserEngine::deEss (float* const left, float* const right, const int n, const int snaps) noexcept
{
    return deEssLoop<stereo, retuning> (left, right, n, snaps);
}

// The same loop compiled for processors with AVX2: three-operand instructions and
// blends make it shorter, while every operation stays the same IEEE single-precision
// operation lane by lane (AVX2 brings no fused multiply-add, and the engine is
// built without contraction), so both versions compute the same bits.
template <bool stereo, bool retuning>
#if HUSHLET_ENGINE_WIDE
[[gnu::target ("avx2")]]
#endif
float
DeEsserEngine::deEssWide (float* const left, float* const right, const int n, const int snaps) noexcept
{
    return deEssLoop<stereo, retuning> (left, right, n, snaps);
}

template <bool stereo>
float DeEsserEngine::deEssBlock (float* const left, float* const right, const int n, const int snaps, const bool retuning) noexcept
{
    if (wide)
        return retuning ? deEssWide<stereo, true> (left, right, n, snaps) : deEssWide<stereo, false> (left, right, n, snaps);

    return retuning ? deEss<stereo, true> (left, right, n, snaps) : deEss<stereo, false> (left, right, n, snaps);
}

template <bool stereo>
[[gnu::always_inline]] inline void DeEsserEngine::limitAndEngageLoop (float* const left, float* const right, const float* const* drySamples, const int n) noexcept
{
    using namespace dess;

    // A mono block runs the first channel through both lanes; the second
    // channel's limiter state stays as it was.
    const Lanes limiterBefore = limiter.getEnvelope();
    const Lanes ceiling = broadcast (limiterCeiling);

    for (int i = 0; i < n; ++i)
    {
        const float engaged = smoothEngaged.getNextValue();
        const Lanes x = finiteOrZero (lanes (left[i], stereo ? right[i] : left[i]));
        Lanes limited = limiter.process (x);
        limited = select (limited < -ceiling, -ceiling, select (ceiling < limited, ceiling, limited));

        Lanes result;

        if (engaged >= 1.0f)
        {
            result = limited;
        }
        else
        {
            const Lanes dryValue = lanes (drySamples[0][i], stereo ? drySamples[1][i] : drySamples[0][i]);
            result = engaged > 0.0f ? dryValue + (limited - dryValue) * broadcast (engaged) : dryValue;
        }

        result = finiteOrZero (result);
        left[i] = result[0];

        if constexpr (stereo)
            right[i] = result[1];
    }

    if constexpr (! stereo)
    {
        Lanes kept = limiter.getEnvelope();
        kept[1] = limiterBefore[1];
        limiter.setEnvelope (kept);
    }
}

template <bool stereo>
void DeEsserEngine::limitAndEngage (float* const left, float* const right, const float* const* drySamples, const int n) noexcept
{
    if (wide)
        limitAndEngageWide<stereo> (left, right, drySamples, n);
    else
        limitAndEngageLoop<stereo> (left, right, drySamples, n);
}

template <bool stereo>
#if HUSHLET_ENGINE_WIDE
[[gnu::target ("avx2")]]
#endif
void
DeEsserEngine::limitAndEngageWide (float* const left, float* const right, const float* const* drySamples, const int n) noexcept
{
    limitAndEngageLoop<stereo> (left, right, drySamples, n);
}

void DeEsserEngine::runBlock (juce::AudioBuffer<float>& buffer, const DeEsserSettings& settings) noexcept
{
    const int n = buffer.getNumSamples();
    const int ch = std::min (buffer.getNumChannels(), numChannels);

    setTargets (settings);

    if (snapPending)
    {
        for (auto* value : { &smoothAmount, &smoothTopDb, &smoothSpeedDb, &smoothListen, &smoothEngaged, &smoothMix })
            value->setCurrentAndTargetValue (value->getTargetValue());

        smoothCrossover.setCurrentAndTargetValue (smoothCrossover.getTargetValue());
        inputGain.reset();
        outputGain.reset();
        snapPending = false;
    }

    setCrossover (smoothCrossover.getCurrentValue());

    for (int j = 0; j < ch; ++j)
    {
        auto* samples = buffer.getWritePointer (j);
        auto* drySamples = dry.getWritePointer (j);

        for (int i = 0; i < n; ++i)
            samples[i] = drySamples[i] = finiteOrZero (samples[i]);

        const float peak = buffer.getMagnitude (j, 0, n);

        if (peak > inputPeak[j].load (std::memory_order_relaxed))
            inputPeak[j].store (peak, std::memory_order_relaxed);
    }

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), static_cast<size_t> (ch), static_cast<size_t> (n));
    inputGain.process (juce::dsp::ProcessContextReplacing<float> (block));

    float* const left = buffer.getWritePointer (0);
    float* const right = ch == 2 ? buffer.getWritePointer (1) : nullptr;
    const bool retuning = smoothCrossover.isSmoothing();
    const int snaps = planControls (left, right != nullptr ? right : left, n);
    float minGain = 1.0f;

    if (right != nullptr)
        minGain = deEssBlock<true> (left, right, n, snaps, retuning);
    else
        minGain = deEssBlock<false> (left, left, n, snaps, retuning);

    // Without a cut the reduction is 0 dB, never below what the meter holds.
    if (minGain < 1.0f)
    {
        const auto reduction = static_cast<float> (10.0 * std::log10 (std::max (std::norm (1.0 - (1.0 - static_cast<double> (minGain)) * centreResponse), 1.0e-20)));

        if (reduction < reductionDb.load (std::memory_order_relaxed))
            reductionDb.store (reduction, std::memory_order_relaxed);
    }

    outputGain.process (juce::dsp::ProcessContextReplacing<float> (block));

    const float* const drySamples[2] = { dry.getReadPointer (0), dry.getReadPointer (numChannels - 1) };

    if (right != nullptr)
        limitAndEngage<true> (left, right, drySamples, n);
    else
        limitAndEngage<false> (left, left, drySamples, n);

    for (int j = 0; j < ch; ++j)
    {
        const float peak = buffer.getMagnitude (j, 0, n);

        if (peak > outputPeak[j].load (std::memory_order_relaxed))
            outputPeak[j].store (peak, std::memory_order_relaxed);
    }
}
