/*
 * Impl owns both lanes and keeps the last coefficients, so lanes that prepare() creates start from
 * the latest setCoefficients() call. The class's raw lane pointers mirror Impl's owned cores.
 * reset() and setCoefficients() skip lanes that are still null before prepare().
 */
#include "engine/MdaDeEsser.h"

namespace dess
{

struct MdaDeEsser::Impl
{
    float storedCoefficient = 0.3f;
    float storedAttack = 0.01f;
    float storedRelease = 0.992f;
    std::unique_ptr<Core> lanes[2];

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
    for (size_t i = 0; i < 2; ++i)
    {
        impl->lanes[i] = std::make_unique<Core>();
        impl->writeCoefficients (*impl->lanes[i]);
        // The pointer is refreshed right after the old core is replaced and freed, so the inline
        // pointer never outlives its core.
        lanes[i] = impl->lanes[i].get();
    }
}

void MdaDeEsser::reset()
{
    for (auto* core : lanes)
        if (core != nullptr)
            core->stage1 = core->stage2 = core->envelope = 0.0f;
}

void MdaDeEsser::setCoefficients (float coefficient, float attack, float release)
{
    impl->storedCoefficient = coefficient;
    impl->storedAttack = attack;
    impl->storedRelease = release;

    for (auto* core : lanes)
        if (core != nullptr)
            impl->writeCoefficients (*core);
}

} // namespace dess
