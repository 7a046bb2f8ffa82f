#pragma once

#include <juce_dsp/juce_dsp.h>

namespace dess
{

/** Follows how loud a track is: K-weights the signal, averages its power over
    64-sample blocks and keeps two gated running means, a short one over about
    400 ms and a long one over about 3 s. Silent blocks and blocks far below the
    current level leave both means alone, so pauses between phrases do not drag
    the level down.

    Used by the engine on the audio thread only.
*/
class LevelFollower
{
public:
    static constexpr int blockLength = 64;

    /** Sets up the weighting filters for the rate and clears everything. */
    void prepare (double sampleRate, bool weighted);

    /** Clears the filters and both running means. */
    void reset() noexcept;

    /** Adds one stereo sample (mono passes the same sample twice). Returns true
        when the sample completed a 64-sample block and the means may have moved. */
    bool push (float left, float right) noexcept;

    double getShortMean() const noexcept { return shortMean; }
    double getShortWindow() const noexcept { return shortWindow; }
    /** Gated mean square over the long window. */
    double getLongMean() const noexcept { return longMean; }
    /** Samples the long window spans; 0 until the first long-term reading. */
    double getLongWindow() const noexcept { return longWindow; }

private:
    double sampleRate = 48000.0;
    bool weighted = true;
    juce::dsp::StateVariableTPTFilter<float> highPass;
    juce::dsp::IIR::Filter<float> shelfLeft, shelfRight;
    double shortMean = 0.0;
    double shortWindow = 0.0;
    double longMean = 0.0;
    double longWindow = 0.0;
    double blockSum = 0.0;
    int blockCount = 0;
};

} // namespace dess
