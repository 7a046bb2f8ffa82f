#include "engine/MdaDeEsser.h"

#include <cmath>

namespace dess
{

namespace
{

/** The state of one lane and the mda de-esser's one-sample step. */
class DeEsserProcessor
{
public:
    float stage1 = 0.0f;
    float stage2 = 0.0f;
    float envelope = 0.0f;
    float threshold = 0.0f;
    float attack = 0.0f;
    float release = 0.0f;
    float coefficient = 0.0f;
    float hfGain = 1.0f;

    float step (float x) noexcept
    {
        const float c = coefficient;

        stage1 = stage1 * (1.0f - c) + c * x;
        const float t = x - stage1;
        stage2 = stage2 * (1.0f - c) + c * t;
        float high = (t - stage2) * hfGain;

        // Signed comparison: negative swings only let the envelope decay.
        if (envelope < high)
            envelope = envelope + (high - envelope) * attack;
        else
            envelope = envelope * release;

        if (threshold < envelope)
            high = high * (threshold / envelope);

        const float y = high + (stage1 + stage2);

        // Silence must bring every state value to exactly 0, not to a denormal tail.
        if (std::abs (static_cast<double> (stage1)) < 1.0e-10)
            stage1 = stage2 = 0.0f;

        if (std::abs (static_cast<double> (envelope)) < 1.0e-10)
            envelope = 0.0f;

        return y;
    }
};

/** A lane, driven as a processor with one-sample blocks. */
struct Core : DeEsserProcessor
{
    float input = 0.0f;
    float output = 0.0f;

    void run() noexcept { output = step (input); }
};

} // namespace

struct MdaDeEsser::Impl
{
    float storedCoefficient = 0.3f;
    float storedAttack = 0.01f;
    float storedRelease = 0.992f;
    std::unique_ptr<Core> lanes[2];

    Core* lane (int channel) const noexcept { return lanes[channel > 0 ? 1 : 0].get(); }

    void writeCoefficients (Core& core) const noexcept
    {
        core.coefficient = storedCoefficient;
        core.attack = storedAttack;
        core.release = storedRelease;
        core.hfGain = 1.0f;
    }
};

MdaDeEsser::MdaDeEsser() : impl (std::make_unique<Impl>()) {}

MdaDeEsser::~MdaDeEsser() = default;

void MdaDeEsser::prepare()
{
    for (auto& lane : impl->lanes)
    {
        lane = std::make_unique<Core>();
        impl->writeCoefficients (*lane);
    }
}

void MdaDeEsser::reset()
{
    for (auto& lane : impl->lanes)
        if (lane != nullptr)
            lane->stage1 = lane->stage2 = lane->envelope = 0.0f;
}

void MdaDeEsser::setCoefficients (float coefficient, float attack, float release)
{
    impl->storedCoefficient = coefficient;
    impl->storedAttack = attack;
    impl->storedRelease = release;

    for (auto& lane : impl->lanes)
        if (lane != nullptr)
            impl->writeCoefficients (*lane);
}

float MdaDeEsser::process (int channel, float x, float threshold, float& gain) noexcept
{
    auto* core = impl->lane (channel);

    if (core == nullptr)
    {
        gain = 1.0f;
        return x;
    }

    core->threshold = threshold;
    core->input = x;
    core->run();

    gain = core->envelope > threshold ? threshold / core->envelope : 1.0f;
    return core->output;
}

float MdaDeEsser::envelope (int channel) const noexcept
{
    const auto* core = impl->lane (channel);
    return core != nullptr ? core->envelope : 0.0f;
}

} // namespace dess
