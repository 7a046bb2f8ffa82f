#pragma once

#include <memory>

namespace dess
{

/** The per-sample sibilance cutter: a two-stage one-pole crossover splits each
    sample into a low and a high part, a peak envelope follows the high part, and
    the high part is scaled by threshold / envelope while the envelope is above
    the threshold. Two independent lanes serve the two channels of a stereo signal.

    Not thread-safe: everything but prepare() runs on the audio thread.
*/
class MdaDeEsser
{
public:
    MdaDeEsser();
    ~MdaDeEsser();

    MdaDeEsser (const MdaDeEsser&) = delete;
    MdaDeEsser& operator= (const MdaDeEsser&) = delete;

    /** Creates two fresh lanes from the stored coefficients. Allocates: never call it
        from the audio callback. */
    void prepare();

    /** Clears the filter and envelope state of the existing lanes, keeping their
        coefficients. */
    void reset();

    /** Stores the coefficients and writes them into every existing lane. */
    void setCoefficients (float coefficient, float attack, float release);

    /** Runs one sample through the lane of the channel (channel > 0 uses lane 1,
        anything else lane 0) and returns it; gain receives the factor applied to
        the high part. Before prepare() the sample passes through with gain 1. */
    float process (int channel, float x, float threshold, float& gain) noexcept;

    /** The lane's current peak envelope of the high part; 0 before prepare(). */
    float envelope (int channel) const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace dess
