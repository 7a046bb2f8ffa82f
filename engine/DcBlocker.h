#pragma once

#include "engine/Lanes.h"

#include <cmath>
#include <numbers>

namespace dess
{

/** A 5 Hz first-order high-pass for both channels side by side: the framework's
    topology-preserving first-order filter, with its coefficient and arithmetic. */
class DcBlocker
{
public:
    void prepare (double sampleRate) noexcept
    {
        const float cutoff = 5.0f;
        const auto g = static_cast<float> (std::tan (std::numbers::pi * cutoff / sampleRate));
        gain = broadcast (g / (1 + g));
        reset();
    }

    void reset() noexcept { state = Lanes {}; }

    [[gnu::always_inline]] Lanes process (Lanes x) noexcept
    {
        const Lanes v = gain * (x - state);
        const Lanes y = v + state;
        state = y + v;
        return x - y;
    }

    /** The framework's denormal guard: state within 1e-8 of 0 becomes 0. */
    void snapToZero() noexcept
    {
        state = select ((state < broadcast (-1.0e-8f)) | (state > broadcast (1.0e-8f)), state, broadcast (0.0f));
    }

private:
    Lanes gain {};
    Lanes state {};
};

} // namespace dess
