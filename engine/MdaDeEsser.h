#pragma once

#include "engine/DeEsserProcessor.h"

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
    float process (int channel, float x, float threshold, float& gain) noexcept
    {
        auto* core = lane (channel);

        if (core == nullptr)
        {
            gain = 1.0f;
            return x;
        }

        core->threshold = threshold;
        core->input = x;
        core->run();

        gain = core->gain;
        return core->output;
    }

    /** The lane's current peak envelope of the high part; 0 before prepare(). */
    float envelope (int channel) const noexcept
    {
        const auto* core = lane (channel);
        return core != nullptr ? core->envelope : 0.0f;
    }

    /** A lane's state, for running a block with both lanes side by side. Valid
        only after prepare(). */
    DeEsserProcessor& core (int channel) noexcept { return *lane (channel); }

    /** A lane, driven as a processor with one-sample blocks. */
    struct Core : DeEsserProcessor
    {
        float input = 0.0f;
        float output = 0.0f;

        void run() noexcept { output = step (input); }
    };

private:
    Core* lane (int channel) const noexcept { return lanes[channel > 0 ? 1 : 0]; }

    struct Impl;
    std::unique_ptr<Impl> impl;

    // The lanes the implementation owns, reachable without a detour through it:
    // process() runs four times per stereo sample and is meant to be inlined.
    Core* lanes[2] = { nullptr, nullptr };
};

} // namespace dess
