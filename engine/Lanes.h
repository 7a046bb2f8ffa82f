#pragma once

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dess
{

/** Two channels' values side by side in one vector register (lanes 0 and 1; the
    upper two lanes ride along unused), so that every per-channel stage of the
    engine runs both channels with one instruction per operation.

    Plain IEEE single-precision arithmetic lane by lane, the same as the scalar
    code would do: no fused multiply-add (none exists in baseline x86-64, and the
    build never enables one) and no reordering, so each lane computes exactly the
    value the one-channel code computes. Comparisons give a lane mask for select().
*/
using Lanes = float __attribute__ ((vector_size (16)));
using LaneMask = std::int32_t __attribute__ ((vector_size (16)));

inline Lanes lanes (float left, float right) noexcept { return Lanes { left, right, 0.0f, 0.0f }; }

inline Lanes broadcast (float x) noexcept { return Lanes { x, x, x, x }; }

/** The two floats at p in lanes 0 and 1, 0 in the others: one load. */
inline Lanes loadTwo (const float* p) noexcept
{
#if defined(__SSE2__)
    return reinterpret_cast<Lanes> (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p))));
#else
    return Lanes { p[0], p[1], 0.0f, 0.0f };
#endif
}

/** The lanes a, b, c, d of x (0 to 3) followed by y (4 to 7). One helper
    for GCC and clang alike: only __builtin_shufflevector is known to both. */
template <int a, int b, int c, int d>
inline Lanes shuffle (Lanes x, Lanes y) noexcept
{
    return __builtin_shufflevector (x, y, a, b, c, d);
}

/** The lanes a, b, c, d of x. */
template <int a, int b, int c, int d>
inline Lanes shuffle (Lanes x) noexcept
{
    return __builtin_shufflevector (x, x, a, b, c, d);
}

/** Lane by lane: mask ? a : b. */
inline Lanes select (LaneMask mask, Lanes a, Lanes b) noexcept { return mask ? a : b; }

/** Lane by lane, a mask of all bits where a < b does not hold (a NaN included):
    the comparison itself, where the compiler would otherwise compare and then
    blend. */
inline Lanes notLess (Lanes a, Lanes b) noexcept
{
#if defined(__SSE2__)
    return _mm_cmpnlt_ps (a, b);
#else
    return std::bit_cast<Lanes> (~(a < b));
#endif
}

/** Lane by lane: x where the mask is set, +0 elsewhere (one and). */
inline Lanes keepWhere (Lanes mask, Lanes x) noexcept
{
#if defined(__SSE2__)
    return _mm_and_ps (mask, x);
#else
    return std::bit_cast<Lanes> (std::bit_cast<LaneMask> (mask) & std::bit_cast<LaneMask> (x));
#endif
}

inline Lanes absolute (Lanes x) noexcept
{
    constexpr LaneMask magnitude { 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff };
    return std::bit_cast<Lanes> (std::bit_cast<LaneMask> (x) & magnitude);
}

/** std::isfinite (x) ? x : 0 in every lane (NaN fails the comparison). */
inline Lanes finiteOrZero (Lanes x) noexcept { return select (absolute (x) <= broadcast (FLT_MAX), x, broadcast (0.0f)); }

/** std::min as the standard library defines it: (b < a) ? b : a. */
inline Lanes minimum (Lanes a, Lanes b) noexcept { return select (b < a, b, a); }

/** std::max as the standard library defines it: (a < b) ? b : a. */
inline Lanes maximum (Lanes a, Lanes b) noexcept { return select (a < b, b, a); }

/** The sign bits of the lanes (lane k at bit k): one instruction, where reading
    lanes one by one moves each into a general register. */
inline int signBits (LaneMask mask) noexcept
{
#if defined(__SSE2__)
    return _mm_movemask_ps (_mm_castsi128_ps (reinterpret_cast<__m128i> (mask)));
#else
    return (mask[0] < 0 ? 1 : 0) | (mask[1] < 0 ? 2 : 0) | (mask[2] < 0 ? 4 : 0) | (mask[3] < 0 ? 8 : 0);
#endif
}

/** True when the first `count` lanes (1 or 2) of a comparison's mask are all set. */
inline bool allOfFirst (int count, LaneMask mask) noexcept
{
    const int wanted = (1 << count) - 1;
    return (signBits (mask) & wanted) == wanted;
}

/** For a positive double limit, the smallest float f with x < f exactly when
    x < limit: lets a float be compared with a double constant without widening. */
constexpr float floatBoundAbove (double limit) noexcept
{
    auto f = static_cast<float> (limit);

    if (static_cast<double> (f) < limit)
        f = std::bit_cast<float> (std::bit_cast<std::uint32_t> (f) + 1u);

    return f;
}

} // namespace dess
